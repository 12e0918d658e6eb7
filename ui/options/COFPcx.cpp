/*
 * Builds the PCX raster page, with its colour choices in list 3010.
 */
#include "ui/options/COFPcx.h"

#include "ui/options/PageIcons.h"

using namespace Qt::StringLiterals;

COFPcx::COFPcx(QWidget *parent)
    : COFRasterPage(3008, IconPcx, u"PCX Format, please use only for the single page."_s, FormatPcx,
                    3010, parent)
{}
