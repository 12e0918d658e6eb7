#include "platform/office/OfficeProcess.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;

namespace platform::office {
namespace {

// Everything the child needs is prepared before fork(): between fork() and exec() a threaded
// process may only make async-signal-safe calls.
struct ExecImage
{
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    std::vector<char *> envp;
    // What the child writes to enter a user namespace of its own, mapping our ids to themselves.
    QByteArray uidMap;
    QByteArray gidMap;
};

ExecImage makeImage(const QString &program, const QStringList &arguments, const QString &tempFolder)
{
    ExecImage image;
    image.storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        image.storage.push_back(argument.toLocal8Bit());
    const size_t argumentCount = image.storage.size();
    for (char **variable = environ; variable && *variable; ++variable) {
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0)
            image.storage.emplace_back(*variable);
    }
    image.storage.push_back("TMPDIR=" + QFile::encodeName(tempFolder));
    for (size_t i = 0; i < image.storage.size(); ++i)
        (i < argumentCount ? image.argv : image.envp).push_back(image.storage[i].data());
    image.argv.push_back(nullptr);
    image.envp.push_back(nullptr);
    image.uidMap = QByteArray::number(::getuid()) + ' ' + QByteArray::number(::getuid()) + " 1";
    image.gidMap = QByteArray::number(::getgid()) + ' ' + QByteArray::number(::getgid()) + " 1";
    return image;
}

// Only system calls: this runs between fork() and exec().
void writeWhole(const char *path, const char *text, size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)!::write(fd, text, size);
    ::close(fd);
}

// Puts the child into a network namespace of its own, which has nothing but a loopback device
// that is down: the office can then reach nothing on any network, whatever a document links to.
// The office has no setting that keeps linked OLE objects from being fetched, and it needs no
// network for its work; its pipe is a socket in the file system, which the namespace does not
// hide. Root may make the namespace at once; anyone else first enters a user namespace of their
// own in which their ids stay what they are. Where the system allows neither, the office runs
// as before.
void leaveTheNetwork(const ExecImage &image)
{
    if (::unshare(CLONE_NEWNET) == 0)
        return;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return;
    static constexpr char deny[] = "deny";
    writeWhole("/proc/self/setgroups", deny, sizeof deny - 1);
    writeWhole("/proc/self/uid_map", image.uidMap.constData(), size_t(image.uidMap.size()));
    writeWhole("/proc/self/gid_map", image.gidMap.constData(), size_t(image.gidMap.size()));
}

[[noreturn]] void runChild(const ExecImage &image, pid_t parent, int input, int output)
{
    // Its own process group, so a kill reaches every helper it starts and a terminal's Ctrl+C
    // does not; and death with the thread that started it.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    leaveTheNetwork(image);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(image.argv[0], image.argv.data(), image.envp.data());
    ::_exit(127);
}

} // namespace

OfficeProcess::~OfficeProcess()
{
    killAndWait();
}

bool OfficeProcess::start(const QString &program, const QStringList &arguments,
                          const QString &tempFolder, const QString &logFile, QString *error)
{
    killAndWait();
    if (::access(QFile::encodeName(program).constData(), X_OK) != 0) {
        *error = u"the office program %1 cannot be run"_s.arg(program);
        return false;
    }
    const ExecImage image = makeImage(program, arguments, tempFolder);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open(QFile::encodeName(logFile).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (input < 0 || output < 0) {
        *error = u"the office's log file %1 cannot be written"_s.arg(logFile);
        if (input >= 0)
            ::close(input);
        if (output >= 0)
            ::close(output);
        return false;
    }

    std::lock_guard guard(m_mutex);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        runChild(image, parent, input, output);
    ::close(input);
    ::close(output);
    if (child < 0) {
        *error =
            u"the office cannot be started: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Also from this side, so the group exists before anyone sends it a signal.
    ::setpgid(child, child);
    m_pid = child;
    m_running = true;
    m_exitCode = -1;
    m_exitSignal = 0;
    return true;
}

bool OfficeProcess::reapLocked(bool block)
{
    if (!m_running)
        return true;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    m_running = false;
    m_exitCode = result > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_exitSignal = result > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    m_pid = 0;
    return true;
}

bool OfficeProcess::isRunning()
{
    std::lock_guard guard(m_mutex);
    return !reapLocked(false);
}

int OfficeProcess::exitCode() const
{
    std::lock_guard guard(m_mutex);
    return m_exitCode;
}

QString OfficeProcess::howItEnded() const
{
    std::lock_guard guard(m_mutex);
    if (m_exitSignal > 0)
        return u"by signal %1 (%2)"_s.arg(m_exitSignal)
            .arg(QString::fromLocal8Bit(::strsignal(m_exitSignal)));
    return u"with status %1"_s.arg(m_exitCode);
}

pid_t OfficeProcess::pid() const
{
    std::lock_guard guard(m_mutex);
    return m_pid;
}

void OfficeProcess::kill()
{
    // The group id is the leader's pid, which cannot be reused before we reap the leader; the
    // lock keeps the reaping out of the way.
    std::lock_guard guard(m_mutex);
    if (m_running)
        ::kill(-m_pid, SIGKILL);
}

void OfficeProcess::freeze()
{
    std::lock_guard guard(m_mutex);
    if (m_running)
        ::kill(-m_pid, SIGSTOP);
}

bool OfficeProcess::waitForExit(int msecs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs);
    for (;;) {
        {
            std::lock_guard guard(m_mutex);
            if (reapLocked(false))
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void OfficeProcess::detach()
{
    std::lock_guard guard(m_mutex);
    m_running = false;
    m_pid = 0;
}

void OfficeProcess::killAndWait()
{
    std::lock_guard guard(m_mutex);
    if (!m_running)
        return;
    ::kill(-m_pid, SIGKILL);
    reapLocked(true);
}

} // namespace platform::office
