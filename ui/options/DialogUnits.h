#pragma once

#include <QSize>

class QWidget;

// The option pages keep the proportions of their original dialog templates, which are measured
// in dialog units: a quarter of the font's average character width across, an eighth of its
// height down. Sizes derived this way grow with the desktop's font, so no text is clipped.
int dluToPixelsX(const QWidget *widget, int units);
int dluToPixelsY(const QWidget *widget, int units);
QSize dluToPixels(const QWidget *widget, QSize units);
