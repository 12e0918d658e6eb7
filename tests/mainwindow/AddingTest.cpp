// Filling and emptying the list: the file dialog, the folder browser and its scan, dropped files,
// and Remove File from the list's context menu.

#include "platform/PlatformPaths.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/main/CFolderBrowser.h"
#include "ui/main/FolderScan.h"
#include "ui/main/MainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// Creates the named folder under the sandbox root, parents included, and returns its path.
QString makeFolder(const QString &name)
{
    const QString folder = testsupport::sandboxRoot() + u'/' + name;
    QDir().mkpath(folder);
    return folder;
}

// Reads the paths from the window's entries in list order, not from the table's cells.
QStringList listedPaths(CTBListGuiBaseDlg &window)
{
    QStringList paths;
    for (const auto &entry : window.entries())
        paths.append(entry->filePath);
    return paths;
}

void trigger(CTBListGuiBaseDlg &window, int command)
{
    window.findChild<QAction *>(u"command"_s + QString::number(command))->trigger();
}

// The enter event must be accepted first, as a drop follows only an accepted drag enter. A failing
// ASSERT here ends only this helper, and the calling test goes on. The enter event takes a QPoint
// and the drop a QPointF, hence toPoint.
void drop(CTBListGuiBaseDlg &window, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPointF centre(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
}

// Opens the list's context menu at `position` and picks the item named `command`.
void pickFromContextMenu(CTBListGuiBaseDlg &window, QPoint position, int command)
{
    // The event goes to the viewport with the local position and its global mapping, as a right
    // click would send it.
    QWidget *viewport = window.listControl()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    QApplication::sendEvent(viewport, &event);
    // The popup is looked up after sendEvent has returned, so the handler must open the menu
    // without a blocking exec. Otherwise the menu would already be closed and this pointer null.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    // The menu offers exactly these two items, in this order, whether or not a row lies under the
    // click.
    EXPECT_EQ(texts, (QStringList{u"&Add File"_s, u"&Remove File"_s}));
    QAction *chosen = menu->findChild<QAction *>(u"command"_s + QString::number(command));
    ASSERT_NE(chosen, nullptr);
    // The menu is closed before the chosen action runs, and the action is found among the menu's
    // own children.
    menu->close();
    chosen->trigger();
}

} // namespace

TEST(AddFiles, ChosenFilesAreAppendedInOrderSkippingOneAlreadyListed)
{
    const QString folder = makeFolder(u"chosen"_s);
    for (const QString &name : {u"a.ppt"_s, u"b.pptx"_s, u"c.pps"_s})
        touch(folder + u'/' + name);
    TestWindow window;
    window.OnInitDialog();
    window.entries().AddFileEntry(folder + u"/b.pptx"_s);
    window.RefreshList();

    QString filterShown;
    // The callback acts on the file dialog once trigger opens it modally. The quoted names select
    // three files at once, in the order c, b, a.
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        auto *filters = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
        filterShown = filters ? filters->currentText() : QString();
        dialog->setDirectory(folder);
        dialog->selectFile(uR"("c.pps" "b.pptx" "a.ppt")"_s);
        static_cast<QDialog *>(dialog)->accept();
    });
    trigger(window, CommandAddFiles);

    EXPECT_EQ(filterShown, u"PowerPoint Files (*.ppt;*.pot;*.pps;*.pptx;*.potx;*ppsx;)"_s);
    // b.pptx was listed beforehand, so only c.pps and a.ppt are appended, in the order they were
    // chosen.
    EXPECT_EQ(listedPaths(window),
              (QStringList{folder + u"/b.pptx"_s, folder + u"/c.pps"_s, folder + u"/a.ppt"_s}));
    EXPECT_EQ(columnTexts(window, 0), (QStringList{u"b.pptx"_s, u"c.pps"_s, u"a.ppt"_s}));
    // Status pane 1 counts the listed entries: one beforehand and two added make three.
    EXPECT_EQ(window.statusPaneText(1), u"Files: 3"_s);
}

TEST(AddFiles, CancellingChangesNothingButRedraws)
{
    TestWindow window;
    window.OnInitDialog();
    // The entry is added without RefreshList, so "Files: 1" can only appear through the redraw
    // that follows the cancelled dialog.
    window.entries().AddFileEntry(u"/nowhere/deck.ppt"_s);
    whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    // The context menu's Add File runs the same dialog.
    pickFromContextMenu(window, QPoint(5, 5), CommandListAddFile);
    EXPECT_EQ(window.entries().size(), 1);
    EXPECT_EQ(window.statusPaneText(1), u"Files: 1"_s);
}

TEST(AddFiles, TheDialogListsPresentationsInAnyLetterCaseAndNothingElse)
{
    const QString folder = makeFolder(u"listing"_s);
    for (const QString &name :
         {u"a.ppt"_s, u"B.PPTX"_s, u"c.potx"_s, u"d.ppsx"_s, u"notes.txt"_s, u"deck.ppt.bak"_s})
        touch(folder + u'/' + name);
    TestWindow window;
    window.OnInitDialog();
    QStringList shown;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        auto *model = dialog->findChild<QFileSystemModel *>();
        dialog->setDirectory(folder);
        // QFileSystemModel fills in the background, so the test waits for rows, then waits the
        // full 200 ms with a condition that is never true.
        waitUntil([&] { return model->rowCount(model->index(folder)) > 0; });
        waitUntil([&] { return false; }, 200); // let the filter settle
        const QModelIndex root = model->index(folder);
        for (int row = 0; row < model->rowCount(root); ++row)
            shown.append(model->index(row, 0, root).data().toString());
        dialog->reject();
    });
    trigger(window, CommandAddFiles);
    // The default sort is case-sensitive, so "B.PPTX" sorts before the lower-case names.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{u"B.PPTX"_s, u"a.ppt"_s, u"c.potx"_s, u"d.ppsx"_s}));
}

TEST(ScanFolder, AddsPresentationsAtAnyDepthOnceEachWithoutFollowingFolderLinks)
{
    const QString root = makeFolder(u"tree"_s);
    touch(root + u"/b.ppt"_s);
    touch(root + u"/.hidden.ppt"_s);
    touch(root + u"/notes.txt"_s);
    touch(root + u"/a/deep/c.pptx"_s);
    touch(root + u"/a/z.pps"_s);
    touch(root + u"/c/SHOUT.PPT"_s);
    QDir().mkpath(root + u"/folder.ppt"_s); // a folder is never an entry
    const QString outside = makeFolder(u"outside"_s);
    touch(outside + u"/elsewhere.ppt"_s);
    // A link back to the top would loop for ever; a link out of the tree would add files the
    // user did not choose. Neither is followed. A link to a file is a file.
    ASSERT_TRUE(QFile::link(root, root + u"/a/loop"_s));
    ASSERT_TRUE(QFile::link(outside, root + u"/out"_s));
    ASSERT_TRUE(QFile::link(outside + u"/elsewhere.ppt"_s, root + u"/linked.ppt"_s));
    // A pipe named like a presentation would block whoever opens it.
    ASSERT_EQ(mkfifo(QFile::encodeName(root + u"/pipe.ppt"_s).constData(), 0600), 0);

    TestWindow window;
    window.OnInitDialog();
    // The root is given with a trailing '/', yet every path below has a single '/'.
    window.ScanFolder(root + u'/', true);
    window.RefreshList();

    // Name order, each sub-folder where the listing meets it; the trailing '/' is not doubled.
    EXPECT_EQ(listedPaths(window), (QStringList{
                                       root + u"/.hidden.ppt"_s,
                                       root + u"/a/deep/c.pptx"_s,
                                       root + u"/a/z.pps"_s,
                                       root + u"/b.ppt"_s,
                                       root + u"/c/SHOUT.PPT"_s,
                                       root + u"/linked.ppt"_s,
                                   }));
    EXPECT_EQ(window.statusPaneText(1), u"Files: 6"_s);

    // Scanning again adds nothing; without recursion only the top level counts.
    window.ScanFolder(root, true);
    EXPECT_EQ(window.entries().size(), 6);
    QStringList topLevel;
    // ScanFolderTree calls the callback once per file it accepts; with recursion off it reaches
    // only files at the top level.
    ScanFolderTree(root, false, [&](const QString &path) { topLevel.append(path); });
    EXPECT_FALSE(topLevel.contains(root + u"/a/z.pps"_s));
    EXPECT_TRUE(topLevel.contains(root + u"/b.ppt"_s));
}

TEST(ScanFolder, AnUnreadableSubFolderIsPassedOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "skipped: root reads every folder";
    const QString root = makeFolder(u"locked"_s);
    touch(root + u"/a/hidden.ppt"_s);
    touch(root + u"/b.ppt"_s);
    // With write permission only, folder a can be neither listed nor entered. Permissions are
    // restored before the check, so the folder can be read and removed again.
    QFile::setPermissions(root + u"/a"_s, QFileDevice::WriteOwner);
    TestWindow window;
    window.OnInitDialog();
    window.ScanFolder(root, true);
    QFile::setPermissions(root + u"/a"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(listedPaths(window), QStringList{root + u"/b.ppt"_s});
}

TEST(AddFolder, TheChosenFolderIsScannedAndCancelAddsNothing)
{
    const QString root = makeFolder(u"browsed"_s);
    touch(root + u"/one.ppt"_s);
    touch(root + u"/sub/two.potx"_s);
    TestWindow window;
    window.OnInitDialog();

    // The first run is cancelled and must add nothing; the second chooses root and must add files
    // from its sub-folder too.
    whenModal<CFolderBrowser>([](CFolderBrowser *browser) { browser->reject(); });
    trigger(window, CommandAddFolder);
    EXPECT_TRUE(window.entries().isEmpty());

    whenModal<CFolderBrowser>([&](CFolderBrowser *browser) {
        ASSERT_TRUE(browser->selectFolder(root));
        browser->accept();
    });
    trigger(window, CommandAddFolder);
    EXPECT_EQ(listedPaths(window), (QStringList{root + u"/one.ppt"_s, root + u"/sub/two.potx"_s}));
    EXPECT_EQ(window.listControl()->rowCount(), 2);
}

TEST(AddFolder, TheBrowserOpensAtHomeBesideDocumentsAndTheRootWithoutHiddenFolders)
{
    const QString folder = makeFolder(u"browsing"_s);
    for (const QString &name : {u".hidden"_s, u"shown"_s, u"Another"_s})
        QDir().mkpath(folder + u'/' + name);
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString documents = platform::documentsFolder();
    // The expected top level is home, then the documents folder if it exists and is not home
    // itself, then "/".
    QStringList places{home};
    if (QFileInfo(documents).isDir() && QDir::cleanPath(documents) != home)
        places.append(QDir::cleanPath(documents));
    places.append(u"/"_s);

    CFolderBrowser browser;
    EXPECT_EQ(browser.topLevelFolders(), places);
    // Sub-folders are listed in name order and without the hidden one.
    EXPECT_EQ(browser.listedSubFolders(folder),
              (QStringList{folder + u"/Another"_s, folder + u"/shown"_s}));
    bool homeOpen = false;
    bool anythingHighlighted = true;
    whenModal<CFolderBrowser>([&](CFolderBrowser *shown) {
        auto *tree = shown->findChild<QTreeWidget *>(u"tree"_s);
        homeOpen = tree->topLevelItem(0)->isExpanded();
        anythingHighlighted = !tree->selectedItems().isEmpty();
        // A hidden folder named by its path can still be chosen.
        EXPECT_TRUE(shown->selectFolder(folder + u"/.hidden"_s));
        shown->accept();
    });
    // DoModal returns 1 once the browser is accepted; the chosen path comes back unchanged, hidden
    // part included.
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_TRUE(homeOpen);
    EXPECT_FALSE(anythingHighlighted);
    EXPECT_EQ(browser.GetFolderPath(), folder + u"/.hidden"_s);
}

TEST(DropFiles, OnlyNewPresentationFilesAreAdded)
{
    const QString folder = makeFolder(u"dropped"_s);
    for (const QString &name : {u"Deck.ppt"_s, u"notes.txt"_s, u"later.pptx"_s, u"DECK.ppt"_s})
        touch(folder + u'/' + name);
    QDir().mkpath(folder + u"/folder.ppt"_s);
    TestWindow window;
    window.OnInitDialog();
    window.entries().AddFileEntry(folder + u"/Deck.ppt"_s);

    const auto local = [&](const QString &name) {
        return QUrl::fromLocalFile(folder + u'/' + name);
    };
    // Dropped items that are not presentations (notes.txt), folders named like one (folder.ppt) or
    // not local files (the https URL) add nothing.
    drop(window,
         {local(u"notes.txt"_s), local(u"Deck.ppt"_s), local(u"later.pptx"_s), local(u"DECK.ppt"_s),
          local(u"folder.ppt"_s), QUrl(u"https://example.org/x.ppt"_s)});

    // The duplicate is skipped and the file after it still comes; letter case makes another file.
    EXPECT_EQ(listedPaths(window), (QStringList{folder + u"/Deck.ppt"_s, folder + u"/later.pptx"_s,
                                                folder + u"/DECK.ppt"_s}));
    EXPECT_EQ(columnTexts(window, 0), (QStringList{u"Deck.ppt"_s, u"later.pptx"_s, u"DECK.ppt"_s}));
}

TEST(RemoveFile, RemovesTheSelectedRowsOnly)
{
    TestWindow window;
    window.OnInitDialog();
    for (const QString &name : {u"r0.ppt"_s, u"r1.ppt"_s, u"r2.ppt"_s, u"r3.ppt"_s})
        window.entries().AddFileEntry(u"/nowhere/"_s + name);
    window.RefreshList();
    // The window is shown so the viewport has its laid-out height, which belowRows is measured
    // from.
    window.show();

    // Nothing selected, a click below the rows: the menu still comes, and nothing goes.
    const QPoint belowRows(10, window.listControl()->viewport()->height() - 5);
    pickFromContextMenu(window, belowRows, CommandListRemoveFile);
    EXPECT_EQ(window.entries().size(), 4);

    QItemSelectionModel *selection = window.listControl()->selectionModel();
    // Rows 1 and 3 hold r1.ppt and r3.ppt; removing them leaves r0 and r2 in their old order.
    for (int row : {1, 3})
        selection->select(window.listControl()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    pickFromContextMenu(window, QPoint(10, 5), CommandListRemoveFile);
    EXPECT_EQ(columnTexts(window, 0), (QStringList{u"r0.ppt"_s, u"r2.ppt"_s}));
    EXPECT_EQ(window.statusPaneText(1), u"Files: 2"_s);
}
