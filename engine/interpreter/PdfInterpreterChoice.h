#pragma once

#include <QByteArray>
#include <QStringList>

// Ghostscript 10.00's default PDF interpreter paints a transparency-group form without the fill
// colour set before it, so every semi-transparent fill the office writes comes out grey or black.
// Its legacy interpreter draws them right. Which one a library needs is found by drawing a small
// PDF with such a form and looking at the colour it gets.

// Finds the options that make the library draw the office's PDF right: none when the default
// interpreter does, "-dNEWPDF=false" when only the legacy one does, none when neither can be
// tried. Draws the probe once per process; later calls give the answer found. Makes interpreter
// instances of its own, so none may live while it runs (hold TakeInterpreterTurn).
QStringList ChoosePdfInterpreter();

// The options ChoosePdfInterpreter found; none before it ran.
QStringList ChosenPdfInterpreterOptions();

// The probe: one page of 200 x 100 points with a form in a transparency group, painted in
// (0, 0.6, 0.8) at 20 % opacity. Its centre drawn right is (204, 235, 245); the faulty
// interpreter gives (204, 204, 204).
QByteArray TransparencyGroupProbePdf();
