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

// Converts every request with the offices of BatchOfficeCount, each kept running for the whole
// batch and taking the next deck in request order when it is free: an office prints its next deck
// while its deck before is drawn. Each deck's names are checked before an office starts on it,
// each deck gets one log line, and a deck that fails does not stop the others. A stop abandons
// the decks under way, which leaves nothing behind, and starts no further deck. The outcomes come
// in request order; a deck the stop kept from running is not converted, with the failure
// "stopped".
QList<DeckOutcome> ConvertBatch(ConversionHost &host, const QList<ConversionRequest> &requests,
                                ConversionStop &stop, BatchProgress *progress = nullptr);

// How many offices a batch of `decks` runs at once: one per core, as an office loading a deck
// keeps one core busy and the pages are drawn on every core meanwhile; no more than the decks,
// nor than the memory available gives a gigabyte each. SLIDEMINT_OFFICES sets it.
int BatchOfficeCount(qsizetype decks);
