// slidemint-draw: runs the interpreter library once, for one interpreter run of Slidemint, and
// reports on a pipe. Slidemint starts it with posix_spawn for every run (see InterpreterProcess);
// a user never runs it.
//
// Why a program and not a forked copy of Slidemint: Slidemint has many threads, and a fork copies
// only the one that calls it. A lock that another thread held at that moment (fontconfig's, which
// the window takes too, or the C library's) stays taken for ever in the copy, and the library
// would hang on it. A program that starts afresh has no such locks.
//
//   slidemint-draw LIBRARY utf8|native PIPE INPUT PARENT FOLDER PROGRAM-NAME ARGUMENT...
//
// (see DrawArgument). It loads LIBRARY, runs the interpreter in FOLDER with the arguments from
// PROGRAM-NAME on, passes the page marks the run prints on to PIPE and ends with the result
// record. Exit status 2 for a wrong call, 127 when its parent had already gone.

#include "engine/interpreter/DrawProgram.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int argumentEncodingUtf8 = 1;

int resultPipe = -1;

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

// Standard input is at its end at once, so the interpreter never waits for a keyboard.
int noInput(void *, char *, int)
{
    return 0;
}

// Passes the page marks of standard output on to the parent, and drops everything else.
int reportPages(void *, const char *text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (text[i] == PageDoneMark)
            writeAll(resultPipe, &PageDoneMark, 1);
    }
    return length;
}

int discardOutput(void *, const char *, int length)
{
    return length;
}

// A whole decimal number of 0 to INT_MAX.
bool readNumber(const char *text, int *value)
{
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < 0 || number > INT_MAX)
        return false;
    *value = static_cast<int>(number);
    return true;
}

// Closes every descriptor but standard input, output and error and the two given: whatever the
// parent left open without close-on-exec (the office's socket, other runs' pipes) is not ours to
// hold.
void closeOtherDescriptors(int first, int second)
{
    const int low = std::min(first, second);
    const int high = std::max(first, second);
    const auto closeBetween = [](int from, int to) {
        if (from <= to)
            close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0);
    };
    closeBetween(3, low - 1);
    closeBetween(std::max(3, low + 1), high - 1);
    close_range(static_cast<unsigned>(std::max(3, high + 1)), ~0U, 0);
    // The interpreter starts nothing, but if it ever did, these would not go along.
    for (const int fd : {first, second}) {
        if (fd > 2)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

template<typename Function>
bool bindEntry(void *library, const char *name, Function &slot)
{
    void *address = dlsym(library, name);
    slot = reinterpret_cast<Function>(address);
    return address != nullptr;
}

// Runs the interpreter once; its result, InterpreterFatal when it could not be run.
int draw(const char *libraryPath, bool utf8Arguments, const char *folder, int argc, char **argv)
{
    using OutputCallback = int (*)(void *, const char *, int);
    int (*newInstance)(void **, void *) = nullptr;
    int (*setArgEncoding)(void *, int) = nullptr;
    int (*setStdio)(void *, int (*)(void *, char *, int), OutputCallback, OutputCallback) = nullptr;
    int (*initWithArgs)(void *, int, char **) = nullptr;
    int (*exitInterpreter)(void *) = nullptr;

    // Before the change of folder, so that a library named relative to the parent's folder is
    // the same file.
    void *library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return InterpreterFatal;
    if (!bindEntry(library, "gsapi_new_instance", newInstance) ||
        !bindEntry(library, "gsapi_set_stdio", setStdio) ||
        !bindEntry(library, "gsapi_init_with_args", initWithArgs) ||
        !bindEntry(library, "gsapi_exit", exitInterpreter) ||
        (utf8Arguments && !bindEntry(library, "gsapi_set_arg_encoding", setArgEncoding)))
        return InterpreterFatal;
    if (chdir(folder) != 0)
        return InterpreterFatal;

    void *instance = nullptr;
    if (newInstance(&instance, nullptr) < 0 || !instance)
        return InterpreterFatal;
    // The parent encoded the arguments as its own instance was told; an instance that reads
    // them otherwise would take non-Latin letters for others. An interpreter whose streams are
    // not ours would print to the terminal and could read the keyboard: neither is run.
    if (utf8Arguments && setArgEncoding(instance, argumentEncodingUtf8) != 0)
        return InterpreterFatal;
    if (setStdio(instance, &noInput, &reportPages, &discardOutput) != 0)
        return InterpreterFatal;
    const int result = initWithArgs(instance, argc, argv);
    // Ending the interpreter closes the output device, and a failure to write the end of a file
    // is the run's failure. A quit during the run is no error.
    const int exitResult = exitInterpreter(instance);
    return result == 0 || result == InterpreterQuit ? exitResult : result;
}

} // namespace

int main(int argc, char **argv)
{
    const char *encoding = argc > DrawEncodingArgument ? argv[DrawEncodingArgument] : "";
    const bool utf8 = std::strcmp(encoding, DrawUtf8Arguments) == 0;
    int input = -1;
    int parent = 0;
    if (argc <= DrawInterpreterArguments ||
        (!utf8 && std::strcmp(encoding, DrawNativeArguments) != 0) ||
        !readNumber(argv[DrawPipeArgument], &resultPipe) ||
        !readNumber(argv[DrawInputArgument], &input) ||
        !readNumber(argv[DrawParentArgument], &parent)) {
        std::fprintf(stderr,
                     "%s draws pages for Slidemint, which starts it; it is not run by "
                     "hand.\n",
                     DrawProgramName);
        return 2;
    }

    // A run whose parent has gone (killed, crashed) must not draw on for nobody.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    // A Ctrl-C reaches the terminal's whole process group; the parent decides what it means and
    // ends its runs itself. It starts this program with these signals blocked, so that none
    // arrives before they are ignored here.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
        sigaction(signal, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    closeOtherDescriptors(resultPipe, input);

    const int code = draw(argv[DrawLibraryArgument], utf8, argv[DrawFolderArgument],
                          argc - DrawInterpreterArguments, argv + DrawInterpreterArguments);
    char record[DrawResultRecordSize];
    record[0] = DrawResultMark;
    std::memcpy(record + 1, &code, sizeof code);
    writeAll(resultPipe, record, sizeof record);
    // Whatever the library left to do at exit is not needed: its files are closed.
    _exit(0);
}
