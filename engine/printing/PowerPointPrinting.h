#pragma once

#include <QString>

class ConversionHost;

// The first stage of a conversion: the presentation program prints a presentation to the
// "Vellumjet" printer, which writes a PDF file. A run calls PrepareConversion once,
// PrintToPdf and WaitForPrintFile per presentation, and QuitPowerPoint once.

// Checks that the interpreter and the printer are there, and starts the presentation program
// into mainWindow.m_pptApplication and m_pptPresentations. Tells the user what is missing.
bool PrepareConversion(ConversionHost &mainWindow);

// Prints pages `firstPage` to `lastPage` of the presentation into `printFilePath`; when that
// range is not valid, the whole presentation. True when the print call returned normally; on
// failure the reason is noted on `mainWindow`.
bool PrintToPdf(ConversionHost &mainWindow, const QString &presentationPath, int firstPage,
                int lastPage, const QString &printFilePath);

// Waits for the printed file, checking once a second while the thread's events are processed.
// True when the file is there (it appears only complete) or the thread was told to quit; false
// after the print-job limit: 1000 seconds, or SLIDEMINT_PRINT_TIMEOUT seconds when smaller.
bool WaitForPrintFile(const QString &printFilePath);
bool WaitForPrintFile(const QString &printFilePath, int limitSeconds);

// Quits the presentation program. Always true.
bool QuitPowerPoint(ConversionHost &mainWindow);

// True when a printer of that name (compared without regard to letter case) is registered in
// the system folder: a file printers/*.printer with Name=<name> in its [Printer] section.
bool IsPrinterInstalled(const QString &printerName);
