#include "ui/options/COFBmp.h"

using namespace Qt::StringLiterals;

// The page's template names an icon that the program does not have, so it shows none.
COFBmp::COFBmp(QWidget *parent)
    : COFRasterPage(131, 0, u"Bmp Format, please use only for the single page."_s, FormatBmp, 1009,
                    parent)
{}
