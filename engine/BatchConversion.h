#pragma once

#include "engine/ConversionRequest.h"
#include "engine/PresentationProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

class ConversionHost;
class ConversionStop;

// How a batch shows its progress to the one who waits for it (a terminal's progress line).
class BatchProgress : public PresentationProgress
{
public:
    // Deck `number` of `count` (from 1) is the one now printed.
    virtual void deckStarted(int number, int count) = 0;
};

// What became of one deck of a batch.
struct DeckOutcome
{
    bool converted = false;
    // Why not, in words for the user; empty when converted.
    QString failure;
    // The files written, in page order.
    QStringList written;
};

// Converts every request in order with one office, kept running for the whole batch: the office
// prints deck k+1 while deck k is drawn. Each deck's names are checked before the office starts
// on it, each deck gets one log line, and a deck that fails does not stop the others. A stop
// abandons the deck under way, which leaves nothing behind, and starts no further deck. The
// outcomes come in request order; a deck the stop kept from running is not converted, with the
// failure "stopped".
QList<DeckOutcome> ConvertBatch(ConversionHost &host, const QList<ConversionRequest> &requests,
                                ConversionStop &stop, BatchProgress *progress = nullptr);
