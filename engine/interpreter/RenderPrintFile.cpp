#include "engine/interpreter/RenderPrintFile.h"

#include "engine/ConversionStop.h"
#include "engine/OutputNaming.h"
#include "engine/SettingsCheck.h"
#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/DeviceTables.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "settings/OutputFormat.h"
#include "shell/FolderHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString describeResult(int code)
{
    const QString name = InterpreterErrorName(code);
    return name.isEmpty() ? QString::number(code) : u"%1 (%2)"_s.arg(code).arg(name);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

int RasterResolution(int formatCode, const ConversionSettingsRecord &settings)
{
    const int formatIndex = formatCode - 1;
    if (!isValidOutputFormat(formatIndex))
        return 0;
    return RasterSettingsOf(static_cast<OutputFormat>(formatIndex), settings).resolution;
}

QString IncludeArgument(const QString &includePath)
{
    if (!includePath.isEmpty())
        return u"-I"_s + includePath;
    const QString system = GetSystemFolder();
    return u"-I"_s + system + u"/lib:"_s + system + u"/fonts"_s;
}

QStringList FixedInterpreterArguments(const QString &includePath)
{
    return {QString::fromUtf16(InterpreterProgramName),
            IncludeArgument(includePath),
            u"-q"_s,
            u"-dNOPAUSE"_s,
            u"-dSAFER"_s,
            u"-dAutoRotatePages=/All"_s,
            u"-dBATCH"_s};
}

int PostScriptFlatteningResolution(const ConversionSettingsRecord &settings)
{
    int finest = 0;
    for (int code = 1; code <= OutputFormatCount; ++code)
        finest = std::max(finest, RasterResolution(code, settings));
    return std::clamp(finest, 300, 720);
}

QStringList BuildInterpreterArguments(const QString &printFilePath, const QString &outputFileName,
                                      int formatCode, const QString &includePath,
                                      const ConversionSettingsRecord &settings, QString *error,
                                      const QStringList &pdfInterpreterOptions)
{
    QStringList arguments = FixedInterpreterArguments(includePath) + pdfInterpreterOptions;

    const int formatIndex = formatCode - 1;
    if (isValidOutputFormat(formatIndex)) {
        const auto format = static_cast<OutputFormat>(formatIndex);
        if (const QString problem = FormatSettingsProblem(format, settings); !problem.isEmpty()) {
            setError(error, problem);
            return {};
        }
        if (format == FormatPs || format == FormatEps) {
            const int levelIndex =
                format == FormatPs ? settings.PSnLanguageLevel : settings.EPSnLanguageLevel;
            // Ghostscript dropped pswrite and epswrite; these are their successors. They accept
            // the language level but write level 2 PostScript whatever it says.
            arguments << (format == FormatPs ? u"-sDEVICE=ps2write"_s : u"-sDEVICE=eps2write"_s)
                      << u"-dLanguageLevel="_s + LanguageLevelText(levelIndex)
                      << u"-r"_s + QString::number(PostScriptFlatteningResolution(settings));
        } else {
            const RasterSettings raster = RasterSettingsOf(format, settings);
            arguments << u"-sDEVICE="_s + ColourChoiceDevice(format, raster.colourChoice);
            if (format == FormatJpg)
                arguments << u"-dJPEGQ="_s + QString::number(settings.JPGnQuanlity);
            const QString resolution = QString::number(raster.resolution);
            arguments << u"-r"_s + resolution + u'x' + resolution;
            if (settings.bSmoothEdges && ColourChoiceShowsShades(format, raster.colourChoice))
                arguments << u"-dTextAlphaBits=4"_s << u"-dGraphicsAlphaBits=4"_s;
        }
    }

    arguments << u"-sOutputFile="_s + outputFileName;
    if (!printFilePath.isEmpty())
        arguments << printFilePath;
    return arguments;
}

int CountPdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(5) != "%PDF-")
        return 0;
    // "/Type /Page" but not "/Type /Pages", with or without a blank between. Read in blocks
    // that overlap by a little more than that, so that a mark across two blocks is seen once.
    constexpr qsizetype blockSize = 1 << 20;
    constexpr qsizetype overlap = 16;
    const auto isPageMark = [](QByteArrayView text) {
        qsizetype at = 5;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        return text.sliced(at).startsWith("/Page") && text.size() > at + 5 && text[at + 5] != 's';
    };
    int pages = 0;
    QByteArray carried;
    while (!file.atEnd()) {
        const QByteArray block = carried + file.read(blockSize);
        const qsizetype searchable = file.atEnd() ? block.size() : block.size() - overlap;
        for (qsizetype at = block.indexOf("/Type"); at >= 0 && at < searchable;
             at = block.indexOf("/Type", at + 1)) {
            if (isPageMark(QByteArrayView(block).sliced(at, std::min(overlap, block.size() - at))))
                ++pages;
        }
        carried = block.sliced(std::max<qsizetype>(0, searchable));
    }
    return pages;
}

QStringList RenderPrintFile(const RenderJob &job, QString *error)
{
    if (job.printFile.isEmpty() || job.stagingFolder.isEmpty()) {
        setError(error, u"No printed file or no output folder was given."_s);
        return {};
    }
    const auto turn = TakeInterpreterTurn();
    CAPI interpreter;
    if (!interpreter.hasInstance()) {
        setError(error, u"The Ghostscript interpreter could not be started."_s);
        return {};
    }
    // The interpreter reads its output name as a pattern: a plain name in a folder whose every
    // '%' is doubled is written exactly so.
    QString folder = QFileInfo(job.stagingFolder).absoluteFilePath() + u'/';
    folder.replace(u'%', u"%%"_s);
    const QString extension = OutputExtensions()[job.format];
    const QString outputName = folder + (job.pageFiles ? u"page_%04d"_s : u"output"_s) + extension;
    const int formatCode = job.format + 1;
    QString argumentError;
    // An absolute input path never starts with '-', '@' or '%', which the interpreter would read
    // as an option, an argument file or a device.
    QStringList arguments = BuildInterpreterArguments(
        QFileInfo(job.printFile).absoluteFilePath(), outputName, formatCode,
        interpreter.includePath, job.settings, &argumentError, job.pdfInterpreterOptions);
    if (arguments.isEmpty()) {
        setError(error, argumentError);
        return {};
    }
    const QString input = arguments.takeLast();
    if (RasterResolution(formatCode, job.settings) > 0)
        arguments << u"-dNumRenderingThreads=%1"_s.arg(std::max(1, QThread::idealThreadCount()));
    arguments << StopCheckArguments(job.stop ? job.stop->stopFile() : QString()) << input;
    for (const QString &argument : arguments)
        interpreter.arguments.append(interpreter.narrowArgument(argument));
    std::function<void()> pageDone;
    if (job.progress)
        pageDone = [&job, done = 0]() mutable { job.progress(++done, job.pageCount); };
    const int result = interpreter.runArguments(pageDone);
    if (job.stop && job.stop->isRequested()) {
        setError(error, u"The conversion was stopped."_s);
        return {};
    }
    if (result < 0) {
        setError(error, u"Ghostscript could not render the printed file: error %1."_s.arg(
                            describeResult(result)));
        return {};
    }
    QStringList written;
    for (const QFileInfo &file :
         QDir(job.stagingFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (file.size() > 0)
            written.append(file.absoluteFilePath());
    }
    if (written.isEmpty())
        setError(error, u"Ghostscript finished without writing an image."_s);
    return written;
}
