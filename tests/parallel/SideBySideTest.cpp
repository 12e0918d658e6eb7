// Command-line conversions started together in one environment (one user, one settings file,
// one temporary folder), as `parallel`, `xargs -P` or two cron jobs start them.

#include "log/CConversionLog.h"
#include "tests/parallel/ParallelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace paralleltest;

namespace {

// The log lines of every day, so a run across midnight still counts.
QStringList logLines()
{
    QStringList lines;
    const QString folder = CConversionLog::LogFolder();
    for (const QString &name : QDir(folder).entryList({u"log_*.txt"_s}, QDir::Files))
        lines += QString::fromUtf8(testsupport::readFile(folder + u'/' + name))
                     .split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

// Nothing of the runs may stay: no run folder or file in the temporary folder, no hidden
// staging file beside the outputs, no office.
void expectNothingLeftBehind(const QString &outputFolder)
{
    EXPECT_EQ(listed(temporaryLitter(QDir::tempPath())), "");
    EXPECT_EQ(listed(hiddenEntries(outputFolder)), "");
    EXPECT_EQ(processesMentioning(testsupport::sandboxRoot()), QList<qint64>());
}

} // namespace

// Three different decks at once: each run must draw its own deck, page for page as when it runs
// alone. A shared print file, office or pipe would give one run another's pages.
TEST(SideBySideTest, ThreeRunsAtOnceEachDrawTheirOwnDeck)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QStringList decks = {
        testsupport::corpusFile(u"shapes-tables-group-customgeom-6slides.pptx"_s),
        testsupport::corpusFile(u"basic-2slides-notes-4x3.ppt"_s),
        testsupport::corpusFile(u"slideshow-3slides.ppsx"_s),
    };
    const QString together = freshOutputFolder(u"together"_s);
    const QString alone = freshOutputFolder(u"alone"_s);
    auto arguments = [](const QString &deck, const QString &folder) {
        return QStringList{u"-s"_s, u"-i"_s, deck, u"-o"_s,
                           folder + QFileInfo(deck).completeBaseName() + u".png"_s};
    };

    QList<QStringList> runs;
    for (const QString &deck : decks)
        runs.append(arguments(deck, together));
    const std::vector<SlidemkRun> results = runSlidemkTogether(runs);
    for (size_t i = 0; i < results.size(); ++i)
        ASSERT_EQ(results[i].exitCode, 0)
            << qPrintable(decks[qsizetype(i)]) << ": " << results[i].standardError.constData();
    expectNothingLeftBehind(together);

    for (const QString &deck : decks) {
        SCOPED_TRACE(qPrintable(deck));
        const SlidemkRun run = runSlidemk(arguments(deck, alone));
        ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
        const QString name = QFileInfo(deck).completeBaseName();
        const QStringList pagesTogether = pageFiles(together, name, u"png"_s);
        const QStringList pagesAlone = pageFiles(alone, name, u"png"_s);
        ASSERT_FALSE(pagesAlone.isEmpty());
        EXPECT_EQ(pagesTogether.size(), pagesAlone.size());
        // The last page tells decks apart best: the decks differ in length and in their last
        // slide. Drawing is deterministic, so the pages of one deck differ by rounding at most.
        const double difference = meanGreyDifference(pagesTogether.last(), pagesAlone.last());
        EXPECT_GE(difference, 0) << "the pages differ in size";
        EXPECT_LT(difference, 1.0);
    }
}

// Two and four runs at once on one deck, each to its own output in one folder: every run
// converts, each writes one whole log line, and nothing of any run stays behind.
TEST(SideBySideTest, RunsAtOnceLeaveNoRunFolderHiddenFileOrOffice)
{
    for (const int count : {2, 4}) {
        SCOPED_TRACE(count);
        const QString out = freshOutputFolder(u"at-once-"_s + QString::number(count));
        const qsizetype linesBefore = logLines().size();
        QList<QStringList> runs;
        for (int i = 1; i <= count; ++i)
            runs.append({u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s,
                         out + u"run"_s + QString::number(i) + u".png"_s});
        const std::vector<SlidemkRun> results = runSlidemkTogether(runs);
        for (const SlidemkRun &run : results)
            ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(pageFiles(out, u"run"_s + QString::number(i), u"png"_s).size(), 3);
        expectNothingLeftBehind(out);

        // One record per run, none cut into another.
        const QStringList added = logLines().mid(linesBefore);
        EXPECT_EQ(added.size(), count) << qPrintable(added.join(u'\n'));
        for (const QString &line : added)
            EXPECT_EQ(line.count(u"was converted into"_s), 1) << qPrintable(line);
    }
}
