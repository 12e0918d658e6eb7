/*
 * Lays out the shared raster page: a resolution box in dpi, then the format's colour list, with
 * labels 58 dialog units wide. Subclasses add their rows after these two.
 */
#include "ui/options/COFRasterPage.h"

#include "engine/SettingsCheck.h"
#include "engine/interpreter/DeviceTables.h"
#include "ui/options/CDataExchange.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

COFRasterPage::COFRasterPage(int templateId, int iconId, const QString &heading,
                             OutputFormat format, int listId, QWidget *parent)
    : COFormatPage(templateId, iconId, heading, 58, parent)
    , m_resolutionBox(makeNumberBox(1004, 40))
{
    addFieldRow(u"Resolution:"_s, m_resolutionBox, u"dpi"_s);
    // The colour list gets no unit, so it sits alone in column 1, aligned left.
    addFieldRow(u"Colors:"_s, makeList(listId, ColourChoiceLabels(format), 134));
}

bool COFRasterPage::DoDataExchange(CDataExchange &dx)
{
    // The renderer's own limits: a resolution accepted here is one the conversion accepts.
    return dx.Text(m_resolutionBox, resolution) &&
           dx.MinMax(m_resolutionBox, resolution, LowestResolution, HighestResolution);
}
