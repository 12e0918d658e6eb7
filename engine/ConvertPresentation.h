#pragma once

#include <QString>

class ConversionHost;

// Converts one presentation: the office prints it into a temporary PostScript file, the program
// waits for the file, the interpreter renders it into `destinationPath` in format `formatCode`
// (1 JPG ... 7 EPS), and the temporary file is removed. True only when the output was written.
// Shows no message and writes no log line; the callers report the result.
bool ConvertPresentation(const QString &sourcePath, const QString &destinationPath,
                         ConversionHost &mainWindow, int formatCode);

// The temporary PostScript file in the user's private temporary folder; empty when that folder
// cannot be had.
QString TemporaryPostScriptPath();
