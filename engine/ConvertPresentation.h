#pragma once

#include <QString>

class ConversionHost;

// Converts one presentation: the office prints it into a temporary PostScript file, the program
// waits for the file, the interpreter renders it into `destinationPath` in format `formatCode`
// (1 JPG ... 7 EPS), and the temporary file is removed. True only when the output was written.
// Shows no message and writes no log line; the callers report the result.
bool ConvertPresentation(const QString &sourcePath, const QString &destinationPath,
                         ConversionHost &mainWindow, int formatCode);

// The two halves of ConvertPresentation, which a list overlaps: the office prints one
// presentation while the interpreter renders the one before.

// Prints the presentation into `postScriptPath` for output `destinationPath` in format
// `formatCode` and waits for the file. False, with the reason noted on `mainWindow` and no
// printed file left, when there is nothing to render.
bool PrintPresentation(const QString &sourcePath, const QString &destinationPath,
                       ConversionHost &mainWindow, int formatCode, const QString &postScriptPath);

// Renders a printed file into `destinationPath`, making its folder, and removes the printed file.
// Touches no state of `mainWindow`, so it may run on a thread of its own; on failure `error` says
// why.
bool RenderPrintedPresentation(ConversionHost &mainWindow, const QString &postScriptPath,
                               const QString &destinationPath, int formatCode, QString &error);

// The temporary PostScript file number `number` (temp0001.ps, temp0002.ps ...) in the user's
// private temporary folder; empty when that folder cannot be had.
QString TemporaryPostScriptPath(int number = 1);
