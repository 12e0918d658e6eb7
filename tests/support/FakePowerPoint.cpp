/*
 * Stands in for PowerPoint's automation server in tests by registering a factory under
 * PowerPoint's programmatic id; the factory and every object it hands out send each call to one
 * shared State. State logs each call, runs an optional fault hook, and answers Open, PrintOut and
 * a few property gets. Tests can make opening fail, hold a print or the start, and read the call
 * log. Held calls wait on one condition variable until the test releases them or the bridge's
 * abandon handler counts an abandon. The destructor removes the factory and handler; objects still
 * alive keep State alive through their shared pointers.
 */
#include "tests/support/FakePowerPoint.h"

#include "engine/interpreter/PdfInterpreterChoice.h"
#include "platform/office/PowerPointAutomation.h"

#include <QFile>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;
using platform::automation::AutomationError;
using platform::automation::DispatchObject;
using platform::automation::InvokeKind;
using platform::automation::ServerRegistry;
using platform::automation::Variant;
namespace dispid = powerpoint::dispid;

namespace testsupport {

namespace {

// Each object's name decides how answer() treats its calls, and openedPaths() and quitCount()
// filter the log by these same names.
const QString ApplicationName = u"application"_s;
const QString PresentationsName = u"presentations"_s;
const QString PresentationName = u"presentation"_s;
const QString PrintOptionsName = u"print options"_s;
const QString SlidesName = u"slides"_s;

} // namespace

// Shared by the test-facing FakePowerPoint and every Object; shared_from_this lets object() give
// each new Object an owning pointer.
struct FakePowerPoint::State : std::enable_shared_from_this<State>
{
    // Guards every field but liveObjects; `changed` is signalled when `abandons` or
    // `startReleased` changes and when a call starts waiting.
    mutable std::mutex mutex;
    std::condition_variable changed;
    QList<Call> calls;
    // Runs before each call is answered, with the lock released, so it may throw to fail the call
    // or call back into the fake.
    std::function<void(const Call &)> fault;
    QString activePrinter = u"Office Laser on LPT1:"_s;
    qint32 slideCount = 7;
    bool presentationsIsObject = true;
    QStringList failingSuffixes;
    QString heldPrintSuffix;
    bool finishHeldPrint = false;
    bool holdStart = false;
    bool startReleased = false;
    // Number of calls now blocked in holdUntilAbandoned; holding() reports whether it is above
    // zero.
    int waiting = 0;
    // Only ever grows; a waiter compares it with the count it saw on entry, so one abandon frees
    // every call waiting at that moment.
    int abandons = 0;
    // Atomic because Objects are created and destroyed without the mutex.
    std::atomic<int> liveObjects{0};

    std::shared_ptr<DispatchObject> object(const QString &name, const QString &path = {});

    // Waits until `released` holds or the call is abandoned; an abandoned call fails as the
    // office bridge fails it.
    void holdUntilAbandoned(std::unique_lock<std::mutex> &lock, const bool *released = nullptr,
                            bool failWhenAbandoned = true)
    {
        // Abandons counted before this call began waiting cannot release it.
        const int before = abandons;
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return abandons != before || (released && *released); });
        --waiting;
        // With failWhenAbandoned false, an abandoned call goes on, so a held print still writes
        // its file.
        if (abandons != before && failWhenAbandoned)
            throw AutomationError(u"PowerPoint"_s, u"the conversion was stopped"_s);
    }

    // Answers `call`; `path` is the presentation's own when the call went to a presentation.
    Variant answer(const Call &call, const QString &path)
    {
        const QString &name = call.object;
        // The fault is copied under the lock and called outside it, so a fault that calls into the
        // fake cannot deadlock on the mutex.
        std::function<void(const Call &)> failure;
        {
            std::lock_guard lock(mutex);
            calls.append(call);
            failure = fault;
        }
        if (failure)
            failure(call);

        std::unique_lock lock(mutex);
        if (name == PresentationsName && call.dispatchId == dispid::Open) {
            const QString opened = call.arguments.value(0).bstr;
            for (const QString &suffix : std::as_const(failingSuffixes)) {
                if (opened.endsWith(suffix))
                    throw AutomationError(u"PowerPoint"_s, u"the presentation cannot be opened"_s);
            }
            // The opened path is stored in the presentation object, so its later PrintOut can be
            // matched against heldPrintSuffix.
            return Variant::fromDispatch(object(PresentationName, opened));
        }
        if (name == PresentationName && call.dispatchId == dispid::PrintOut) {
            // Only a print whose presentation path ends with the held suffix blocks; an empty
            // suffix holds nothing.
            if (!heldPrintSuffix.isEmpty() && path.endsWith(heldPrintSuffix))
                holdUntilAbandoned(lock, nullptr, !finishHeldPrint);
            // The file is written without the lock, so other calls and abandons proceed while it
            // writes.
            lock.unlock();
            QFile file(call.arguments.value(2).bstr);
            // A one-page PDF, as the office prints.
            if (!file.open(QIODevice::WriteOnly) || file.write(TransparencyGroupProbePdf()) < 0)
                throw AutomationError(u"PowerPoint"_s, u"the printer could not write"_s);
            return {};
        }
        // Methods other than Open and PrintOut, Quit included, are logged and answer an empty
        // variant.
        if (call.kind != InvokeKind::PropertyGet)
            return {};
        if (name == ApplicationName && call.dispatchId == dispid::Presentations)
            return presentationsIsObject ? Variant::fromDispatch(object(PresentationsName))
                                         : Variant{};
        if (name == PresentationName && call.dispatchId == dispid::PrintOptions)
            return Variant::fromDispatch(object(PrintOptionsName));
        if (name == PresentationName && call.dispatchId == dispid::Slides)
            return Variant::fromDispatch(object(SlidesName));
        if (name == PrintOptionsName)
            return Variant::fromString(activePrinter);
        if (name == SlidesName)
            return Variant::fromInt(slideCount);
        return {};
    }
};

namespace {

using State = FakePowerPoint::State;

// One object of the program: it hands every call to the shared state under its name.
class Object : public DispatchObject
{
public:
    // Each Object counts itself in liveObjects from construction to destruction, so a test can see
    // whether everything handed out was released.
    Object(std::shared_ptr<State> state, QString name, QString path)
        : m_state(std::move(state))
        , m_name(std::move(name))
        , m_path(std::move(path))
    {
        ++m_state->liveObjects;
    }
    ~Object() override { --m_state->liveObjects; }

    Variant invoke(int dispatchId, InvokeKind kind, const QList<Variant> &arguments) override
    {
        return m_state->answer({m_name, dispatchId, kind, arguments}, m_path);
    }

private:
    std::shared_ptr<State> m_state;
    QString m_name;
    QString m_path;
};

} // namespace

std::shared_ptr<DispatchObject> FakePowerPoint::State::object(const QString &name,
                                                              const QString &path)
{
    return std::make_shared<Object>(shared_from_this(), name, path);
}

FakePowerPoint::FakePowerPoint()
    : m_state(std::make_shared<State>())
{
    // The factory keeps only a weak pointer, so after the fake is gone it returns nullptr instead
    // of keeping the state alive.
    std::weak_ptr<State> weak = m_state;
    ServerRegistry::registerServer(powerpoint::ProgrammaticId,
                                   [weak]() -> std::shared_ptr<DispatchObject> {
                                       const auto state = weak.lock();
                                       if (!state)
                                           return nullptr;
                                       std::unique_lock lock(state->mutex);
                                       // With holdStart set, creating the application blocks until
                                       // releaseStart() or an abandon; an abandon makes creation
                                       // throw. A release made before the wait lets it pass at
                                       // once.
                                       if (state->holdStart)
                                           state->holdUntilAbandoned(lock, &state->startReleased);
                                       return state->object(ApplicationName);
                                   });
    // Called by the automation bridge when it gives up on a call; waking all waiters frees every
    // held start or print.
    platform::automation::setAbandonHandler([weak] {
        if (const auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            ++state->abandons;
            state->changed.notify_all();
        }
    });
}

FakePowerPoint::~FakePowerPoint()
{
    // The handler and the factory are cleared before m_state is released, so neither is called
    // with a destroyed fake.
    platform::automation::setAbandonHandler({});
    ServerRegistry::unregisterServer(powerpoint::ProgrammaticId);
}

// Returns a copy, so openedPaths() and quitCount() scan it without holding the lock.
QList<FakePowerPoint::Call> FakePowerPoint::calls() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->calls;
}

void FakePowerPoint::clearCalls()
{
    std::lock_guard lock(m_state->mutex);
    m_state->calls.clear();
}

void FakePowerPoint::setFault(std::function<void(const Call &)> fault)
{
    std::lock_guard lock(m_state->mutex);
    m_state->fault = std::move(fault);
}

QString FakePowerPoint::activePrinter() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->activePrinter;
}

void FakePowerPoint::setActivePrinter(const QString &printer)
{
    std::lock_guard lock(m_state->mutex);
    m_state->activePrinter = printer;
}

void FakePowerPoint::setSlideCount(int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->slideCount = count;
}

void FakePowerPoint::setPresentationsIsObject(bool isObject)
{
    std::lock_guard lock(m_state->mutex);
    m_state->presentationsIsObject = isObject;
}

void FakePowerPoint::failOpening(const QStringList &suffixes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->failingSuffixes = suffixes;
}

void FakePowerPoint::holdPrinting(const QString &suffix, bool finishWhenAbandoned)
{
    std::lock_guard lock(m_state->mutex);
    m_state->heldPrintSuffix = suffix;
    m_state->finishHeldPrint = finishWhenAbandoned;
}

void FakePowerPoint::holdStart()
{
    std::lock_guard lock(m_state->mutex);
    m_state->holdStart = true;
}

void FakePowerPoint::releaseStart()
{
    std::lock_guard lock(m_state->mutex);
    m_state->startReleased = true;
    m_state->changed.notify_all();
}

bool FakePowerPoint::holding() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting > 0;
}

// Lists the first argument of each Open sent to the presentations object, in call order and with
// repeats.
QStringList FakePowerPoint::openedPaths() const
{
    QStringList paths;
    for (const Call &call : calls()) {
        if (call.object == PresentationsName && call.dispatchId == dispid::Open)
            paths.append(call.arguments.value(0).bstr);
    }
    return paths;
}

int FakePowerPoint::quitCount() const
{
    int quits = 0;
    for (const Call &call : calls()) {
        if (call.object == ApplicationName && call.dispatchId == dispid::Quit)
            ++quits;
    }
    return quits;
}

int FakePowerPoint::abandonCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->abandons;
}

int FakePowerPoint::liveObjects() const
{
    return m_state->liveObjects;
}

// Lets gtest print a Call as its object name, dispatch id, kind number and arguments; integers
// print bare, strings quoted and other types as "?".
void PrintTo(const FakePowerPoint::Call &call, std::ostream *out)
{
    *out << qPrintable(call.object) << ' ' << call.dispatchId << " kind " << int(call.kind) << " (";
    for (const Variant &argument : call.arguments) {
        if (argument.type == Variant::Type::I4)
            *out << argument.i4 << ' ';
        else if (argument.type == Variant::Type::BStr)
            *out << '"' << qPrintable(argument.bstr) << "\" ";
        else
            *out << "? ";
    }
    *out << ')';
}

} // namespace testsupport
