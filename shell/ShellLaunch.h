#pragma once

#include <QString>

// Handing things to the desktop: a web address to the browser, the help pages, the folder that
// holds a file, a command line to a new process. Nothing goes through a shell.

// The launch results, in the convention of the desktop's launch functions: above 32 is success.
inline constexpr int LaunchStarted = 32;
inline constexpr int LaunchFileNotFound = 2;
inline constexpr int LaunchNoCommand = 3;

// Opens a web address in the browser. When neither the desktop nor the system's browser command
// can open it, tells the user to type the address in a browser.
void OpenUrl(const QString &url);

// Opens the help pages (overview.htm) in the browser.
void OpenHelpFile();
// Where OpenHelpFile looks for the first help page; empty when the help folder cannot be found.
QString HelpFilePath();

// Opens the folder that holds `path` in the file manager; an empty path does nothing.
void OpenContainingFolder(const QString &path);

// Starts a command line, split into program and arguments with QProcess::splitCommand, detached
// and without a shell. LaunchStarted (32) when the program was started, LaunchFileNotFound (2)
// when it could not be, LaunchNoCommand (3) when no command line was given (null, empty or only
// blanks). `showState` has no meaning on Linux and is accepted for the callers' sake.
int LaunchCommandLine(const QString &commandLine, int showState = 0);

// `argument` written so that LaunchCommandLine's split gives it back as exactly one argument,
// whatever blanks or double quotes it holds. The split has no form for an empty argument: an
// empty text quotes to "" and vanishes.
QString QuoteCommandArgument(const QString &argument);
