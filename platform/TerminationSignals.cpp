#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Written into the pipe instead of a signal number to end the listening thread.
constexpr char EndListening = 0;

int signalPipe[2] = {-1, -1};

extern "C" void forwardSignal(int signalNumber)
{
    // Only async-signal-safe work here: the listener does the rest. The pipe carries the number.
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Opens the pipe once per process and routes the three signals into it; false when no pipe can
// be made, in which case the signals keep their default action.
bool routeSignalsIntoPipe()
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action
    {
    };
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

void restoreDefaultActions()
{
    for (int signalNumber : HandledSignals)
        ::signal(signalNumber, SIG_DFL);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (!routeSignalsIntoPipe())
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
}

TerminationSignals::~TerminationSignals()
{
    restoreDefaultActions();
}

void TerminationSignals::onReadable()
{
    char buffer[16];
    ssize_t count;
    while ((count = ::read(signalPipe[0], buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT terminationRequested(buffer[i]);
    }
}

TerminationSignalThread::TerminationSignalThread(std::function<void(int)> onSignal)
{
    if (!routeSignalsIntoPipe())
        return;
    m_thread = std::thread([onSignal = std::move(onSignal)] {
        for (;;) {
            pollfd readable{signalPipe[0], POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0)
                continue;
            char byte;
            while (::read(signalPipe[0], &byte, 1) == 1) {
                if (byte == EndListening)
                    return;
                onSignal(byte);
            }
        }
    });
}

TerminationSignalThread::~TerminationSignalThread()
{
    restoreDefaultActions();
    if (!m_thread.joinable())
        return;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &EndListening, 1);
    m_thread.join();
}
