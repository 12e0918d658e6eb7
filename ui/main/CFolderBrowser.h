#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Fits `text` into the folder browser's status line: a text longer than 35 characters becomes
// its first 35 followed by "...", a shorter one is unchanged.
QString CompactStatusText(const QString &text);

// The folder chooser of "+ Folder" and of the options' Browse button: a modal tree of folders
// under the label "Current Selected:", with a status line naming the highlighted folder. Only a
// real folder can be chosen.
//
// The tree's top level holds the places a user starts from: the home folder, the documents
// folder and the root of the file system. It opens with the home folder expanded and in view.
// Hidden folders (names starting with a dot) are left out, as the desktop's file manager leaves
// them out; one is still shown when it is on the way to a folder highlighted by selectFolder().
// Folders are read when they are first expanded.
//
// Use: `CFolderBrowser browser(this); if (browser.DoModal() == 1) use(browser.GetFolderPath());`
//
// While DoModal runs, the browser is QApplication::activeModalWidget(); a test can take it from
// there, call selectFolder() and accept() (or reject()) to play the user.
class CFolderBrowser : public QDialog
{
    Q_OBJECT

public:
    explicit CFolderBrowser(QWidget *parent = nullptr);
    ~CFolderBrowser() override;

    // Runs the browser: 1 when a folder was chosen (GetFolderPath() gives it), 2 otherwise.
    virtual int DoModal();
    // The chosen folder, as the file system names it, without a trailing '/' (except "/").
    QString GetFolderPath() const;

    // The folder highlighted when the browser opens; none by default.
    void setInitialFolder(const QString &folder);
    // Highlights `folder` as a click on it would. False, changing nothing, when it is not an
    // existing folder.
    bool selectFolder(const QString &folder);

    // The folders of the tree's top level, in order.
    QStringList topLevelFolders() const;
    // The folders listed under `folder` (reading it if it was not read yet), in order; empty when
    // `folder` is not in the tree.
    QStringList listedSubFolders(const QString &folder);

protected:
    // The browser is up: highlight the initial folder and show it in the status line.
    virtual void OnInitialized();
    // The highlight moved to `item` (null for none): it becomes the selected folder and fills
    // the status line.
    virtual void OnSelChanged(QTreeWidgetItem *item);

private:
    void addPlace(const QString &label, const QString &folder);
    QTreeWidgetItem *findItem(const QString &folder, bool addHidden);
    void readSubFolders(QTreeWidgetItem *item);
    QTreeWidgetItem *highlightedItem() const;

    QTreeWidget *m_tree;
    QLabel *m_status;
    QPushButton *m_ok;
    QString initialFolder;
    QString selectedFolder;
};
