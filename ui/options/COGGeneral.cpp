/*
 * Builds the General options page. It holds the destination choice (the same folder, or another
 * folder typed or browsed), whether to open that folder afterwards, the default format list and
 * two more check boxes. DoDataExchange moves folderChoice, folderText, openFolderAfter,
 * separateFiles and smoothEdges to or from their controls in one chain. A click on either radio
 * button enables or disables the folder box and Browse. UpdateFolderControls does the same from
 * the folderChoice member rather than from the buttons.
 */
#include "ui/options/COGGeneral.h"

#include "settings/OutputFormat.h"
#include "ui/controls/DialogUnits.h"
#include "ui/main/CFolderBrowser.h"
#include "ui/options/CDataExchange.h"
#include "ui/options/PageIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

COGGeneral::COGGeneral(QWidget *parent)
    : COptionPage(148, parent)
    , m_formatList(new QComboBox(this))
    , m_sameFolder(new QRadioButton(u"Same folder as the original."_s, this))
    , m_others(new QRadioButton(u"Others"_s, this))
    , m_folderBox(new QLineEdit(this))
    , m_browse(new QPushButton(u"Browse"_s, this))
    , m_openFolder(new QCheckBox(u"Open the destination folder."_s, this))
    , m_separateFiles(new QCheckBox(u"Each page in a separate file"_s, this))
    , m_smoothEdges(new QCheckBox(u"Smooth text and lines"_s, this))
{
    // Object names carry the template's control ids; m_smoothEdges has no id, so it gets a plain
    // name.
    m_sameFolder->setObjectName(u"radio1009"_s);
    m_others->setObjectName(u"radio1010"_s);
    m_folderBox->setObjectName(u"edit1025"_s);
    m_browse->setObjectName(u"button1008"_s);
    m_openFolder->setObjectName(u"check1006"_s);
    m_formatList->setObjectName(u"list206"_s);
    m_separateFiles->setObjectName(u"check1011"_s);
    m_smoothEdges->setObjectName(u"checkSmoothEdges"_s);

    // The names go in at their own indexes, in the order FormatNames gives them.
    const QStringList &names = FormatNames();
    for (qsizetype index = 0; index < names.size(); ++index)
        m_formatList->insertItem(static_cast<int>(index), names[index]);

    const DialogUnits du(font());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.x(8), du.y(6), du.x(8), du.y(6));
    layout->setSpacing(du.y(8));

    auto *folderGrid = new QGridLayout;
    folderGrid->setHorizontalSpacing(du.x(5));
    folderGrid->setVerticalSpacing(du.y(6));
    // Row 0 spans the first radio button over columns 0 and 1, and the icon goes in column 2 above
    // Browse.
    folderGrid->addWidget(m_sameFolder, 0, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    auto *icon = new QLabel(this);
    icon->setPixmap(OptionPageIcon(IconGeneral, devicePixelRatioF()));
    icon->setFixedSize(OptionPageIconSize, OptionPageIconSize);
    folderGrid->addWidget(icon, 0, 2, Qt::AlignLeft);
    folderGrid->addWidget(m_others, 1, 0);
    m_folderBox->setMinimumWidth(du.x(130));
    folderGrid->addWidget(m_folderBox, 1, 1);
    m_browse->setMinimumSize(du.size(43, 14));
    folderGrid->addWidget(m_browse, 1, 2);
    // Only the folder box's column widens with the page.
    folderGrid->setColumnStretch(1, 1);
    layout->addLayout(folderGrid);

    layout->addSpacing(du.y(4));
    layout->addWidget(m_openFolder);

    auto *formatRow = new QHBoxLayout;
    formatRow->setSpacing(du.x(6));
    auto *formatLabel = new QLabel(u"Default File Format:"_s, this);
    formatLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formatLabel->setBuddy(m_formatList);
    formatRow->addWidget(formatLabel);
    m_formatList->setMinimumWidth(du.x(74));
    formatRow->addWidget(m_formatList);
    formatRow->addStretch(1);
    layout->addLayout(formatRow);

    layout->addWidget(m_separateFiles);
    layout->addWidget(m_smoothEdges);
    layout->addStretch(1);

    connect(m_browse, &QPushButton::clicked, this, &COGGeneral::OnBrowse);
    // clicked fires only on a user action and not on setChecked, so loading values leaves the
    // folder controls alone; UpdateFolderControls handles that case.
    connect(m_others, &QRadioButton::clicked, this,
            [this] { setFolderControlsEnabled(m_others->isChecked()); });
    connect(m_sameFolder, &QRadioButton::clicked, this,
            [this] { setFolderControlsEnabled(!m_sameFolder->isChecked()); });
}

void COGGeneral::UpdateFolderControls()
{
    // Any other value, such as -1 when no button was checked, leaves the controls as they are.
    if (folderChoice == 0 || folderChoice == 1)
        setFolderControlsEnabled(folderChoice == 1);
}

bool COGGeneral::DoDataExchange(CDataExchange &dx)
{
    // Radio stores -1 when neither button is checked; the folder text is moved whether or not
    // Others is chosen.
    return dx.Radio({m_sameFolder, m_others}, folderChoice) && dx.Text(m_folderBox, folderText) &&
           dx.Check(m_openFolder, openFolderAfter) && dx.Check(m_separateFiles, separateFiles) &&
           dx.Check(m_smoothEdges, smoothEdges);
}

void COGGeneral::OnBrowse()
{
    // The chosen folder only reaches the settings when the dialog is confirmed.
    CFolderBrowser browser(this);
    // Only a result of 1 copies the chosen path into the box; any other result leaves the box
    // unchanged.
    if (browser.DoModal() == 1)
        m_folderBox->setText(browser.GetFolderPath());
}

void COGGeneral::setFolderControlsEnabled(bool enabled)
{
    m_folderBox->setEnabled(enabled);
    m_browse->setEnabled(enabled);
}
