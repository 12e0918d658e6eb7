/*
 * Builds the TIFF raster page, with its colour choices in list 1009, as on the BMP and JPEG pages.
 */
#include "ui/options/COFTiff.h"

#include "ui/options/PageIcons.h"

using namespace Qt::StringLiterals;

COFTiff::COFTiff(QWidget *parent)
    : COFRasterPage(133, IconTiff, u"Tiff Format. For multipages use the tiff-format."_s,
                    FormatTiff, 1009, parent)
{}
