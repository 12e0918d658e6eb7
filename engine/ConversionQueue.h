#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <thread>

class Conversion;
class ConversionHost;

// Runs conversions one after another with the office and the interpreter busy at once: the office
// prints conversion k+1 on the caller's thread while conversion k is drawn on a thread of the
// queue. Results reach the caller in the order the conversions were given, on the caller's
// thread.
class ConversionQueue
{
public:
    using Finished = std::function<void(Conversion &)>;

    explicit ConversionQueue(ConversionHost &host);
    ~ConversionQueue();
    ConversionQueue(const ConversionQueue &) = delete;
    ConversionQueue &operator=(const ConversionQueue &) = delete;

    // Prints `conversion`, which plan() accepted, and starts drawing it once the one before is
    // done; `finished` hears of it when it is over, failed or not.
    void print(std::unique_ptr<Conversion> conversion, Finished finished);

    // Whether the conversion being drawn writes `destination`; one that writes the same output
    // must wait for it (finish()), so that it sees its files and its lock is free.
    bool drawing(const QString &destination) const;

    // Waits for the conversion being drawn, if any, and reports it.
    void finish();

private:
    ConversionHost &m_host;
    std::unique_ptr<Conversion> m_drawn;
    Finished m_drawnFinished;
    QString m_drawnDestination;
    std::thread m_thread;
};
