#pragma once

#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeProcess.h"
#include "platform/office/OfficeWorkspace.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::office {

// A document loaded by one office. It goes stale when that office goes.
struct LoadedDocument
{
    std::shared_ptr<OfficeDocument> document;
    quint64 generation = 0;
    bool open = false;
};

// One headless office, from start to quit, and the rules that keep it from hanging the program:
// every call runs under a watchdog that kills the office after the print-job limit; an office
// that died, was killed or has served many documents is replaced by a fresh one when the next
// document is loaded. Calls come from one thread at a time; abandonJob() from any thread.
class OfficeInstance
{
public:
    // The office restarts after this many documents, as its memory grows with each one
    // (fewer when SLIDEMINT_DOCUMENTS_PER_OFFICE says so).
    static constexpr int DocumentsPerOffice = 200;

    OfficeInstance();
    ~OfficeInstance();
    OfficeInstance(const OfficeInstance &) = delete;
    OfficeInstance &operator=(const OfficeInstance &) = delete;

    // Starts the office; `error` is the whole text for the user when it cannot be started.
    bool start(QString *error);
    bool isRunning();

    // Each of these throws OfficeCallError. A broken connection is reported as Crashed,
    // NotResponding or Abandoned, and the office is cleared away.
    LoadedDocument load(const QString &path);
    int slideCount(LoadedDocument &document);
    void exportPdf(LoadedDocument &document, int first, int last, const QString &pdfPath);
    // Closes the document; never fails, as there is nothing left to do about one that will not.
    void close(LoadedDocument &document);
    // Forgets a document that was never closed, without a call into the office.
    void forget(LoadedDocument &document);

    // Ends the office: asks it to quit, and kills it if it does not. Its files go with it.
    void quit();
    // Kills the office when a document is open or a call is under way; that call, and any
    // further call about the same document, fails as Abandoned.
    void abandonJob();
    // For the end of the program: removes the office's files and lets go of it without a word.
    // It is not killed here, as its death would wake UNO's threads while UNO is being torn
    // down; the kernel kills it as soon as the program is gone.
    void leaveAtExit();

    // Where exported PDF files go.
    QString newPdfPath();
    // The process id of the running office, 0 when none runs.
    qint64 processId() const;

    // Why the office went away, when it was not asked to quit.
    enum class EndReason { None, NotResponding, Abandoned };

private:
    template<typename Call>
    auto guarded(Call call);
    void requireCurrent(const LoadedDocument &document);
    [[noreturn]] void failDisconnected(const QString &detail);
    bool startOffice(int limitSeconds, QString *error);
    // Waits until the office's socket is there, and says whether it may be connected to.
    SocketCheck waitForSocket(const std::function<bool()> &keepTrying, QString *problem);
    // "the office ended at start with status 1: libfoo missing", for an office that ended
    // before it answered.
    QString endedAtStartText() const;
    // Asks the office to quit, kills it if it does not, and keeps the workspace for the next.
    void endOffice();
    void clearAway();
    void armWatchdog(int seconds);
    void disarmWatchdog();
    void watch();

    OfficeProcess m_process;
    OfficeConnection m_connection;
    std::unique_ptr<OfficeWorkspace> m_workspace;

    // The office generation a document belongs to; a restart makes the old ones stale.
    std::atomic<quint64> m_generation{0};
    int m_documentsLoaded = 0;
    std::atomic<int> m_openDocuments{0};
    std::atomic<bool> m_callUnderWay{false};
    std::atomic<EndReason> m_endReason{EndReason::None};
    // The failure that ended the last office, reported for its stale documents.
    std::optional<OfficeCallError> m_lastEnd;

    std::mutex m_watchMutex;
    std::condition_variable m_watchCondition;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_watchStop = false;
    std::thread m_watchThread;
};

// Abandons the job under way in every office of the process. Safe from any thread.
void AbandonAllOfficeJobs();

} // namespace platform::office
