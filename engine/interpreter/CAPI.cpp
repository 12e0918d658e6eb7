#include "engine/interpreter/CAPI.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr int argumentEncodingUtf8 = 1;

// Standard input is at end of file at once, so the interpreter never waits for a keyboard.
int noInput(void *, char *, int)
{
    return 0;
}

// Everything printed is accepted and thrown away.
int discardOutput(void *, const char *, int length)
{
    return length;
}

template<typename Function>
bool bindEntry(const platform::DynamicLibrary &library, const char *name, Function &slot)
{
    void *address = library.resolve(name);
    if (!address)
        return false;
    slot = reinterpret_cast<Function>(address);
    return true;
}

} // namespace

CAPI::CAPI()
{
    if (!LoadModule())
        return;

    InterpreterEntryPoints &e = m_entry;
    const platform::DynamicLibrary &library = moduleHandle;
    const bool bound = bindEntry(library, "gsapi_new_instance", e.newInstance) &&
                       bindEntry(library, "gsapi_delete_instance", e.deleteInstance) &&
                       bindEntry(library, "gsapi_set_stdio", e.setStdio) &&
                       bindEntry(library, "gsapi_set_poll", e.setPoll) &&
                       bindEntry(library, "gsapi_set_display_callback", e.setDisplayCallback) &&
                       bindEntry(library, "gsapi_init_with_args", e.initWithArgs) &&
                       bindEntry(library, "gsapi_run_string_begin", e.runStringBegin) &&
                       bindEntry(library, "gsapi_run_string_continue", e.runStringContinue) &&
                       bindEntry(library, "gsapi_run_string_end", e.runStringEnd) &&
                       bindEntry(library, "gsapi_run_string_with_length", e.runStringWithLength) &&
                       bindEntry(library, "gsapi_run_string", e.runString) &&
                       bindEntry(library, "gsapi_run_file", e.runFile) &&
                       bindEntry(library, "gsapi_exit", e.exit);
    if (!bound)
        return;
    bindEntry(library, "gsapi_set_arg_encoding", e.setArgEncoding);

    void *instance = nullptr;
    e.newInstance(&instance, nullptr);
    if (!instance)
        return;
    m_instance = instance;

    m_ready = e.setStdio(m_instance, &noInput, &discardOutput, &discardOutput) == 0;
    // Without this the library reads arguments in the "local" encoding, and paths with
    // non-Latin letters fail.
    if (m_ready && e.setArgEncoding)
        m_utf8Arguments = e.setArgEncoding(m_instance, argumentEncodingUtf8) == 0;
}

CAPI::~CAPI()
{
    if (m_ready && m_entry.exit)
        m_entry.exit(m_instance);
    if (m_instance && m_entry.deleteInstance)
        m_entry.deleteInstance(m_instance);
    m_instance = nullptr;
}

QByteArray CAPI::narrowArgument(const QString &text) const
{
    return m_utf8Arguments ? text.toUtf8() : QFile::encodeName(text);
}

QString InterpreterErrorName(int code)
{
    static const char *const level1Names[] = {
        "unknownerror",      "dictfull",           "dictstackoverflow", "dictstackunderflow",
        "execstackoverflow", "interrupt",          "invalidaccess",     "invalidexit",
        "invalidfileaccess", "invalidfont",        "invalidrestore",    "ioerror",
        "limitcheck",        "nocurrentpoint",     "rangecheck",        "stackoverflow",
        "stackunderflow",    "syntaxerror",        "timeout",           "typecheck",
        "undefined",         "undefinedfilename",  "undefinedresult",   "unmatchedmark",
        "VMerror",           "configurationerror", "undefinedresource", "unregistered",
        "invalidcontext",    "invalidid"};
    if (code <= -1 && code >= -30)
        return QString::fromLatin1(level1Names[-code - 1]);
    switch (code) {
    case InterpreterFatal:
        return u"Fatal"_s;
    case InterpreterQuit:
        return u"Quit"_s;
    default:
        return {};
    }
}
