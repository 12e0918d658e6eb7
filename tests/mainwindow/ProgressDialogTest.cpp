// The progress dialog with work functions of the tests' own: how a run ends, what the worker
// shows, and how a stop is asked for, announced and waited for.

#include "tests/mainwindow/WindowTestSupport.h"
#include "ui/main/CWorkProgressDlg.h"
#include "ui/main/ProgressThreadReporter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// A main window whose list conversion is the test's work function, and whose abandonment
// releases a work that waits for it.
class WorkOwner : public CTBListGuiBaseDlg
{
public:
    // ConvertList calls this without a check, so each test sets it before DoModal; an empty
    // std::function would throw.
    std::function<bool(ProgressThreadData &)> work;

    bool ConvertList(ProgressThreadData &shared) override { return work(shared); }

    void AbandonConversion() override
    {
        // The count is taken under the lock so the tests can tell one abandonment from several;
        // notify_all wakes a work blocked in waitForAbandon.
        std::lock_guard lock(mutex);
        ++abandoned;
        changed.notify_all();
    }

    // For a work function: waits until the conversion is abandoned.
    void waitForAbandon()
    {
        std::unique_lock lock(mutex);
        // The predicate returns at once when the abandonment came before the work began to wait,
        // and guards against spurious wakeups.
        changed.wait(lock, [&] { return abandoned > 0; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex; the tests read it unlocked only after DoModal has returned.
    int abandoned = 0;
};

class NoThreadDialog : public CWorkProgressDlg
{
public:
    using CWorkProgressDlg::CWorkProgressDlg;

protected:
    // Handing back no thread makes the dialog act as if its worker could not start; the last test
    // expects 3 without the work ever running.
    std::unique_ptr<QThread> StartWorkerThread(std::function<void()>) override { return nullptr; }
};

} // namespace

TEST(ProgressDialog, EndsByItselfWithTheResultOfTheWork)
{
    // Each result gets its own owner and dialog, so nothing carries over between the two runs.
    for (const bool workResult : {true, false}) {
        SCOPED_TRACE(workResult);
        WorkOwner owner;
        std::atomic<bool> ranOnWorker = false;
        owner.work = [&](ProgressThreadData &data) {
            // Set on the worker, so it is atomic. It holds only if the work ran off the GUI thread
            // while the shared data marked the worker as running.
            ranOnWorker = QThread::currentThread() != qApp->thread() && data.workerRunning;
            return workResult;
        };
        CWorkProgressDlg dialog(&owner, owner);

        const int result = dialog.DoModal();

        // A true work gives 1, a false one 2.
        EXPECT_EQ(result, workResult ? 1 : 2);
        EXPECT_TRUE(ranOnWorker);
        EXPECT_EQ(dialog.windowTitle(), u"Converting .."_s);
        // The running flag is cleared again once DoModal has returned.
        EXPECT_FALSE(dialog.threadData().workerRunning);
    }
}

TEST(ProgressDialog, ShowsWhatTheWorkerReports)
{
    WorkOwner owner;
    const QString text = u"Current Converting ..Deck.pptx"_s;
    owner.work = [&](ProgressThreadData &data) {
        ProgressThreadReporter reporter(data);
        EXPECT_TRUE(reporter.canReport());
        // Reported from the worker; the test checks after DoModal that the bar and label kept
        // these values.
        reporter.setPercent(50);
        reporter.setText(text);
        return true;
    };
    CWorkProgressDlg dialog(&owner, owner);
    ASSERT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.progressBar()->value(), 50);
    EXPECT_EQ(dialog.progressBar()->minimum(), 0);
    EXPECT_EQ(dialog.progressBar()->maximum(), 100);
    EXPECT_EQ(dialog.statusText()->text(), text);
    EXPECT_EQ(dialog.statusText()->alignment(), Qt::AlignCenter);
    // Once the dialog has ended, nothing more is reported.
    EXPECT_FALSE(CWorkProgressDlg::CanReport(dialog.threadData()));
}

TEST(ProgressDialog, AStopAbandonsTheWorkAndWaitsForIt)
{
    struct Way
    {
        const char *name;
        std::function<void(CWorkProgressDlg *)> stop;
    };
    // Three ways of stopping, each run on the shown dialog from inside its own loop.
    const Way ways[] = {
        {"Cancel", [](CWorkProgressDlg *dialog) { dialog->cancelButton()->click(); }},
        {"Escape", [](CWorkProgressDlg *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"close box", [](CWorkProgressDlg *dialog) { dialog->close(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        WorkOwner owner;
        std::atomic<bool> started = false;
        std::atomic<bool> finished = false;
        std::atomic<bool> reportedAfterStop = false;
        // The work shows 10, then blocks until abandoned. Its late reports, 90 and "late", must
        // never reach the dialog: the bar stays at 10 and the label keeps the stop text.
        owner.work = [&](ProgressThreadData &data) {
            ProgressThreadReporter reporter(data);
            reporter.setPercent(10);
            started = true;
            owner.waitForAbandon();
            // A worker checks before it reports; a report already on its way when the user
            // stopped must not cover the stop texts either.
            if (reporter.canReport())
                reportedAfterStop = true;
            // Sent directly, past canReport, to stand for a report already on its way when the
            // stop came.
            CWorkProgressDlg::SendProgressMessage(data, WM_PROGRESS_SETPERCENT, 90);
            CWorkProgressDlg::SendProgressMessage(data, WM_PROGRESS_SETTEXT, 0, u"late"_s);
            // Keeps the worker alive a while after the abandonment; a dialog that did not wait for
            // it would end first, and finished would still be false.
            QThread::msleep(100);
            finished = true;
            return true;
        };
        CWorkProgressDlg dialog(&owner, owner);
        // Long enough that this worker, which ends about 100 ms after the abandonment, finishes
        // within the delay.
        dialog.setTerminateDelay(5000);
        QString stopText;
        bool cancelEnabled = true;
        whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *shown) {
            // The stop comes only after the work has shown 10. A failed ASSERT returns from this
            // lambda alone, skipping the stop.
            ASSERT_TRUE(waitUntil([&] { return started.load(); }));
            way.stop(shown);
            // Read at once after the stop, before the dialog has ended.
            stopText = shown->statusText()->text();
            cancelEnabled = shown->cancelButton()->isEnabled();
        });

        const int result = dialog.DoModal();

        // Every way of stopping gives the same result.
        EXPECT_EQ(result, 65538);
        EXPECT_TRUE(finished) << "the dialog ended before its worker";
        EXPECT_EQ(stopText, u"Stopping the conversion.."_s);
        EXPECT_FALSE(cancelEnabled);
        EXPECT_EQ(owner.abandoned, 1);
        EXPECT_FALSE(reportedAfterStop);
        EXPECT_EQ(dialog.progressBar()->value(), 10);
        EXPECT_EQ(dialog.statusText()->text(), u"Stopping the conversion.."_s);
    }
}

TEST(ProgressDialog, AStopThatOutlastsBothPausesEndsTheDialogButDoModalStillWaits)
{
    WorkOwner owner;
    std::atomic<bool> started = false;
    std::atomic<bool> released = false;
    std::atomic<bool> finished = false;
    // The work ignores the abandonment. Only the finished handler releases it, so the worker is
    // sure to outlive the dialog's own end.
    owner.work = [&](ProgressThreadData &) {
        started = true;
        // A work that takes no notice of the abandonment: it ends only once the dialog has.
        while (!released)
            QThread::msleep(1);
        finished = true;
        return true;
    };
    CWorkProgressDlg dialog(&owner, owner);
    // A short delay, so both pauses pass quickly while the work still runs.
    dialog.setTerminateDelay(100);
    QString textAfterFirstPause;
    bool workerDoneWhenTheDialogEnded = true;
    // Runs as the dialog ends. It records whether the worker was already done, then releases it;
    // DoModal must still wait, so finished holds once DoModal returns.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&] {
        workerDoneWhenTheDialogEnded = finished;
        released = true;
    });
    whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *shown) {
        ASSERT_TRUE(waitUntil([&] { return started.load(); }));
        shown->cancelButton()->click();
        // Waits for the first pause to replace the stop text; the text is checked after DoModal.
        waitUntil([&] { return shown->statusText()->text() != u"Stopping the conversion.."_s; });
        textAfterFirstPause = shown->statusText()->text();
    });

    EXPECT_EQ(dialog.DoModal(), 65538);
    EXPECT_EQ(textAfterFirstPause, u"Stopping takes longer, shutting down.."_s);
    EXPECT_FALSE(workerDoneWhenTheDialogEnded) << "the dialog waited for the worker";
    EXPECT_TRUE(finished) << "DoModal returned before its worker had finished";
    EXPECT_EQ(owner.abandoned, 1);
}

TEST(ProgressDialog, WithoutCancelTheWorkRunsToItsEnd)
{
    WorkOwner owner;
    std::atomic<bool> started = false;
    std::atomic<bool> release = false;
    owner.work = [&](ProgressThreadData &) {
        started = true;
        while (!release)
            QThread::msleep(5);
        return true;
    };
    CWorkProgressDlg dialog(&owner, owner);
    // Without Cancel, Escape and the close box must leave the work running. It ends only through
    // release, with 1 and no abandonment.
    dialog.setAllowCancel(false);
    whenModal<CWorkProgressDlg>([&](CWorkProgressDlg *shown) {
        waitUntil([&] { return started.load(); });
        EXPECT_FALSE(shown->cancelButton()->isEnabled());
        QTest::keyClick(shown, Qt::Key_Escape);
        shown->close();
        release = true;
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(owner.abandoned, 0);
}

TEST(ProgressDialog, AWorkerThatCannotStartGivesThree)
{
    WorkOwner owner;
    bool ran = false;
    // The assignment sets ran and returns true, so ran stays false only when the work was never
    // called.
    owner.work = [&](ProgressThreadData &) { return ran = true; };
    NoThreadDialog dialog(&owner, owner);
    EXPECT_EQ(dialog.DoModal(), 3);
    EXPECT_FALSE(ran);
}
