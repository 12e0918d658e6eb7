/*
 * Shows message boxes and opens URLs on the GUI thread; called from another thread, each call
 * hands its work to qApp's thread and blocks until it returns.
 */
#include "ui/main/GuiPrompt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;
using platform::PromptRequest;

PromptAnswer GuiPrompt::ask(const PromptRequest &request)
{
    // A blocking queued call from the GUI thread itself would deadlock, so that case and the case
    // with no application object run directly.
    if (!qApp || QThread::currentThread() == qApp->thread())
        return showOnGuiThread(request);
    // Cancel is what the caller gets if the queued lambda never runs; the lambda writes through
    // the reference while this thread waits.
    PromptAnswer answer = PromptAnswer::Cancel;
    QMetaObject::invokeMethod(
        qApp, [&] { answer = showOnGuiThread(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

PromptAnswer GuiPrompt::showOnGuiThread(const PromptRequest &request)
{
    // m_owner is a QPointer, so a destroyed owner gives null and an unowned box.
    QMessageBox box(m_owner.data());
    box.setWindowTitle(request.caption);
    // The texts carry file names, which must show as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    switch (request.icon) {
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case PromptIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::None:
        break;
    }
    if (request.buttons == PromptButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Yes is the default button; any other way of closing the box counts as No.
        return box.exec() == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
    }
    // Every other button choice shows a single OK and answers Ok.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return PromptAnswer::Ok;
}

bool QtDesktopLauncher::openUrl(const QUrl &url)
{
    // The list conversion opens its folder from the worker thread; the desktop is asked from the
    // GUI thread.
    if (!qApp || QThread::currentThread() == qApp->thread())
        return QDesktopServices::openUrl(url);
    bool opened = false;
    QMetaObject::invokeMethod(
        qApp, [&] { opened = QDesktopServices::openUrl(url); }, Qt::BlockingQueuedConnection);
    return opened;
}
