#include "engine/interpreter/CAPI.h"

#include <QFile>
#include <QScopeGuard>
#include <malloc.h>
#include <vector>

using namespace Qt::StringLiterals;

std::atomic<bool> interpreterInstanceLive{false};

namespace {

// A PostScript hex string of `text`'s file-name bytes: no character of a path can end it early
// or change what it names.
QString postScriptHexString(const QString &text)
{
    return u'<' + QString::fromLatin1(QFile::encodeName(text).toHex()) + u'>';
}

constexpr int argumentEncodingUtf8 = 1;

// Standard input is at end of file at once, so the interpreter never waits for a keyboard.
int noInput(void *, char *, int)
{
    return 0;
}

// The byte that a run prints after each page it has drawn (see StopCheckArguments).
constexpr char pageDoneMark = '\001';

// Told of each page drawn by the run under way on this thread; the interpreter calls its stream
// callbacks on the thread that runs it.
thread_local const std::function<void()> *pageObserver = nullptr;

// Everything printed is accepted and thrown away; the pages drawn are counted on the way.
int discardOutput(void *, const char *text, int length)
{
    if (pageObserver && *pageObserver) {
        for (int i = 0; i < length; ++i) {
            if (text[i] == pageDoneMark)
                (*pageObserver)();
        }
    }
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

QStringList StopCheckArguments(const QString &stopFile)
{
    // EndPage runs after every page is drawn and before it is written: while the stop file
    // exists, the run quits there, and the page is not written. Otherwise it marks the page as
    // done on standard output (reason 2 is the device's end, no page).
    const QString stopCheck = stopFile.isEmpty() ? QString()
                                                 : postScriptHexString(stopFile) +
                                                       u" status { pop pop pop pop quit } if "_s;
    QStringList arguments;
    if (!stopFile.isEmpty())
        arguments << u"--permit-file-read="_s + stopFile;
    return arguments << u"-c"_s
                     << u"<< /EndPage { "_s + stopCheck +
                            u"dup 2 ne { (\\001) print flush } if exch pop 2 ne } >> "
                            u"setpagedevice"_s
                     << u"-f"_s;
}

std::unique_lock<std::mutex> TakeInterpreterTurn()
{
    static std::mutex turn;
    return std::unique_lock(turn);
}

CAPI::CAPI()
{
    if (interpreterInstanceLive)
        return;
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
    // Claimed only now, and atomically, so two threads constructing at once cannot both win.
    if (interpreterInstanceLive.exchange(true)) {
        e.deleteInstance(instance);
        return;
    }
    m_instance = instance;
    m_ownsLiveFlag = true;

    m_ready = e.setStdio(m_instance, &noInput, &discardOutput, &discardOutput) == 0;
    // Without this the library reads arguments in the "local" encoding, and paths with
    // non-Latin letters fail.
    if (m_ready && e.setArgEncoding)
        m_utf8Arguments = e.setArgEncoding(m_instance, argumentEncodingUtf8) == 0;
}

CAPI::~CAPI()
{
    if (m_ready && !m_exited && m_entry.exit)
        m_entry.exit(m_instance);
    if (m_instance && m_entry.deleteInstance)
        m_entry.deleteInstance(m_instance);
    m_instance = nullptr;
    // The interpreter's heap runs to tens of megabytes, and once freed it would stay in the
    // allocator arena of the thread that ran it: a list, which renders on one thread and prints
    // on another, would hold both.
    malloc_trim(0);
    // Only the object that set the flag clears it: one refused while another lives must not
    // let a third one in.
    if (m_ownsLiveFlag)
        interpreterInstanceLive = false;
    arguments.clear();
}

QByteArray CAPI::narrowArgument(const QString &text) const
{
    return m_utf8Arguments ? text.toUtf8() : QFile::encodeName(text);
}

int CAPI::runArguments(const std::function<void()> &pageDone)
{
    // An instance whose streams could not be taken over would print to the real terminal and
    // could read the keyboard; it is not run.
    if (!m_ready || m_exited || arguments.isEmpty()) {
        arguments.clear();
        return InterpreterFatal;
    }
    std::vector<char *> pointers;
    pointers.reserve(static_cast<size_t>(arguments.size()) + 1);
    for (QByteArray &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pageObserver = &pageDone;
    const auto forgetObserver = qScopeGuard([] { pageObserver = nullptr; });
    const int result =
        m_entry.initWithArgs(m_instance, static_cast<int>(arguments.size()), pointers.data());
    arguments.clear();
    // Ending here rather than at destruction closes the output device now, and a failure to
    // write the end of a file is the run's failure. A quit during the run is no error.
    const int exitResult = m_entry.exit(m_instance);
    m_exited = true;
    return result == 0 || result == InterpreterQuit ? exitResult : result;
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
