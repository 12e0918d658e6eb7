#pragma once

#include <QString>
#include <QStringList>

class ConversionHost;

// The exit codes of a command-line run. The shell sees the low 8 bits: 0, 255, 254, 253.
enum CommandLineExitCode : int {
    ExitConverted = 0, // converted, or nothing to do (no "-i")
    ExitSourceUnreadable = -1,
    ExitConversionFailed = -2,
    ExitUsage = -3,
};

// What the command-line run needs from the window around it.
class CommandLineUi
{
public:
    virtual ~CommandLineUi() = default;
    // The usage dialog with `text`; where there is no display the text is printed instead, the
    // usage on standard output and an error on standard error.
    virtual void showUsageDialog(const QString &text, bool isError) = 0;
    // The main window stays minimised while the command line runs.
    virtual void showMinimizedWindow() = 0;
};

// Runs the command line `arguments` (element 0 is the program; at least one more) and gives the
// process exit code. Sets commandLineMode before parsing. Every failure also leaves one line on
// standard error that says what went wrong.
int RunCommandLineMode(QStringList arguments, ConversionHost &mainWindow, CommandLineUi &ui);

// Converts the one presentation named by "-i" into `outputPath` (or the path the settings give),
// writes one log line for an attempted conversion and quits the office. True when converted.
bool ConvertFromCommandLine(const QString &inputPath, const QString &outputPath,
                            ConversionHost &mainWindow);

// Prints "slidemk: <message>" as one line on standard error.
void PrintCommandLineError(const QString &message);
