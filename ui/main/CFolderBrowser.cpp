/*
 * A modal folder picker built on a lazily filled tree. The constructor adds the top-level places
 * (home, documents when it is a separate folder, and the root). Each item's sub-folders are listed
 * only once: the first time the item is expanded, or when findItem walks through it. selectFolder
 * uses findItem to reach a path from the closest place, then makes the item current; the resulting
 * selection change runs OnSelChanged, which sets selectedFolder, the OK button and the status
 * line. DoModal accepts only when the highlighted path is still an existing folder.
 */
#include "ui/main/CFolderBrowser.h"

#include "platform/PlatformPaths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// PathRole holds an item's folder path. ReadRole marks an item whose sub-folders have already been
// listed, so repeated expansion never adds duplicate children.
constexpr int PathRole = Qt::UserRole;
constexpr int ReadRole = Qt::UserRole + 1;

QString itemPath(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PathRole).toString() : QString();
}

QString cleanFolderPath(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Whether `path` is `folder` or lies below it.
bool isWithin(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    // The slash stops "/data2" from counting as within "/data". The root "/" already ends in one
    // and is used as is.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

QTreeWidgetItem *newFolderItem(const QString &label, const QString &path)
{
    auto *item = new QTreeWidgetItem(QStringList{label});
    item->setData(0, PathRole, path);
    item->setToolTip(0, path);
    // Whether it has sub-folders is known once it is read.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

} // namespace

QString CompactStatusText(const QString &text)
{
    constexpr qsizetype kept = 35;
    if (text.size() <= kept)
        return text;
    // Never cut a character outside the basic plane in two.
    const qsizetype cut = text.at(kept - 1).isHighSurrogate() ? kept - 1 : kept;
    return text.left(cut) + u"..."_s;
}

CFolderBrowser::CFolderBrowser(QWidget *parent)
    : QDialog(parent)
    , m_tree(new QTreeWidget(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(u"Browse For Folder"_s);
    setObjectName(u"folderBrowser"_s);

    m_tree->setObjectName(u"tree"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &CFolderBrowser::readSubFolders);

    const QString home = cleanFolderPath(QDir::homePath());
    const QString documents = platform::documentsFolder();
    addPlace(u"Home"_s, home);
    // Documents is added only when it names an existing folder other than home. This keeps home at
    // row 0, which OnInitialized relies on.
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && cleanFolderPath(documents) != home)
        addPlace(u"Documents"_s, cleanFolderPath(documents));
    addPlace(u"File System"_s, QDir::rootPath());

    auto *title = new QLabel(u"Current Selected:"_s, this);
    title->setObjectName(u"title"_s);
    m_status->setObjectName(u"status"_s);
    m_status->setTextFormat(Qt::PlainText);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(u"button1"_s);
    m_ok->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"button2"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_status);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(fontMetrics().averageCharWidth() * 55, fontMetrics().height() * 24);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The highlighted (selected) folder is the one chosen; the view's current item alone is not,
    // since the view makes its first item current when it takes the focus.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { OnSelChanged(highlightedItem()); });
}

CFolderBrowser::~CFolderBrowser() = default;

void CFolderBrowser::addPlace(const QString &label, const QString &folder)
{
    m_tree->addTopLevelItem(newFolderItem(label, folder));
}

int CFolderBrowser::DoModal()
{
    // Until a highlight changes it, the selected folder is the initial one.
    selectedFolder = initialFolder;
    OnInitialized();
    if (exec() != QDialog::Accepted)
        return 2;
    // The folder is checked again here because it may have been removed while the dialog was open.
    const QString path = itemPath(highlightedItem());
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 2;
    selectedFolder = path;
    return 1;
}

QTreeWidgetItem *CFolderBrowser::highlightedItem() const
{
    const QList<QTreeWidgetItem *> items = m_tree->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

QString CFolderBrowser::GetFolderPath() const
{
    return selectedFolder;
}

void CFolderBrowser::setInitialFolder(const QString &folder)
{
    initialFolder = folder;
}

QStringList CFolderBrowser::topLevelFolders() const
{
    QStringList folders;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row)
        folders.append(itemPath(m_tree->topLevelItem(row)));
    return folders;
}

QStringList CFolderBrowser::listedSubFolders(const QString &folder)
{
    QStringList folders;
    QTreeWidgetItem *item = findItem(folder, false);
    if (!item)
        return folders;
    readSubFolders(item);
    for (int row = 0; row < item->childCount(); ++row)
        folders.append(itemPath(item->child(row)));
    return folders;
}

void CFolderBrowser::readSubFolders(QTreeWidgetItem *item)
{
    // Marking the item as read before listing means a failed or empty read is never retried.
    if (!item || item->data(0, ReadRole).toBool())
        return;
    item->setData(0, ReadRole, true);
    const QDir folder(itemPath(item));
    // Without QDir::Hidden, names starting with a dot stay out.
    const QStringList names = folder.entryList(QDir::AllDirs | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString &name : names)
        item->addChild(newFolderItem(name, folder.filePath(name)));
    // A folder without visible sub-folders loses its expand arrow only after it has been read.
    if (names.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem *CFolderBrowser::findItem(const QString &folder, bool addHidden)
{
    // Paths that are empty or not existing folders are rejected before any tree walking.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return nullptr;
    const QString path = cleanFolderPath(folder);
    // Under the top-level place that holds it most closely: the documents folder before home,
    // home before the root.
    QTreeWidgetItem *item = nullptr;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *place = m_tree->topLevelItem(row);
        // The longest matching place wins. For example, with home "/home/u" and documents
        // "/home/u/Documents", a path under Documents resolves to the Documents place rather than
        // to home or "/".
        if (isWithin(path, itemPath(place)) &&
            (!item || itemPath(place).size() > itemPath(item).size()))
            item = place;
    }
    if (!item)
        return nullptr;
    // For the path "/home/u/a/b" under the place "/home/u", rest is "/a/b", giving the names "a"
    // and "b". Each parent is read before its children are searched.
    const QString rest = path.mid(itemPath(item).size());
    for (const QString &name : rest.split(u'/', Qt::SkipEmptyParts)) {
        readSubFolders(item);
        QTreeWidgetItem *child = nullptr;
        for (int row = 0; row < item->childCount() && !child; ++row) {
            // Child labels are the bare folder names, so this match is exact and case-sensitive.
            if (item->child(row)->text(0) == name)
                child = item->child(row);
        }
        if (!child) {
            if (!addHidden)
                return nullptr;
            // A hidden folder, or one made since its parent was read.
            child = newFolderItem(name, QDir(itemPath(item)).filePath(name));
            item->addChild(child);
        }
        item = child;
    }
    return item;
}

bool CFolderBrowser::selectFolder(const QString &folder)
{
    QTreeWidgetItem *item = findItem(folder, true);
    if (!item)
        return false;
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    // With single selection, making the item current also selects it. That fires
    // itemSelectionChanged and so runs OnSelChanged.
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    return true;
}

void CFolderBrowser::OnInitialized()
{
    if (!selectFolder(initialFolder)) {
        // Nothing to highlight: the home folder is opened and in view, where folders are chosen
        // most.
        QTreeWidgetItem *home = m_tree->topLevelItem(0);
        home->setExpanded(true);
        m_tree->scrollToItem(home);
    }
    // The status line then shows the initial folder as passed in, overwriting the cleaned path
    // that the selection may have set.
    m_status->setText(CompactStatusText(initialFolder));
}

void CFolderBrowser::OnSelChanged(QTreeWidgetItem *item)
{
    // A null item gives an empty path, which disables OK.
    selectedFolder = itemPath(item);
    m_ok->setEnabled(!selectedFolder.isEmpty());
    m_status->setText(CompactStatusText(selectedFolder));
}
