// The Convert command of the product's window with a stand-in office: progress, statuses, log
// lines, questions on the GUI thread, failures, and stops.

#include "engine/interpreter/RenderJob.h"
#include "platform/RunTempFolder.h"
#include "platform/TerminationSignals.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"
#include "shell/FolderHelpers.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "tests/support/FakePowerPoint.h"
#include "tests/support/TestSupport.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/CWorkProgressDlg.h"
#include "ui/main/GuiPrompt.h"
#include "ui/main/MainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;
using testsupport::FakePowerPoint;

namespace {

// The product's window with the interpreter stage played by the test: it writes the first (or
// only) output file, unless the deck is one that should fail.
class FakeEngineWindow : public CToolbarListDlg
{
public:
    FakeEngineWindow()
        : CToolbarListDlg({u"slidemk"_s})
    {
        OnInitDialog();
        m_prompt.setOwner(this);
        m_previousPrompt = platform::installUserPrompt(&m_prompt);
    }
    ~FakeEngineWindow() override { platform::installUserPrompt(m_previousPrompt); }

    // The window's own renderer (the real interpreter) instead of the stand-in.
    bool realRenderer = false;
    // Called by the stand-in renderer with the number of the render (from 0) before it writes;
    // false fails the render.
    std::function<bool(int)> whileRendering;
    std::atomic<int> renders = 0;

    QStringList renderPrintFile(const RenderJob &job, QString *error) override
    {
        if (realRenderer)
            return CToolbarListDlg::renderPrintFile(job, error);
        EXPECT_TRUE(QFileInfo(job.printFile).isFile());
        EXPECT_EQ(job.format, FormatPng);
        if (whileRendering && !whileRendering(renders++))
            return {};
        const QString staged =
            job.stagingFolder + (job.pageFiles ? u"/page_0001.png"_s : u"/output.png"_s);
        testsupport::writeFile(staged, "image");
        return {staged};
    }

    void convert() { findChild<QAction *>(u"command106"_s)->trigger(); }

    void add(const QString &path)
    {
        entries().AddFileEntry(path);
        RefreshList();
    }

    QStringList statuses() const
    {
        QStringList texts;
        for (const auto &entry : const_cast<FakeEngineWindow *>(this)->entries())
            texts.append(StatusText(entry->status));
        return texts;
    }

    QStringList logLines()
    {
        QStringList lines;
        QFile file(conversionLogObject().LogFilePath());
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
                if (line.contains(u" was converted into "_s))
                    lines.append(line.section(u'\t', 1).trimmed());
            }
        }
        return lines;
    }

private:
    GuiPrompt m_prompt;
    platform::UserPrompt *m_previousPrompt = nullptr;
};

class Converting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultSettings();
        ConversionSettings().nFileFormat = FormatPng;
        ConversionSettings().nFolder = 0;
        ConversionSettings().bSeparate = 0;
        ConversionSettings().bExplorer = 0;
        folder = testsupport::sandboxRoot() + u"/decks-"_s +
                 QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
            touch(deck(name));
        // Every test reads the day's log from its start, also when tests share a process.
        QFile::remove(
            CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate()));
    }

    QString deck(const QString &name) const { return folder + u'/' + name; }

    // The log line of deck `name` of the test's folder converted into `image` beside it.
    QString logLine(const QString &name, const QString &image, bool converted) const
    {
        return deck(name) + u" was converted into "_s + deck(image) +
               (converted ? u" successfully"_s : u", failed"_s);
    }

    // Records every value the bar takes. The office start is held until the recording is
    // connected, so no report can pass unseen.
    void recordProgress(QList<int> &values)
    {
        office.holdStart();
        whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *dialog) {
            QObject::connect(dialog->progressBar(), &QProgressBar::valueChanged, dialog,
                             [&](int value) { values.append(value); });
            office.releaseStart();
        });
    }

    FakePowerPoint office;
    QString folder;
};

// Lists the names of the threads of this process that are still there.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    return names;
}

} // namespace

TEST_F(Converting, SkipsCompletedEntriesMovesTheBarAndLogsEachAttempt)
{
    FakeEngineWindow window;
    for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
        window.add(deck(name));
    (*std::next(window.entries().begin()))->status = Completed;
    BoxAnswerer boxes;

    QList<int> percents;
    recordProgress(percents);
    window.convert();

    EXPECT_EQ(percents, (QList<int>{33, 66, 100}));
    EXPECT_EQ(office.openedPaths(), (QStringList{deck(u"a.ppt"_s), deck(u"c.pps"_s)}));
    EXPECT_EQ(window.statuses(), (QStringList{u"Completed"_s, u"Completed"_s, u"Completed"_s}));
    EXPECT_EQ(window.logLines(), (QStringList{logLine(u"a.ppt"_s, u"a.png"_s, true),
                                              logLine(u"c.pps"_s, u"c.png"_s, true)}));
    EXPECT_TRUE(QFileInfo::exists(deck(u"a.png"_s)));
    EXPECT_FALSE(QFileInfo::exists(deck(u"b.png"_s)));
    EXPECT_EQ(office.quitCount(), 1);
    // The list is drawn again and the run is announced.
    EXPECT_EQ(columnTexts(window, 3),
              (QStringList{u"Completed"_s, u"Completed"_s, u"Completed"_s}));
    EXPECT_EQ(window.statusPaneText(2), u"3 files converted successfully."_s);
    EXPECT_EQ(boxes.texts(), QStringList{u"Convert operation completed."_s});
}

TEST_F(Converting, TheOfficePrintsTheNextEntryWhileTheOneBeforeRendersAndResultsKeepListOrder)
{
    FakeEngineWindow window;
    for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
        window.add(deck(name));
    office.failOpening({u"b.pptx"_s});
    // The first render lasts until the office has taken up the next entry, then fails: a run
    // that printed only after rendering would never get there.
    std::atomic<bool> overlapped = false;
    window.whileRendering = [&](int render) {
        if (render != 0)
            return true;
        overlapped = waitUntil([&] { return office.openedPaths().size() >= 2; }, 5000);
        return false;
    };
    BoxAnswerer boxes;

    window.convert();

    EXPECT_TRUE(overlapped);
    EXPECT_EQ(window.statuses(), (QStringList{u"Failed"_s, u"Failed"_s, u"Completed"_s}));
    EXPECT_EQ(window.logLines(), (QStringList{logLine(u"a.ppt"_s, u"a.png"_s, false),
                                              logLine(u"b.pptx"_s, u"b.png"_s, false),
                                              logLine(u"c.pps"_s, u"c.png"_s, true)}));
    // Nothing printed is left behind.
    EXPECT_TRUE(
        QDir(platform::runTempFolder()).entryList({u"conversions-*"_s}, QDir::Dirs).isEmpty());
}

TEST_F(Converting, ADeckNamedLikeTheOneRenderingIsAskedAboutItsOutput)
{
    // Two decks of one name, converted into one folder: the office takes up the second one only
    // once the first one's picture is written, so the question whether to replace it comes up.
    ConversionSettings().nFolder = 1;
    ConversionSettings().strFolder = folder + u"/out"_s;
    touch(folder + u"/other/a.ppt"_s);
    FakeEngineWindow window;
    window.add(deck(u"a.ppt"_s));
    window.add(folder + u"/other/a.ppt"_s);
    QStringList openedWhileRendering;
    window.whileRendering = [&](int) {
        openedWhileRendering = office.openedPaths();
        return true;
    };
    BoxAnswerer boxes({QMessageBox::No});

    window.convert();

    EXPECT_EQ(openedWhileRendering, QStringList{deck(u"a.ppt"_s)});
    EXPECT_EQ(office.openedPaths(), (QStringList{deck(u"a.ppt"_s), folder + u"/other/a.ppt"_s}));
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts()[0], u"Do you want to replace the file: "_s + folder + u"/out/a.png"_s);
    EXPECT_EQ(window.statuses(), (QStringList{u"Completed"_s, u"Ready"_s}));
}

TEST_F(Converting, ReplaceAnsweredNoLeavesTheEntryAsItWas)
{
    FakeEngineWindow window;
    window.add(deck(u"a.ppt"_s));
    touch(deck(u"a.png"_s), "older picture");
    BoxAnswerer boxes({QMessageBox::No});

    window.convert();

    // The question comes up in the window while the worker waits; then the run ends normally.
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.boxes()[0].caption, u"Slidemint"_s);
    EXPECT_EQ(boxes.boxes()[0].text, u"Do you want to replace the file: "_s + deck(u"a.png"_s));
    EXPECT_EQ(boxes.boxes()[1].text, u"Convert operation completed."_s);
    EXPECT_EQ(window.statuses(), QStringList{u"Ready"_s});
    EXPECT_TRUE(window.logLines().isEmpty());
    // The office printed the deck to tell its pages, and so the names; nothing was drawn.
    EXPECT_EQ(testsupport::readFile(deck(u"a.png"_s)), QByteArray("older picture"));
}

TEST_F(Converting, EveryEntryFailingStillEndsTheRunNormally)
{
    FakeEngineWindow window;
    for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
        window.add(deck(name));
    office.failOpening({u".ppt"_s, u".pptx"_s, u".pps"_s});
    BoxAnswerer boxes;

    window.convert();

    EXPECT_EQ(window.statuses(), (QStringList{u"Failed"_s, u"Failed"_s, u"Failed"_s}));
    EXPECT_EQ(window.logLines(), (QStringList{logLine(u"a.ppt"_s, u"a.png"_s, false),
                                              logLine(u"b.pptx"_s, u"b.png"_s, false),
                                              logLine(u"c.pps"_s, u"c.png"_s, false)}));
    EXPECT_EQ(columnTexts(window, 3), (QStringList{u"Failed"_s, u"Failed"_s, u"Failed"_s}));
    EXPECT_EQ(window.statusPaneText(2), u"0 files converted successfully."_s);
    EXPECT_EQ(boxes.texts(), QStringList{u"Convert operation completed."_s});

    // Failed entries are not Ready: converting again has nothing to do.
    window.convert();
    EXPECT_EQ(boxes.texts().last(), u"No convert operation needed."_s);
}

TEST_F(Converting, AStopAbandonsThePresentationUnderWayAndEndsTheRunQuietly)
{
    FakeEngineWindow window;
    for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
        window.add(deck(name));
    office.holdPrinting(u"b.pptx"_s);
    BoxAnswerer boxes;
    QString stopText;
    whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *dialog) {
        // The first presentation is done; the second is being printed.
        ASSERT_TRUE(
            waitUntil([&] { return office.holding() && QFileInfo::exists(deck(u"a.png"_s)); }));
        dialog->cancelButton()->click();
        stopText = dialog->statusText()->text();
    });

    window.convert();

    EXPECT_EQ(stopText, u"Stopping the conversion.."_s);
    EXPECT_EQ(office.abandonCount(), 1);
    // The presentation under way is stopped, the next one is never begun, the office is quit.
    EXPECT_EQ(office.openedPaths(), (QStringList{deck(u"a.ppt"_s), deck(u"b.pptx"_s)}));
    const QStringList statuses{u"Completed"_s, u"Stopped"_s, u"Ready"_s};
    EXPECT_EQ(window.statuses(), statuses);
    EXPECT_EQ(window.logLines(), (QStringList{logLine(u"a.ppt"_s, u"a.png"_s, true),
                                              deck(u"b.pptx"_s) + u" was converted into "_s +
                                                  deck(u"b.png"_s) + u", stopped"_s}));
    EXPECT_EQ(office.quitCount(), 1);
    // Nothing is said after a stop, and the list shows the statuses at once.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(columnTexts(window, 3), statuses);
    // The stopped presentation holds nothing of the office once Convert has returned.
    EXPECT_EQ(office.liveObjects(), 0);
    // The worker has finished when Convert returns; the system may take a moment to reap it.
    EXPECT_TRUE(waitUntil([] { return !threadNames().contains(u"ProgressWorker"_s); }, -1));
}

TEST_F(Converting, AStopWhileTheOfficeStartsShowsNoMessage)
{
    FakeEngineWindow window;
    window.add(deck(u"a.ppt"_s));
    office.holdStart();
    BoxAnswerer boxes;
    whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *dialog) {
        ASSERT_TRUE(waitUntil([&] { return office.holding(); }));
        dialog->close();
    });

    window.convert();

    // The failed start would have said why in a box; after a stop it stays silent.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(window.statuses(), QStringList{u"Ready"_s});
    EXPECT_TRUE(office.openedPaths().isEmpty());
    EXPECT_TRUE(window.logLines().isEmpty());
    // The worker has finished when Convert returns; the system may take a moment to reap it.
    EXPECT_TRUE(waitUntil([] { return !threadNames().contains(u"ProgressWorker"_s); }, -1));
}

TEST_F(Converting, APrintThatFinishesAfterAStopIsNotRendered)
{
    FakeEngineWindow window;
    window.realRenderer = true;
    window.add(deck(u"a.ppt"_s));
    window.add(deck(u"b.pptx"_s));
    office.holdPrinting(u"a.ppt"_s, true);
    BoxAnswerer boxes;
    whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *dialog) {
        ASSERT_TRUE(waitUntil([&] { return office.holding(); }));
        dialog->cancelButton()->click();
    });

    window.convert();

    EXPECT_FALSE(QFileInfo::exists(deck(u"a.png"_s)));
    EXPECT_EQ(window.statuses(), (QStringList{u"Stopped"_s, u"Ready"_s}));
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Without a stop the same renderer does write the picture.
    office.holdPrinting(QString());
    window.convert();
    EXPECT_TRUE(QFileInfo(deck(u"a.png"_s)).size() > 0);
    EXPECT_EQ(window.statuses(), (QStringList{u"Completed"_s, u"Completed"_s}));
}

// The window as a logout finds it: a signal arrives with the conversion under way, or with the
// box that says it is complete waiting for OK.
class EndedFromOutsideWhileConverting : public Converting
{
protected:
    void SetUp() override
    {
        Converting::SetUp();
        for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
            window.add(deck(name));
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                         &CTBListGuiBaseDlg::EndFromOutside);
    }

    // Runs the window's loop with Convert started from inside it, until the window ends.
    int runConvert()
    {
        QTimer::singleShot(0, &window, [this] { window.convert(); });
        return window.exec();
    }

    FakeEngineWindow window;
    TerminationSignals termination;
};

TEST_F(EndedFromOutsideWhileConverting, ARunUnderWayStopsAsStopWouldAndTheWindowEnds)
{
    office.holdPrinting(u"b.pptx"_s);
    whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *) {
        ASSERT_TRUE(
            waitUntil([&] { return office.holding() && QFileInfo::exists(deck(u"a.png"_s)); }));
        std::raise(SIGTERM);
    });

    EXPECT_EQ(runConvert(), QDialog::Rejected);

    EXPECT_EQ(office.abandonCount(), 1);
    EXPECT_EQ(office.quitCount(), 1);
    EXPECT_EQ(window.statuses(), (QStringList{u"Completed"_s, u"Stopped"_s, u"Ready"_s}));
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(u' ').toStdString();
    EXPECT_TRUE(waitUntil([] { return !threadNames().contains(u"ProgressWorker"_s); }, -1));
}

TEST_F(EndedFromOutsideWhileConverting, TheClosingBoxDoesNotWaitForOk)
{
    QString boxText;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        boxText = box->text();
        std::raise(SIGTERM);
    });

    EXPECT_EQ(runConvert(), QDialog::Rejected);

    EXPECT_EQ(boxText, u"Convert operation completed."_s);
    EXPECT_EQ(window.statuses(), (QStringList{u"Completed"_s, u"Completed"_s, u"Completed"_s}));
    EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(u' ').toStdString();
}

// With "open the folder" chosen, the folder of the settings opens once the list is converted,
// also when the output went beside the decks; without it nothing opens.
TEST_F(Converting, OpensTheChosenFolderAfterTheListWhenAsked)
{
    ConversionSettings().strFolder = folder + u"/chosen"_s;
    RecordingLauncher launcher;
    BoxAnswerer boxes;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        ConversionSettings().bExplorer = open;
        FakeEngineWindow window;
        window.add(deck(open ? u"a.ppt"_s : u"b.pptx"_s));
        window.convert();
        EXPECT_EQ(window.statuses(), QStringList{u"Completed"_s});
    }
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder + u"/chosen"_s)});
}
