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

// The flattening resolution for a print made for output format `formatCode` (1 JPG to 7 EPS):
// a raster format's own resolution (at most 720), so that the flattened parts fall on the output's
// pixel grid and look as they would rendered straight from the office's PDF, at a fraction of the
// cost of a finer one. PostScript and EPS output keep the flattened parts as printed: they, and
// a print for no known format, get the finest raster resolution of `settings`, within 300..720.
int FlatteningResolution(const ConversionSettingsRecord &settings, int formatCode);

// Names the output format of the pages printed while it lives, for the office bridge's converter
// below; prints outside of one are for no known format. Scopes do not nest.
class PrintJobFormat
{
public:
    explicit PrintJobFormat(int formatCode);
    ~PrintJobFormat();
    PrintJobFormat(const PrintJobFormat &) = delete;
    PrintJobFormat &operator=(const PrintJobFormat &) = delete;

    // The format code of the print under way, 0 when none is named.
    static int current();
};

// ConvertPdfToPostScript at the flattening resolution that ConversionSettings() give the format
// of the print under way: the converter the office bridge is given.
bool ConvertOfficePdfToPostScript(const QString &pdfPath, const QString &postScriptPath,
                                  QString *error);
