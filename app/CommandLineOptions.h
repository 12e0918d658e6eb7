#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The values of the command-line options. Only the parser writes them; the command-line mode
// and the conversion read them afterwards.
struct CommandLineOptionsRecord
{
    qint32 firstPage = 0;
    qint32 lastPage = 100000;
    // Every "-i" in the order given: one call converts them all.
    QStringList inputPaths;
    QString outputPath;
    bool separatePages = false;
    bool overwrite = false;
    bool showUsage = false;

    // The options of one run, over the stored settings and never saved; unset when not given.
    std::optional<QString> format;
    std::optional<qint32> resolution;
    std::optional<qint32> quality;
    std::optional<QString> colour;
    bool smooth = false;
    bool noSmooth = false;

    // Answers that convert nothing: "--help", "--version" and "-V".
    bool longHelp = false;
    bool showVersion = false;
    // "--window": open the window with the presentations named in its list.
    bool window = false;

    bool operator==(const CommandLineOptionsRecord &) const = default;
};

CommandLineOptionsRecord &CommandLineOptions();

// Set as soon as the process is known to have arguments, before parsing; never cleared. While it
// is set the engine shows no automation errors, in-use message or replace question.
extern bool commandLineMode;
