/*
 * Builds the Options dialog: a tree on the left whose items each carry a pointer to one of eight
 * pages, and a titled frame on the right whose stacked layout shows the page of the current tree
 * item. The constructor makes the tree and frame. OnInitDialog then creates the pages, fills the
 * tree and loads ConversionSettings into the pages, and only after that sets pagesReady, so
 * OnSelChanged ignores selection changes made while the tree is built. OK runs
 * TransferSettings(true), which validates every page before copying any value back, and Set
 * Default resets the settings and reloads the pages. A page whose validation fails emits
 * revealRequested, and revealPage selects its tree item.
 */
#include "ui/options/COptionDlg.h"

#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"
#include "settings/ProductInfo.h"
#include "ui/controls/DialogUnits.h"
#include "ui/main/GuiPrompt.h"
#include "ui/options/COFBmp.h"
#include "ui/options/COFEps.h"
#include "ui/options/COFJpg.h"
#include "ui/options/COFPcx.h"
#include "ui/options/COFPng.h"
#include "ui/options/COFPs.h"
#include "ui/options/COFTiff.h"
#include "ui/options/COGGeneral.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Item data role under which each tree item stores its page as a QObject pointer; OnSelChanged and
// revealPage read it back from here.
constexpr int PageRole = Qt::UserRole;

// A stored index outside the list (a hand-edited setting) leaves the list without a selection.
void selectListIndex(QComboBox *list, qint32 index)
{
    // Example: for a list of seven items, a stored 9 gives -1, and listValue then keeps the 9 when
    // OK is pressed.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// The list's selection as a setting. A list still without a selection shows a stored value that
// is not among its items; keep that value rather than storing "no selection", so OK loses
// nothing the user did not change.
qint32 listValue(const QComboBox *list, qint32 stored)
{
    const int index = list->currentIndex();
    // Example: with a stored 9 and no selection this returns 9; once the user picks item 2 it
    // returns 2.
    return index < 0 ? stored : index;
}

// Each button gets an object name of the form "button<id>" and a minimum size taken from du, which
// was built from the dialog's font.
QPushButton *makeButton(QWidget *dialog, const DialogUnits &du, const QString &text, int id)
{
    auto *button = new QPushButton(text, dialog);
    button->setObjectName(u"button%1"_s.arg(id));
    button->setMinimumSize(du.size(50, 14));
    return button;
}

} // namespace

COptionDlg::COptionDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Options..."_s);
    setObjectName(u"dialog143"_s);
    // Built from the dialog's own font, so the sizes below follow that font.
    const DialogUnits du(font());

    auto *treeBox = new QGroupBox(u"Options"_s, this);
    m_tree = new QTreeWidget(treeBox);
    m_tree->setObjectName(u"tree1000"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setMinimumWidth(du.x(83));
    auto *treeLayout = new QVBoxLayout(treeBox);
    treeLayout->addWidget(m_tree);

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(u"frame1002"_s);
    m_pageStack = new QStackedLayout(m_frame);
    m_pageStack->setContentsMargins(5, 5, 5, 5);

    auto *panes = new QHBoxLayout;
    // Stretch factors 91 and 241 split the spare width between tree and frame in that ratio, about
    // 27% to 73%.
    panes->addWidget(treeBox, 91);
    panes->addWidget(m_frame, 241);

    // Connected before OnInitDialog, so the setCurrentItem there reaches OnSelChanged and sets the
    // first frame caption.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { OnSelChanged(current); });
    // Creates the pages and loads the settings; when it returns, General is the current tree item.
    OnInitDialog();

    // Made after the pages, so the Tab key goes from the tree through the shown page's fields to
    // the buttons.
    QPushButton *ok = makeButton(this, du, u"OK"_s, 1);
    QPushButton *cancel = makeButton(this, du, u"Cancel"_s, 2);
    QPushButton *setDefault = makeButton(this, du, u"Set Default"_s, 201);
    // Only OK is the default button, so Enter in a page's field accepts. The other two buttons are
    // kept from becoming default when they get the focus.
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    setDefault->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &COptionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionDlg::reject);
    connect(setDefault, &QPushButton::clicked, this, &COptionDlg::OnSetDefault);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(setDefault);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(buttons);
    // Starts at the size du gives for these numbers, but never smaller than what the layouts need.
    resize(du.size(344, 234).expandedTo(sizeHint()));
}

// The tree, frame and pages are Qt children of the dialog or of m_frame, so they are deleted along
// with it.
COptionDlg::~COptionDlg() = default;

std::array<COptionPage *, 8> COptionDlg::pagesInOrder() const
{
    // This order decides which page is validated, and can fail, first: General, then BMP, JPEG and
    // so on. It differs from the order of the tree.
    return {m_general, m_bmp, m_jpg, m_eps, m_ps, m_tiff, m_png, m_pcx};
}

void COptionDlg::OnInitDialog()
{
    // Every page is a child of m_frame; addWidget below puts them into the stack.
    m_general = new COGGeneral(m_frame);
    m_bmp = new COFBmp(m_frame);
    m_jpg = new COFJpg(m_frame);
    m_eps = new COFEps(m_frame);
    m_ps = new COFPs(m_frame);
    m_tiff = new COFTiff(m_frame);
    m_png = new COFPng(m_frame);
    m_pcx = new COFPcx(m_frame);

    // Parent items store a page too, so choosing "General" or "Image format" also switches the
    // frame.
    const auto addItem = [](QTreeWidgetItem *parentItem, const QString &text, COptionPage *page) {
        auto *item = new QTreeWidgetItem(parentItem, QStringList{text});
        item->setData(0, PageRole, QVariant::fromValue<QObject *>(page));
        return item;
    };
    QTreeWidgetItem *root = m_tree->invisibleRootItem();
    QTreeWidgetItem *general = addItem(root, u"General"_s, m_general);
    // General and its child Output show the same page.
    addItem(general, u"Output"_s, m_general);
    general->setExpanded(true);
    // The Image format parent shows the JPEG page, the same one as its first child.
    QTreeWidgetItem *image = addItem(root, u"Image format"_s, m_jpg);
    addItem(image, u"JPEG format"_s, m_jpg);
    addItem(image, u"TIFF format"_s, m_tiff);
    addItem(image, u"BMP format"_s, m_bmp);
    addItem(image, u"PNG format"_s, m_png);
    addItem(image, u"PCX format"_s, m_pcx);
    addItem(image, u"EPS format"_s, m_eps);
    addItem(image, u"PS format"_s, m_ps);
    image->setExpanded(true);

    for (COptionPage *page : pagesInOrder()) {
        m_pageStack->addWidget(page);
        // Connected before any validation can run, so a failing page can bring itself into view.
        connect(page, &COptionPage::revealRequested, this, &COptionDlg::revealPage);
    }
    // Loads the settings into members and controls before the first page is shown.
    TransferSettings(false);

    // The stack shows exactly one page at a time; start on General.
    m_pageStack->setCurrentWidget(m_general);
    // Set only now, so the setCurrentItem below is the first selection change that OnSelChanged
    // acts on.
    pagesReady = true;
    m_tree->setCurrentItem(general);
    m_tree->setFocus();
}

void COptionDlg::OnSelChanged(QTreeWidgetItem *current)
{
    // Ignores the changes made while the tree is built, and a null current item.
    if (!pagesReady || !current)
        return;
    // An item without a page, or whose data is not a COptionPage, leaves the shown page as it is.
    auto *page = qobject_cast<COptionPage *>(current->data(0, PageRole).value<QObject *>());
    if (!page)
        return;
    m_pageStack->setCurrentWidget(page);
    m_frame->setTitle(frameCaption(page));
}

QString COptionDlg::frameCaption(const COptionPage *page) const
{
    if (page == m_general)
        return u"Output Folder"_s;
    // A format page's caption is its entry in FormatNames, found through this page-to-format
    // table.
    const std::pair<const COptionPage *, OutputFormat> formats[] = {
        {m_jpg, FormatJpg}, {m_tiff, FormatTiff}, {m_bmp, FormatBmp}, {m_png, FormatPng},
        {m_pcx, FormatPcx}, {m_ps, FormatPs},     {m_eps, FormatEps},
    };
    for (const auto &[formatPage, format] : formats) {
        if (formatPage == page)
            return FormatNames().at(format);
    }
    // A page that is not in the table keeps the current caption.
    return m_frame->title();
}

void COptionDlg::revealPage(COptionPage *page)
{
    // When the page is already shown, the current item stays as the user left it, for example
    // Output rather than General.
    if (m_pageStack->currentWidget() == page)
        return;
    // Prefer the leaf item: "JPEG format" rather than its parent "Image format".
    QTreeWidgetItem *target = nullptr;
    // Walks every item in tree order. Example: for m_jpg, "Image format" is found first and is
    // then replaced by the leaf "JPEG format"; for m_general, Output replaces General.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, PageRole).value<QObject *>() == page &&
            (!target || (*it)->childCount() == 0))
            target = *it;
    }
    // setCurrentItem goes through OnSelChanged, which switches the stack and the caption.
    if (target)
        m_tree->setCurrentItem(target);
}

bool COptionDlg::TransferSettings(bool toSettings)
{
    // A reference to the shared record, so the assignments below change it directly.
    ConversionSettingsRecord &s = ConversionSettings();
    if (!toSettings) {
        // List selections are set on the combo boxes directly; the other values go into page
        // members for UpdateData to show.
        m_general->folderChoice = s.nFolder;
        selectListIndex(m_general->formatList(), s.nFileFormat);
        m_general->openFolderAfter = s.bExplorer;
        m_general->separateFiles = s.bSeparate;
        m_general->smoothEdges = s.bSmoothEdges;
        m_general->folderText = s.strFolder;
        selectListIndex(m_bmp->list(), s.BMPnColors);
        m_bmp->resolution = s.BMPnResolution;
        selectListIndex(m_png->list(), s.PNGnColors);
        m_png->resolution = s.PNGnResolution;
        selectListIndex(m_pcx->list(), s.PCXnColors);
        m_pcx->resolution = s.PCXnResolution;
        selectListIndex(m_eps->list(), s.EPSnLanguageLevel);
        selectListIndex(m_ps->list(), s.PSnLanguageLevel);
        selectListIndex(m_jpg->list(), s.JPGnColors);
        m_jpg->resolution = s.JPGnResolution;
        m_jpg->quality = s.JPGnQuanlity;
        selectListIndex(m_tiff->list(), s.TIFFnColors);
        m_tiff->resolution = s.TIFFnResolution;
        // Members to controls; the results are not checked in this direction.
        for (COptionPage *page : pagesInOrder())
            page->UpdateData(false);
        // Runs after UpdateData, so the folder box and Browse follow the radio button that was
        // just shown.
        m_general->UpdateFolderControls();
        return true;
    }

    // Every page validates before any value is copied, so a refusal leaves ConversionSettings as
    // it was.
    for (COptionPage *page : pagesInOrder()) {
        if (!page->UpdateData(true))
            return false;
    }
    s.nFolder = m_general->folderChoice;
    // listValue keeps the stored value when a list has no selection, instead of writing -1.
    s.nFileFormat = listValue(m_general->formatList(), s.nFileFormat);
    s.bExplorer = m_general->openFolderAfter;
    s.bSeparate = m_general->separateFiles;
    s.bSmoothEdges = m_general->smoothEdges;
    s.strFolder = m_general->folderText;
    s.BMPnColors = listValue(m_bmp->list(), s.BMPnColors);
    s.BMPnResolution = m_bmp->resolution;
    s.PNGnColors = listValue(m_png->list(), s.PNGnColors);
    s.PNGnResolution = m_png->resolution;
    s.PCXnColors = listValue(m_pcx->list(), s.PCXnColors);
    s.PCXnResolution = m_pcx->resolution;
    s.EPSnLanguageLevel = listValue(m_eps->list(), s.EPSnLanguageLevel);
    s.PSnLanguageLevel = listValue(m_ps->list(), s.PSnLanguageLevel);
    s.JPGnColors = listValue(m_jpg->list(), s.JPGnColors);
    s.JPGnResolution = m_jpg->resolution;
    s.JPGnQuanlity = m_jpg->quality;
    s.TIFFnColors = listValue(m_tiff->list(), s.TIFFnColors);
    s.TIFFnResolution = m_tiff->resolution;
    return true;
}

void COptionDlg::accept()
{
    // A refused value keeps the dialog open and leaves the settings unchanged.
    if (TransferSettings(true))
        QDialog::accept();
}

void COptionDlg::OnSetDefault()
{
    GuiPrompt prompt;
    prompt.setOwner(this);
    const platform::PromptAnswer answer =
        prompt.ask({u"Are you sure you want to set the options to the dafault values?"_s,
                    ProductName(), platform::PromptIcon::Question, platform::PromptButtons::YesNo});
    // Only an explicit No cancels; any other answer goes on to the reset.
    if (answer == platform::PromptAnswer::No)
        return;
    // The settings change at once: a later Cancel does not bring the old values back.
    SetDefaultSettings();
    // Reloads the pages from the new defaults so that the controls show them.
    TransferSettings(false);
}
