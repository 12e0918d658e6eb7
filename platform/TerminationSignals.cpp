/*
 * Routes termination signals through one process-wide pipe: the handler writes each signal's
 * number as one byte, and a QSocketNotifier on the GUI thread or a thread of its own reads the
 * bytes and passes them on. SignalRouting installs the handler and puts back the found actions
 * when it ends; the pipe itself stays open. A zero byte ends the listening thread.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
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
    const int savedErrno = errno;
    // The write end is nonblocking, so when the pipe is full the byte is lost rather than the
    // handler blocking.
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalRouting::SignalRouting()
{
    // One pipe for the process, made on first use and kept: a handler may still write into it.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action
    {
    };
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < m_previous.size(); ++i) {
        Previous &previous = m_previous[i];
        previous.signalNumber = HandledSignals[i];
        // A signal found ignored keeps its action and stays unmarked, so the destructor leaves it
        // alone too.
        if (::sigaction(previous.signalNumber, nullptr, &previous.action) != 0 ||
            previous.action.sa_handler == SIG_IGN)
            continue;
        previous.replaced = ::sigaction(previous.signalNumber, &action, nullptr) == 0;
    }
    // Set even when some sigaction call failed: it only says that the pipe exists.
    m_routed = true;
}

SignalRouting::~SignalRouting()
{
    for (const Previous &previous : m_previous) {
        if (previous.replaced)
            ::sigaction(previous.signalNumber, &previous.action, nullptr);
    }
}

int SignalRouting::readEnd()
{
    return signalPipe[0];
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (!m_routing.routed())
        return;
    m_notifier = new QSocketNotifier(SignalRouting::readEnd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
}

void TerminationSignals::onReadable()
{
    char buffer[16];
    ssize_t count;
    // The read end is nonblocking, so the loop drains every queued byte and stops at EAGAIN
    // instead of blocking the GUI thread.
    while ((count = ::read(SignalRouting::readEnd(), buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (buffer[i] != EndListening)
                Q_EMIT terminationRequested(buffer[i]);
        }
    }
}

TerminationSignalThread::TerminationSignalThread(std::function<void(int)> onSignal)
{
    if (!m_routing.routed())
        return;
    m_thread = std::thread([onSignal = std::move(onSignal)] {
        for (;;) {
            pollfd readable{SignalRouting::readEnd(), POLLIN, 0};
            // A poll interrupted by a signal just polls again.
            if (::poll(&readable, 1, -1) < 0)
                continue;
            char byte;
            while (::read(SignalRouting::readEnd(), &byte, 1) == 1) {
                if (byte == EndListening)
                    return;
                onSignal(byte);
            }
        }
    });
}

TerminationSignalThread::~TerminationSignalThread()
{
    if (!m_thread.joinable())
        return;
    // The zero byte makes the thread return, so join does not wait forever.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &EndListening, 1);
    m_thread.join();
}
