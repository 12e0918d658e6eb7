#pragma once

#include <QString>

class ConversionHost;

// Converts one presentation: the office prints it into a temporary file (its PDF), the program
// waits for the file, the interpreter renders it into `destinationPath` in format `formatCode`
// (1 JPG ... 7 EPS), and the temporary file is removed. True only when the output was written.
// Shows no message and writes no log line; the callers report the result.
bool ConvertPresentation(const QString &sourcePath, const QString &destinationPath,
                         ConversionHost &mainWindow, int formatCode);

// The two halves of ConvertPresentation, which a list overlaps: the office prints one
// presentation while the interpreter renders the one before.

// Prints the presentation into `printPath` for output `destinationPath` in format
// `formatCode` and waits for the file. False, with the reason noted on `mainWindow` and no
// printed file left, when there is nothing to render.
bool PrintPresentation(const QString &sourcePath, const QString &destinationPath,
                       ConversionHost &mainWindow, int formatCode, const QString &printPath);

// Renders a printed file into `destinationPath`, making its folder, and removes the printed file.
// Touches no state of `mainWindow`, so it may run on a thread of its own; on failure `error` says
// why.
bool RenderPrintedPresentation(ConversionHost &mainWindow, const QString &printPath,
                               const QString &destinationPath, int formatCode, QString &error);

// The temporary print file number `number` (print0001.pdf, print0002.pdf ...) in this process's
// own temporary folder; empty when that folder cannot be had.
QString TemporaryPrintPath(int number = 1);

// Ends the conversion under way at once, from any thread: the office's job is abandoned and the
// interpreter's run ends, keeping no output.
void StopConversionUnderWay();

// Starts a run (a list) with a stop of its own, so that the stop of an earlier run is not seen.
void StartConversionRun();
