/*
 * Gives the display names of the output formats, built once on first call, indexed by
 * OutputFormat.
 */
#include "settings/OutputFormat.h"

using namespace Qt::StringLiterals;

const QStringList &FormatNames()
{
    static const QStringList names{u"JPG format"_s, u"TIFF format"_s, u"BMP format"_s,
                                   u"PNG format"_s, u"PCX format"_s,  u"PS format"_s,
                                   u"EPS format"_s};
    return names;
}
