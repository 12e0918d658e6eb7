#pragma once

#include "engine/interpreter/RenderJob.h"
#include "settings/ConversionSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

class CAPI;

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

// Draws `job.printFile` into files of its format in `job.stagingFolder`, with its settings, its
// PDF interpreter options and its stop: "page_0001<ext>", "page_0002<ext>" ... with page files,
// else one file "output<ext>". Gives the files written, in page order; empty, with `error` in
// words for the user, when the run failed or was stopped.
QStringList RenderPrintFile(const RenderJob &job, QString *error);

// The pages of a PDF file as the office writes it (one page object each); 0 when it is no PDF or
// cannot be read.
int CountPdfPages(const QString &path);
