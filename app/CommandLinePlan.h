#pragma once

#include "app/CommandLine.h"
#include "engine/ConversionRequest.h"

#include <QList>
#include <QString>
#include <optional>

// One presentation of a command-line run: its request, or why it cannot be read.
struct PlannedDeck
{
    QString sourcePath;
    std::optional<ConversionRequest> request;
    // Set when the presentation cannot be read: one line naming it, with the true reason.
    QString unreadable;
};

// Everything a command-line run will do, settled before the office starts: a request for every
// presentation, with the settings of this run (the stored ones, the run's options over them)
// checked once.
struct CommandLinePlan
{
    QList<PlannedDeck> decks;
    // The output folder ("-o FOLDER/") that must be made before the first deck is converted;
    // empty when there is none to make. It is made only once every check has passed, so a run
    // refused for a setting leaves no folder behind.
    QString folderToMake;
    // Why the run cannot start, naming the option, the name or the setting at fault; empty when
    // it can. `refusalCode` is then the exit code.
    QString refusal;
    int refusalCode = 0;
};

// Plans the run of `command` (parsed, not a request for help or the window) over the stored
// `settings`.
CommandLinePlan PlanCommandLine(const ParsedCommandLine &command,
                                const ConversionSettingsRecord &settings);
