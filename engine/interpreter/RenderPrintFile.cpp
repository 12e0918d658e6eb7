/*
 * Draws a printed file into the files of one output format, splitting the pages over several
 * interpreter processes. RenderPrintFile checks the job and counts the pages when the caller did
 * not. PlanRender cuts the pages into one span per process, BuildInterpreterArguments builds each
 * span's arguments, and RunInterpreterProcesses runs them while pageDone reports progress. Each
 * span writes under a prefix of its own in the staging folder. collectStagedFiles then renames
 * those files into one sequence, page_0001, page_0002 and so on, and fails when a counted page is
 * missing or empty.
 */
#include "engine/interpreter/RenderPrintFile.h"

#include "engine/ConversionStop.h"
#include "engine/OutputNaming.h"
#include "engine/SettingsCheck.h"
#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/DeviceTables.h"
#include "engine/interpreter/InterpreterProcess.h"
#include "platform/ReplacingFile.h"
#include "settings/OutputFormat.h"
#include "shell/FolderHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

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

bool stopRequested(const RenderJob &job)
{
    return job.stop && job.stop->isRequested();
}

QString stoppedText()
{
    return u"The conversion was stopped."_s;
}

// The process that draws the span from page `first` numbers its pages from 1 after this.
QString spanPrefix(int first)
{
    // The span starting at page 5 writes "part5_0001<ext>", "part5_0002<ext>" and so on; a span of
    // unknown pages starts at 0 and writes under "part0_".
    return u"part"_s + QString::number(first) + u'_';
}

// The file name that the process drawing the span from `first` writes: its page files, or the
// one output file.
QString spanFileName(int first, bool pageFiles, const QString &extension)
{
    // %04d is left for the interpreter, which fills in each page number of its run. The single
    // output file occurs only with a single span, so its name needs no prefix.
    if (pageFiles)
        return spanPrefix(first) + u"%04d"_s + extension;
    return u"output"_s + extension;
}

QString numbered(const QString &prefix, int number, const QString &extension)
{
    return prefix + u"%1"_s.arg(number, 4, 10, QLatin1Char('0')) + extension;
}

// Why a run failed, in words: a full disk says so, other codes keep their names.
QString runFailureText(int code, const QString &staging)
{
    // Tested first, so that a run failing on a full disk reports the staging folder's parent with
    // ENOSPC rather than a bare interpreter code.
    if (platform::folderIsFull(staging))
        return platform::cannotWriteText(QFileInfo(staging).absolutePath(), ENOSPC);
    return u"Ghostscript could not render the printed file: error %1."_s.arg(describeResult(code));
}

// Gives the staged files their names, in page order: the spans' pages renumbered to the pages
// they are. Every counted page must be there and hold something.
QStringList collectStagedFiles(const RenderJob &job, const RenderPlan &plan, const QString &staging,
                               const QString &extension, QString *error)
{
    const auto nonEmpty = [](const QString &path) { return QFileInfo(path).size() > 0; };
    if (!job.pageFiles) {
        const QString output = staging + u"/output"_s + extension;
        if (!nonEmpty(output)) {
            setError(error, u"Ghostscript finished without writing an image."_s);
            return {};
        }
        return {output};
    }
    QStringList pages;
    // Spans are taken in plan order and their pages renumbered in one running count. With spans
    // (1, 3) and (4, 5), part1_0001 to part1_0003 become page_0001 to page_0003, and part4_0001
    // and part4_0002 become page_0004 and page_0005.
    for (const auto &[first, last] : plan.spans) {
        const QString prefix = staging + u'/' + spanPrefix(first);
        // A span whose first page is 0 has no known page count. It is read until the first missing
        // file, and only there may a missing file end it without an error.
        const int expected = first > 0 ? last - first + 1 : -1;
        for (int number = 1; expected < 0 || number <= expected; ++number) {
            const QString drawn = numbered(prefix, number, extension);
            if (!QFileInfo::exists(drawn) && expected < 0)
                break;
            const QString page = numbered(staging + u"/page_"_s, pages.size() + 1, extension);
            // A missing or empty page of a counted span fails the whole render, as does a rename
            // that does not succeed; pages renamed before it stay renamed.
            if (!nonEmpty(drawn) || !QFile::rename(drawn, page)) {
                setError(error, pages.isEmpty() && expected < 0
                                    ? u"Ghostscript finished without writing an image."_s
                                    : u"Ghostscript finished without writing every page."_s);
                return {};
            }
            pages.append(page);
        }
    }
    if (pages.isEmpty())
        setError(error, u"Ghostscript finished without writing an image."_s);
    return pages;
}

} // namespace

int RasterResolution(int formatCode, const ConversionSettingsRecord &settings)
{
    const int formatIndex = formatCode - 1;
    // Codes run from 1 and output format indices from 0. A code outside the formats gives 0, which
    // callers read as no raster resolution.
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
    // The program name comes first, in the place the interpreter treats as its own name. Pages
    // here are turned upright automatically, unlike in the PDF-to-PostScript conversion, which
    // passes /None.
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
    // A finest raster resolution of 1200 gives 720, one of 150 gives 300, and no raster setting at
    // all gives 300.
    return std::clamp(finest, 300, 720);
}

QStringList BuildInterpreterArguments(const QString &printFilePath, const QString &outputFileName,
                                      int formatCode, const QString &includePath,
                                      const ConversionSettingsRecord &settings, QString *error,
                                      const QStringList &pdfInterpreterOptions)
{
    // The PDF interpreter options come right after the fixed ones, before the device, the output
    // name and the input. An invalid format code adds no device arguments at all.
    QStringList arguments = FixedInterpreterArguments(includePath) + pdfInterpreterOptions;

    const int formatIndex = formatCode - 1;
    if (isValidOutputFormat(formatIndex)) {
        const auto format = static_cast<OutputFormat>(formatIndex);
        // A settings problem for the format yields an empty list, which callers take as failure
        // with `error` set.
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
            // Anti-aliasing at 4 bits is added only when smoothing is on and the colour choice
            // shows shades.
            if (settings.bSmoothEdges && ColourChoiceShowsShades(format, raster.colourChoice))
                arguments << u"-dTextAlphaBits=4"_s << u"-dGraphicsAlphaBits=4"_s;
        }
    }

    arguments << u"-sOutputFile="_s + outputFileName;
    // RenderPrintFile passes an empty path here: its runs get the file through InterpreterRun
    // instead.
    if (!printFilePath.isEmpty())
        arguments << printFilePath;
    return arguments;
}

int CountPdfPages(const QString &path)
{
    QFile file(path);
    // A file that does not start with %PDF-, such as PostScript, gives 0, which callers treat as
    // an unknown count.
    if (!file.open(QIODevice::ReadOnly) || file.read(5) != "%PDF-")
        return 0;
    // "/Type /Page" but not "/Type /Pages", with or without a blank between. Read in blocks
    // that overlap by a little more than that, so that a mark across two blocks is seen once.
    constexpr qsizetype blockSize = 1 << 20;
    constexpr qsizetype overlap = 16;
    const auto isPageMark = [](QByteArrayView text) {
        // The slice starts with "/Type". Blanks after those five bytes are skipped, so
        // "/Type/Page" and "/Type /Page" both count, and a following 's' rules out "/Pages".
        qsizetype at = 5;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        return text.sliced(at).startsWith("/Page") && text.size() > at + 5 && text[at + 5] != 's';
    };
    int pages = 0;
    QByteArray carried;
    while (!file.atEnd()) {
        const QByteArray block = carried + file.read(blockSize);
        // Marks that start in the last 16 bytes of a block are left to the next block, which
        // begins with those bytes. Each mark is thus counted once, with its whole text in view.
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

RenderPlan PlanRender(int pageCount, bool pageFiles, int cores)
{
    // 10 pages over 4 cores give 4 processes of one thread each, with spans (1, 3), (4, 6), (7, 8)
    // and (9, 10). 3 pages over 8 cores give 3 processes of 8 / 3 = 2 threads each.
    cores = std::max(1, cores);
    // One output file, or an unknown page count, leaves a single span (0, 0) whose process gets
    // every core as band threads.
    if (!pageFiles || pageCount <= 0)
        return {{{0, 0}}, cores};
    const int processes = std::min(cores, pageCount);
    RenderPlan plan;
    plan.threadsPerProcess = std::max(1, cores / processes);
    // The first pageCount % processes spans take one page more.
    int first = 1;
    for (int index = 0; index < processes; ++index) {
        const int size = pageCount / processes + (index < pageCount % processes ? 1 : 0);
        plan.spans.append({first, first + size - 1});
        first += size;
    }
    return plan;
}

QStringList RenderPrintFile(const RenderJob &job, QString *error)
{
    if (job.printFile.isEmpty() || job.stagingFolder.isEmpty()) {
        setError(error, u"No printed file or no staging folder was given."_s);
        return {};
    }
    // Without a device the interpreter would pick its default one, a window on the screen.
    if (!isValidOutputFormat(job.format)) {
        setError(error, u"The format %1 names no output format."_s.arg(int(job.format)));
        return {};
    }
    if (stopRequested(job)) {
        setError(error, stoppedText());
        return {};
    }
    // A count from the caller is used as given; otherwise the PDF is scanned, and 0 leaves the
    // number of pages unknown.
    const int pageCount = job.pageCount > 0 ? job.pageCount : CountPdfPages(job.printFile);
    // The interpreter would write every page into the one file, one after the other, and no
    // viewer could show more than the first.
    if (!job.pageFiles && pageCount > 1 && HoldsOnePicture(job.format)) {
        setError(error, u"Every page of this format needs a file of its own."_s);
        return {};
    }
    CAPI interpreter;
    // An instance whose streams could not be taken over is not run.
    if (!interpreter.isReady()) {
        setError(error, u"The Ghostscript interpreter could not be started."_s);
        return {};
    }

    const QString staging = QFileInfo(job.stagingFolder).absoluteFilePath();
    if (!QFileInfo(staging).isDir()) {
        setError(error, u"The folder %1 cannot be used for the pages."_s.arg(staging));
        return {};
    }
    if (!QFileInfo(job.printFile).isReadable()) {
        setError(error, u"The printed file %1 cannot be read."_s.arg(job.printFile));
        return {};
    }
    // job.format is an index from 0, while the argument builders and RasterResolution take a code
    // from 1, hence the + 1 below.
    const QString extension = OutputExtensions().at(job.format);
    const RenderPlan plan =
        PlanRender(pageCount, job.pageFiles, std::max(1, QThread::idealThreadCount()));
    const bool raster = RasterResolution(job.format + 1, job.settings) > 0;
    QList<InterpreterRun> runs;
    for (const auto &[first, last] : plan.spans) {
        QString argumentError;
        // A plain name of ours in the staging folder, which the run works in.
        QStringList arguments = BuildInterpreterArguments(
            QString(), spanFileName(first, job.pageFiles, extension), job.format + 1,
            interpreter.includePath, job.settings, &argumentError, job.pdfInterpreterOptions);
        if (arguments.isEmpty()) {
            setError(error, argumentError);
            return {};
        }
        if (plan.spans.size() > 1)
            arguments << u"-dFirstPage=%1"_s.arg(first) << u"-dLastPage=%1"_s.arg(last);
        // Every band thread draws bands of its own page; with smoothing drawing is the larger
        // part of the time.
        if (raster)
            arguments << u"-dNumRenderingThreads=%1"_s.arg(plan.threadsPerProcess);
        // The input goes by file rather than by argument, so the run can name it by descriptor;
        // the page-done arguments come last, right before that file.
        InterpreterRun run{{}, job.printFile, staging};
        for (const QString &argument : std::as_const(arguments))
            run.arguments.append(interpreter.narrowArgument(argument));
        run.arguments << PageDoneArguments();
        runs.append(run);
    }

    int pagesDone = 0;
    // Counts the pages of all runs together; pageCount may be 0 when unknown and is passed as the
    // total all the same.
    const auto pageDone = [&job, &pagesDone, pageCount] {
        ++pagesDone;
        if (job.progress)
            job.progress(pagesDone, pageCount);
    };
    const QList<InterpreterRunResult> results =
        RunInterpreterProcesses(interpreter, runs, job.stop, pageDone, error);
    // Tested before the results, since a stop kills the runs and leaves them unfinished, which
    // would otherwise read as a crash.
    if (stopRequested(job)) {
        setError(error, stoppedText());
        return {};
    }
    if (results.isEmpty())
        return {};
    // Every run must have finished with a code of 0 or more; the first run that did not decides
    // the error.
    for (const InterpreterRunResult &result : results) {
        if (!result.finished) {
            setError(error, u"Ghostscript ended unexpectedly while drawing the pages."_s);
            return {};
        }
        if (result.code < 0) {
            setError(error, runFailureText(result.code, staging));
            return {};
        }
    }
    return collectStagedFiles(job, plan, staging, extension, error);
}
