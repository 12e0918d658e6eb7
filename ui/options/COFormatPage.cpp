/*
 * Builds the common frame of the format pages: a heading row with an icon slot of fixed size, then
 * a grid that addFieldRow fills one row per call. Every margin, spacing and width goes through
 * DialogUnits taken from the page font, so the layout scales with the font. makeList and
 * makeNumberBox create controls named after their template ids; callers then pass these controls
 * to addFieldRow.
 */
#include "ui/options/COFormatPage.h"

#include "ui/controls/DialogUnits.h"
#include "ui/options/PageIcons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

COFormatPage::COFormatPage(int templateId, int iconId, const QString &heading, int labelWidth,
                           QWidget *parent)
    : COptionPage(templateId, parent)
    , m_units(font())
    , m_fields(new QGridLayout)
    , m_labelWidth(labelWidth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_units.x(7), m_units.y(5), m_units.x(7), m_units.y(5));

    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(m_units.x(8));
    auto *icon = new QLabel(this);
    icon->setFixedSize(OptionPageIconSize, OptionPageIconSize);
    if (iconId != 0)
        icon->setPixmap(OptionPageIcon(iconId, devicePixelRatioF()));
    headingRow->addWidget(icon, 0, Qt::AlignTop);
    auto *headingLabel = new QLabel(heading, this);
    headingLabel->setObjectName(u"heading"_s);
    headingRow->addWidget(headingLabel, 1);
    layout->addLayout(headingRow);

    layout->addSpacing(m_units.y(12));
    m_fields->setHorizontalSpacing(m_units.x(5));
    m_fields->setVerticalSpacing(m_units.y(9));
    // Column 2 holds no widgets and takes all the spare width, so the label and field columns keep
    // their natural widths.
    m_fields->setColumnStretch(2, 1);
    layout->addLayout(m_fields);
    // The trailing stretch keeps the rows at the top when the page is taller than its content.
    layout->addStretch(1);
}

void COFormatPage::addFieldRow(const QString &label, QWidget *field, const QString &unit)
{
    const int row = m_fields->rowCount();
    auto *caption = new QLabel(label, this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setMinimumWidth(m_units.x(m_labelWidth));
    caption->setBuddy(field);
    m_fields->addWidget(caption, row, 0);
    if (unit.isEmpty()) {
        m_fields->addWidget(field, row, 1, Qt::AlignLeft);
        return;
    }
    // The unit stays beside its box however wide the other fields make the column.
    auto *fieldWithUnit = new QHBoxLayout;
    fieldWithUnit->setSpacing(m_units.x(2));
    fieldWithUnit->addWidget(field);
    fieldWithUnit->addWidget(new QLabel(unit, this));
    fieldWithUnit->addStretch(1);
    m_fields->addLayout(fieldWithUnit, row, 1);
}

QComboBox *COFormatPage::makeList(int listId, const QStringList &items, int width)
{
    // Each call replaces m_list, so list() returns only the most recently made list.
    m_list = new QComboBox(this);
    m_list->setObjectName(u"list%1"_s.arg(listId));
    for (qsizetype index = 0; index < items.size(); ++index)
        m_list->insertItem(static_cast<int>(index), items[index]);
    m_list->setMinimumWidth(m_units.x(width));
    return m_list;
}

QLineEdit *COFormatPage::makeNumberBox(int editId, int width)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(u"edit%1"_s.arg(editId));
    // The template's width, but never too narrow for five digits at the desktop's font.
    const int digits = box->fontMetrics().horizontalAdvance(u"00000"_s) + 12;
    box->setFixedWidth(qMax(m_units.x(width), digits));
    return box;
}
