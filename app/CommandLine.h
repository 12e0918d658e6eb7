#pragma once

#include "app/CommandLineOptions.h"

#include <QString>
#include <QStringList>

// The command line as one run reads it: the options, the presentations and the output, settled
// once from the arguments. Nothing here touches a file or a process-wide record.
struct ParsedCommandLine
{
    CommandLineOptionsRecord options;
    // The presentations to convert (or, with "--window", to list): every "-i", then the
    // arguments that are not options, in the order given.
    QStringList decks;
    // "-o", or without it the last argument when it names an image format and a presentation
    // comes before it.
    QString output;
    // Why the arguments cannot be used, in words for the user; empty when they can.
    QString failure;

    bool failed() const { return !failure.isEmpty(); }
    // The arguments ask for the window rather than a conversion.
    bool opensWindow() const { return !failed() && options.window; }
};

// `arguments` as the process got them (element 0 is the program). An argument that looks like an
// option and is none is refused rather than passed over: with options that change the result, a
// typo must not pass silently. After "--" every argument is a presentation.
ParsedCommandLine ParseCommandLine(const QStringList &arguments);

// The help that "--help" prints: the usage text, then the forms of the command line, the options
// of one run and the exit statuses.
QString HelpText();
