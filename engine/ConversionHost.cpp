/*
 * Carries out the host's render and stop handling. A render first asks the process-wide
 * interpreter choice for options and logs any note it leaves. It then adds progress reporting and
 * hands the job on. The stop of the run under way sits behind a mutex, so any thread can reach it.
 */
#include "engine/ConversionHost.h"

#include "engine/ConversionStop.h"
#include "engine/PresentationProgress.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "log/CConversionLog.h"

using namespace Qt::StringLiterals;

QStringList ConversionHost::renderPrintFile(const RenderJob &job, QString *error)
{
    PdfInterpreterChoice &choice = PdfInterpreterChoice::processChoice();
    // An empty optional means the choice was ended by the stop, so the render is reported as
    // stopped.
    const std::optional<QStringList> options = choice.choose(job.stop);
    if (!options) {
        if (error)
            *error = u"The conversion was stopped."_s;
        return {};
    }
    if (const QString note = choice.takeNote(); !note.isEmpty() && conversionLog())
        conversionLog()->WriteLogLine(note);
    // The job is copied, so the caller's stays as given and only the copy carries the options and
    // progress.
    RenderJob chosen = job;
    chosen.pdfInterpreterOptions = *options;
    if (!chosen.progress && presentationProgress) {
        chosen.progress = [observer = presentationProgress](int done, int total) {
            observer->pagesRendered(done, total);
        };
    }
    return RenderPrintFile(chosen, error);
}

void ConversionHost::prepareRender(const ConversionStop *stop)
{
    PdfInterpreterChoice::processChoice().choose(stop);
}

void ConversionHost::stopWorkUnderWay()
{
    // The same mutex guards setStopUnderWay, so a run cannot clear the pointer while a stop is
    // requested through it.
    const std::lock_guard lock(m_stopMutex);
    if (m_stopUnderWay)
        m_stopUnderWay->request();
}

void ConversionHost::setStopUnderWay(ConversionStop *stop)
{
    const std::lock_guard lock(m_stopMutex);
    m_stopUnderWay = stop;
}
