#pragma once

#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QString>
#include <QStringList>
#include <functional>

class ConversionStop;

// How far a render has come: `done` pages of `total` drawn (total 0 when not known). Called on
// the thread that runs the render.
using RenderProgress = std::function<void(int done, int total)>;

// One render of one conversion: the printed file drawn into files of one format inside a staging
// folder that the caller made beside the destination (on its file system) and later moves from.
struct RenderJob
{
    // The printed file: the office's PDF (PostScript is read too).
    QString printFile;
    OutputFormat format = FormatPng;
    // The settings of this conversion (resolution, colours, quality, smoothing, levels).
    ConversionSettingsRecord settings;
    // An empty folder; the render writes only here.
    QString stagingFolder;
    // Every page a file of its own: "page_0001<ext>", "page_0002<ext>" ... in page order. Else one
    // file "output<ext>" holding every page (TIFF, PS; and one page of JPEG, BMP, PNG, PCX).
    bool pageFiles = false;
    // The pages of printFile, counted before drawing; 0 when not known.
    int pageCount = 0;
    // Ends the render at once, even in the middle of a page; null for none.
    const ConversionStop *stop = nullptr;
    // Options that choose the PDF interpreter (PdfInterpreterChoice; ConversionHost fills them).
    QStringList pdfInterpreterOptions;
    RenderProgress progress;
};
