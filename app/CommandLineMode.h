#pragma once

#include "app/CommandLine.h"
#include "app/CommandLineExitCode.h"

#include <QString>
#include <optional>

class ConversionHost;

// How the command line shows the usage and the short messages that the usage dialog shows.
class CommandLineUi
{
public:
    virtual ~CommandLineUi() = default;
    // Whether showUsageDialog opens a box: only on a screen, and never while a terminal is
    // attached, whose person reads the terminal.
    virtual bool showsBoxes() const = 0;
    // The usage dialog with `text`, or the text printed instead: on standard output, or on
    // standard error when `isError`.
    virtual void showUsageDialog(const QString &text, bool isError) = 0;
};

// Prints what a box would show.
class PrintedUsage : public CommandLineUi
{
public:
    bool showsBoxes() const override { return false; }
    void showUsageDialog(const QString &text, bool isError) override;
};

// The answers that convert nothing: a command line that cannot be used (its reason, then the
// usage, 253), "--help" and "--version" or "-V" (on standard output, 0), "-h" or "-?" (the
// usage, 253). None when `command` asks for a conversion. Takes no lock and touches no file.
std::optional<int> AnswerWithoutConverting(const ParsedCommandLine &command, CommandLineUi &ui);

// Runs what `command` asks for with `host` and gives the exit code: the answers above, else
// every presentation converted with one office. Every check of names and settings comes before
// the office starts. SIGINT, SIGTERM and SIGHUP stop the run; it then ends with 128 and the
// signal's number after "slidemk: stopped", unless every presentation was already converted.
// Sets commandLineMode. Every failure also leaves one line on standard error that says what
// went wrong.
int RunCommandLineMode(const ParsedCommandLine &command, ConversionHost &host, CommandLineUi &ui);

// Prints "slidemk: <message>" as one line on standard error.
void PrintCommandLineError(const QString &message);
