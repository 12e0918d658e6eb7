#pragma once

#include "platform/automation/Automation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

namespace testsupport {

// A stand-in for the presentation program, registered as "PowerPoint.Application" for its
// lifetime. It answers like PowerPoint and writes down every call, and it "prints" by writing a
// one-page PDF at the path PrintOut is given. Any call can be made to fail, a deck can fail on
// opening, and the start or a print can be held until the call under way is abandoned
// (platform::automation::AbandonCurrentCall), to play a slow office. Safe to use from the thread
// that converts while the test's thread looks on.
class FakePowerPoint
{
public:
    // One call as the program received it: the object it went to ("application",
    // "presentations", "presentation", "print options" or "slides"), the member and the
    // arguments.
    struct Call
    {
        QString object;
        int dispatchId = 0;
        platform::automation::InvokeKind kind = platform::automation::InvokeKind::Method;
        QList<platform::automation::Variant> arguments;

        bool operator==(const Call &other) const = default;
    };

    FakePowerPoint();
    ~FakePowerPoint();
    FakePowerPoint(const FakePowerPoint &) = delete;
    FakePowerPoint &operator=(const FakePowerPoint &) = delete;

    // Every call so far, in the order they came; clearCalls() forgets them.
    QList<Call> calls() const;
    void clearCalls();
    // Runs on every call once it is written down, before it is answered; it may throw to make
    // that call fail. An empty function ends it.
    void setFault(std::function<void(const Call &)> fault);

    // What the print options give as the active printer ("Office Laser on LPT1:" at first).
    // Setting the printer is written down but changes nothing, so every print finds this one.
    QString activePrinter() const;
    void setActivePrinter(const QString &printer);
    // The number of slides every presentation has (7 at first).
    void setSlideCount(int count);
    // Whether the application's presentations collection is an object (at first) or nothing.
    void setPresentationsIsObject(bool isObject);

    // Opening a presentation whose path ends in one of `suffixes` fails with an automation error.
    void failOpening(const QStringList &suffixes);
    // Printing the presentation whose path ends in `suffix` waits until it is abandoned; then it
    // fails, or with `finishWhenAbandoned` it writes its file all the same, as a print that was
    // past the point of no return. An empty suffix holds nothing.
    void holdPrinting(const QString &suffix, bool finishWhenAbandoned = false);
    // Starting the program waits until releaseStart(), or fails when it is abandoned first.
    void holdStart();
    void releaseStart();

    // True while a held call waits.
    bool holding() const;
    // The paths of the presentations opened, failed ones included, in order.
    QStringList openedPaths() const;
    int quitCount() const;
    int abandonCount() const;
    // The program's objects (application, presentations, presentation, ...) still held by
    // someone; the office of a real run keeps its work folder while any is held.
    int liveObjects() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Failures show a call as its object, member, kind and arguments.
void PrintTo(const FakePowerPoint::Call &call, std::ostream *out);

} // namespace testsupport
