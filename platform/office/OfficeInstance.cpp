#include "platform/office/OfficeInstance.h"

#include "platform/ReplacingFile.h"
#include "platform/office/PowerPointAutomation.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>

using namespace Qt::StringLiterals;

namespace platform::office {
namespace {

// How long a start may take at most, when the print-job limit is longer.
constexpr int StartLimitSeconds = 60;
// How long a quitting office gets before it is killed.
constexpr int QuitLimitSeconds = 10;
// A fresh profile makes the office exit once with this status after setting itself up.
constexpr int FreshProfileRestartStatus = 81;
constexpr int StartAttempts = 3;
// The longest part of the office's own error output that a failure text quotes.
constexpr int MaxReasonLength = 200;
const QString CannotStartText = QStringLiteral("the office could not be started: ");

// The office restarts after this many documents, as its memory grows with each one; the
// environment variable SLIDEMINT_DOCUMENTS_PER_OFFICE may set fewer (tests use it).
int documentsPerOffice()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("SLIDEMINT_DOCUMENTS_PER_OFFICE", &ok);
    return ok && value > 0 && value < OfficeInstance::DocumentsPerOffice
               ? value
               : OfficeInstance::DocumentsPerOffice;
}

QString officeProgram()
{
    const QString configured = qEnvironmentVariable("SLIDEMINT_OFFICE_PROGRAM");
    return configured.isEmpty() ? QStringLiteral(SLIDEMINT_OFFICE_PROGRAM_DIR "/soffice.bin")
                                : configured;
}

// Every office instance alive in the process, for AbandonAllOfficeJobs and the exit hook. Never
// destroyed, so it outlives every instance and static destructor.
struct LiveOffices
{
    std::mutex mutex;
    std::set<OfficeInstance *> instances;
};

LiveOffices &liveOffices()
{
    static auto *offices = new LiveOffices;
    return *offices;
}

void leaveAllAtExit()
{
    static std::atomic<bool> left{false};
    if (left.exchange(true))
        return;
    OfficeConnection::retireUno();
    LiveOffices &offices = liveOffices();
    std::lock_guard guard(offices.mutex);
    for (OfficeInstance *instance : offices.instances)
        instance->leaveAtExit();
}

} // namespace

void AbandonAllOfficeJobs()
{
    LiveOffices &offices = liveOffices();
    std::lock_guard guard(offices.mutex);
    for (OfficeInstance *instance : offices.instances)
        instance->abandonJob();
}

OfficeInstance::OfficeInstance()
{
    // The kernel ends the office with us; this removes its sockets and folders when the program
    // ends without quitting it.
    static const int exitHook = std::atexit(leaveAllAtExit);
    (void)exitHook;
    LiveOffices &offices = liveOffices();
    std::lock_guard guard(offices.mutex);
    offices.instances.insert(this);
}

OfficeInstance::~OfficeInstance()
{
    {
        LiveOffices &offices = liveOffices();
        std::lock_guard guard(offices.mutex);
        offices.instances.erase(this);
    }
    quit();
    {
        std::lock_guard guard(m_watchMutex);
        m_watchStop = true;
    }
    m_watchCondition.notify_all();
    if (m_watchThread.joinable())
        m_watchThread.join();
}

bool OfficeInstance::start(QString *error)
{
    // The start is a call under way like any other, so a stop abandons it too.
    m_callUnderWay = true;
    const bool started =
        startOffice(std::min(powerpoint::printJobLimitSeconds(), StartLimitSeconds), error);
    m_callUnderWay = false;
    return started;
}

bool OfficeInstance::startOffice(int limitSeconds, QString *error)
{
    clearAway();
    const QString program = officeProgram();
    if (!m_workspace) {
        auto workspace = std::make_unique<OfficeWorkspace>();
        if (!workspace->prepare(program, error)) {
            *error = CannotStartText + *error;
            return false;
        }
        m_workspace = std::move(workspace);
    }
    m_endReason = EndReason::None;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    armWatchdog(limitSeconds);
    struct Disarm
    {
        OfficeInstance *self;
        ~Disarm() { self->disarmWatchdog(); }
    } disarm{this};
    const auto keepTrying = [&] {
        return m_process.isRunning() && m_endReason == EndReason::None &&
               std::chrono::steady_clock::now() < deadline;
    };

    QString detail;
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        const QString pipe = m_workspace->newPipeName(&detail);
        if (pipe.isEmpty())
            break;
        const QStringList arguments{
            u"--headless"_s,
            u"--invisible"_s,
            u"--nologo"_s,
            u"--norestore"_s,
            u"--nodefault"_s,
            u"--nolockcheck"_s,
            u"-env:UserInstallation="_s + m_workspace->profileUrl(),
            u"--accept=pipe,name="_s + pipe + u";urp;StarOffice.ComponentContext"_s,
        };
        if (!m_process.start(program, arguments, m_workspace->officeTempFolder(),
                             m_workspace->logFile(), &detail))
            break;
        const SocketCheck socket = waitForSocket(keepTrying, &detail);
        if (socket == SocketCheck::Own && m_connection.connect(pipe, keepTrying, &detail)) {
            // Exit handlers run in the reverse order of their registration, and UNO made
            // static objects of its own while connecting. Registered again now, the hook
            // freezes the office before those objects go: the bridge's threads, which wake on
            // anything the office sends or on its end, must find them whole.
            static const int exitHookAfterUno = std::atexit(leaveAllAtExit);
            (void)exitHookAfterUno;
            ++m_generation;
            m_documentsLoaded = 0;
            return true;
        }
        const bool ended = socket != SocketCheck::Refused && !m_process.isRunning() &&
                           m_endReason == EndReason::None;
        const int status = m_process.exitCode();
        m_process.killAndWait();
        m_workspace->removeSockets();
        if (!ended)
            break;
        // A fresh profile makes the office exit once after setting it up: the profile is then
        // what every later office can start from.
        if (status == FreshProfileRestartStatus && attempt + 1 < StartAttempts) {
            m_workspace->offerProfileAsSeed();
            continue;
        }
        // An office that finds no room for its files ends at once, with its own code and no word.
        *error = platform::folderIsFull(m_workspace->workFolder())
                     ? platform::cannotWriteText(m_workspace->workFolder(), ENOSPC)
                     : endedAtStartText();
        return false;
    }
    if (m_endReason == EndReason::NotResponding)
        detail = u"it did not answer within %1 seconds"_s.arg(limitSeconds);
    *error = CannotStartText + detail;
    return false;
}

SocketCheck OfficeInstance::waitForSocket(const std::function<bool()> &keepTrying, QString *problem)
{
    const QString path = m_workspace->socketPath();
    for (;;) {
        const SocketCheck check = OfficeWorkspace::checkSocket(path, problem);
        if (check != SocketCheck::Absent)
            return check;
        if (!keepTrying()) {
            *problem = u"the office did not answer"_s;
            return check;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

QString OfficeInstance::endedAtStartText() const
{
    // The office says why on its error output, which went into its log: its first line is what
    // the user needs ("libfoo missing"), without any control character.
    QFile log(m_workspace->logFile());
    QString firstLine;
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.read(4096).split('\n')) {
            firstLine = QString::fromLocal8Bit(line).trimmed();
            if (!firstLine.isEmpty())
                break;
        }
    }
    for (QChar &character : firstLine) {
        if (character.category() == QChar::Other_Control)
            character = u'?';
    }
    QString text = u"the office ended at start "_s + m_process.howItEnded();
    if (!firstLine.isEmpty())
        text += u": "_s + firstLine.left(MaxReasonLength);
    return text;
}

bool OfficeInstance::isRunning()
{
    return m_connection.isConnected() && m_process.isRunning();
}

template<typename Call>
auto OfficeInstance::guarded(Call call)
{
    m_callUnderWay = true;
    armWatchdog(powerpoint::printJobLimitSeconds());
    struct Done
    {
        OfficeInstance *self;
        ~Done()
        {
            self->disarmWatchdog();
            self->m_callUnderWay = false;
        }
    } done{this};
    try {
        return call();
    } catch (const OfficeCallError &error) {
        if (error.failure() == OfficeFailure::Disconnected || m_endReason != EndReason::None ||
            !m_process.isRunning())
            failDisconnected(error.detail());
        throw;
    }
}

void OfficeInstance::failDisconnected(const QString &detail)
{
    OfficeFailure failure = OfficeFailure::Crashed;
    if (m_endReason == EndReason::NotResponding)
        failure = OfficeFailure::NotResponding;
    else if (m_endReason == EndReason::Abandoned)
        failure = OfficeFailure::Abandoned;
    clearAway();
    m_lastEnd.emplace(failure, detail);
    throw *m_lastEnd;
}

void OfficeInstance::clearAway()
{
    // The office goes first: the connection's threads then end on its closed pipe at once.
    m_process.killAndWait();
    m_connection.drop();
    if (m_workspace)
        m_workspace->removeSockets();
    m_openDocuments = 0;
}

void OfficeInstance::requireCurrent(const LoadedDocument &document)
{
    if (!document.open)
        throw OfficeCallError(OfficeFailure::Other, u"the presentation is closed"_s);
    if (document.generation != m_generation || !m_connection.isConnected())
        throw m_lastEnd.value_or(OfficeCallError(OfficeFailure::Crashed, QString()));
}

LoadedDocument OfficeInstance::load(const QString &path)
{
    const bool usable = isRunning();
    if (!usable || m_documentsLoaded >= documentsPerOffice()) {
        if (usable)
            endOffice();
        m_callUnderWay = true;
        QString error;
        const bool started =
            startOffice(std::min(powerpoint::printJobLimitSeconds(), StartLimitSeconds), &error);
        m_callUnderWay = false;
        if (!started)
            throw OfficeCallError(m_endReason == EndReason::Abandoned ? OfficeFailure::Abandoned
                                                                      : OfficeFailure::CannotStart,
                                  error);
    }
    LoadedDocument loaded;
    loaded.document = guarded([&] { return m_connection.load(path); });
    loaded.generation = m_generation;
    loaded.open = true;
    ++m_openDocuments;
    ++m_documentsLoaded;
    return loaded;
}

int OfficeInstance::slideCount(LoadedDocument &document)
{
    requireCurrent(document);
    return guarded([&] { return m_connection.slideCount(*document.document); });
}

void OfficeInstance::exportPdf(LoadedDocument &document, int first, int last,
                               const QString &pdfPath)
{
    requireCurrent(document);
    guarded([&] { m_connection.exportPdf(*document.document, first, last, pdfPath); });
}

void OfficeInstance::close(LoadedDocument &document)
{
    if (!document.open)
        return;
    if (document.generation == m_generation && m_connection.isConnected()) {
        try {
            guarded([&] { m_connection.close(*document.document); });
        } catch (const OfficeCallError &) {
            // The office went away while closing; the next document starts a fresh one.
        }
    }
    forget(document);
}

void OfficeInstance::forget(LoadedDocument &document)
{
    if (document.open && document.generation == m_generation && m_openDocuments > 0)
        --m_openDocuments;
    document.open = false;
    document.document.reset();
}

void OfficeInstance::quit()
{
    endOffice();
    m_workspace.reset();
}

void OfficeInstance::endOffice()
{
    if (m_connection.isConnected() && m_process.isRunning()) {
        armWatchdog(std::min(powerpoint::printJobLimitSeconds(), QuitLimitSeconds));
        m_connection.terminate();
        disarmWatchdog();
        m_process.waitForExit(QuitLimitSeconds * 1000);
    }
    clearAway();
}

void OfficeInstance::abandonJob()
{
    if (m_callUnderWay || m_openDocuments > 0) {
        m_endReason = EndReason::Abandoned;
        m_process.kill();
    }
}

void OfficeInstance::leaveAtExit()
{
    // Frozen, the office cannot put files back into the folders removed below before the
    // kernel ends it.
    m_process.freeze();
    m_process.detach();
    m_connection.drop();
    m_workspace.reset();
}

QString OfficeInstance::newPdfPath()
{
    return m_workspace ? m_workspace->newPdfPath() : QString();
}

qint64 OfficeInstance::processId() const
{
    return m_process.pid();
}

void OfficeInstance::armWatchdog(int seconds)
{
    std::lock_guard guard(m_watchMutex);
    if (!m_watchThread.joinable())
        m_watchThread = std::thread(&OfficeInstance::watch, this);
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    m_watchCondition.notify_all();
}

void OfficeInstance::disarmWatchdog()
{
    std::lock_guard guard(m_watchMutex);
    m_deadline.reset();
    m_watchCondition.notify_all();
}

void OfficeInstance::watch()
{
    std::unique_lock lock(m_watchMutex);
    while (!m_watchStop) {
        if (!m_deadline) {
            m_watchCondition.wait(lock);
        } else if (std::chrono::steady_clock::now() >= *m_deadline) {
            // The call blocks on the office: killing it breaks the connection, and the call
            // fails at once.
            m_deadline.reset();
            m_endReason = EndReason::NotResponding;
            m_process.kill();
        } else {
            m_watchCondition.wait_until(lock, *m_deadline);
        }
    }
}

} // namespace platform::office
