#include "ui/main/CFolderBrowser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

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
    , m_model(new QFileSystemModel(this))
    , m_tree(new QTreeView(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(u"Browse For Folder"_s);
    setObjectName(u"folderBrowser"_s);

    // Folders only; every item of this model is a file-system folder.
    m_model->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());

    m_tree->setObjectName(u"tree"_s);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);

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
    // Folders are listed and sorted in the background; keep the highlighted one in view as the
    // rows arrive and move.
    const auto keepHighlightInView = [this] {
        if (const QModelIndex item = highlightedItem(); item.isValid())
            m_tree->scrollTo(item);
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, keepHighlightInView);
    connect(m_model, &QFileSystemModel::layoutChanged, this, keepHighlightInView);
    // The highlighted (selected) folder is the one chosen; the view's current item alone is not,
    // since the view makes its first item current when it takes the focus.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelChanged(highlightedItem()); });
}

CFolderBrowser::~CFolderBrowser() = default;

int CFolderBrowser::DoModal()
{
    selectedFolder = initialFolder;
    OnInitialized();
    if (exec() != QDialog::Accepted)
        return 2;
    const QModelIndex item = highlightedItem();
    const QString path = item.isValid() ? m_model->filePath(item) : QString();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 2;
    selectedFolder = path;
    return 1;
}

QModelIndex CFolderBrowser::highlightedItem() const
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

QString CFolderBrowser::GetFolderPath() const
{
    return selectedFolder;
}

void CFolderBrowser::setInitialFolder(const QString &folder)
{
    initialFolder = folder;
}

bool CFolderBrowser::selectFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QModelIndex item = m_model->index(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!item.isValid())
        return false;
    m_tree->setCurrentIndex(item);
    m_tree->scrollTo(item);
    return true;
}

void CFolderBrowser::OnInitialized()
{
    if (!selectFolder(initialFolder)) {
        // Nothing to highlight: open the tree at the user's home, where folders are chosen most.
        const QModelIndex home = m_model->index(QDir::homePath());
        for (QModelIndex item = home; item.isValid(); item = item.parent())
            m_tree->expand(item);
        m_tree->scrollTo(home);
    }
    m_status->setText(CompactStatusText(initialFolder));
}

void CFolderBrowser::OnSelChanged(const QModelIndex &item)
{
    selectedFolder = item.isValid() ? m_model->filePath(item) : QString();
    m_ok->setEnabled(!selectedFolder.isEmpty());
    m_status->setText(CompactStatusText(selectedFolder));
}
