/*
 * Serves an automation object model over one office instance. A caller starts at the application
 * object, gets its presentations collection and opens a file into a presentation object, which
 * hands out print-options and slides objects. Each object's invoke dispatches on the dispatch id
 * and the call kind, checks the arguments, and then either answers from stored state or calls the
 * office, turning office failures into automation errors. The application and its collection share
 * one Session, while a presentation shares one DocumentState with the objects it hands out, so a
 * printer set through print options is the one PrintOut checks. Printing needs that printer set
 * and a target file named; it exports a temporary PDF and moves it over the target.
 */
#include "platform/office/PowerPointServer.h"

#include "platform/ReplacingFile.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/PowerPointAutomation.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
using namespace platform::automation;

// The object model that the bridge serves: application, presentations, presentation, its print
// options and its slides. Each object knows its members by dispatch id; the office does the work.
namespace platform::office {
namespace {

[[noreturn]] void fail(const QString &description)
{
    // All bridge errors are thrown with the same source, so callers see one origin for every
    // failure raised here.
    throw AutomationError(BridgeErrorSource, description);
}

QString describe(const OfficeCallError &error)
{
    // Maps each office failure kind to a sentence for the caller; CannotStart passes the office's
    // own detail through unchanged, and Other leaves the switch for the generic message with the
    // detail appended.
    switch (error.failure()) {
    case OfficeFailure::Damaged:
        return u"the file is damaged or not a presentation"_s;
    case OfficeFailure::PasswordProtected:
        return u"the presentation is password-protected"_s;
    case OfficeFailure::CannotStart:
        return error.detail();
    case OfficeFailure::NotResponding:
        return u"the office stopped responding and was ended"_s;
    case OfficeFailure::Abandoned:
        return u"the conversion was stopped"_s;
    case OfficeFailure::DiskFull:
        return u"the disk is full"_s;
    case OfficeFailure::Disconnected:
    case OfficeFailure::Crashed:
        return u"the office stopped unexpectedly"_s;
    case OfficeFailure::Other:
        break;
    }
    return u"the office could not print the presentation: "_s + error.detail();
}

// Runs an office call and reports its failure as an automation error.
template<typename Call>
auto officeCall(Call call)
{
    try {
        return call();
    } catch (const OfficeCallError &error) {
        // fail() throws, so control never falls off the end and the return type comes from call()
        // alone.
        fail(describe(error));
    }
}

[[noreturn]] void memberNotFound(int dispatchId)
{
    fail(u"the office bridge has no member %1 for this call"_s.arg(dispatchId));
}

void requireArguments(int dispatchId, const QList<Variant> &arguments,
                      std::initializer_list<Variant::Type> types, qsizetype required)
{
    // `required` is the least count and the length of `types` the most, so trailing arguments may
    // be left off; PrintOut, for example, accepts three to five.
    if (arguments.size() < required || arguments.size() > qsizetype(types.size()))
        fail(u"wrong number of arguments for member %1"_s.arg(dispatchId));
    qsizetype index = 0;
    for (const Variant::Type type : types) {
        // Only arguments actually given are type-checked; index still walks all of `types`, so
        // missing trailing arguments are simply skipped.
        if (index < arguments.size() && arguments[index].type != type)
            fail(u"type mismatch in argument %1 of member %2"_s.arg(index + 1).arg(dispatchId));
        ++index;
    }
}

// What all objects of one application share: its office.
struct Session
{
    OfficeInstance office;
    // Set by Quit; once true, opening a file and every document call that reaches the office are
    // refused.
    bool quit = false;
};

// One open presentation, shared by the presentation object and its print options and slides.
struct DocumentState
{
    std::shared_ptr<Session> session;
    LoadedDocument loaded;
    QString activePrinter;
    // The Saved property as last put by the caller; it starts as True and is only stored and
    // echoed back, never sent to the office.
    qint32 saved = powerpoint::True;

    // Runs when the last object sharing this document is gone; the session pointer held here keeps
    // the office alive for this call.
    ~DocumentState() { session->office.forget(loaded); }

    // Gate for every office call on this document: it refuses after Quit or once the document is
    // not open, and otherwise gives the shared office.
    OfficeInstance &office()
    {
        if (session->quit)
            fail(u"the office has been quit"_s);
        if (!loaded.open)
            fail(u"the presentation is closed"_s);
        return session->office;
    }
};

// Moves the exported PDF to the print file, which exists only once it is whole.
void putPrintFileInPlace(const QString &pdfPath, const QString &target)
{
    QString error;
    // The target is made absolute first, so a relative name resolves against the current folder at
    // print time.
    if (!platform::moveFileIntoPlace(pdfPath, QFileInfo(target).absoluteFilePath(), &error))
        fail(u"the print file %1 cannot be written in its folder"_s.arg(target));
}

// An object of the model over the state it shares with its siblings.
template<typename State>
class ModelObject : public DispatchObject
{
public:
    explicit ModelObject(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {}

protected:
    // Siblings hold copies of this pointer, so the state lives as long as any object that uses it.
    std::shared_ptr<State> m_state;
};

class PrintOptionsObject : public ModelObject<DocumentState>
{
public:
    using ModelObject::ModelObject;

    Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) override
    {
        if (dispatchId != powerpoint::dispid::ActivePrinter)
            memberNotFound(dispatchId);
        if (kind == InvokeKind::PropertyGet) {
            requireArguments(dispatchId, arguments, {}, 0);
            // The printer name lives only in the shared document state and is never sent to the
            // office; PrintOut reads it back from there.
            return Variant::fromString(m_state->activePrinter);
        }
        if (kind == InvokeKind::PropertyPut) {
            requireArguments(dispatchId, arguments, {Variant::Type::BStr}, 1);
            m_state->activePrinter = arguments[0].bstr;
            return {};
        }
        memberNotFound(dispatchId);
    }
};

class SlidesObject : public ModelObject<DocumentState>
{
public:
    using ModelObject::ModelObject;

    Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) override
    {
        if (dispatchId != powerpoint::dispid::Count || kind != InvokeKind::PropertyGet)
            memberNotFound(dispatchId);
        requireArguments(dispatchId, arguments, {}, 0);
        OfficeInstance &office = m_state->office();
        // The office is asked on each get, so the count is taken from the loaded document at that
        // moment.
        return Variant::fromInt(officeCall([&] { return office.slideCount(m_state->loaded); }));
    }
};

class PresentationObject : public ModelObject<DocumentState>
{
public:
    using ModelObject::ModelObject;

    Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) override
    {
        using namespace powerpoint::dispid;
        // Each get makes a new wrapper over the same state, so two fetched print-options objects
        // still share one printer setting.
        if (dispatchId == PrintOptions && kind == InvokeKind::PropertyGet)
            return Variant::fromDispatch(std::make_shared<PrintOptionsObject>(m_state));
        if (dispatchId == Slides && kind == InvokeKind::PropertyGet)
            return Variant::fromDispatch(std::make_shared<SlidesObject>(m_state));
        if (dispatchId == Saved && kind == InvokeKind::PropertyGet)
            return Variant::fromInt(m_state->saved);
        if (dispatchId == Saved && kind == InvokeKind::PropertyPut) {
            requireArguments(dispatchId, arguments, {Variant::Type::I4}, 1);
            m_state->saved = arguments[0].i4;
            return {};
        }
        if (dispatchId == Close && kind == InvokeKind::Method) {
            // Close goes through office(), so it is refused after Quit or when the document is
            // already marked closed.
            m_state->office().close(m_state->loaded);
            return {};
        }
        if (dispatchId == PrintOut && kind == InvokeKind::Method) {
            using T = Variant::Type;
            // Only the first three arguments are required and used: the first and last slide and
            // the target file; the other two are only type-checked.
            requireArguments(dispatchId, arguments, {T::I4, T::I4, T::BStr, T::I4, T::I4}, 3);
            printOut(arguments[0].i4, arguments[1].i4, arguments[2].bstr);
            return {};
        }
        memberNotFound(dispatchId);
    }

private:
    void printOut(int first, int last, const QString &target)
    {
        // Compared case-insensitively, so the virtual printer's name in any letter case passes.
        if (m_state->activePrinter.compare(powerpoint::VirtualPrinterName, Qt::CaseInsensitive) !=
            0)
            fail(u"the printer \"%1\" cannot print to a file; only %2 can"_s.arg(
                m_state->activePrinter, powerpoint::VirtualPrinterName));
        if (target.isEmpty())
            fail(u"%1 prints only to a file, and no file was named"_s.arg(
                powerpoint::VirtualPrinterName));
        OfficeInstance &office = m_state->office();
        // A deck without slides is refused as such before its empty range 1-0 could be.
        const int count = officeCall([&] { return office.slideCount(m_state->loaded); });
        if (count < 1)
            fail(u"the presentation has no slides"_s);
        // With 10 slides: 0-3 and 5-4 fail here, 12-15 fails below as past the end, and 8-20
        // prints slides 8 to 10.
        if (first < 1 || last < first)
            fail(u"the page range %1-%2 is not valid"_s.arg(first).arg(last));
        // The office refuses a range past the end, so the end is clamped to the slide count.
        if (first > count)
            fail(u"page %1 does not exist: the presentation ends with slide %2"_s.arg(first).arg(
                count));
        const QString pdf = office.newPdfPath();
        // The temporary PDF is removed however this method leaves, whether the export or the move
        // throws or all succeeds.
        const auto removePdf = qScopeGuard([&pdf] { QFile::remove(pdf); });
        officeCall([&] { office.exportPdf(m_state->loaded, first, std::min(last, count), pdf); });
        putPrintFileInPlace(pdf, target);
    }
};

class PresentationsObject : public ModelObject<Session>
{
public:
    using ModelObject::ModelObject;

    Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) override
    {
        if (dispatchId != powerpoint::dispid::Open || kind != InvokeKind::Method)
            memberNotFound(dispatchId);
        using T = Variant::Type;
        // Only the path is required; the three optional integers are type-checked but never read.
        requireArguments(dispatchId, arguments, {T::BStr, T::I4, T::I4, T::I4}, 1);
        if (m_state->quit)
            fail(u"the office has been quit"_s);
        // Presentations are always opened read-only and without a window, whatever is asked.
        const QString path = arguments[0].bstr;
        checkFile(path);
        // The document state keeps the session, and with it the office, alive while any
        // presentation object remains.
        auto state = std::make_shared<DocumentState>();
        // The session is set before loading so that DocumentState's destructor, which reaches the
        // office through it, always has one.
        state->session = m_state;
        state->loaded = officeCall([&] { return m_state->office.load(path); });
        return Variant::fromDispatch(std::make_shared<PresentationObject>(std::move(state)));
    }

private:
    // What the file system can tell before the office is asked. The office would take an empty
    // file for a new blank presentation, and a pipe could block it.
    static void checkFile(const QString &path)
    {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists())
            fail(u"the file does not exist"_s);
        // A folder, device or pipe exists but is not a regular file, so it is reported as not a
        // presentation.
        if (!info.isFile())
            fail(u"the file is damaged or not a presentation"_s);
        if (!info.isReadable())
            fail(u"the file cannot be read"_s);
        if (info.size() == 0)
            fail(u"the file is empty"_s);
    }
};

class ApplicationObject : public ModelObject<Session>
{
public:
    using ModelObject::ModelObject;

    Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) override
    {
        using namespace powerpoint::dispid;
        // Visibility and window state are kept but change nothing: the office has no window.
        if (dispatchId == Visible || dispatchId == WindowState) {
            // A reference into one of two fields lets the same get and put code serve both
            // properties; any other call kind on them falls through to member-not-found.
            qint32 &value = dispatchId == Visible ? m_visible : m_windowState;
            if (kind == InvokeKind::PropertyGet)
                return Variant::fromInt(value);
            if (kind == InvokeKind::PropertyPut) {
                requireArguments(dispatchId, arguments, {Variant::Type::I4}, 1);
                value = arguments[0].i4;
                return {};
            }
        }
        if (dispatchId == Presentations && kind == InvokeKind::PropertyGet) {
            // Created on the first get and cached, so every later get returns the same collection
            // object.
            if (!m_presentations)
                m_presentations = std::make_shared<PresentationsObject>(m_state);
            return Variant::fromDispatch(m_presentations);
        }
        if (dispatchId == Quit && kind == InvokeKind::Method) {
            // The flag is set before the office is told to quit, so documents and the collection
            // refuse office calls from then on.
            m_state->quit = true;
            m_state->office.quit();
            return {};
        }
        memberNotFound(dispatchId);
    }

private:
    std::shared_ptr<PresentationsObject> m_presentations;
    qint32 m_visible = powerpoint::False;
    // Reported back unchanged until a caller puts another value.
    qint32 m_windowState = 1;
};

} // namespace

std::shared_ptr<DispatchObject> CreatePowerPointApplication()
{
    auto session = std::make_shared<Session>();
    QString error;
    // When the office cannot start, the message it reported is thrown as an automation error.
    if (!session->office.start(&error))
        fail(error);
    return std::make_shared<ApplicationObject>(std::move(session));
}

} // namespace platform::office
