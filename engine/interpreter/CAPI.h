#pragma once

#include "engine/interpreter/CModule.h"
#include "engine/interpreter/DrawProgram.h"

#include <QByteArray>
#include <QString>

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

// One interpreter instance over a freshly loaded library. The instance is made here but never run
// in this process: it shows that the library can be used and how it takes its arguments. Every
// run loads the same library into a process of its own and runs an instance made there (see
// InterpreterProcess), which a stop can end at once, even in the middle of a long page. The
// interpreter never reads input (its standard input is at end of file) and everything it prints
// is thrown away. Any number of these may live at once, on any threads.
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
    // The library was told that arguments are UTF-8; a run's instance is told the same.
    bool utf8Arguments() const { return m_utf8Arguments; }

    // The instance; null when it could not be made.
    void *instance() const { return m_instance; }

private:
    void *m_instance = nullptr;
    bool m_ready = false;
    bool m_utf8Arguments = false;
    InterpreterEntryPoints m_entry;
};

// The name of an interpreter result code, e.g. "undefinedfilename" for -22; empty when unknown.
QString InterpreterErrorName(int code);
