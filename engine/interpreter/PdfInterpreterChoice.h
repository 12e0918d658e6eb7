#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

class ConversionStop;

// Ghostscript 10.00's default PDF interpreter paints a transparency-group form without the fill
// colour set before it, so every semi-transparent fill the office writes comes out grey or black.
// Its legacy interpreter draws them right. Which one a library needs is found by drawing a small
// PDF with such a form and looking at the colour it gets.

// Which PDF interpreter of the library draws the office's PDF right. The answer is a fact about
// the installed library, so one process keeps it (processChoice()), but only from a probe that
// ran to its end: a probe ended by a stop proves nothing, and the next conversion probes again.
class PdfInterpreterChoice
{
public:
    // The options that make the library draw the office's PDF right: none when the default
    // interpreter does, "-dNEWPDF=false" when only the legacy one does, none when neither does or
    // neither can be tried. Draws the probe with both at once the first time; later calls give
    // the answer kept. Nothing when `stop` ended the probe.
    std::optional<QStringList> choose(const ConversionStop *stop);

    // Words for the log when the probe found that neither interpreter draws it right: given once,
    // to the first caller after that probe; empty otherwise.
    QString takeNote();

    // The choice of this process.
    static PdfInterpreterChoice &processChoice();

private:
    std::mutex m_mutex;
    std::optional<QStringList> m_options;
    QString m_note;
};

// The probe: one page of 200 x 100 points with a form in a transparency group, painted in
// (0, 0.6, 0.8) at 20 % opacity. Its centre drawn right is (204, 235, 245); the faulty
// interpreter gives (204, 204, 204).
QByteArray TransparencyGroupProbePdf();
