// The window by keyboard alone: every toolbar command from its key, Tab through the toolbar into
// the list, and the frame that shows the list has the focus.

#include "platform/DesktopLauncher.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "ui/main/MainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// Plays a user who leaves every dialog or box the window opens with Escape, and notes its class.
class EscapeEverything : public QObject
{
public:
    explicit EscapeEverything(QWidget &mainWindow)
        : m_mainWindow(mainWindow)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == &m_mainWindow || !modal->isVisible())
                return;
            opened.append(QString::fromUtf8(modal->metaObject()->className()));
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        m_timer.start(5);
    }
    QStringList opened;

private:
    QWidget &m_mainWindow;
    QTimer m_timer;
};

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

QAction *command(CTBListGuiBaseDlg &window, int number)
{
    return window.findChild<QAction *>(u"command"_s + QString::number(number));
}

} // namespace

TEST(Keyboard, EveryToolbarCommandRunsFromItsKey)
{
    struct Case
    {
        int command;
        QKeyCombination key;
        const char *opens; // the class of the dialog or box it opens, or what it hands on
    };
    const Case cases[] = {
        {CommandAddFiles, Qt::CTRL | Qt::Key_O, "QFileDialog"},
        {CommandAddFolder, Qt::CTRL | Qt::SHIFT | Qt::Key_O, "CFolderBrowser"},
        {CommandConvert, Qt::CTRL | Qt::Key_R, "QMessageBox"},
        {CommandOptions, Qt::CTRL | Qt::Key_Comma, ""},
        {CommandLog, Qt::CTRL | Qt::Key_L, "url"},
        {CommandHelp, QKeyCombination(Qt::Key_F1), "url"},
        {CommandAbout, Qt::SHIFT | Qt::Key_F1, "CAboutDlg"},
        {CommandExit, Qt::CTRL | Qt::Key_Q, "QMessageBox"},
    };
    RecordingLauncher launcher;
    TestWindow window;
    window.OnInitDialog();
    showActive(window);
    EscapeEverything user(window);
    // Whichever control has the focus: the window's keys work from the list as from the window.
    window.listControl()->setFocus();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        QAction *action = command(window, c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(c.key));
        QSignalSpy triggered(action, &QAction::triggered);
        user.opened.clear();
        launcher.urls.clear();
        // As the desktop does when a dialog closes, the window is active again.
        showActive(window);

        QTest::keyClick(window.listControl(), c.key.key(), c.key.keyboardModifiers());

        EXPECT_EQ(triggered.count(), 1);
        const QString opens = QString::fromUtf8(c.opens);
        if (opens == u"url"_s)
            EXPECT_EQ(launcher.urls.size(), 1);
        else
            EXPECT_EQ(user.opened, opens.isEmpty() ? QStringList{} : QStringList{opens});
        // Escape answered the exit question No: the window is still there for the next key.
        ASSERT_TRUE(window.isVisible());
    }
}

TEST(Keyboard, TabReachesEveryToolbarButtonThenTheListAndSpacePressesAButton)
{
    RecordingLauncher launcher;
    TestWindow window;
    window.OnInitDialog();
    showActive(window);

    QList<QWidget *> expected;
    for (QAction *action : window.toolBar()->actions()) {
        if (!action->isSeparator())
            expected.append(window.toolBar()->widgetForAction(action));
    }
    expected.append(window.listControl());
    expected.first()->setFocus();
    QList<QWidget *> visited{QApplication::focusWidget()};
    for (qsizetype step = 1; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);

    // Space on the focused Log button runs its command.
    auto *logButton =
        qobject_cast<QToolButton *>(window.toolBar()->widgetForAction(command(window, CommandLog)));
    ASSERT_NE(logButton, nullptr);
    logButton->setFocus();
    QTest::keyClick(logButton, Qt::Key_Space);
    EXPECT_EQ(launcher.urls.size(), 1);
}

TEST(Keyboard, TheListShowsAFrameWhileItHasTheFocusAndTabLeavesIt)
{
    TestWindow window;
    window.OnInitDialog();
    showActive(window);
    QTableWidget *list = window.listControl();
    const QColor highlight = list->palette().color(QPalette::Highlight);
    const auto edgePixel = [&] {
        const QImage image = list->viewport()->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };

    window.toolBar()->widgetForAction(command(window, CommandExit))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(edgePixel(), highlight);

    // With rows, Tab still leaves the list rather than walking its cells.
    window.entries().AddFileEntry(u"/nowhere/deck.ppt"_s);
    window.RefreshList();
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_FALSE(list->hasFocus());
    EXPECT_NE(edgePixel(), highlight);
}
