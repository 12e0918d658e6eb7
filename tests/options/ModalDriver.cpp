/*
 * Polls the active modal widget every 5 ms while an event loop runs. It records and answers
 * message boxes, and passes folder browsers to the test's one-shot handler.
 */
#include "tests/options/ModalDriver.h"

#include "ui/main/CFolderBrowser.h"

#include <QAbstractButton>
#include <QApplication>

ModalDriver::ModalDriver()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start(5);
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->isVisible()) {
        m_boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QMessageBox::StandardButton answer =
            box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No;
        if (!m_answers.isEmpty())
            answer = m_answers.takeFirst();
        if (QAbstractButton *button = box->button(answer))
            button->click();
        else
            box->reject();
        return;
    }
    if (auto *browser = qobject_cast<CFolderBrowser *>(modal); browser && browser->isVisible()) {
        ++m_browsersSeen;
        // The handler is taken out before it is called, so each handler runs once and a handler
        // set for a later browser is not overwritten.
        const auto handler = std::exchange(m_browserHandler, {});
        if (handler)
            handler(browser);
        // A browser that the handler left open is rejected, so its DoModal returns.
        if (browser->isVisible())
            browser->reject();
    }
}
