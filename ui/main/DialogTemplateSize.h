#pragma once

#include <QFont>
#include <QSize>

// The pixel size of a dialog template measured in dialog units: a quarter of the font's average
// letter width across, an eighth of its height down. Measuring with the font the window really
// uses keeps every text inside its control, whatever font the desktop gives.
QSize DialogTemplateSize(const QFont &font, int widthUnits, int heightUnits);
