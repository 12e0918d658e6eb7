#include "engine/interpreter/InterpreterProcess.h"

#include "engine/ConversionStop.h"
#include "engine/interpreter/CAPI.h"
#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int stopCheckMilliseconds = 100;

QString startFailure(const QString &why)
{
    return u"Ghostscript could not be started: %1."_s.arg(why);
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The folder of the installed drawing program, for a program in `binFolder`.
QString installedDrawFolder(const QString &binFolder)
{
    return QDir::cleanPath(binFolder + u'/' + QString::fromLatin1(DrawProgramFolderFromBin));
}

// One child process and what it has said so far.
struct Child
{
    pid_t pid = -1;
    int pipe = -1;
    bool reaped = false;
    QByteArray pending;
    InterpreterRunResult result;
};

void closePipe(Child &child)
{
    if (child.pipe >= 0)
        ::close(child.pipe);
    child.pipe = -1;
}

// Reads what the child has written and hands on its page marks; its result is kept.
void readFrom(Child &child, const std::function<void()> &pageDone)
{
    char buffer[256];
    while (child.pipe >= 0) {
        const ssize_t got = ::read(child.pipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break; // nothing more for now
        if (got == 0) {
            closePipe(child);
            break;
        }
        child.pending.append(buffer, got);
    }
    qsizetype at = 0;
    while (at < child.pending.size()) {
        if (child.pending[at] == PageDoneMark) {
            ++at;
            if (pageDone)
                pageDone();
        } else if (child.pending[at] == DrawResultMark) {
            if (child.pending.size() - at < DrawResultRecordSize)
                break;
            std::memcpy(&child.result.code, child.pending.constData() + at + 1, sizeof(int));
            child.result.finished = true;
            at += DrawResultRecordSize;
        } else {
            ++at;
        }
    }
    child.pending.remove(0, at);
}

// What every run of one call hands the drawing program besides its own arguments.
struct DrawSetup
{
    QByteArray program;
    QByteArray library;
    QByteArray encoding;
    QByteArray parent;
};

// Starts the drawing program for `run`. Between its start and the exec the new process makes
// system calls only (posix_spawn sets the signal mask, hands over the two descriptors and execs),
// so it cannot meet a lock that another thread of this one held. The descriptors of a run are
// opened close-on-exec, so that no other run started meanwhile gets them; whatever else this
// process holds without that flag, the program closes itself.
bool start(const DrawSetup &setup, const InterpreterRun &run, Child &child, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const int input = ::open(QFile::encodeName(run.inputFile).constData(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return fail(
            u"The printed file %1 cannot be read: %2."_s.arg(run.inputFile, systemError(errno)));
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        const int pipeError = errno;
        ::close(input);
        return fail(startFailure(systemError(pipeError)));
    }

    QList<QByteArray> arguments{setup.program,
                                setup.library,
                                setup.encoding,
                                QByteArray::number(ends[1]),
                                QByteArray::number(input),
                                setup.parent,
                                QFile::encodeName(run.workingFolder)};
    arguments += run.arguments;
    arguments.append("/proc/self/fd/" + QByteArray::number(input));
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // A descriptor given to itself loses its close-on-exec flag in the new process only.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], ends[1]);
    posix_spawn_file_actions_adddup2(&actions, input, input);
    // The signals that the program ignores wait until it has done so: before, the actions this
    // process gave them would be reset to ending the program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
        sigaddset(&held, signal);
    posix_spawnattr_setsigmask(&attributes, &held);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // The program gets this process's environment: the library finds its fonts and resources
    // as it would here.
    const int spawnError =
        posix_spawn(&pid, setup.program.constData(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::close(input);
    if (spawnError != 0) {
        ::close(ends[0]);
        return fail(
            startFailure(QFile::decodeName(setup.program) + u": "_s + systemError(spawnError)));
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.pipe = ends[0];
    return true;
}

void reap(Child &child, int flags, const std::function<void()> &pageDone)
{
    if (child.reaped || child.pid < 0)
        return;
    pid_t ended;
    do
        ended = waitpid(child.pid, nullptr, flags);
    while (ended < 0 && errno == EINTR);
    if (ended == 0)
        return;
    child.reaped = true;
    // Everything it wrote is in the pipe now; another process that took over its end of the pipe
    // by a fork of its own must not keep this one waiting for the end of the file.
    readFrom(child, pageDone);
    closePipe(child);
}

void killAll(std::vector<Child> &children)
{
    for (Child &child : children) {
        if (!child.reaped && child.pid > 0)
            kill(child.pid, SIGKILL);
    }
    for (Child &child : children) {
        reap(child, 0, {});
        closePipe(child);
        child.result = {};
    }
}

bool stopRequested(const ConversionStop *stop)
{
    return stop && stop->isRequested();
}

} // namespace

QList<QByteArray> PageDoneArguments()
{
    return {"-c",
            "<< /EndPage { dup 2 ne { (\\001) print flush } if exch pop 2 ne } >> "
            "setpagedevice",
            "-f"};
}

QString FindDrawProgram(const QString &executable)
{
    const QString folder = QFileInfo(executable).absolutePath();
    const QString name = QString::fromLatin1(DrawProgramName);
    const QStringList candidates{folder + u'/' + name, installedDrawFolder(folder) + u'/' + name};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QList<InterpreterRunResult> RunInterpreterProcesses(const CAPI &interpreter,
                                                    const QList<InterpreterRun> &runs,
                                                    const ConversionStop *stop,
                                                    const std::function<void()> &pageDone,
                                                    QString *error)
{
    const QString executable = platform::executablePath();
    const QString program = FindDrawProgram(executable);
    if (program.isEmpty() && !stopRequested(stop)) {
        if (error) {
            const QString folder = QFileInfo(executable).absolutePath();
            *error = startFailure(u"its drawing program %1 is neither in %2 nor in %3"_s.arg(
                QString::fromLatin1(DrawProgramName), folder, installedDrawFolder(folder)));
        }
        return {};
    }
    return RunInterpreterProcesses(program, interpreter, runs, stop, pageDone, error);
}

QList<InterpreterRunResult>
RunInterpreterProcesses(const QString &drawProgram, const CAPI &interpreter,
                        const QList<InterpreterRun> &runs, const ConversionStop *stop,
                        const std::function<void()> &pageDone, QString *error)
{
    std::vector<Child> children(static_cast<size_t>(runs.size()));
    QList<InterpreterRunResult> results(runs.size());
    if (stopRequested(stop))
        return results;
    // The file that this process loaded, also when it was named by its bare name and found
    // through this program's own library path.
    const QString library = interpreter.moduleHandle.filePath();
    const DrawSetup setup{QFile::encodeName(drawProgram),
                          QFile::encodeName(library.isEmpty() ? interpreter.libraryPath : library),
                          interpreter.utf8Arguments() ? DrawUtf8Arguments : DrawNativeArguments,
                          QByteArray::number(getpid())};
    for (size_t i = 0; i < children.size(); ++i) {
        if (!start(setup, runs[static_cast<qsizetype>(i)], children[i], error)) {
            killAll(children);
            return {};
        }
    }

    for (;;) {
        if (stopRequested(stop)) {
            killAll(children);
            return results;
        }
        std::vector<pollfd> watched;
        for (const Child &child : children) {
            if (child.pipe >= 0)
                watched.push_back({child.pipe, POLLIN, 0});
        }
        // A child closes its end of the pipe only by ending: once every pipe is closed, the
        // children are waited for at once rather than at the next check.
        const int reapFlags = watched.empty() ? 0 : WNOHANG;
        if (!watched.empty())
            poll(watched.data(), watched.size(), stopCheckMilliseconds);
        bool allReaped = true;
        for (Child &child : children) {
            readFrom(child, pageDone);
            reap(child, reapFlags, pageDone);
            allReaped = allReaped && child.reaped;
        }
        if (allReaped)
            break;
    }
    for (size_t i = 0; i < children.size(); ++i)
        results[static_cast<qsizetype>(i)] = children[i].result;
    return results;
}
