/*
 * Stands in for the presentation program behind the automation layer. The constructor registers a
 * factory under powerpoint::ProgrammaticId and an abandon handler. The factory's Application
 * object hands out Presentations; its Open gives a Presentation, which hands out PrintOptions and
 * Slides and writes a PDF on PrintOut. Every object shares one State through shared_ptr, while the
 * registered callbacks keep only a weak_ptr, so they do nothing once the fake is destroyed. Tests
 * set failures and holds before the code under test runs and read the counters afterwards; every
 * State field but liveObjects is read and written under the mutex.
 */
#include "tests/mainwindow/FakePowerPoint.h"

#include "engine/interpreter/PdfInterpreterChoice.h"
#include "platform/automation/Automation.h"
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

namespace mainwindowtest {

// The one state that the fake, the registered callbacks and every object it has handed out all
// share.
struct FakePowerPoint::State
{
    // Mutable so that the const getters can lock it too.
    mutable std::mutex mutex;
    // Notified when a call starts waiting, when a call is abandoned and when the start is
    // released; held calls wait on it.
    std::condition_variable changed;
    QStringList failingSuffixes;
    QString heldPrintSuffix;
    bool finishHeldPrint = false;
    bool holdStart = false;
    bool startReleased = false;
    // How many calls are blocked in holdUntilAbandoned right now; holding() reports whether this
    // is above zero.
    int waiting = 0;
    // Counts abandons; a held call compares it with the value it saw on entry, so only an abandon
    // that comes after the call began can release it.
    int abandons = 0;
    QStringList opened;
    int quits = 0;
    // Atomic because object constructors and destructors change it without taking the mutex.
    std::atomic<int> liveObjects{0};

    // Waits until `released` holds or the call is abandoned; an abandoned call fails as the
    // bridge fails it.
    void holdUntilAbandoned(std::unique_lock<std::mutex> &lock, const bool *released = nullptr,
                            bool failWhenAbandoned = true)
    {
        // The snapshot is taken under the caller's lock, so an abandon that ran before this call
        // leaves it held.
        const int before = abandons;
        ++waiting;
        changed.notify_all();
        // The predicate also covers spurious wakeups. With a null `released` pointer, only an
        // abandon can end the wait.
        changed.wait(lock, [&] { return abandons != before || (released && *released); });
        --waiting;
        // Throwing while the lock is held is fine, because the caller's unique_lock unlocks during
        // unwinding. With failWhenAbandoned false the call returns and its caller carries on, as a
        // print past the point of no return does.
        if (abandons != before && failWhenAbandoned)
            throw AutomationError(u"PowerPoint"_s, u"the conversion was stopped"_s);
    }
};

namespace {

using State = FakePowerPoint::State;

// Base of every fake object: each one adds itself to liveObjects while it exists and keeps the
// shared State alive.
class Object : public DispatchObject
{
public:
    explicit Object(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
        ++m_state->liveObjects;
    }
    ~Object() override { --m_state->liveObjects; }

protected:
    std::shared_ptr<State> m_state;
};

class Slides : public Object
{
public:
    using Object::Object;
    // Every call, whatever its id or kind, answers the integer 3.
    Variant invoke(int, InvokeKind, const QList<Variant> &) override { return Variant::fromInt(3); }
};

class PrintOptions : public Object
{
public:
    using Object::Object;
    // A put of ActivePrinter stores its first argument. Every call, a put included, returns the
    // current printer, so a get after a put reads back the new name.
    Variant invoke(int id, InvokeKind kind, const QList<Variant> &arguments) override
    {
        if (id == dispid::ActivePrinter && kind == InvokeKind::PropertyPut)
            m_printer = arguments.value(0).bstr;
        return Variant::fromString(m_printer);
    }

private:
    QString m_printer = u"Office Printer"_s;
};

class Presentation : public Object
{
public:
    Presentation(std::shared_ptr<State> state, QString path)
        : Object(std::move(state))
        , m_path(std::move(path))
    {}

    Variant invoke(int id, InvokeKind, const QList<Variant> &arguments) override
    {
        // Each get makes a new object, so a printer set through one PrintOptions is not seen by a
        // PrintOptions fetched later; that one starts at "Office Printer" again.
        if (id == dispid::PrintOptions)
            return Variant::fromDispatch(std::make_shared<PrintOptions>(m_state));
        if (id == dispid::Slides)
            return Variant::fromDispatch(std::make_shared<Slides>(m_state));
        if (id == dispid::PrintOut) {
            {
                // The inner block frees the mutex before the file is written. Only a presentation
                // whose path ends in the held suffix waits; an empty suffix holds nothing.
                std::unique_lock lock(m_state->mutex);
                if (!m_state->heldPrintSuffix.isEmpty() &&
                    m_path.endsWith(m_state->heldPrintSuffix))
                    m_state->holdUntilAbandoned(lock, nullptr, !m_state->finishHeldPrint);
            }
            // The output path comes from the third argument of PrintOut.
            QFile file(arguments.value(2).bstr);
            // A one-page PDF, as the office prints.
            if (!file.open(QIODevice::WriteOnly) || file.write(TransparencyGroupProbePdf()) < 0)
                throw AutomationError(u"PowerPoint"_s, u"the printer could not write"_s);
        }
        // Ids other than PrintOptions, Slides and PrintOut answer an empty Variant.
        return {};
    }

private:
    QString m_path;
};

class Presentations : public Object
{
public:
    using Object::Object;
    Variant invoke(int id, InvokeKind, const QList<Variant> &arguments) override
    {
        if (id != dispid::Open)
            return {};
        const QString path = arguments.value(0).bstr;
        std::lock_guard lock(m_state->mutex);
        // The path is recorded before the failure check, so openedPaths() also lists decks that
        // failed. For example, with suffixes {".ppt"}, opening "/a/b.ppt" is recorded and then
        // throws.
        m_state->opened.append(path);
        for (const QString &suffix : m_state->failingSuffixes) {
            if (path.endsWith(suffix))
                throw AutomationError(u"PowerPoint"_s, u"the presentation cannot be opened"_s);
        }
        return Variant::fromDispatch(std::make_shared<Presentation>(m_state, path));
    }
};

class Application : public Object
{
public:
    using Object::Object;
    Variant invoke(int id, InvokeKind kind, const QList<Variant> &) override
    {
        // Only a property get of Presentations hands out the collection; Quit is counted, and
        // every other call answers an empty Variant.
        if (id == dispid::Presentations && kind == InvokeKind::PropertyGet)
            return Variant::fromDispatch(std::make_shared<Presentations>(m_state));
        if (id == dispid::Quit) {
            std::lock_guard lock(m_state->mutex);
            ++m_state->quits;
        }
        return {};
    }
};

} // namespace

FakePowerPoint::FakePowerPoint()
    : m_state(std::make_shared<State>())
{
    // The callbacks capture only a weak_ptr. A start requested after the fake is gone makes the
    // factory return nullptr, and a late abandon does nothing.
    std::weak_ptr<State> weak = m_state;
    ServerRegistry::registerServer(powerpoint::ProgrammaticId,
                                   [weak]() -> std::shared_ptr<DispatchObject> {
                                       const auto state = weak.lock();
                                       if (!state)
                                           return nullptr;
                                       std::unique_lock lock(state->mutex);
                                       // After releaseStart() has run, later starts return at
                                       // once, because the predicate already holds. A start
                                       // abandoned before release fails.
                                       if (state->holdStart)
                                           state->holdUntilAbandoned(lock, &state->startReleased);
                                       return std::make_shared<Application>(state);
                                   });
    // One abandon releases every call waiting at that moment, since each compares the count with
    // its own snapshot.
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
    // The handler is cleared and the server unregistered, so no new start or abandon reaches the
    // State. Objects still held elsewhere keep it alive through their shared_ptr.
    platform::automation::setAbandonHandler({});
    ServerRegistry::unregisterServer(powerpoint::ProgrammaticId);
}

void FakePowerPoint::failOpening(const QStringList &suffixes)
{
    std::lock_guard lock(m_state->mutex);
    // Replaces the earlier list; an empty list makes every open succeed.
    m_state->failingSuffixes = suffixes;
}

void FakePowerPoint::holdPrinting(const QString &suffix, bool finishWhenAbandoned)
{
    std::lock_guard lock(m_state->mutex);
    // Only one suffix is held at a time; a second call replaces the first.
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
    // Wakes a start already waiting; the flag also lets later starts pass straight through.
    m_state->changed.notify_all();
}

bool FakePowerPoint::holding() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->waiting > 0;
}

QStringList FakePowerPoint::openedPaths() const
{
    std::lock_guard lock(m_state->mutex);
    // Returns a copy taken under the lock, so the caller can read it while calls go on.
    return m_state->opened;
}

int FakePowerPoint::quitCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->quits;
}

int FakePowerPoint::liveObjects() const
{
    // No lock is needed here, because the counter is atomic.
    return m_state->liveObjects;
}

int FakePowerPoint::abandonCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->abandons;
}

} // namespace mainwindowtest
