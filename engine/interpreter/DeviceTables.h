#pragma once

#include "settings/OutputFormat.h"

#include <QString>
#include <QStringList>

// The colour choices of every raster format and the PostScript language levels. The stored
// setting of a format (JPGnColors, ..., PCXnColors, PSnLanguageLevel, EPSnLanguageLevel) is an
// index into these lists; the interpreter gets the device at the same index, and the option pages
// show the labels in the same order.

// The labels the option page of `format` lists, in order; empty for PS and EPS.
QStringList ColourChoiceLabels(OutputFormat format);

// The interpreter device for colour choice `index` of a raster format, or an empty text when the
// index lies outside the format's table (a hand-edited setting) or the format has no colours.
QString ColourChoiceDevice(OutputFormat format, int index);

// Whether the device of colour choice `index` shows intermediate shades (24-bit, 12-bit, CMYK
// with 8 bits a component, greyscale), so that smoothing its edges helps; false for bilevel and
// palette devices and outside the table.
bool ColourChoiceShowsShades(OutputFormat format, int index);

// "1", "1.5", "2", "3".
const QStringList &LanguageLevels();
// The level text at `index`, or an empty text outside the list.
QString LanguageLevelText(int index);
