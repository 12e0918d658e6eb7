#pragma once

#include "engine/interpreter/RenderJob.h"
#include "settings/ConversionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The first argument of every run. The interpreter takes the first argument as its program name,
// so the include folders follow it instead of being lost in that place.
inline constexpr char16_t InterpreterProgramName[] = u"slidemk";

// "-I" with the include folders, or with <system folder>/lib:<system folder>/fonts when the
// module has none.
QString IncludeArgument(const QString &includePath);

// The resolution, in dots per inch, that `formatCode` (1 JPG to 7 EPS) renders at with
// `settings`; 0 for PostScript, EPS and codes outside 1 to 7, which have none.
int RasterResolution(int formatCode, const ConversionSettingsRecord &settings);

// The start of every run: the program name, the include argument and the fixed options.
QStringList FixedInterpreterArguments(const QString &includePath);

// The resolution at which PostScript and EPS output draw what PostScript cannot express
// (transparency above all) into images: the finest raster resolution of `settings`, within
// 300..720, so that those parts stay sharp at a printing resolution at least.
int PostScriptFlatteningResolution(const ConversionSettingsRecord &settings);

// The interpreter's argument vector for one run, in order: the fixed arguments,
// `pdfInterpreterOptions`, the options of `formatCode` (1 JPG to 7 EPS, taken from `settings`;
// with bSmoothEdges, smoothed text and graphics on devices that show shades), "-sOutputFile="
// with `outputFileName` exactly as given, and the file to render. A format code outside 1 to 7
// adds no format options. Empty, with `error` set, when a stored setting of the format cannot be
// used: a colour choice or language level outside its table, a resolution outside 10 to 2400
// dpi, a JPEG quality outside 0 to 100.
QStringList BuildInterpreterArguments(const QString &printFilePath, const QString &outputFileName,
                                      int formatCode, const QString &includePath,
                                      const ConversionSettingsRecord &settings,
                                      QString *error = nullptr,
                                      const QStringList &pdfInterpreterOptions = {});

// Renders `job.printFile` into the files of `job.format` inside `job.stagingFolder`, and nowhere
// else: with `job.pageFiles` "page_0001<ext>", "page_0002<ext>" ... (four digits or more), else
// the one file "output<ext>". The pages are drawn on every core (see RenderPlan). Gives the files
// written, in page order; empty when the render failed or was stopped, and then `error` says why
// in words for the user. A stopped render ends within a fraction of a second, even in the middle
// of a page, and may leave parts of pages in the staging folder, which the caller removes.
QStringList RenderPrintFile(const RenderJob &job, QString *error = nullptr);

// How the pages of one render are shared out over interpreter processes.
struct RenderPlan
{
    // The first and last page (from 1) that each process draws, in page order; one span 0..0
    // draws every page in one process.
    QList<std::pair<int, int>> spans;
    // The band threads each process draws with.
    int threadsPerProcess = 1;
};

// With page files, `pageCount` pages go to `cores` processes in spans as even as can be, one page
// at least each, and the cores left over give band threads. A single file holding every page (a
// multi-page TIFF or PostScript file) cannot be written in parts: one process draws it, with a
// band thread on every core.
RenderPlan PlanRender(int pageCount, bool pageFiles, int cores);

// The pages of a PDF file as the office writes it (one page object each); 0 when it is no PDF or
// cannot be read.
int CountPdfPages(const QString &path);
