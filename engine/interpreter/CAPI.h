#pragma once

#include "engine/interpreter/CModule.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

// The entry points of the interpreter library (Ghostscript's gsapi interface). Thirteen are bound
// in this order, and binding stops at the first one the library lacks; setArgEncoding is looked
// up on its own because older libraries do not have it.
struct InterpreterEntryPoints
{
    using StdinCallback = int (*)(void *callerHandle, char *buffer, int length);
    using OutputCallback = int (*)(void *callerHandle, const char *text, int length);

    int (*newInstance)(void **instance, void *callerHandle) = nullptr;
    void (*deleteInstance)(void *instance) = nullptr;
    int (*setStdio)(void *instance, StdinCallback in, OutputCallback out,
                    OutputCallback err) = nullptr;
    int (*setPoll)(void *instance, int (*poll)(void *callerHandle)) = nullptr;
    int (*setDisplayCallback)(void *instance, void *callback) = nullptr;
    int (*initWithArgs)(void *instance, int argc, char **argv) = nullptr;
    int (*runStringBegin)(void *instance, int userErrors, int *exitCode) = nullptr;
    int (*runStringContinue)(void *instance, const char *text, unsigned int length, int userErrors,
                             int *exitCode) = nullptr;
    int (*runStringEnd)(void *instance, int userErrors, int *exitCode) = nullptr;
    int (*runStringWithLength)(void *instance, const char *text, unsigned int length,
                               int userErrors, int *exitCode) = nullptr;
    int (*runString)(void *instance, const char *text, int userErrors, int *exitCode) = nullptr;
    int (*runFile)(void *instance, const char *fileName, int userErrors, int *exitCode) = nullptr;
    int (*exit)(void *instance) = nullptr;

    int (*setArgEncoding)(void *instance, int encoding) = nullptr;
};

// True while an interpreter instance exists in this process; no second one is made meanwhile.
extern std::atomic<bool> interpreterInstanceLive;

// Threads that make interpreter instances take turns through this lock, so that one waits for the
// other instead of failing: a list renders one presentation while the office prints the next, and
// that print ends with an interpreter run of its own. Held for the instance's whole life.
[[nodiscard]] std::unique_lock<std::mutex> TakeInterpreterTurn();

// The arguments, to go right before the file to run, that tell of every page drawn and end the
// run after the page it is drawing once `stopFile` exists (no stop for an empty name). The
// library's poll callback is called on Windows builds only, so the run itself looks for the
// file after each page.
QStringList StopCheckArguments(const QString &stopFile);

// One interpreter instance over a freshly loaded library, made for one run and destroyed after
// it. The interpreter never reads input (its standard input is at end of file) and everything it
// prints is thrown away.
class CAPI : public CModule
{
public:
    // Locates and loads the library, binds the entry points, creates the instance and silences
    // its standard streams. Whatever step fails leaves the object without an instance.
    CAPI();
    ~CAPI() override;

    bool hasInstance() const { return m_instance != nullptr; }
    // The instance exists and its standard streams are ours.
    bool isReady() const { return m_ready; }
    const InterpreterEntryPoints &entryPoints() const { return m_entry; }

    // The narrow form of an argument: UTF-8 when the library was told so, else the file-name
    // encoding of the system (which is UTF-8 on any current Linux).
    QByteArray narrowArgument(const QString &text) const;

    // Runs the interpreter over `arguments` (the first one is the program name) and empties them,
    // whatever the outcome, then ends the interpreter so that every output file is complete:
    // the PostScript and PDF writers finish their file only then. Gives the interpreter's result;
    // negative is a failure. An instance runs once. With the stop check's arguments in the run,
    // `pageDone` is called on this thread after each page drawn.
    int runArguments(const std::function<void()> &pageDone = {});

    // The argument strings of the coming run, owned by the object.
    QList<QByteArray> arguments;

private:
    void *m_instance = nullptr;
    bool m_ready = false;
    bool m_exited = false;
    bool m_ownsLiveFlag = false;
    bool m_utf8Arguments = false;
    InterpreterEntryPoints m_entry;
};

// Ghostscript's result codes that callers tell apart.
constexpr int InterpreterFatal = -100;
constexpr int InterpreterQuit = -101;

// The name of an interpreter result code, e.g. "undefinedfilename" for -22; empty when unknown.
QString InterpreterErrorName(int code);
