/*
 * Builds the PNG raster page, with its colour choices in list 3008.
 */
#include "ui/options/COFPng.h"

#include "ui/options/PageIcons.h"

using namespace Qt::StringLiterals;

COFPng::COFPng(QWidget *parent)
    : COFRasterPage(3007, IconPng, u"PNG Format, please use only for the single page."_s, FormatPng,
                    3008, parent)
{}
