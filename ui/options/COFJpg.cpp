#include "ui/options/COFJpg.h"

#include "engine/SettingsCheck.h"
#include "ui/options/CDataExchange.h"
#include "ui/options/PageIcons.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

COFJpg::COFJpg(QWidget *parent)
    : COFRasterPage(130, IconJpg, u"Jpeg Format, please use only for the single page."_s, FormatJpg,
                    1009, parent)
    , m_qualityBox(makeNumberBox(203, 21))
{
    // Only digits can be typed; a stored value is still shown as it is, and judged on OK.
    m_qualityBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_qualityBox));
    addFieldRow(u"Quality:"_s, m_qualityBox, u"%"_s);
}

bool COFJpg::DoDataExchange(CDataExchange &dx)
{
    // The resolution comes first: when it fails, the quality box is not read.
    return COFRasterPage::DoDataExchange(dx) && dx.Text(m_qualityBox, quality) &&
           dx.MinMax(m_qualityBox, quality, LowestJpegQuality, HighestJpegQuality);
}
