/*
 * Builds the PostScript page from the shared language-level layout, template 106.
 */
#include "ui/options/COFPs.h"

#include "ui/options/PageIcons.h"

using namespace Qt::StringLiterals;

COFPs::COFPs(QWidget *parent)
    : COFLevelPage(106, IconPs, u"PostScript Format"_s, parent)
{}
