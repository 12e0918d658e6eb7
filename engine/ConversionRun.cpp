/*
 * Ties together a run's private temporary folder, its stop, its queue and the office session. The
 * constructor makes the run's stop the one the host reaches. prepare() starts the office once and
 * prepares the render in parallel. newConversion() numbers the print files, and end() quits the
 * office, drains the queue and waits for the preparation.
 */
#include "engine/ConversionRun.h"

#include "engine/Conversion.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "engine/printing/PowerPointPrinting.h"
#include "platform/PlatformPaths.h"
#include "platform/RunTempFolder.h"
#include "platform/automation/Automation.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QTemporaryDir> makeRunFolder()
{
    const QString folder = platform::runTempFolder();
    if (folder.isEmpty())
        return nullptr;
    // QTemporaryDir replaces the trailing XXXXXX with a unique suffix; a folder that could not be
    // made is dropped, leaving m_folder null.
    auto made = std::make_unique<QTemporaryDir>(folder + u"conversions-XXXXXX"_s);
    return made->isValid() ? std::move(made) : nullptr;
}

} // namespace

ConversionRun::ConversionRun(ConversionHost &host, ConversionStop &stop)
    : m_host(host)
    , m_stop(stop)
    , m_folder(makeRunFolder())
    , m_queue(host)
{
    // The office's call under way is abandoned at once; the interpreter's processes see the flag.
    m_stop.onRequest([] { platform::automation::AbandonCurrentCall(); });
    m_host.setStopUnderWay(&m_stop);
}

ConversionRun::~ConversionRun()
{
    end();
    m_host.setStopUnderWay(nullptr);
}

bool ConversionRun::prepare()
{
    if (m_prepared)
        return true;
    // Never a fixed name in a shared folder: without the private folder nothing is printed.
    if (!m_folder) {
        m_host.noteFailure(u"the private temporary folder cannot be used: "_s +
                           platform::privateTempFolderProblem());
        return false;
    }
    // Started at most once per run, so a later prepare() after a failed one does not start a
    // second preparation.
    if (!m_renderPrepared.valid()) {
        m_renderPrepared =
            std::async(std::launch::async, [this] { m_host.prepareRender(&m_stop); });
    }
    m_prepared = PrepareConversion(m_host);
    // PrepareConversion may already have noted a specific reason; only a silent failure gets the
    // general one.
    if (!m_prepared && m_host.lastFailure().isEmpty())
        m_host.noteFailure(u"the conversion tools are not ready (see the message above)"_s);
    return m_prepared;
}

std::unique_ptr<Conversion> ConversionRun::newConversion(const ConversionRequest &request)
{
    // The pre-increment numbers print files from 1: print-1.pdf, print-2.pdf and so on. With no
    // folder the path is empty.
    const QString printFile =
        m_folder ? m_folder->filePath(u"print-%1.pdf"_s.arg(++m_printFiles)) : QString();
    return std::make_unique<Conversion>(request, m_stop, printFile);
}

void ConversionRun::end()
{
    if (m_prepared) {
        QuitPowerPoint(m_host);
        m_prepared = false;
    }
    m_queue.finish();
    if (m_renderPrepared.valid())
        m_renderPrepared.wait();
}
