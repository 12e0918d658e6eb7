#pragma once

#include <QString>

// Turns a PDF file into PostScript with Ghostscript's ps2write device, every page at its own size
// and orientation, through a fresh interpreter instance (so never while another one lives).
// Writes exactly `postScriptPath`, replacing a file of that name. False, with a readable
// `error`, when the interpreter cannot be had, refuses the file, or writes nothing or an empty
// file; nothing is left at `postScriptPath` then.
bool ConvertPdfToPostScript(const QString &pdfPath, const QString &postScriptPath, QString *error);
