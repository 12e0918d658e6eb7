#pragma once

#include <QObject>
#include <functional>
#include <thread>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so a window that the
// session, the service manager or a terminal ends can close cleanly and keep the user's options.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    // `signalNumber` is the signal that arrived (SIGTERM, SIGINT or SIGHUP).
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

// The same signals for a process whose main thread may be blocked for minutes (waiting for the
// office or inside the interpreter): `onSignal` runs on a thread of its own, once per signal that
// arrives, with the signal's number.
class TerminationSignalThread
{
public:
    explicit TerminationSignalThread(std::function<void(int signalNumber)> onSignal);
    ~TerminationSignalThread();
    TerminationSignalThread(const TerminationSignalThread &) = delete;
    TerminationSignalThread &operator=(const TerminationSignalThread &) = delete;

private:
    std::thread m_thread;
};
