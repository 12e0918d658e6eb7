// Converts a list of presentations through the list engine, headless, with one office for the
// whole run, the way the main window's Convert command does.
//
//   list_bench [--format jpg|tif|bmp|png|pcx|ps|eps] [--resolution DPI] [--separate]
//              [--out FOLDER] [--lists N] DECK...
//
// --lists N converts the same list N times in a row (each time from Ready), so that what a run
// leaves behind can be told from what the first office start sets up once.
//
// Standard output, one line each, flushed at once (the reliability suite reads it while the run
// goes on):
//   resources <descriptors> <threads>      before the run (office bridge registered)
//   begin <index> <path>                   an entry is about to be converted
//   entry <index> <Completed|Failed|Ready> <seconds> <path> [reason]
//   resources <descriptors> <threads>      after the run (after each one with --lists)
//   peak-rss-kb <kilobytes>                the process's own peak resident set (VmHWM)
// Exit code 0 when every entry completed, 1 when some failed, 2 when the run could not start.

#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "engine/ListConversion.h"
#include "platform/UserPrompt.h"
#include "platform/office/OfficeBridge.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"
#include "ui/main/ListParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The driver stands for a user who agrees to replace what an earlier round wrote: the window
// would ask, and the rounds of a benchmark write the same pictures again.
class AgreeingPrompt : public platform::UserPrompt
{
public:
    platform::PromptAnswer ask(const platform::PromptRequest &request) override
    {
        return request.buttons == platform::PromptButtons::YesNo ? platform::PromptAnswer::Yes
                                                                 : platform::PromptAnswer::Ok;
    }
};

qsizetype countEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

// With LIST_BENCH_SHOW_FDS set, each open descriptor's target is listed on standard error too.
void printResources()
{
    if (qEnvironmentVariableIsSet("LIST_BENCH_SHOW_FDS")) {
        const QDir fds(u"/proc/self/fd"_s);
        for (const QFileInfo &fd :
             fds.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            std::fprintf(stderr, "fd %s -> %s\n", qPrintable(fd.fileName()),
                         qPrintable(fd.symLinkTarget()));
    }
    std::printf("resources %lld %lld\n", static_cast<long long>(countEntries(u"/proc/self/fd"_s)),
                static_cast<long long>(countEntries(u"/proc/self/task"_s)));
    std::fflush(stdout);
}

long peakResidentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Reports each entry as it starts; the entry's result is printed after the run, from the list.
// The engine clears the host's failure reason after announcing the next entry, so the reason why
// the entry before could not be printed is still there when the next one is announced; a failed
// render gives no reason. An entry's time runs from its start to the next one's: its print, and
// the wait for the render of the entry before, which goes on meanwhile.
class PrintingProgress : public ListProgress
{
public:
    PrintingProgress(const ConversionList &list, const ConversionHost &host)
        : m_list(list)
        , m_host(host)
    {}
    bool canReport() const override { return true; }
    bool stopRequested() const override { return false; }
    void setPercent(int) override {}
    void statusChanged() override {}
    void setText(const QString &) override
    {
        const qint64 now = m_clock.isValid() ? m_clock.nsecsElapsed() : 0;
        if (m_index > 0) {
            m_seconds.append(double(now - m_started) / 1e9);
            m_reasons.append(m_host.lastFailure());
        }
        m_started = now;
        if (!m_clock.isValid())
            m_clock.start();
        const auto entry = std::next(m_list.begin(), m_index);
        ++m_index;
        std::printf("begin %d %s\n", m_index, qPrintable((*entry)->filePath));
        std::fflush(stdout);
    }
    // Seconds spent on each entry: from its start to the next one's, the last to `end`.
    QList<double> finish()
    {
        if (m_index > 0) {
            m_seconds.append(double(m_clock.nsecsElapsed() - m_started) / 1e9);
            m_reasons.append(m_host.lastFailure());
        }
        return m_seconds;
    }
    QString reason(int index) const { return m_reasons.value(index); }

private:
    const ConversionList &m_list;
    const ConversionHost &m_host;
    QStringList m_reasons;
    QElapsedTimer m_clock;
    qint64 m_started = 0;
    int m_index = 0;
    QList<double> m_seconds;
};

int formatIndex(const QString &name)
{
    static const QStringList names = {u"jpg"_s, u"tif"_s, u"bmp"_s, u"png"_s,
                                      u"pcx"_s, u"ps"_s,  u"eps"_s};
    return int(names.indexOf(name.toLower()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int format = FormatPng;
    int resolution = 150;
    bool separate = false;
    int lists = 1;
    QString folder;
    QStringList decks;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--format"_s && !arguments.isEmpty())
            format = formatIndex(arguments.takeFirst());
        else if (argument == u"--resolution"_s && !arguments.isEmpty())
            resolution = arguments.takeFirst().toInt();
        else if (argument == u"--lists"_s && !arguments.isEmpty())
            lists = arguments.takeFirst().toInt();
        else if (argument == u"--separate"_s)
            separate = true;
        else if (argument == u"--out"_s && !arguments.isEmpty())
            folder = QFileInfo(arguments.takeFirst()).absoluteFilePath();
        else if (argument == u"--"_s)
            decks += arguments, arguments.clear();
        else
            decks.append(QFileInfo(argument).absoluteFilePath());
    }
    if (decks.isEmpty() || format < 0 || resolution <= 0 || lists < 1) {
        std::fputs("usage: list_bench [--format jpg|tif|bmp|png|pcx|ps|eps] [--resolution DPI] "
                   "[--separate] [--out FOLDER] [--lists N] DECK...\n",
                   stderr);
        return 2;
    }

    SetDefaultSettings();
    ConversionSettingsRecord &settings = ConversionSettings();
    settings.nFileFormat = format;
    settings.bSeparate = separate ? 1 : 0;
    settings.bExplorer = 0;
    if (!folder.isEmpty()) {
        settings.nFolder = 1;
        settings.strFolder = folder;
    }
    for (qint32 *field :
         {&settings.JPGnResolution, &settings.TIFFnResolution, &settings.BMPnResolution,
          &settings.PNGnResolution, &settings.PCXnResolution})
        *field = resolution;
    RegisterOfficeBridge();
    AgreeingPrompt agreeing;
    platform::installUserPrompt(&agreeing);

    ConversionList list;
    for (const QString &deck : decks)
        list.AddFileEntry(deck);
    if (list.size() != decks.size())
        std::fprintf(stderr, "list_bench: %lld of the paths were not taken into the list\n",
                     static_cast<long long>(decks.size() - list.size()));

    printResources();
    bool started = true;
    bool allCompleted = true;
    for (int round = 0; round < lists && started; ++round) {
        for (const auto &entry : list)
            entry->status = Ready;
        ConversionHost host;
        PrintingProgress progress(list, host);
        ConversionStop stop;
        started = ConvertList(host, list, progress, stop);
        const QList<double> seconds = progress.finish();
        int index = 0;
        allCompleted = allCompleted && started;
        for (const auto &entry : list) {
            const double spent = seconds.value(index, 0.0);
            const QString reason = entry->status == Completed ? QString() : progress.reason(index);
            ++index;
            allCompleted = allCompleted && entry->status == Completed;
            std::printf("entry %d %s %.3f %s%s%s\n", index, qPrintable(StatusText(entry->status)),
                        spent, qPrintable(entry->filePath), reason.isEmpty() ? "" : "\t",
                        qPrintable(reason));
        }
        if (!started)
            std::fprintf(stderr, "list_bench: the conversion could not start: %s\n",
                         qPrintable(host.lastFailure()));
        printResources();
    }
    std::printf("peak-rss-kb %ld\n", peakResidentKilobytes());
    std::fflush(stdout);
    if (!started)
        return 2;
    return allCompleted ? 0 : 1;
}
