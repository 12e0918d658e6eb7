#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace mainwindowtest {

// A stand-in for the presentation program, registered as "PowerPoint.Application" for its
// lifetime. It "prints" by writing a one-page PDF at the path PrintOut is given. A
// deck can be made to fail on opening, and the start or a print can be held until the call
// under way is abandoned (platform::automation::AbandonCurrentCall), to play a slow office.
class FakePowerPoint
{
public:
    FakePowerPoint();
    ~FakePowerPoint();
    FakePowerPoint(const FakePowerPoint &) = delete;
    FakePowerPoint &operator=(const FakePowerPoint &) = delete;

    // Opening a presentation whose path ends in one of `suffixes` fails with an automation error.
    void failOpening(const QStringList &suffixes);
    // Printing the presentation whose path ends in `suffix` waits until it is abandoned; then it
    // fails, or with `finishWhenAbandoned` it writes its file all the same, as a print that was
    // past the point of no return.
    void holdPrinting(const QString &suffix, bool finishWhenAbandoned = false);
    // Starting the program waits until releaseStart(), or fails when it is abandoned first.
    void holdStart();
    void releaseStart();

    // True while a held call waits.
    bool holding() const;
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

} // namespace mainwindowtest
