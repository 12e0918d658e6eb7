#pragma once

#include <QString>

// Handing things to the desktop: a web address to the browser, the help pages, the folder that
// holds a file, a command line to a new process. Nothing goes through a shell.

// Opens a web address in the browser. When neither the desktop nor the system's browser command
// can open it, tells the user to type the address in a browser.
void OpenUrl(const QString &url);

// Opens the help pages (overview.htm) in the browser.
void OpenHelpFile();
// Where OpenHelpFile looks for the first help page.
QString HelpFilePath();

// Opens the folder that holds `path` in the file manager; an empty path does nothing.
void OpenContainingFolder(const QString &path);

// Starts a command line, split into program and arguments, detached. 32 when the program was
// started, 2 when it could not be, 3 when no command line was given.
int LaunchCommandLine(const QString &commandLine, int showState = 0);
