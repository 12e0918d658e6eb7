#include "app/CommandLineMode.h"

#include "app/ArgTable.h"
#include "app/CommandLineOptions.h"
#include "app/TerminalProgress.h"
#include "engine/BatchConversion.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "settings/ConversionSettings.h"
#include "shell/FolderHelpers.h"

#include <QFileInfo>
#include <cstdio>

using namespace Qt::StringLiterals;

void PrintCommandLineError(const QString &message)
{
    QString line = u"slidemk: "_s + message;
    line.replace(u'\n', u' ');
    std::fputs((line.trimmed() + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

namespace {

// Arguments that the parser left: a second file from a shell glob, a mistyped option. They are
// ignored as before, but the user is told, since a dropped file is easy to miss.
void noteIgnoredArguments(const QStringList &ignored)
{
    if (ignored.isEmpty())
        return;
    PrintCommandLineError(u"ignored %1: %2 (only the presentation after -i is converted; see "
                          u"slidemk -h)"_s.arg(ignored.size() == 1 ? u"argument"_s : u"arguments"_s,
                                               ignored.join(u' ')));
}

QString unreadableReason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return u"%1: no such file"_s.arg(path);
    if (info.isDir())
        return u"%1 is a folder, not a presentation"_s.arg(path);
    return u"%1 cannot be read (permission denied)"_s.arg(path);
}

} // namespace

bool ConvertFromCommandLine(const QString &inputPath, const QString &outputPath,
                            ConversionHost &mainWindow)
{
    const CommandLineOptionsRecord &options = CommandLineOptions();
    ConversionRequest request;
    request.sourcePath = inputPath;
    request.outputPath = outputPath;
    request.pages = {options.firstPage, options.lastPage};
    request.separatePages = options.separatePages;
    request.replaceExisting = options.overwrite;
    request.settings = ConversionSettings();
    TerminalProgress progress;
    ConversionStop stop;
    const QList<DeckOutcome> outcomes = ConvertBatch(mainWindow, {request}, stop, &progress);
    const DeckOutcome &outcome = outcomes.constFirst();
    if (!outcome.converted)
        mainWindow.noteFailure(outcome.failure);
    return outcome.converted;
}

int RunCommandLineMode(QStringList arguments, ConversionHost &mainWindow, CommandLineUi &ui)
{
    commandLineMode = true;
    int argc = static_cast<int>(arguments.size());
    QString failure;
    const bool parsed = ParseArgs(argc, arguments, &failure);
    // The long forms every command-line tool knows sit outside the option table: the parser
    // leaves them, like any argument it does not know.
    QStringList ignored = arguments.mid(1);
    const bool longHelp = ignored.removeAll(u"--help"_s) > 0;
    const bool version = ignored.removeAll(u"--version"_s) > 0;
    const CommandLineOptionsRecord &options = CommandLineOptions();
    if (!parsed || options.showUsage || longHelp) {
        if (!parsed)
            PrintCommandLineError(failure);
        ui.showUsageDialog(UsageText(), false);
        return ExitUsage;
    }
    noteIgnoredArguments(ignored);
    if (version) {
        std::fputs("slidemk " SLIDEMINT_VERSION "\n", stdout);
        std::fflush(stdout);
        return ExitConverted;
    }
    ui.showMinimizedWindow();
    if (options.inputPath.isEmpty())
        return ExitConverted;
    if (!FileExists(options.inputPath)) {
        ui.showUsageDialog(u"The source file doesn't exist.\r\n"_s, true);
        PrintCommandLineError(unreadableReason(options.inputPath));
        return ExitSourceUnreadable;
    }
    if (ConvertFromCommandLine(options.inputPath, options.outputPath, mainWindow))
        return ExitConverted;
    PrintCommandLineError(mainWindow.lastFailure());
    return ExitConversionFailed;
}
