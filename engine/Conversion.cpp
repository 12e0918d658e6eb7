/*
 * Carries one conversion request through three steps that must run in order: plan, print, then
 * draw. plan checks the output name, its format and the format's settings, then builds and locks
 * the output plan. print has the office print the presentation to m_printFile, counts the pages
 * and checks the final names. draw renders those pages into a staging folder and commits them
 * under the final names. Every step reports a failure through fail, and logLine describes the
 * outcome afterwards.
 */
#include "engine/Conversion.h"

#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "engine/OutputNaming.h"
#include "engine/PresentationProgress.h"
#include "engine/SettingsCheck.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderJob.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "engine/printing/PowerPointPrinting.h"

#include <QFile>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// The failure text whenever a requested stop caused the failure; logLine also uses it for a
// stopped deck.
const QString stoppedText = u"stopped"_s;

// One name, or the first and the last of a set.
QString namesText(const QStringList &names)
{
    // An empty list gives an empty string. For {a.png, b.png, c.png} the result is "a.png …
    // c.png".
    if (names.size() <= 1)
        return names.value(0);
    return names.constFirst() + u" … "_s + names.constLast();
}

} // namespace

Conversion::Conversion(ConversionRequest request, const ConversionStop &stop, QString printFile)
    : m_request(std::move(request))
    , m_stop(stop)
    , m_printFile(std::move(printFile))
{}

// Runs whatever the outcome, so the printed PDF is not left behind.
Conversion::~Conversion()
{
    QFile::remove(m_printFile);
}

QString Conversion::plannedDestination() const
{
    return PlannedOutputPath(m_request);
}

// Always returns false, so a step can end with `return fail(...)`.
bool Conversion::fail(const QString &reason)
{
    // Whatever a stop made fail, the reason is the stop.
    if (m_stop.isRequested()) {
        m_stopped = true;
        m_failure = stoppedText;
    } else {
        m_failure = reason;
    }
    return false;
}

bool Conversion::stopIfAsked()
{
    // True only when a stop was requested: fail returns false, so !fail is true.
    return m_stop.isRequested() && !fail(stoppedText);
}

bool Conversion::plan(ConversionHost &host)
{
    if (stopIfAsked())
        return false;
    // Cleared first, so the lastFailure read below comes from MakeOutputPath alone.
    host.clearFailure();
    QString destination = m_request.outputPath;
    if (!MakeOutputPath(destination, m_request, host))
        return fail(host.lastFailure());
    // A code of 0 or less means no known format; otherwise the code is one above the OutputFormat
    // value, so code 1 gives format 0.
    const int formatCode = FormatCodeFromPath(destination);
    if (formatCode <= 0)
        return fail(
            u"%1 names no known image format (use .jpg, .tif, .bmp, .png, .pcx, .ps or .eps)"_s.arg(
                destination));
    const auto format = static_cast<OutputFormat>(formatCode - 1);
    if (const QString problem = FormatSettingsProblem(format, m_request.settings);
        !problem.isEmpty())
        return fail(problem);
    m_plan =
        std::make_unique<OutputPlan>(destination, format, NamesPageFiles(destination, m_request));
    // The first page's name is known before the office starts: a presentation named like it
    // would be written over.
    for (const QString &first :
         {m_plan->finalNames(1).constFirst(), m_plan->finalNames(2).constFirst()}) {
        // The page count is unknown until printing, so the first name for one page and the first
        // name for several pages are both checked.
        if (IsSameFile(first, m_request.sourcePath))
            return fail(u"%1 is the presentation itself; name another output file"_s.arg(first));
    }
    QString error;
    // The lock stays with m_plan, so destroying this Conversion releases it for another office.
    if (!m_plan->lock(&error))
        return fail(error);
    return true;
}

bool Conversion::print(ConversionHost &host)
{
    if (stopIfAsked())
        return false;
    // Set only here, so a conversion that failed in plan writes no log line in the batch.
    m_attempted = true;
    if (PresentationProgress *progress = host.presentationProgress)
        progress->printing(m_request.sourcePath);
    host.clearFailure();
    // A file left by an earlier failed run must not pass as this run's output.
    QFile::remove(m_printFile);
    if (!PrintToPdf(host, m_request.sourcePath, m_request.pages.first, m_request.pages.last,
                    m_printFile))
        return fail(host.lastFailure().isEmpty() ? u"the office could not print the presentation"_s
                                                 : host.lastFailure());
    if (!WaitForPrintFile(m_printFile))
        return fail(u"the printed file did not arrive in time"_s);
    if (stopIfAsked())
        return false;
    // The names depend on how many pages the office actually printed.
    m_pageCount = CountPdfPages(m_printFile);
    if (m_pageCount < 1)
        return fail(u"the office printed no page of the presentation"_s);
    m_names = m_plan->finalNames(m_pageCount);
    if (!m_plan->checkNames(m_names, m_request, host)) {
        // Marks that the name check refused the names, as opposed to a printing failure.
        m_refused = true;
        return fail(host.lastFailure());
    }
    return true;
}

bool Conversion::draw(ConversionHost &host)
{
    PresentationProgress *progress = host.presentationProgress;
    // Calls finished on every return path, including stops and failures.
    const auto finished = qScopeGuard([progress] {
        if (progress)
            progress->finished();
    });
    if (stopIfAsked())
        return false;
    QString error;
    if (!m_plan->makeStaging(&error))
        return fail(error);
    RenderJob job;
    job.printFile = m_printFile;
    job.format = m_plan->format();
    job.settings = m_request.settings;
    job.stagingFolder = m_plan->stagingFolder();
    // Whether each page gets a file of its own can depend on the page count.
    job.pageFiles = m_plan->writesPageFiles(m_pageCount);
    job.pageCount = m_pageCount;
    job.stop = &m_stop;
    job.pdfInterpreterOptions = ChoosePdfInterpreter();
    if (progress)
        job.progress = [progress](int done, int total) { progress->pagesRendered(done, total); };
    const QStringList staged = host.renderPrintFile(job, &error);
    // An empty list means the render failed; when no error came back, the names that were meant to
    // be written are reported.
    if (staged.isEmpty())
        return fail(error.isEmpty()
                        ? u"the images could not be written to %1"_s.arg(namesText(m_names))
                        : error);
    if (stopIfAsked())
        return false;
    if (!m_plan->commit(staged, m_names, &error))
        return fail(error);
    // Once the set is in place the conversion is done, whatever comes after.
    m_written = m_names;
    m_converted = true;
    m_failure.clear();
    m_stopped = false;
    return true;
}

QString Conversion::logLine() const
{
    // Names used, in order of preference: the written names, the names chosen after printing, the
    // one-page plan names, and finally the planned destination.
    QStringList names = m_converted ? m_written : m_names;
    if (names.isEmpty() && m_plan)
        names = m_plan->finalNames(1);
    const QString into = names.isEmpty() ? plannedDestination() : namesText(names);
    if (m_converted)
        return u"%1 was converted into %2 successfully"_s.arg(m_request.sourcePath, into);
    return u"%1 was converted into %2, %3"_s.arg(m_request.sourcePath, into,
                                                 m_stopped ? stoppedText : u"failed"_s);
}
