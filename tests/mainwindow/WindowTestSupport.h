#pragma once

#include "tests/support/TestSupport.h"
#include "ui/main/CTBListGuiBaseDlg.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <mutex>
#include <ostream>

// Texts in test failures as text rather than as arrays of code units.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mainwindowtest {

using testsupport::RecordingLauncher;

// The main window with its initialisation open to the tests.
class TestWindow : public CTBListGuiBaseDlg
{
public:
    using CTBListGuiBaseDlg::OnInitDialog;
};

// Plays the user in front of message boxes: every QMessageBox that opens is recorded and
// answered from the script (the box's escape answer once the script is used up).
class BoxAnswerer : public QObject
{
public:
    struct Box
    {
        QString caption;
        QString text;
    };

    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {});
    QList<Box> boxes() const;
    QStringList texts() const;

private:
    void poll();

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_answers;
    mutable std::mutex m_mutex;
    QList<Box> m_boxes;
};

// Runs `act` once on the next modal widget that opens (QApplication::activeModalWidget()), from
// inside that widget's own loop. Gives up after `timeoutMs`.
void whenModal(std::function<void(QWidget *)> act, int timeoutMs = 10000);

// The same for the next modal widget of type T only.
template<class T>
void whenModal(std::function<void(T *)> act, int timeoutMs = 10000)
{
    whenModal([act](QWidget *widget) { act(qobject_cast<T *>(widget)); }, timeoutMs,
              &T::staticMetaObject);
}
void whenModal(std::function<void(QWidget *)> act, int timeoutMs, const QMetaObject *type);

// Runs the event loop until `done` holds or `timeoutMs` has passed; gives `done()`. With -1 it
// waits as long as it takes, and CTest's time limit ends a test that waits in vain.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// The texts of one column of the window's list, top to bottom.
QStringList columnTexts(const CTBListGuiBaseDlg &window, int column);

// The class names of the top-level windows that are visible.
QStringList visibleWindows();

// Writes a small file, creating its folders.
void touch(const QString &path, const QByteArray &content = QByteArray("slides"));

} // namespace mainwindowtest
