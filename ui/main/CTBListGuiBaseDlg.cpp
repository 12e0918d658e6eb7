#include "ui/main/CTBListGuiBaseDlg.h"

#include "platform/PlatformPaths.h"
#include "settings/ProductInfo.h"
#include "shell/FolderHelpers.h"
#include "shell/ShellLaunch.h"
#include "ui/controls/ApplicationIcon.h"
#include "ui/controls/CAboutDlg.h"
#include "ui/main/CFolderBrowser.h"
#include "ui/main/CWorkProgressDlg.h"
#include "ui/main/ConversionListView.h"
#include "ui/main/DialogTemplateSize.h"
#include "ui/main/FolderScan.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/main/StopSilencedPrompt.h"
#include "ui/main/ToolbarPictures.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The start texts of the counting panes; their trailing blanks reserve room for the counts.
const QString FilesPaneStart = u"Files:           "_s;
const QString ConvertedPaneStart = u"0 files converted successfully.             "_s;

constexpr int PositionRole = Qt::UserRole;

QString commandObjectName(int command)
{
    return u"command"_s + QString::number(command);
}

} // namespace

CTBListGuiBaseDlg::CTBListGuiBaseDlg(QWidget *parent)
    : QDialog(parent)
    , m_icon(ApplicationIcon())
{}

CTBListGuiBaseDlg::~CTBListGuiBaseDlg()
{
    m_entries.DeleteAllEntries();
}

int CTBListGuiBaseDlg::DoModal()
{
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

bool CTBListGuiBaseDlg::ConvertList(ProgressThreadData &)
{
    return true;
}

void CTBListGuiBaseDlg::ShowOptions()
{}

void CTBListGuiBaseDlg::AbandonConversion()
{}

QString CTBListGuiBaseDlg::PresentationFileFilter()
{
    return u"PowerPoint Files (*.ppt;*.pot;*.pps;*.pptx;*.potx;*ppsx;)"_s;
}

bool CTBListGuiBaseDlg::OnInitDialog()
{
    if (!m_list)
        CreateControls();
    // The daily log, dated once at start: a run past midnight keeps its day's file.
    m_log.SwitchLog(
        CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate()));
    setAcceptDrops(true);
    setWindowTitle(u"Slidemint"_s);
    return true;
}

void CTBListGuiBaseDlg::CreateControls()
{
    // A main window that keeps its size, as its template has no sizing border. It has a minimise
    // button, which every Linux desktop expects of a main window, but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(m_icon);
    // The template's 414 x 262 dialog units, in the font the window really uses.
    setFixedSize(DialogTemplateSize(font(), 414, 262));

    CreateToolBar();
    CreateStatusBar();
    CreateList();

    // A border below the toolbar and one above the status bar.
    QFrame *rules[2];
    for (QFrame *&rule : rules) {
        rule = new QFrame(this);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(rules[0]);
    layout->addWidget(m_list, 1);
    layout->addWidget(rules[1]);
    layout->addWidget(m_statusBar);

    // Columns by the client width: on 600 pixels, 100, 300, 100 and 110.
    const int clientWidth = width();
    m_list->setColumnWidth(0, clientWidth / 6);
    m_list->setColumnWidth(1, clientWidth / 2);
    m_list->setColumnWidth(2, clientWidth / 6);
    m_list->setColumnWidth(3, clientWidth / 6 + 10);
    UpdateSidewaysScrolling();

    // Enter and Escape are taken before any control of the window sees them.
    qApp->installEventFilter(this);
}

void CTBListGuiBaseDlg::CreateToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(u"toolbar59392"_s);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Every command has a key, active wherever the focus is in this window. The buttons also
    // take the focus by Tab, so a keyboard alone reaches them (Space presses the focused one).
    QWidget *previousButton = nullptr;
    for (const ToolbarSlot &slot : ToolbarSlots) {
        if (slot.command == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        auto *action = new QAction(ToolbarPicture(slot.image), QString::fromUtf16(slot.text), this);
        action->setObjectName(commandObjectName(slot.command));
        action->setToolTip(QString::fromUtf16(slot.toolTip));
        action->setShortcut(QKeySequence(slot.key));
        action->setShortcutContext(Qt::WindowShortcut);
        const int command = slot.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        m_toolBar->addAction(action);
        addAction(action);
        QWidget *button = m_toolBar->widgetForAction(action);
        button->setMinimumSize(40, 40);
        button->setFocusPolicy(Qt::TabFocus);
        if (previousButton)
            setTabOrder(previousButton, button);
        previousButton = button;
    }
}

void CTBListGuiBaseDlg::CreateStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(u"statusbar59393"_s);
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setMinimumHeight(23);
    const QString startTexts[3] = {MakerNotice(), FilesPaneStart, ConvertedPaneStart};
    for (int pane = 0; pane < 3; ++pane) {
        auto *label = new QLabel(startTexts[pane], m_statusBar);
        label->setObjectName(u"pane"_s + QString::number(102 + pane));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(4, 0, 4, 0);
        m_panes[pane] = label;
    }
    // The notice takes what the counting panes leave; each counting pane is as wide as its start
    // text, whose blanks hold room for the numbers.
    m_statusBar->addWidget(m_panes[0], 1);
    for (int pane = 1; pane < 3; ++pane) {
        QLabel *label = m_panes[pane];
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(startTexts[pane]) + 8);
        m_statusBar->addPermanentWidget(label);
    }
}

void CTBListGuiBaseDlg::CreateList()
{
    m_list = new ConversionListView(0, 4, this);
    m_list->setObjectName(u"list1001"_s);
    m_list->setHorizontalHeaderLabels(
        {u"File Name"_s, u"File Path"_s, u"File Size"_s, u"Status"_s});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setCornerButtonEnabled(false);
    // Tab leaves the list for the toolbar instead of walking its cells; the arrows move in it.
    m_list->setTabKeyNavigation(false);
    // The list runs from edge to edge of the window, between the toolbar and the status bar.
    m_list->setFrameShape(QFrame::NoFrame);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CTBListGuiBaseDlg::UpdateSidewaysScrolling);
    connect(m_list->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0 && m_list->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            m_list->horizontalScrollBar()->setValue(0);
    });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            &CTBListGuiBaseDlg::OnListRightClick);
    auto *remove = new QShortcut(QKeySequence::Delete, m_list);
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, [this] { OnCommand(CommandListRemoveFile); });
}

void CTBListGuiBaseDlg::UpdateSidewaysScrolling()
{
    // The width rule gives the columns ten pixels more than the window has, so the list would
    // always scroll sideways over a few pixels of empty Status column. Sideways scrolling is
    // offered only when it would bring text into view: when the columns overflow the narrowest
    // the list can be (with its vertical bar) by more than the room the status texts leave.
    const QFontMetrics metrics(m_list->font());
    int widestStatus = 0;
    for (const ListStatus status : {Ready, Completed, Failed, Stopped})
        widestStatus = qMax(widestStatus, metrics.horizontalAdvance(StatusText(status)));
    const int padding = 2 * metrics.averageCharWidth();
    const int spare = m_list->columnWidth(3) - widestStatus - padding;
    const int narrowest =
        m_list->maximumViewportSize().width() - m_list->verticalScrollBar()->sizeHint().width();
    const int overflow = m_list->horizontalHeader()->length() - narrowest;
    m_list->setHorizontalScrollBarPolicy(overflow > spare ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
}

QString CTBListGuiBaseDlg::statusPaneText(int pane) const
{
    if (pane < 0 || pane > 2 || !m_panes[pane])
        return {};
    return m_panes[pane]->text();
}

void CTBListGuiBaseDlg::RefreshList()
{
    if (!m_list)
        return;
    m_list->setUpdatesEnabled(false);
    m_list->setRowCount(0);
    int count = 0;
    int completed = 0;
    for (const auto &entry : m_entries) {
        if (entry->status == Completed)
            ++completed;
        InsertRow(*entry, count);
        ++count;
    }
    m_list->setUpdatesEnabled(true);
    m_panes[1]->setText(u"Files: %1"_s.arg(count));
    m_panes[2]->setText(u"%1 files converted successfully."_s.arg(completed));
}

void CTBListGuiBaseDlg::InsertRow(const ListParams &entry, int index)
{
    m_list->insertRow(index);
    const QString texts[4] = {entry.fileName, entry.filePath, entry.sizeText,
                              StatusText(entry.status)};
    for (int column = 0; column < 4; ++column) {
        auto *item = new QTableWidgetItem(texts[column]);
        item->setToolTip(entry.filePath);
        m_list->setItem(index, column, item);
    }
    m_list->item(index, 0)->setData(PositionRole, QVariant::fromValue(entry.position));
}

void CTBListGuiBaseDlg::OnCommand(int command)
{
    switch (command) {
    case CommandAddFiles:
    case CommandListAddFile:
        OnAddFiles();
        break;
    case CommandAddFolder:
        OnAddFolder();
        break;
    case CommandConvert:
        OnConvert();
        break;
    case CommandOptions:
        ShowOptions();
        break;
    case CommandLog:
        OnLog();
        break;
    case CommandHelp:
        OpenHelpFile();
        break;
    case CommandAbout:
        OnAbout();
        break;
    case CommandExit:
        OnOK();
        break;
    case CommandListRemoveFile:
        RemoveSelectedEntries();
        break;
    default:
        break;
    }
}

void CTBListGuiBaseDlg::OnAddFiles()
{
    // Qt's own dialog: it shows the filter's text exactly and still lists every presentation,
    // in any letter case, where a native dialog would read the bracketed part as the patterns.
    QFileDialog dialog(this);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDefaultSuffix(u"doc"_s);
    dialog.setNameFilter(PresentationFileFilter() + u" (*.ppt *.pot *.pps *.pptx *.potx *ppsx)"_s);
    // Like the platform's dialog, it opens where the last choice was made.
    if (m_lastFileFolder.isEmpty())
        m_lastFileFolder = platform::documentsFolder();
    if (!m_lastFileFolder.isEmpty())
        dialog.setDirectory(m_lastFileFolder);
    if (dialog.exec() == QDialog::Accepted) {
        m_lastFileFolder = dialog.directory().absolutePath();
        const QStringList paths = dialog.selectedFiles();
        for (const QString &path : paths)
            m_entries.AddFileEntry(path);
    }
    RefreshList();
}

void CTBListGuiBaseDlg::OnAddFolder()
{
    CFolderBrowser browser(this);
    if (browser.DoModal() != 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ScanFolder(browser.GetFolderPath(), true);
    QApplication::restoreOverrideCursor();
    RefreshList();
}

void CTBListGuiBaseDlg::ScanFolder(const QString &folder, bool recursive)
{
    ScanFolderTree(folder, recursive,
                   [this](const QString &path) { m_entries.AddFileEntry(path); });
}

void CTBListGuiBaseDlg::OnDropFiles(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // A folder named like a presentation is still a folder.
        if (IsPresentationFile(path) && !QFileInfo(path).isDir())
            m_entries.AddFileEntry(path);
    }
    RefreshList();
}

void CTBListGuiBaseDlg::RemoveSelectedEntries()
{
    // The rows stay while the entries go, so every row keeps its index during the pass.
    const int rows = m_list->rowCount();
    for (int row = 0; row < rows; ++row) {
        QTableWidgetItem *item = m_list->item(row, 0);
        if (item && m_list->selectionModel()->isRowSelected(row, QModelIndex()))
            m_entries.RemoveEntry(item->data(PositionRole).value<ListPosition>());
    }
    RefreshList();
}

void CTBListGuiBaseDlg::OnListRightClick(const QPoint &position)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *add = menu->addAction(DrawnToolbarPicture(44), u"&Add File"_s);
    add->setObjectName(commandObjectName(CommandListAddFile));
    connect(add, &QAction::triggered, this, [this] { OnCommand(CommandListAddFile); });
    QAction *remove = menu->addAction(QIcon::fromTheme(u"list-remove"_s), u"&Remove File"_s);
    remove->setObjectName(commandObjectName(CommandListRemoveFile));
    connect(remove, &QAction::triggered, this, [this] { OnCommand(CommandListRemoveFile); });
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

void CTBListGuiBaseDlg::EndFromOutside()
{
    if (m_endingFromOutside)
        return;
    m_endingFromOutside = true;
    // One window a turn: each closed dialog first returns from its own modal loop, and the code
    // after it may open another box, which the next turn closes.
    auto *turns = new QTimer(this);
    connect(turns, &QTimer::timeout, this, &CTBListGuiBaseDlg::CloseInnermostWindow);
    turns->start(20);
    CloseInnermostWindow();
}

void CTBListGuiBaseDlg::CloseInnermostWindow()
{
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *progress = qobject_cast<CWorkProgressDlg *>(modal)) {
        progress->Terminate();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog != this) {
        dialog->done(QDialog::Rejected);
        return;
    }
    if (isVisible())
        done(QDialog::Rejected);
}

void CTBListGuiBaseDlg::OnConvert()
{
    const bool anyReady = std::any_of(m_entries.begin(), m_entries.end(), [](const auto &entry) {
        return entry->status == Ready || entry->status == Stopped;
    });
    if (!anyReady) {
        MessageBox(u"No convert operation needed."_s, QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    CWorkProgressDlg progress(this, *this);
    // Questions of the run are asked in this window while the worker waits; none after a stop.
    StopSilencedPrompt quietAfterStop(progress.threadData().terminateRequested);
    const int result = progress.DoModal();
    // A stopped or failed run changed statuses too.
    RefreshList();
    if (result == ProgressWorkDone) {
        MessageBox(u"Convert operation completed."_s, QMessageBox::Ok, QMessageBox::Information);
    }
}

void CTBListGuiBaseDlg::OnLog()
{
    const QString path = m_log.LogFilePath();
    if (!path.isEmpty())
        OpenContainingFolder(path);
}

void CTBListGuiBaseDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CTBListGuiBaseDlg::OnOK()
{
    if (MessageBox(u"Do you want to exit?"_s, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Question) == QMessageBox::No)
        return;
    done(QDialog::Accepted);
}

void CTBListGuiBaseDlg::OnCancel()
{
    done(QDialog::Rejected);
}

QMessageBox::StandardButton CTBListGuiBaseDlg::MessageBox(const QString &text,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::Icon icon)
{
    QMessageBox box(icon, u"Slidemint"_s, text, buttons, this);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void CTBListGuiBaseDlg::closeEvent(QCloseEvent *event)
{
    if (MessageBox(u"Do you want to exit?"_s, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Question) == QMessageBox::No) {
        event->ignore();
        return;
    }
    event->accept();
    OnCancel();
}

void CTBListGuiBaseDlg::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTBListGuiBaseDlg::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTBListGuiBaseDlg::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    OnDropFiles(event->mimeData()->urls());
}

bool CTBListGuiBaseDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        UpdateSidewaysScrolling();
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Only this window's own controls: dialogs opened over it keep their keys.
            const auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == this)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
