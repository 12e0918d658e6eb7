#include "engine/BatchConversion.h"

#include "engine/Conversion.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionRun.h"
#include "engine/ConversionStop.h"
#include "log/CConversionLog.h"

using namespace Qt::StringLiterals;

QList<DeckOutcome> ConvertBatch(ConversionHost &host, const QList<ConversionRequest> &requests,
                                ConversionStop &stop, BatchProgress *progress)
{
    QList<DeckOutcome> outcomes(requests.size());
    const auto record = [&host, &outcomes](qsizetype index, Conversion &conversion) {
        DeckOutcome &outcome = outcomes[index];
        outcome.converted = conversion.converted();
        outcome.failure = conversion.failure();
        outcome.written = conversion.written();
        if (CConversionLog *log = host.conversionLog(); log && conversion.attempted())
            log->WriteLogLine(conversion.logLine());
    };
    host.presentationProgress = progress;
    ConversionRun run(host, stop);
    for (qsizetype index = 0; index < requests.size(); ++index) {
        if (progress)
            progress->deckStarted(static_cast<int>(index + 1), static_cast<int>(requests.size()));
        std::unique_ptr<Conversion> conversion = run.newConversion(requests[index]);
        if (run.queue().drawing(conversion->plannedDestination()))
            run.queue().finish();
        if (!conversion->plan(host)) {
            record(index, *conversion);
            continue;
        }
        if (!run.prepare()) {
            // Without the office no deck can be converted: each says why.
            for (qsizetype rest = index; rest < requests.size(); ++rest)
                outcomes[rest].failure = host.lastFailure();
            break;
        }
        run.queue().print(std::move(conversion),
                          [&record, index](Conversion &done) { record(index, done); });
    }
    run.end();
    host.presentationProgress = nullptr;
    return outcomes;
}
