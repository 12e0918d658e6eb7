#pragma once

#include "log/CConversionLog.h"
#include "ui/main/ListParams.h"

#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QString>

struct ProgressThreadData;
class QAction;
class QLabel;
class QStatusBar;
class QTableWidget;
class QToolBar;
class QUrl;

// The generic main window: a fixed-size dialog with a toolbar, the list of presentations and a
// status bar; the commands that fill, empty and convert the list; and the conversion log. The
// product's window derives from it and supplies the conversion work and the options.
//
// The controls carry their template ids in their object names: the list "list1001", the toolbar
// "toolbar59392", the status bar "statusbar59393", and each command's action "command<number>"
// (see MainWindowCommands.h).
class CTBListGuiBaseDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTBListGuiBaseDlg(QWidget *parent = nullptr);
    ~CTBListGuiBaseDlg() override;

    // Initialises the window, then runs it modally; gives the dialog result (1 after Exit, 0
    // after the close box).
    int DoModal();

    // The list conversion, run on the progress dialog's worker thread; here it does nothing.
    virtual bool ConvertList(ProgressThreadData &threadData);
    // Opens the options; here it does nothing.
    virtual void ShowOptions();
    // Called on the GUI thread when the user stops a conversion while ConvertList runs, so that
    // the work under way can be given up at once; here it does nothing.
    virtual void AbandonConversion();

    CConversionLog &conversionLogObject() { return m_log; }
    ConversionList &entries() { return m_entries; }

    // Rebuilds every row from the entries and updates the two counting panes.
    void RefreshList();
    // Adds the presentations of `folder`, and of its sub-folders when `recursive` is true.
    void ScanFolder(const QString &folder, bool recursive);
    // Removes the entries whose rows are selected, then redraws the list.
    void RemoveSelectedEntries();
    // Adds the dropped files that are presentations and not yet listed (paths compared exactly),
    // then redraws the list. Folders are not scanned.
    void OnDropFiles(const QList<QUrl> &urls);

    // Runs a command of the toolbar, the context menu or the keyboard (MainWindowCommand).
    void OnCommand(int command);

    // Ends the window however deep the user is in it, for a program that is being ended from
    // outside (a logout, a terminal's Ctrl+C): a conversion under way stops as Stop stops it,
    // every dialog, box and menu over the window closes, innermost first, and then the window
    // ends with the cancel result. Whatever opens on the way out is closed as well.
    void EndFromOutside();

    // The controls, once OnInitDialog has made them.
    QTableWidget *listControl() const { return m_list; }
    QToolBar *toolBar() const { return m_toolBar; }
    // The text of status bar pane 0, 1 or 2.
    QString statusPaneText(int pane) const;

    // The filter of the file dialog of "+ Files", as the dialog shows it.
    static QString PresentationFileFilter();

protected:
    virtual bool OnInitDialog();
    // Exit: asks "Do you want to exit?"; unless the answer is No, ends with the OK result.
    virtual void OnOK();
    // Ends with the cancel result, without a question.
    virtual void OnCancel();

    // A message box owned by this window, with the caption "Slidemint".
    virtual QMessageBox::StandardButton
    MessageBox(const QString &text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);

    // The close box, Alt+F4 and the window menu's Close ask before the window closes.
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Swallows Enter and Escape anywhere in the window, so neither closes it or presses a button;
    // follows the list's size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateList();
    void InsertRow(const ListParams &entry, int index);
    void UpdateSidewaysScrolling();

    void OnAddFiles();
    void OnAddFolder();
    void OnConvert();
    void OnLog();
    void OnAbout();
    void OnListRightClick(const QPoint &position);
    void CloseInnermostWindow();

    CConversionLog m_log;
    ConversionList m_entries;
    QIcon m_icon;
    QTableWidget *m_list = nullptr;
    QToolBar *m_toolBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panes[3] = {};
    QString m_lastFileFolder;
    bool m_endingFromOutside = false;
};
