#pragma once

#include "engine/interpreter/RenderJob.h"
#include "platform/automation/Automation.h"

#include <QString>
#include <QStringList>
#include <mutex>

class CConversionLog;
class ConversionStop;
class PresentationProgress;
struct RenderJob;

// What a conversion run needs from the main window: the connection to the presentation program
// (its three automation references), the conversion log, and the rendering stage. The window owns
// one; the command line and the tests make their own.
class ConversionHost
{
public:
    virtual ~ConversionHost() = default;

    platform::automation::DispatchDriver m_pptApplication;
    platform::automation::DispatchDriver m_pptPresentations;
    platform::automation::DispatchDriver m_pptPresentation;

    // Where the conversion of one presentation shows how far it has come; null shows nothing.
    PresentationProgress *presentationProgress = nullptr;

    // The log that conversion lines go to; null writes none.
    virtual CConversionLog *conversionLog() { return nullptr; }

    // Why the last conversion step failed, in words for the user (the command line prints it).
    // Engine steps note a reason where they refuse or fail; a run clears it before each file.
    void noteFailure(const QString &reason) { m_lastFailure = reason; }
    void clearFailure() { m_lastFailure.clear(); }
    const QString &lastFailure() const { return m_lastFailure; }

    // Renders a printed file (the office's PDF) into the staging folder of `job` with the PDF
    // interpreter that draws it right (PdfInterpreterChoice, which fills pdfInterpreterOptions;
    // the log hears once when neither does) and, when the job has no progress of its own, with
    // presentationProgress. Gives the staged files in page order; empty on failure or stop, with
    // `error` in words for the user. A run calls it on a thread of its own while the office
    // prints the next presentation, so it leaves the host's state alone.
    virtual QStringList renderPrintFile(const RenderJob &job, QString *error);
    // Settles what every render needs before the first one (which PDF interpreter draws right),
    // so that a run can do it while the office starts and prints. Any thread; `stop` ends it.
    virtual void prepareRender(const ConversionStop *stop);

    // Ends the work under way (a list or a batch) at once, from any thread: the progress
    // dialog's Stop, the end of the window and a signal come here. Nothing while none runs.
    void stopWorkUnderWay();
    // The stop that stopWorkUnderWay reaches while a run lasts; null when it ends.
    void setStopUnderWay(ConversionStop *stop);

private:
    QString m_lastFailure;
    std::mutex m_stopMutex;
    ConversionStop *m_stopUnderWay = nullptr;
};
