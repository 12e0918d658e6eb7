// The main window as the user meets it: its controls and texts, the counting panes, the keys it
// swallows, the exit question, and the commands that need no conversion.

#include "log/CConversionLog.h"
#include "platform/DesktopLauncher.h"
#include "settings/ProductInfo.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/main/MainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// Finds a command by object name, "command" plus its number, just as the ending test does.
QAction *command(CTBListGuiBaseDlg &window, int number)
{
    return window.findChild<QAction *>(u"command"_s + QString::number(number));
}

// The window's command that `key` runs, or null.
QAction *commandOfKey(CTBListGuiBaseDlg &window, QKeyCombination key)
{
    // Searches every action of the window, not just the toolbar's, and returns the first one bound
    // to the key; the test then checks separately that it sits on the toolbar.
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->shortcuts().contains(QKeySequence(key)))
            return action;
    }
    return nullptr;
}

} // namespace

TEST(MainWindow, ShowsTheToolbarListAndPanesOfTheTemplate)
{
    TestWindow window;
    ASSERT_TRUE(window.OnInitDialog());
    EXPECT_EQ(window.windowTitle(), u"Slidemint"_s);

    // The toolbar as the user sees it, left to right ("|" a separator).
    QStringList shown;
    // A separator is written as "|", so the expected list shows the groups as well as the order.
    for (const QAction *action : window.toolBar()->actions())
        shown.append(action->isSeparator() ? u"|"_s : action->text());
    EXPECT_EQ(shown, (QStringList{u"+ Files"_s, u"+ Folder"_s, u"Convert"_s, u"|"_s, u"Options"_s,
                                  u"Log"_s, u"|"_s, u"Help"_s, u"About"_s, u"|"_s, u"Exit"_s}));
    // Each button, reached by the key of its command: its text and tooltip, a 16x16 picture above
    // the text, enabled, at least 40x40.
    const struct
    {
        QKeyCombination key;
        QString text;
        QString toolTip;
    } buttons[] = {
        {Qt::CTRL | Qt::Key_O, u"+ Files"_s, u"Add files to the convert list"_s},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_O, u"+ Folder"_s,
         u"Add the whole files in the folder to the convert list"_s},
        {Qt::CTRL | Qt::Key_R, u"Convert"_s, u"Convert the files now"_s},
        {Qt::CTRL | Qt::Key_Comma, u"Options"_s, u"Settings for converting"_s},
        {Qt::CTRL | Qt::Key_L, u"Log"_s, u"Open the log folder"_s},
        {QKeyCombination(Qt::Key_F1), u"Help"_s, u"Get help"_s},
        {Qt::SHIFT | Qt::Key_F1, u"About"_s, u"Who make this program"_s},
        {Qt::CTRL | Qt::Key_Q, u"Exit"_s, u"Exits application"_s},
    };
    // Finding each button by its key rather than by its text also proves that the key is bound to
    // the action carrying that text.
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.text.toStdString());
        QAction *action = commandOfKey(window, b.key);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(window.toolBar()->actions().contains(action));
        EXPECT_EQ(action->text(), b.text);
        EXPECT_EQ(action->toolTip(), b.toolTip);
        EXPECT_FALSE(action->icon().isNull());
        EXPECT_TRUE(action->isEnabled());
        auto *button = qobject_cast<QToolButton *>(window.toolBar()->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->minimumWidth(), 40);
        EXPECT_GE(button->minimumHeight(), 40);
    }
    // The 16x16 size is checked once on the toolbar, which sets it for every button.
    EXPECT_EQ(window.toolBar()->iconSize(), QSize(16, 16));
    EXPECT_EQ(window.toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    // The list: four left-aligned columns across the window's width, whole rows, grid lines.
    QTableWidget *list = window.findChild<QTableWidget *>(u"list1001"_s);
    // The list found by the object name u"list1001"_s must be the same widget that listControl()
    // returns.
    ASSERT_EQ(list, window.listControl());
    const QStringList headers = {u"File Name"_s, u"File Path"_s, u"File Size"_s, u"Status"_s};
    ASSERT_EQ(list->columnCount(), 4);
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), headers[column]);
    EXPECT_TRUE(list->horizontalHeader()->defaultAlignment() & Qt::AlignLeft);
    // The path gets the most room; together the columns fill the width, running past it by no
    // more than a few pixels of the Status column.
    int total = 0;
    for (int column = 0; column < 4; ++column)
        total += list->columnWidth(column);
    // The total may pass the window's width by at most 10 pixels; for a window 800 wide, the
    // columns must add up to between 800 and 810.
    EXPECT_GE(total, window.width());
    EXPECT_LE(total, window.width() + 10);
    // The path column must be more than twice as wide as each of the other three.
    for (const int column : {0, 2, 3})
        EXPECT_GT(list->columnWidth(1), 2 * list->columnWidth(column));
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->rowCount(), 0);

    // The panes keep their start texts until the list is first drawn.
    EXPECT_EQ(window.statusPaneText(0), MakerNotice());
    // The start texts are padded with spaces, while the texts written after a refresh (see below)
    // are not.
    EXPECT_EQ(window.statusPaneText(1), u"Files:           "_s);
    EXPECT_EQ(window.statusPaneText(2), u"0 files converted successfully.             "_s);

    // A fixed size: the window cannot be resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
}

TEST(MainWindow, ScrollsSidewaysOnlyWhenThatRevealsText)
{
    // The width rule overflows the window by a few pixels of empty Status column: no bar for
    // that. A column the user widens brings the bar back.
    TestWindow window;
    window.OnInitDialog();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTableWidget *list = window.listControl();
    // The header is wider than the viewport, yet no bar is shown.
    EXPECT_GT(list->horizontalHeader()->length(), list->viewport()->width());
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Even at its maximum the bar's value stays 0, so the few overflowing pixels cannot be
    // scrolled into view.
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);

    // Widening the path column to the window's full width hides real text, so the bar returns.
    list->setColumnWidth(1, window.width());
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(MainWindow, RefreshShowsEveryEntryAndCountsTheCompletedOnes)
{
    const QString folder = testsupport::sandboxRoot() + u"/refresh"_s;
    // 2560 bytes is 2.5K, which the list shows as "3K". two.pptx is made by touch with no content
    // given and is listed as "0.01K". missing.pps is never made, so its size is blank.
    touch(folder + u"/one.ppt"_s, QByteArray(2560, 'x'));
    touch(folder + u"/two.pptx"_s);
    TestWindow window;
    window.OnInitDialog();
    window.entries().AddFileEntry(folder + u"/one.ppt"_s);
    window.entries().AddFileEntry(folder + u"/two.pptx"_s);
    window.entries().AddFileEntry(folder + u"/missing.pps"_s);
    // The first entry is marked Completed and the third Failed; the second keeps the status it was
    // added with, which the list shows as Ready.
    auto entry = window.entries().begin();
    (*entry)->status = Completed;
    (*std::next(entry, 2))->status = Failed;

    window.RefreshList();

    EXPECT_EQ(columnTexts(window, 0), (QStringList{u"one.ppt"_s, u"two.pptx"_s, u"missing.pps"_s}));
    EXPECT_EQ(columnTexts(window, 1).first(), folder + u"/one.ppt"_s);
    EXPECT_EQ(columnTexts(window, 2), (QStringList{u"3K"_s, u"0.01K"_s, QString()}));
    EXPECT_EQ(columnTexts(window, 3), (QStringList{u"Completed"_s, u"Ready"_s, u"Failed"_s}));
    EXPECT_EQ(window.statusPaneText(1), u"Files: 3"_s);
    // Only Completed entries are counted; the Failed one is not.
    EXPECT_EQ(window.statusPaneText(2), u"1 files converted successfully."_s);
    // Each row carries its entry's position.
    int row = 0;
    // Rows follow the order of the entries, and each first cell stores its entry's ListPosition
    // under Qt::UserRole.
    for (const auto &listed : window.entries()) {
        EXPECT_EQ(window.listControl()->item(row++, 0)->data(Qt::UserRole).value<ListPosition>(),
                  listed->position);
    }

    // Drawing again after a removal starts from scratch.
    window.entries().RemoveEntry(window.entries().begin()->get()->position);
    window.RefreshList();
    EXPECT_EQ(window.listControl()->rowCount(), 2);
    EXPECT_EQ(window.statusPaneText(1), u"Files: 2"_s);
    EXPECT_EQ(window.statusPaneText(2), u"0 files converted successfully."_s);
}

TEST(MainWindow, EnterAndEscapeDoNothing)
{
    TestWindow window;
    window.OnInitDialog();
    window.entries().AddFileEntry(u"/nowhere/deck.ppt"_s);
    window.RefreshList();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.listControl()->setFocus();
    window.listControl()->selectRow(0);
    // -5 is a result no key should produce; if it is still there afterwards, no key ended the
    // dialog.
    window.setResult(-5);

    // Each key is sent both to the focused list and to the window itself.
    for (QWidget *target :
         {static_cast<QWidget *>(window.listControl()), static_cast<QWidget *>(&window)}) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(window.isVisible()) << key;
        }
    }
    EXPECT_EQ(window.result(), -5);
    // The keys also left the single entry in place.
    EXPECT_EQ(window.entries().size(), 1);
}

TEST(MainWindow, ExitQuestionGuardsExitAndTheCloseBox)
{
    struct Case
    {
        const char *name;
        bool byCloseBox;
        QMessageBox::StandardButton answer;
        bool staysOpen;
        int result;
    };
    // Yes ends the window with Accepted when it came from Exit, but with Rejected when it came
    // from the close box. No keeps the window visible and leaves the -5 result unchanged.
    const Case cases[] = {
        {"Exit, No", false, QMessageBox::No, true, -5},
        {"Exit, Yes", false, QMessageBox::Yes, false, QDialog::Accepted},
        {"close box, No", true, QMessageBox::No, true, -5},
        {"close box, Yes", true, QMessageBox::Yes, false, QDialog::Rejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow window;
        window.OnInitDialog();
        window.show();
        window.setResult(-5);
        // The answerer is given this case's single answer and records each box that is shown.
        BoxAnswerer answerer({c.answer});
        if (c.byCloseBox)
            window.close();
        else
            command(window, CommandExit)->trigger();
        // Exactly one question is asked, whichever way the exit was requested.
        ASSERT_EQ(answerer.boxes().size(), 1);
        EXPECT_EQ(answerer.boxes()[0].caption, u"Slidemint"_s);
        EXPECT_EQ(answerer.boxes()[0].text, u"Do you want to exit?"_s);
        EXPECT_EQ(window.isVisible(), c.staysOpen);
        EXPECT_EQ(window.result(), c.result);
    }
}

TEST(MainWindow, EscapeStillAnswersABoxOpenedOverTheWindow)
{
    TestWindow window;
    window.OnInitDialog();
    window.show();
    // Escape on the question means No, so the window stays.
    whenModal<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    command(window, CommandExit)->trigger();
    EXPECT_TRUE(window.isVisible());
}

TEST(MainWindow, ConvertWithNothingReadySaysSoAndStartsNothing)
{
    TestWindow window;
    window.OnInitDialog();
    BoxAnswerer answerer;
    // The first Convert runs on an empty list.
    command(window, CommandConvert)->trigger();

    window.entries().AddFileEntry(u"/nowhere/done.ppt"_s);
    window.entries().AddFileEntry(u"/nowhere/failed.ppt"_s);
    (*window.entries().begin())->status = Completed;
    (*std::next(window.entries().begin()))->status = Failed;
    // The second Convert runs on a list whose only entries are Completed and Failed. That counts
    // as nothing to convert, just like the empty list.
    command(window, CommandConvert)->trigger();

    // Each of the two attempts showed the same box, and neither started a conversion.
    ASSERT_EQ(answerer.boxes().size(), 2);
    for (const BoxAnswerer::Box &box : answerer.boxes()) {
        EXPECT_EQ(box.caption, u"Slidemint"_s);
        EXPECT_EQ(box.text, u"No convert operation needed."_s);
    }
}

TEST(MainWindow, LogCommandOpensTheFolderOfTheDailyLog)
{
    RecordingLauncher launcher;
    TestWindow window;
    window.OnInitDialog();
    command(window, CommandLog)->trigger();

    // The launcher records the URL instead of opening it, so exactly one request is expected.
    ASSERT_EQ(launcher.urls.size(), 1);
    const QString folder = launcher.urls[0].toLocalFile();
    // The folder opened is the folder of the conversion log's file, and it is also what
    // CConversionLog::LogFolder() reports.
    EXPECT_EQ(folder, QFileInfo(window.conversionLogObject().LogFilePath()).absolutePath());
    EXPECT_EQ(folder, CConversionLog::LogFolder());
    // The folder exists on disk by the time the command runs.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
