#include "ui/main/CWorkProgressDlg.h"

#include "ui/main/CTBListGuiBaseDlg.h"
#include "ui/main/DialogTemplateSize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One centred line. A text wider than the line is drawn with an ellipsis in its middle, so a long
// file name neither widens the dialog nor loses its start and its extension; text() stays whole.
class StatusLine : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&painter, area, Qt::AlignCenter, palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

} // namespace

CWorkProgressDlg::CWorkProgressDlg(QWidget *parentWindow, CTBListGuiBaseDlg &ownerDialog)
    : QDialog(parentWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint)
    , m_owner(ownerDialog)
    , m_caption(u"Converting .."_s)
{
    m_threadData.ownerDialog = &ownerDialog;
    m_threadData.workFunction = &CWorkProgressDlg::RunConvertList;

    // The template's "Converting ..." is replaced by the caption when the dialog opens.
    setWindowTitle(u"Converting ..."_s);

    m_text = new StatusLine(u"Static"_s, this);
    m_text->setObjectName(u"static1015"_s);
    m_text->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"progress1014"_s);
    m_progress->setRange(0, 100);
    m_cancel = new QPushButton(u"&Cancel"_s, this);
    m_cancel->setObjectName(u"button2"_s);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CWorkProgressDlg::Terminate);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    // The template's 286 x 73 dialog units, measured in the font the dialog really uses.
    setFixedSize(DialogTemplateSize(font(), 286, 73).expandedTo(layout->minimumSize()));

    m_stopTimer = new QTimer(this);
    m_stopTimer->setSingleShot(true);
    connect(m_stopTimer, &QTimer::timeout, this, &CWorkProgressDlg::OnStopPauseOver);
}

CWorkProgressDlg::~CWorkProgressDlg()
{
    // DoModal has waited for its worker already; this only matters when a run was left from
    // outside the dialog.
    m_threadData.terminateRequested = true;
    WaitForWorker();
    m_threadData.workerRunning = false;
    m_threadData.terminateRequested = false;
    m_threadData.dialogWindow = nullptr;
}

int CWorkProgressDlg::DoModal()
{
    // End an earlier run of this object, then start afresh.
    m_threadData.terminateRequested = true;
    WaitForWorker();
    m_threadData.workerRunning = false;
    m_threadData.terminateRequested = false;
    m_threadData.dialogWindow = nullptr;
    m_stopping = false;
    m_stopPausesOver = 0;
    m_ended = false;
    m_stopTimer->stop();

    m_cancel->setEnabled(m_allowCancel);
    m_text->setText(QString());
    m_progress->setValue(0);
    setWindowTitle(m_caption.left(255));
    m_threadData.dialogWindow = this;

    // The worker starts from inside the modal loop, so that a failure to start can end it.
    QMetaObject::invokeMethod(this, &CWorkProgressDlg::StartWork, Qt::QueuedConnection);
    const int result = exec();

    m_threadData.dialogWindow = nullptr;
    WaitForWorker();
    return result;
}

bool CWorkProgressDlg::RunConvertList(ProgressThreadData &data)
{
    return data.ownerDialog->ConvertList(data);
}

bool CWorkProgressDlg::CanReport(const ProgressThreadData &data)
{
    return data.dialogWindow.load() != nullptr && !data.terminateRequested;
}

void CWorkProgressDlg::SendProgressMessage(ProgressThreadData &data, int message, int value,
                                           const QString &text)
{
    CWorkProgressDlg *dialog = data.dialogWindow.load();
    if (!dialog)
        return;
    if (QThread::currentThread() == dialog->thread()) {
        dialog->HandleMessage(message, value, text);
        return;
    }
    // The dialog object outlives its worker (DoModal and the destructor wait for it), so the call
    // always finds it.
    QMetaObject::invokeMethod(
        dialog, [dialog, message, value, text] { dialog->HandleMessage(message, value, text); },
        Qt::BlockingQueuedConnection);
}

void CWorkProgressDlg::OnMessage(int, int, const QString &)
{}

std::unique_ptr<QThread> CWorkProgressDlg::StartWorkerThread(std::function<void()> work)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    thread->setObjectName(u"ProgressWorker"_s);
    thread->start();
    // A thread that could not be created is neither running nor finished.
    if (!thread->isRunning() && !thread->isFinished())
        return nullptr;
    return thread;
}

void CWorkProgressDlg::reject()
{
    if (m_cancel->isEnabled())
        HandleMessage(WM_PROGRESS_TERMINATE, 0, {});
}

void CWorkProgressDlg::closeEvent(QCloseEvent *event)
{
    // The dialog closes itself when the run has ended; the close box only asks for that.
    event->ignore();
    reject();
}

void CWorkProgressDlg::HandleMessage(int message, int value, const QString &text)
{
    switch (message) {
    case WM_PROGRESS_DISABLECANCEL:
        m_cancel->setEnabled(false);
        break;
    case WM_PROGRESS_ENABLECANCEL:
        // Once stopping, there is nothing left to cancel.
        m_cancel->setEnabled(!m_stopping);
        break;
    case WM_PROGRESS_COMPLETED:
        // After a stop the run ends with the stop result when the worker has finished.
        if (!m_stopping)
            EndRun(value);
        break;
    // A report that was on its way when the user stopped must not cover the stop texts.
    case WM_PROGRESS_SETPERCENT:
        if (!m_stopping)
            m_progress->setValue(qBound(0, value, 100));
        break;
    case WM_PROGRESS_SETTEXT:
        if (!m_stopping)
            m_text->setText(text);
        break;
    case WM_PROGRESS_TERMINATE:
        Terminate();
        break;
    default:
        break;
    }
    OnMessage(message, value, text);
}

void CWorkProgressDlg::StartWork()
{
    if (m_ended)
        return;
    ProgressThreadData *shared = &m_threadData;
    m_worker = StartWorkerThread([shared] { ProgressThreadProc(*shared); });
    if (!m_worker) {
        EndRun(ProgressThreadFailed);
        return;
    }
    connect(m_worker.get(), &QThread::finished, this, &CWorkProgressDlg::OnWorkerFinished);
    // A worker that was quicker than the connection has already finished.
    if (m_worker->isFinished())
        QMetaObject::invokeMethod(this, &CWorkProgressDlg::OnWorkerFinished, Qt::QueuedConnection);
}

void CWorkProgressDlg::ProgressThreadProc(ProgressThreadData &data)
{
    const bool stoppedBefore = data.terminateRequested;
    data.workerRunning = true;
    int result = ProgressWorkFailed;
    if (!stoppedBefore) {
        try {
            result = data.workFunction(data) ? ProgressWorkDone : ProgressWorkFailed;
        } catch (const std::exception &) {
            // Nothing may escape the thread; a run that broke off counts as failed.
            result = ProgressWorkFailed;
        }
    }
    const bool stoppedAfter = data.terminateRequested;
    data.workerRunning = false;
    if (!stoppedAfter) {
        // Posted, not sent: the worker does not wait for the dialog.
        if (CWorkProgressDlg *dialog = data.dialogWindow.load()) {
            QMetaObject::invokeMethod(
                dialog,
                [dialog, result] { dialog->HandleMessage(WM_PROGRESS_COMPLETED, result, {}); },
                Qt::QueuedConnection);
        }
    }
}

void CWorkProgressDlg::Terminate()
{
    if (m_ended || m_stopping)
        return;
    m_stopping = true;
    m_threadData.terminateRequested = true;
    m_text->setText(u"Stopping the conversion.."_s);
    HandleMessage(WM_PROGRESS_DISABLECANCEL, 0, {});
    if (!m_worker || m_worker->isFinished()) {
        EndRun(ProgressStopped);
        return;
    }
    // The worker leaves its loop before the next entry; the owner abandons the one under way so
    // that the user does not wait for a whole presentation.
    m_owner.AbandonConversion();
    m_stopTimer->start(m_terminateDelay);
}

void CWorkProgressDlg::OnStopPauseOver()
{
    if (m_ended)
        return;
    // After the second pause the dialog goes whether or not the worker has stopped; DoModal then
    // waits for it out of the user's way.
    if (++m_stopPausesOver == 2 || !m_worker || m_worker->isFinished()) {
        EndRun(ProgressStopped);
        return;
    }
    m_text->setText(u"Stopping takes longer, shutting down.."_s);
    m_stopTimer->start(m_terminateDelay);
}

void CWorkProgressDlg::OnWorkerFinished()
{
    if (m_stopping)
        EndRun(ProgressStopped);
}

void CWorkProgressDlg::EndRun(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_stopTimer->stop();
    done(result);
}

void CWorkProgressDlg::WaitForWorker()
{
    if (!m_worker)
        return;
    if (!m_worker->isFinished()) {
        // Reached after a stop that outlasted both pauses, and when the modal loop was left from
        // outside. The worker may be waiting for this thread to handle a message, so events are
        // served while it ends; user input is not.
        m_threadData.terminateRequested = true;
        if (!m_stopping)
            m_owner.AbandonConversion();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QEventLoop loop;
        connect(m_worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        if (!m_worker->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        QApplication::restoreOverrideCursor();
    }
    m_worker->wait();
    m_worker.reset();
}
