#pragma once

#include "engine/ConversionQueue.h"

#include <QString>
#include <QTemporaryDir>
#include <future>
#include <memory>

class Conversion;
class ConversionHost;
class ConversionStop;
struct ConversionRequest;

// One run of conversions, a command-line batch or the window's list: its private folder for the
// print files, its office (started on demand and quit at the end), its queue,
// and the stop that ends it. While it lasts, the host's stopWorkUnderWay() reaches its stop.
class ConversionRun
{
public:
    ConversionRun(ConversionHost &host, ConversionStop &stop);
    ~ConversionRun();
    ConversionRun(const ConversionRun &) = delete;
    ConversionRun &operator=(const ConversionRun &) = delete;

    // Starts the office unless it runs already, and meanwhile, on a thread, settles what the
    // render needs (ConversionHost::prepareRender). False when the conversion cannot start (no
    // interpreter, no printer, no office, no private folder); the reason is noted on the host.
    bool prepare();

    // A new conversion of `request` with a print file of its own in the run's folder.
    std::unique_ptr<Conversion> newConversion(const ConversionRequest &request);

    ConversionQueue &queue() { return m_queue; }

    // Quits the office while the last conversion is drawn, then waits for it and for the
    // render's preparation.
    void end();

private:
    ConversionHost &m_host;
    ConversionStop &m_stop;
    // Null when the private temporary folder cannot be used: no shared folder is used instead.
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_prepared = false;
    int m_printFiles = 0;
    ConversionQueue m_queue;
    std::future<void> m_renderPrepared;
};
