#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class CTBListGuiBaseDlg;
class CWorkProgressDlg;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

// The messages of the progress dialog (the platform's first user message number, 1024, plus an
// offset). The worker sends SETPERCENT and SETTEXT; the dialog handles all of them.
enum ProgressMessage : int {
    WM_PROGRESS_DISABLECANCEL = 2258,
    WM_PROGRESS_ENABLECANCEL = 2259,
    WM_PROGRESS_COMPLETED = 2260,  // value: the dialog result
    WM_PROGRESS_SETPERCENT = 2261, // value: 0 to 100
    WM_PROGRESS_SETTEXT = 2262,    // text: the status line
    WM_PROGRESS_TERMINATE = 2263,
};

// What DoModal gives.
enum ProgressResult : int {
    ProgressWorkDone = 1,      // the work function returned true
    ProgressWorkFailed = 2,    // it returned false, or a stop came before it began
    ProgressThreadFailed = 3,  // the worker thread could not be started
    ProgressStopped = 0x10002, // the user asked to stop
};

// The record the progress dialog shares with its worker thread. The flags are written by one
// side and read by the other; each is a single atomic value, so no lock is needed.
struct ProgressThreadData
{
    // The dialog while it is open; null before it opens and after it has ended.
    std::atomic<CWorkProgressDlg *> dialogWindow{nullptr};
    // The main window whose ConvertList the worker runs.
    CTBListGuiBaseDlg *ownerDialog = nullptr;
    // Written by the worker only: true while it is inside its work.
    std::atomic<bool> workerRunning{false};
    // Set by the dialog when the user asks to stop and when a run is ended from outside.
    std::atomic<bool> terminateRequested{false};
    bool (*workFunction)(ProgressThreadData &data) = nullptr;
};

// The modal progress dialog: it runs the owner's list conversion on a worker thread of its own,
// shows a progress bar and one centred status line that the worker updates, and lets the user
// ask the work to stop. It knows nothing about conversion; it passes messages, flags and the
// result.
//
// A stop sets terminateRequested, asks the owner to abandon the work under way and then waits,
// showing "Stopping the conversion.." and, after terminateDelay, "Stopping takes longer, shutting
// down..". The dialog ends when the worker has finished, and after two pauses at the latest.
// DoModal still never returns while the worker runs, so once it has returned nothing else
// touches the list, the log or the office.
class CWorkProgressDlg : public QDialog
{
    Q_OBJECT

public:
    CWorkProgressDlg(QWidget *parentWindow, CTBListGuiBaseDlg &ownerDialog);
    ~CWorkProgressDlg() override;

    // Opens the dialog, runs the work on the worker thread and gives a ProgressResult.
    int DoModal();

    // The work function: the owner's ConvertList with this record.
    static bool RunConvertList(ProgressThreadData &data);

    // For the worker: true while the dialog is open and no stop was asked for. Reports are sent
    // only then.
    static bool CanReport(const ProgressThreadData &data);
    // Hands a message to the dialog and waits until the dialog's thread has handled it. Nothing
    // happens once the dialog has ended.
    static void SendProgressMessage(ProgressThreadData &data, int message, int value = 0,
                                    const QString &text = {});

    ProgressThreadData &threadData() { return m_threadData; }
    // Whether Cancel and Close are available when the dialog opens; true by default.
    void setAllowCancel(bool allow) { m_allowCancel = allow; }
    // How long a stop waits before it says that stopping takes longer.
    void setTerminateDelay(int milliseconds) { m_terminateDelay = milliseconds; }

    // The controls, by their template ids, for the window that shows them and for tests.
    QLabel *statusText() const { return m_text; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The stop request, as Cancel makes it; also for ending the program while a run goes on, so
    // it stops the work even when Cancel is unavailable.
    void Terminate();

protected:
    // Called after the dialog has handled each of its messages; here it does nothing.
    virtual void OnMessage(int message, int value, const QString &text);
    // Starts `work` on a thread of its own; null when no thread could be started.
    virtual std::unique_ptr<QThread> StartWorkerThread(std::function<void()> work);

    // Escape, the close box and Alt+F4 ask the work to stop instead of closing at once.
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void HandleMessage(int message, int value, const QString &text);
    void StartWork();
    void OnWorkerFinished();
    void OnStopPauseOver();
    void EndRun(int result);
    void WaitForWorker();
    static void ProgressThreadProc(ProgressThreadData &data);

    CTBListGuiBaseDlg &m_owner;
    QLabel *m_text = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_stopTimer = nullptr;
    std::unique_ptr<QThread> m_worker;
    ProgressThreadData m_threadData;
    QString m_caption;
    int m_terminateDelay = 500;
    bool m_allowCancel = true;
    bool m_stopping = false;
    int m_stopPausesOver = 0;
    bool m_ended = false;
};
