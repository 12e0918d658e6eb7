/*
 * Drives modal UI from inside its own event loop by polling on 5 ms timers. BoxAnswerer records
 * and answers each message box that becomes the active modal widget. whenModal hands the next
 * matching modal widget to a callback once. waitUntil keeps the event loop turning until a
 * condition holds. The rest read visible windows and list columns and write files through the
 * shared test support.
 */
#include "tests/mainwindow/WindowTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTableWidget>
#include <QThread>
#include <memory>

namespace mainwindowtest {

BoxAnswerer::BoxAnswerer(QList<QMessageBox::StandardButton> answers)
    : m_answers(std::move(answers))
{
    // Timer events are delivered by whatever event loop is running, including a message box's own
    // exec, so poll reaches a box while it blocks its caller.
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start(5);
}

QList<BoxAnswerer::Box> BoxAnswerer::boxes() const
{
    // The lock guards m_boxes; callers get a copy taken under it.
    std::lock_guard guard(m_mutex);
    return m_boxes;
}

QStringList BoxAnswerer::texts() const
{
    QStringList texts;
    for (const Box &box : boxes())
        texts.append(box.text);
    return texts;
}

void BoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // The "answered" property marks a box already handled, so a box still active on the next tick,
    // before its click has closed it, is neither recorded nor clicked twice.
    if (!box || !box->isVisible() || box->property("answered").toBool())
        return;
    box->setProperty("answered", true);
    {
        std::lock_guard guard(m_mutex);
        m_boxes.append({box->windowTitle(), box->text()});
    }
    QAbstractButton *button = nullptr;
    // The scripted answer is consumed even when the box lacks that button; the escape button, then
    // the first button, take its place. A box with no buttons stays open.
    if (!m_answers.isEmpty())
        button = box->button(m_answers.takeFirst());
    if (!button)
        button = box->escapeButton();
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
    if (button)
        button->click();
}

void whenModal(std::function<void(QWidget *)> act, int timeoutMs)
{
    whenModal(std::move(act), timeoutMs, nullptr);
}

void whenModal(std::function<void(QWidget *)> act, int timeoutMs, const QMetaObject *type)
{
    // Parented to qApp so it outlives the caller. It deletes itself once it has fired or given up,
    // and the deadline is shared by every copy of the lambda.
    auto *timer = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, type, deadline] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool fits =
            modal && modal->isVisible() && (!type || type->cast(static_cast<QObject *>(modal)));
        // Once the deadline has passed without a match, the timer stops and act is never called.
        if (!fits && !deadline->hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (fits)
            act(modal);
    });
    timer->start(5);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Events are processed for up to 10 ms, then the loop sleeps 1 ms, so a worker thread can
    // progress without the GUI thread spinning.
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // done() is asked once more, so a condition met right at the deadline still counts.
    return done();
}

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            names.append(QString::fromUtf8(widget->metaObject()->className()));
    }
    return names;
}

QStringList columnTexts(const CTBListGuiBaseDlg &window, int column)
{
    QStringList texts;
    const QTableWidget *list = window.listControl();
    // Every cell in the column must have an item; an empty cell would be a null item.
    for (int row = 0; row < list->rowCount(); ++row)
        texts.append(list->item(row, column)->text());
    return texts;
}

void touch(const QString &path, const QByteArray &content)
{
    testsupport::writeFile(path, content);
}

} // namespace mainwindowtest
