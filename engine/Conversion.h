#pragma once

#include "engine/ConversionRequest.h"
#include "engine/OutputPlan.h"

#include <QString>
#include <QStringList>
#include <memory>

class ConversionHost;
class ConversionStop;

// One presentation on its way to images, with everything that belongs to it alone: the request,
// the names it will write and their staging (its OutputPlan), its print file in the run folder,
// the stop it obeys, and its outcome. Its steps run in order, each only when the one before
// succeeded: plan() and print() on the thread that talks to the office, draw() on any thread.
class Conversion
{
public:
    // `printFile` is the path of the print file, in the private folder of the run.
    Conversion(ConversionRequest request, const ConversionStop &stop, QString printFile);
    ~Conversion();
    Conversion(const Conversion &) = delete;
    Conversion &operator=(const Conversion &) = delete;

    const ConversionRequest &request() const { return m_request; }

    // The path or page-file pattern the request names before any check; empty when its
    // settings name no format.
    QString plannedDestination() const;

    // Settles and checks the output (format, settings, names known before the office starts)
    // and takes the output's lock. Nothing is written yet.
    bool plan(ConversionHost &host);
    // The office prints the presentation into the print file; then every name the pages will
    // get is known and checked.
    bool print(ConversionHost &host);
    // Draws the print file into the staging folder beside the destination and puts the whole
    // set in place. Uses no state of `host` but its render, so it may run while the office
    // prints the next presentation.
    bool draw(ConversionHost &host);

    bool converted() const { return m_converted; }
    bool stopped() const { return m_stopped; }
    // Why the conversion did not take place, in words for the user.
    const QString &failure() const { return m_failure; }
    // The files written, in page order.
    const QStringList &written() const { return m_written; }
    // Whether the conversion was attempted: the office printed it and no name check refused it.
    // Only then does it get a log line; a refusal leaves a list entry as it was.
    bool attempted() const { return m_attempted && !m_refused; }
    // Its line in the conversion log.
    QString logLine() const;

private:
    bool fail(const QString &reason);
    bool stopIfAsked();

    ConversionRequest m_request;
    const ConversionStop &m_stop;
    QString m_printFile;
    std::unique_ptr<OutputPlan> m_plan;
    QStringList m_names;
    int m_pageCount = 0;
    bool m_attempted = false;
    bool m_refused = false;
    bool m_converted = false;
    bool m_stopped = false;
    QString m_failure;
    QStringList m_written;
};
