#pragma once

#include <QByteArray>
#include <QString>

// The part of the "PowerPoint.Application" object model that the program uses: the dispatch ids
// that the printing code calls and the office bridge serves, the printer that writes the print
// files (PDF), and the time limit of one print job. Both sides include this header, so the numbers
// live in one place.
namespace powerpoint {

inline const QString ProgrammaticId = QStringLiteral("PowerPoint.Application");
inline const QString VirtualPrinterName = QStringLiteral("Vellumjet");

namespace dispid {
// Application
constexpr int Visible = 2030;
constexpr int WindowState = 2029;
constexpr int Presentations = 2001;
constexpr int Quit = 2021;
// Presentations
constexpr int Open = 2004;
// Presentation
constexpr int PrintOptions = 2033;
constexpr int Slides = 2011;
constexpr int PrintOut = 2034;
constexpr int Saved = 2027;
constexpr int Close = 2039;
// Print options
constexpr int ActivePrinter = 2015;
// Slides
constexpr int Count = 11;
} // namespace dispid

// Automation's true and false, and the minimised window state.
constexpr int True = -1;
constexpr int False = 0;
constexpr int WindowMinimized = 2;

// The longest a print job may take: 1000 seconds, or fewer when the environment variable
// SLIDEMINT_PRINT_TIMEOUT gives a smaller positive number of seconds (tests use it). The wait
// for the printed file and the bridge's watchdog both use it.
constexpr int DefaultPrintJobLimitSeconds = 1000;

inline int printJobLimitSeconds()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("SLIDEMINT_PRINT_TIMEOUT", &ok);
    return ok && value > 0 && value < DefaultPrintJobLimitSeconds ? value
                                                                  : DefaultPrintJobLimitSeconds;
}

} // namespace powerpoint
