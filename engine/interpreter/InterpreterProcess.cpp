#include "engine/interpreter/InterpreterProcess.h"

#include "engine/ConversionStop.h"
#include "engine/interpreter/CAPI.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The byte that starts the child's last record: its result, an int in this machine's order.
constexpr char resultMark = '\002';
constexpr qsizetype resultRecordSize = 1 + sizeof(int);
constexpr int stopCheckMilliseconds = 100;

// The child's end of its pipe; set in the child only, which has one thread.
int childPipe = -1;

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

int noInput(void *, char *, int)
{
    return 0;
}

// Passes the page marks of standard output on to the parent, and drops everything else.
int reportPages(void *, const char *text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (text[i] == PageDoneMark)
            writeAll(childPipe, &PageDoneMark, 1);
    }
    return length;
}

int discardOutput(void *, const char *, int length)
{
    return length;
}

// The child: runs the interpreter once on its copy of the instance, sends the result and ends
// without running anything of the parent's (no exit handlers, no destructors).
[[noreturn]] void runChild(const CAPI &interpreter, std::vector<char *> &argv,
                           const QByteArray &inputFile, const QByteArray &workingFolder,
                           int pipeEnd, pid_t parent)
{
    // A child whose parent has gone (killed, crashed) must not draw on for nobody.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // A Ctrl-C reaches the terminal's whole process group; the parent decides what it means and
    // ends its children itself.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
        sigaction(signal, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors of the parent (the office's socket, other children's pipes) are not ours to
    // hold open.
    if (pipeEnd > 3)
        close_range(3, static_cast<unsigned>(pipeEnd) - 1, 0);
    close_range(static_cast<unsigned>(pipeEnd) + 1, ~0U, 0);
    childPipe = pipeEnd;

    const InterpreterEntryPoints &entry = interpreter.entryPoints();
    void *instance = interpreter.instance();
    char inputName[32];
    const int input = open(inputFile.constData(), O_RDONLY);
    std::snprintf(inputName, sizeof inputName, "/proc/self/fd/%d", input);
    argv.back() = inputName;
    argv.push_back(nullptr);
    // An interpreter whose streams are not ours would print to the terminal and could read the
    // keyboard: it is not run.
    int code = InterpreterFatal;
    if (input >= 0 && chdir(workingFolder.constData()) == 0 &&
        entry.setStdio(instance, &noInput, &reportPages, &discardOutput) == 0) {
        const int result =
            entry.initWithArgs(instance, static_cast<int>(argv.size()) - 1, argv.data());
        // Ending the interpreter closes the output device, and a failure to write the end of a
        // file is the run's failure. A quit during the run is no error.
        const int exitResult = entry.exit(instance);
        code = result == 0 || result == InterpreterQuit ? exitResult : result;
    }
    char record[resultRecordSize];
    record[0] = resultMark;
    std::memcpy(record + 1, &code, sizeof code);
    writeAll(pipeEnd, record, sizeof record);
    _exit(0);
}

// One child process and what it has said so far.
struct Child
{
    QList<QByteArray> arguments;
    QByteArray inputFile;
    QByteArray workingFolder;
    std::vector<char *> argv;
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
        } else if (child.pending[at] == resultMark) {
            if (child.pending.size() - at < resultRecordSize)
                break;
            std::memcpy(&child.result.code, child.pending.constData() + at + 1, sizeof(int));
            child.result.finished = true;
            at += resultRecordSize;
        } else {
            ++at;
        }
    }
    child.pending.remove(0, at);
}

bool start(const CAPI &interpreter, Child &child, QString *error)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        if (error)
            *error = u"Ghostscript could not be started: %1."_s.arg(
                QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Room for the input's name, which the child fills in, and the closing null.
    for (QByteArray &argument : child.arguments)
        child.argv.push_back(argument.data());
    child.argv.push_back(nullptr);
    child.argv.reserve(child.argv.size() + 1);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        runChild(interpreter, child.argv, child.inputFile, child.workingFolder, ends[1], parent);
    const int forkError = errno;
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        if (error)
            *error = u"Ghostscript could not be started: %1."_s.arg(
                QString::fromLocal8Bit(std::strerror(forkError)));
        return false;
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

QList<InterpreterRunResult> RunInterpreterProcesses(const CAPI &interpreter,
                                                    const QList<InterpreterRun> &runs,
                                                    const ConversionStop *stop,
                                                    const std::function<void()> &pageDone,
                                                    QString *error)
{
    std::vector<Child> children(static_cast<size_t>(runs.size()));
    QList<InterpreterRunResult> results(runs.size());
    if (stopRequested(stop))
        return results;
    for (size_t i = 0; i < children.size(); ++i) {
        const InterpreterRun &run = runs[static_cast<qsizetype>(i)];
        children[i].arguments = run.arguments;
        children[i].inputFile = QFile::encodeName(run.inputFile);
        children[i].workingFolder = QFile::encodeName(run.workingFolder);
        if (!start(interpreter, children[i], error)) {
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
