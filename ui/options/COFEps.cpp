/*
 * Builds the Encapsulated PostScript page from the shared language-level layout.
 */
#include "ui/options/COFEps.h"

#include "ui/options/PageIcons.h"

using namespace Qt::StringLiterals;

COFEps::COFEps(QWidget *parent)
    : COFLevelPage(134, IconEps, u"Encapsulated Postscript Fomat"_s, parent)
{}
