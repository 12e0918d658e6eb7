#pragma once

#include <QString>

struct ConversionSettingsRecord;

// Turns a PDF file into PostScript with Ghostscript's ps2write device, every page at its own size
// and orientation, through a fresh interpreter instance (so never while another one lives).
// Writes exactly `postScriptPath`, replacing a file of that name. False, with a readable
// `error`, when the interpreter cannot be had, refuses the file, or writes nothing or an empty
// file; nothing is left at `postScriptPath` then.
//
// What PostScript cannot express (transparency above all) is drawn into images at
// `rasterResolution` dots per inch, or at Ghostscript's 720 when it is 0. Those images dominate
// the size of the file and the time to render it: passing the resolution the pages will be
// rendered at makes both several times smaller, where 720 keeps every resolution sharp.
bool ConvertPdfToPostScript(const QString &pdfPath, const QString &postScriptPath, QString *error,
                            int rasterResolution = 0);

// The flattening resolution for the current options: twice the finest raster resolution, within
// 300..720 dpi. That keeps flattened content sharp in every output the options give, at several
// times less cost than Ghostscript's own 720 dpi.
int FlatteningResolution(const ConversionSettingsRecord &settings);

// ConvertPdfToPostScript at the flattening resolution of ConversionSettings(): the converter the
// office bridge is given.
bool ConvertOfficePdfToPostScript(const QString &pdfPath, const QString &postScriptPath,
                                  QString *error);
