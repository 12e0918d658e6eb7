#include "engine/BatchConversion.h"

#include "engine/Conversion.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionRun.h"
#include "engine/ConversionStop.h"
#include "log/CConversionLog.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What one office of a batch needs besides its own office references: the batch host's log
// and render, and its progress.
class OfficeLaneHost : public ConversionHost
{
public:
    explicit OfficeLaneHost(ConversionHost &batchHost)
        : m_batchHost(batchHost)
    {
        presentationProgress = batchHost.presentationProgress;
    }
    CConversionLog *conversionLog() override { return m_batchHost.conversionLog(); }
    QStringList renderPrintFile(const RenderJob &job, QString *error) override
    {
        return m_batchHost.renderPrintFile(job, error);
    }
    void prepareRender(const ConversionStop *stop) override { m_batchHost.prepareRender(stop); }

private:
    ConversionHost &m_batchHost;
};

// The decks not yet taken by an office, in request order. A deck an office could not start on
// goes back for another.
class DeckQueue
{
public:
    explicit DeckQueue(qsizetype count)
    {
        for (qsizetype index = 0; index < count; ++index)
            m_indexes.push_back(index);
    }
    std::optional<qsizetype> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_indexes.empty())
            return std::nullopt;
        const qsizetype index = m_indexes.front();
        m_indexes.pop_front();
        return index;
    }
    void giveBack(qsizetype index)
    {
        const std::lock_guard lock(m_mutex);
        m_indexes.push_front(index);
    }

private:
    std::mutex m_mutex;
    std::deque<qsizetype> m_indexes;
};

// Megabytes of memory the system can still give, or nothing when it does not say.
std::optional<qint64> availableMegabytes()
{
    QFile meminfo(u"/proc/meminfo"_s);
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return std::nullopt;
}

} // namespace

int BatchOfficeCount(qsizetype decks)
{
    bool configured = false;
    const int asked = qEnvironmentVariableIntValue("SLIDEMINT_OFFICES", &configured);
    int offices = configured && asked > 0 ? asked : QThread::idealThreadCount();
    // An office with a deck open takes about half a gigabyte; a whole one is kept for each, so
    // that the pages drawn beside them have room.
    if (const std::optional<qint64> megabytes = availableMegabytes(); megabytes && !configured)
        offices = std::min<qint64>(offices, *megabytes / 1024);
    return static_cast<int>(std::clamp<qsizetype>(std::min<qsizetype>(offices, decks), 1, 64));
}

QList<DeckOutcome> ConvertBatch(ConversionHost &host, const QList<ConversionRequest> &requests,
                                ConversionStop &stop, BatchProgress *progress)
{
    QList<DeckOutcome> outcomes(requests.size());
    std::mutex outcomesMutex;
    const auto record = [&outcomes, &outcomesMutex](qsizetype index, ConversionHost &laneHost,
                                                    Conversion &conversion) {
        {
            const std::lock_guard lock(outcomesMutex);
            DeckOutcome &outcome = outcomes[index];
            outcome.converted = conversion.converted();
            outcome.failure = conversion.failure();
            outcome.written = conversion.written();
        }
        if (CConversionLog *log = laneHost.conversionLog(); log && conversion.attempted())
            log->WriteLogLine(conversion.logLine());
    };
    host.presentationProgress = progress;
    DeckQueue decks(requests.size());

    // Converts decks taken from the queue with the office of `run` until none is left. False
    // when that office could not be started; its deck went back to the queue.
    const auto convertTaken = [&](ConversionRun &run, ConversionHost &laneHost,
                                  const std::function<void()> &officeStarted) {
        while (const std::optional<qsizetype> taken = decks.take()) {
            const qsizetype index = *taken;
            if (progress)
                progress->deckStarted(static_cast<int>(index + 1),
                                      static_cast<int>(requests.size()));
            std::unique_ptr<Conversion> conversion = run.newConversion(requests[index]);
            if (run.queue().drawing(conversion->plannedDestination()))
                run.queue().finish();
            if (!conversion->plan(laneHost)) {
                record(index, laneHost, *conversion);
                continue;
            }
            if (!run.prepare()) {
                // Its output lock goes with it, for the office that takes the deck instead.
                conversion.reset();
                decks.giveBack(index);
                return false;
            }
            officeStarted();
            run.queue().print(std::move(conversion), [&record, &laneHost, index](Conversion &done) {
                record(index, laneHost, done);
            });
        }
        return true;
    };

    // The first office is the batch host's. Once it has started, as many more as the machine
    // can keep busy take decks from the same queue, each with a host and a run of its own.
    std::vector<std::unique_ptr<OfficeLaneHost>> laneHosts;
    std::vector<std::thread> lanes;
    bool moreOfficesConsidered = false;
    const auto startMoreOffices = [&] {
        if (std::exchange(moreOfficesConsidered, true) || stop.isRequested())
            return;
        for (int more = BatchOfficeCount(requests.size()) - 1; more > 0; --more) {
            OfficeLaneHost &laneHost =
                *laneHosts.emplace_back(std::make_unique<OfficeLaneHost>(host));
            lanes.emplace_back([&convertTaken, &laneHost, &stop] {
                ConversionRun run(laneHost, stop);
                convertTaken(run, laneHost, [] {});
            });
        }
    };
    {
        ConversionRun run(host, stop);
        bool started = convertTaken(run, host, startMoreOffices);
        for (std::thread &lane : lanes)
            lane.join();
        // A deck that another office could not start on comes back to the first one.
        if (started)
            started = convertTaken(run, host, [] {});
        if (!started) {
            // Without the first office no deck can be converted: each one left says why.
            while (const std::optional<qsizetype> index = decks.take())
                outcomes[*index].failure = host.lastFailure();
        }
    }
    host.presentationProgress = nullptr;
    return outcomes;
}
