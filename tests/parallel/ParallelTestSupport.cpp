/*
 * Helpers for tests that start several slidemk processes at once and then inspect what they left.
 * runSlidemkTogether runs one thread per argument list, each calling runSlidemk, and returns the
 * results in argument order. The other functions check outputs and folders afterwards, and
 * processesMentioning scans /proc for processes still carrying a marker. The functions share no
 * state, so they can be called in any order.
 */
#include "tests/parallel/ParallelTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QThread>
#include <cmath>
#include <thread>

using namespace Qt::StringLiterals;

namespace paralleltest {

std::vector<SlidemkRun> runSlidemkTogether(const QList<QStringList> &argumentLists)
{
    // Sized up front so each thread writes only its own slot; the vector never reallocates while
    // the threads run, so no lock is needed.
    std::vector<SlidemkRun> runs(size_t(argumentLists.size()));
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < argumentLists.size(); ++i)
        threads.emplace_back(
            [&runs, &argumentLists, i] { runs[size_t(i)] = runSlidemk(argumentLists[i]); });
    // Every thread is joined before returning, because the lambdas hold references to locals, and
    // destroying a joinable std::thread calls std::terminate.
    for (std::thread &thread : threads)
        thread.join();
    return runs;
}

QStringList pageFiles(const QString &folder, const QString &name, const QString &extension)
{
    QStringList pages;
    // Sorted by name, so zero-padded pages such as deck_0001.png and deck_0002.png come out in
    // page order.
    for (const QString &file :
         QDir(folder).entryList({name + u"_*."_s + extension}, QDir::Files, QDir::Name))
        pages.append(folder + u'/' + file);
    return pages;
}

double meanGreyDifference(const QString &first, const QString &second)
{
    const QImage a = QImage(first).convertToFormat(QImage::Format_Grayscale8);
    const QImage b = QImage(second).convertToFormat(QImage::Format_Grayscale8);
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *lineA = a.constScanLine(y);
        const uchar *lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(lineA[x]) - int(lineB[x]));
    }
    // Example: a 2x2 pair whose pixels differ by 0, 0, 4 and 4 gives 8 / 4 = 2.0.
    return sum / (double(a.width()) * a.height());
}

QStringList temporaryLitter(const QString &temporaryFolder)
{
    QStringList litter;
    QDirIterator it(temporaryFolder,
                    QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders count only when named run-, so a run folder counts even when empty.
        if (!it.fileInfo().isDir() || it.fileName().startsWith(u"run-"_s))
            litter.append(path);
    }
    return litter;
}

std::string listed(const QStringList &names)
{
    return names.join(u'\n').toStdString();
}

QStringList hiddenEntries(const QString &folder)
{
    QStringList hidden;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(u'.'))
            hidden.append(path);
    }
    return hidden;
}

namespace {

QList<qint64> processesMentioningNow(const QByteArray &marker)
{
    QList<qint64> found;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Non-numeric /proc entries are not processes; this process is skipped because its own
        // environment may hold the marker.
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        for (const char *part : {"/cmdline", "/environ"}) {
            QFile file(u"/proc/"_s + entry + QLatin1StringView(part));
            // A process that has ended or cannot be read fails to open and is not counted.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(marker)) {
                found.append(pid);
                break;
            }
        }
    }
    return found;
}

} // namespace

QList<qint64> processesMentioning(const QString &marker, int graceMs)
{
    // A process that has been told to end may take a moment to go; one that stays is a leak.
    const QDeadlineTimer deadline(graceMs);
    QList<qint64> found = processesMentioningNow(QFile::encodeName(marker));
    // Rescans every 100 ms until nothing is found or the deadline passes, then returns the last
    // scan.
    while (!found.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(100);
        found = processesMentioningNow(QFile::encodeName(marker));
    }
    return found;
}

} // namespace paralleltest
