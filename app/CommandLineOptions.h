#pragma once

#include <QString>

// The values of the command-line options. Only the parser writes them; the command-line mode
// and the conversion read them afterwards.
struct CommandLineOptionsRecord
{
    qint32 firstPage = 0;
    qint32 lastPage = 100000;
    QString inputPath;
    QString outputPath;
    bool separatePages = false;
    bool overwrite = false;
    bool showUsage = false;
};

CommandLineOptionsRecord &CommandLineOptions();

// Set as soon as the process is known to have arguments, before parsing; never cleared. While it
// is set the engine shows no automation errors, in-use message or replace question.
extern bool commandLineMode;
