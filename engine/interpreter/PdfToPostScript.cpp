/*
 * Converts a PDF into PostScript through one interpreter instance in this process, and chooses the
 * flattening resolution from the output format of the print under way. PrintJobFormat stores that
 * format in a process-wide atomic for as long as it lives. ConvertOfficePdfToPostScript reads the
 * format on each call and passes FlatteningResolution's result to ConvertPdfToPostScript. That
 * function checks the input, builds the ps2write arguments, runs them and moves the staged output
 * into place.
 */
#include "engine/interpreter/PdfToPostScript.h"

#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/RenderPostScript.h"
#include "engine/interpreter/StagedOutput.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QFileInfo>
#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Set by PrintJobFormat on the converting thread, read by the converter that the office bridge
// calls on the same thread; atomic because the window and the list worker are different threads.
std::atomic<int> printJobFormatCode{0};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool ConvertPdfToPostScript(const QString &pdfPath, const QString &postScriptPath, QString *error,
                            int rasterResolution)
{
    if (pdfPath.isEmpty() || postScriptPath.isEmpty()) {
        setError(error, u"No PDF file or no PostScript file was given."_s);
        return false;
    }
    const QFileInfo pdf(pdfPath);
    if (!pdf.isFile()) {
        setError(error, u"The PDF file %1 does not exist."_s.arg(pdfPath));
        return false;
    }
    if (pdf.size() == 0) {
        setError(error, u"The PDF file %1 is empty."_s.arg(pdfPath));
        return false;
    }
    const auto turn = TakeInterpreterTurn();
    if (interpreterInstanceLive) {
        setError(error, u"Another Ghostscript interpreter is running in this process."_s);
        return false;
    }
    CAPI interpreter;
    if (!interpreter.hasInstance()) {
        setError(error, u"The Ghostscript library could not be loaded."_s);
        return false;
    }

    StagedOutput output(postScriptPath, false);
    if (!output.isValid()) {
        setError(error, u"The private temporary folder cannot be used."_s);
        return false;
    }
    // The pages keep the orientation they were exported with: ps2write would otherwise turn
    // pages whose text runs mostly upwards.
    QStringList arguments{QString::fromUtf16(InterpreterProgramName),
                          IncludeArgument(interpreter.includePath),
                          u"-q"_s,
                          u"-dNOPAUSE"_s,
                          u"-dSAFER"_s,
                          u"-dBATCH"_s,
                          u"-dAutoRotatePages=/None"_s,
                          u"-sDEVICE=ps2write"_s};
    // With 0 or less no -r is passed, and the device's own default resolution applies.
    if (rasterResolution > 0)
        arguments << u"-r"_s + QString::number(rasterResolution);
    // The output goes to the staged name rather than to postScriptPath itself, and the input is
    // named by its absolute path.
    arguments << u"-sOutputFile="_s + output.interpreterOutputName() << pdf.absoluteFilePath();
    for (const QString &argument : arguments)
        interpreter.arguments.append(interpreter.narrowArgument(argument));
    const int result = interpreter.runArguments();
    // A negative result is an error; the library's name for it, when there is one, is appended in
    // parentheses.
    if (result < 0) {
        const QString name = InterpreterErrorName(result);
        setError(error, u"Ghostscript could not read the PDF file %1: error %2%3."_s.arg(
                            pdfPath, QString::number(result),
                            name.isEmpty() ? QString() : u" ("_s + name + u')'));
        return false;
    }
    QString moveError;
    // A move that reports 0 counts as nothing written; the move's own error text, when set, is
    // passed on in place of the generic one.
    if (output.moveIntoPlace(&moveError) == 0) {
        setError(error, moveError.isEmpty()
                            ? u"Ghostscript wrote no PostScript for %1."_s.arg(pdfPath)
                            : moveError);
        return false;
    }
    return true;
}

int FlatteningResolution(const ConversionSettingsRecord &settings, int formatCode)
{
    constexpr int finestFlattening = 720;
    const int raster = RasterResolution(formatCode, settings);
    // A raster format keeps its own resolution, capped at 720: 300 stays 300 and 1200 becomes 720.
    if (raster > 0)
        return std::min(raster, finestFlattening);
    // A code with no raster resolution (0) takes the finest over every format instead, raised to
    // at least 300: formats all at 150 give 300.
    int finest = 0;
    for (int code = 1; code <= OutputFormatCount; ++code)
        finest = std::max(finest, RasterResolution(code, settings));
    return std::clamp(finest, 300, finestFlattening);
}

PrintJobFormat::PrintJobFormat(int formatCode)
{
    // A second scope overwrites this value, and whichever scope ends first resets it to 0 for
    // both.
    printJobFormatCode = formatCode;
}

PrintJobFormat::~PrintJobFormat()
{
    printJobFormatCode = 0;
}

int PrintJobFormat::current()
{
    return printJobFormatCode;
}

bool ConvertOfficePdfToPostScript(const QString &pdfPath, const QString &postScriptPath,
                                  QString *error)
{
    // The format is read at the moment of conversion, so a PrintJobFormat opened before the office
    // prints decides the resolution.
    return ConvertPdfToPostScript(
        pdfPath, postScriptPath, error,
        FlatteningResolution(ConversionSettings(), PrintJobFormat::current()));
}
