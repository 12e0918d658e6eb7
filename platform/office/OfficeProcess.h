#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <sys/types.h>

namespace platform::office {

// One office process, started directly (no shell, no start-up script) in a process group and a
// network namespace of its own, and tied to our life: the kernel kills it when the thread that
// started it ends, so a crash of ours never leaves it running. Killing hits the whole group, so
// helpers it started go too. kill() may be called from any thread; the rest belongs to the owner's
// thread.
class OfficeProcess
{
public:
    OfficeProcess() = default;
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess &) = delete;
    OfficeProcess &operator=(const OfficeProcess &) = delete;

    // Starts `program` with `arguments`, the caller's environment with TMPDIR set to
    // `tempFolder`, standard input from /dev/null and standard output and error into `logFile`.
    bool start(const QString &program, const QStringList &arguments, const QString &tempFolder,
               const QString &logFile, QString *error);

    // True while the process has not ended (reaps it when it has).
    bool isRunning();
    // Its exit status once it has ended normally, -1 while running or after a signal.
    int exitCode() const;
    // How it ended, for the user: "with status 1", "by signal 11 (Segmentation fault)".
    QString howItEnded() const;
    // The process id, 0 when nothing was started or it has been reaped.
    pid_t pid() const;

    // Sends SIGKILL to the whole process group. Safe from any thread, also when it has ended.
    void kill();
    // Stops the whole group where it stands, without ending it: it writes nothing more.
    void freeze();
    // Waits up to `msecs` for the end; true when it has ended.
    bool waitForExit(int msecs);
    // Kills the group and reaps the process.
    void killAndWait();
    // Forgets the process without a signal; it still dies with the thread that started it.
    void detach();

private:
    bool reapLocked(bool block);

    mutable std::mutex m_mutex;
    pid_t m_pid = 0;
    bool m_running = false;
    int m_exitCode = -1;
    int m_exitSignal = 0;
};

} // namespace platform::office
