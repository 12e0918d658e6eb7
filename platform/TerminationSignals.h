#pragma once

#include <QObject>
#include <array>
#include <csignal>
#include <functional>
#include <thread>

class QSocketNotifier;

// Routes SIGTERM, SIGINT and SIGHUP into the process's signal pipe for as long as it lives. A
// signal that is ignored when the routing starts stays ignored: "nohup" and the background jobs
// of a shell script start a program with SIGHUP or SIGINT ignored and rely on it. The actions
// found are put back when the routing ends.
class SignalRouting
{
public:
    SignalRouting();
    ~SignalRouting();
    SignalRouting(const SignalRouting &) = delete;
    SignalRouting &operator=(const SignalRouting &) = delete;

    // False when no pipe could be made; the signals then keep their actions.
    bool routed() const { return m_routed; }
    // The end of the pipe that carries each routed signal's number as one byte.
    static int readEnd();

private:
    struct Previous
    {
        int signalNumber = 0;
        struct sigaction action
        {
        };
        bool replaced = false;
    };
    std::array<Previous, 3> m_previous{};
    bool m_routed = false;
};

// Turns the signals into a Qt signal on the GUI thread, so a window that the session, the
// service manager or a terminal ends can close cleanly and keep the user's options.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);

Q_SIGNALS:
    // `signalNumber` is the signal that arrived (SIGTERM, SIGINT or SIGHUP).
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    SignalRouting m_routing;
    QSocketNotifier *m_notifier = nullptr;
};

// The same signals for a process whose main thread may be blocked for minutes (waiting for the
// office or inside the interpreter): `onSignal` runs on a thread of its own, once per signal that
// arrives, with the signal's number. It must only ask the work to stop; the main thread ends it.
class TerminationSignalThread
{
public:
    explicit TerminationSignalThread(std::function<void(int signalNumber)> onSignal);
    ~TerminationSignalThread();
    TerminationSignalThread(const TerminationSignalThread &) = delete;
    TerminationSignalThread &operator=(const TerminationSignalThread &) = delete;

private:
    SignalRouting m_routing;
    std::thread m_thread;
};
