/*
 * Turns a parsed command line and the stored settings into a plan, or into one refusal with its
 * exit code, and the caller acts on it. PlanCommandLine first checks what "-o" names. It then
 * picks the format with chooseFormat and lays the run's options over a copy of the stored
 * settings. Finally it builds one request per presentation, refusing the whole run when two would
 * write the same file. Every refusal goes through refused(), so a refused plan carries no decks
 * and no folder to make.
 */
#include "app/CommandLinePlan.h"

#include "app/CommandLineExitCode.h"
#include "app/RunOptions.h"
#include "engine/OutputNaming.h"
#include "engine/SettingsCheck.h"
#include "platform/ReadableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// "-o" names a folder: one that exists, or a name ending in '/', made for the run.
bool namesFolder(const QString &output)
{
    // An empty "-o" is never a folder. "out/" counts even when it does not exist yet, while "out"
    // counts only when a folder of that name exists.
    return !output.isEmpty() && (output.endsWith(u'/') || QFileInfo(output).isDir());
}

// The plan is otherwise empty, so a caller that sees the refusal has no decks or folder to act on.
CommandLinePlan refused(const QString &reason, int code)
{
    CommandLinePlan plan;
    plan.refusal = reason;
    plan.refusalCode = code;
    return plan;
}

// The format of this run: the extension of "-o" when it names a file, else "--format", else
// the stored default. None when "-o" names no known format or the stored one is none of the
// seven: the conversion then fails with its own reason, as it always has.
struct FormatChoice
{
    std::optional<OutputFormat> format;
    QString refusal;
};

// The order of checks decides the winner. A bad "--format" name is refused even when "-o" names a
// known extension. Then a file output's extension, then "--format", then the stored number.
// FormatCodeFromPath's code n stands for format n - 1, and a code of 0 or less means an unknown
// extension.
FormatChoice chooseFormat(const ParsedCommandLine &command, bool intoFolder,
                          const ConversionSettingsRecord &settings)
{
    std::optional<OutputFormat> named;
    if (command.options.format) {
        named = FormatFromName(*command.options.format);
        if (!named)
            return {std::nullopt, u"--format %1 is not a format; use %2"_s.arg(
                                      *command.options.format, FormatNameList())};
    }
    if (!intoFolder && !command.output.isEmpty()) {
        const int code = FormatCodeFromPath(command.output);
        if (code <= 0)
            return {named, {}};
        const auto fromName = static_cast<OutputFormat>(code - 1);
        // For example, "--format png -o talk.jpg" is refused here, while "--format jpg -o
        // talk.jpg" goes on.
        if (named && *named != fromName)
            return {std::nullopt, u"--format %1 does not match the output %2"_s.arg(
                                      *command.options.format, command.output)};
        return {fromName, {}};
    }
    if (named)
        return {named, {}};
    // The stored number is used only when isValidOutputFormat accepts it.
    if (isValidOutputFormat(settings.nFileFormat))
        return {static_cast<OutputFormat>(settings.nFileFormat), {}};
    return {};
}

} // namespace

CommandLinePlan PlanCommandLine(const ParsedCommandLine &command,
                                const ConversionSettingsRecord &storedSettings)
{
    const CommandLineOptionsRecord &options = command.options;
    const QString &output = command.output;
    const bool intoFolder = namesFolder(output);
    // For example, two presentations with "-o talk.png" are refused, since both would write that
    // one file.
    if (command.decks.size() > 1 && !output.isEmpty() && !intoFolder)
        return refused(u"with %1 presentations, -o must name a folder (an existing one, or a "
                       u"name ending in /), not %2"_s.arg(command.decks.size())
                           .arg(output),
                       ExitUsage);
    if (intoFolder && QFileInfo::exists(output) && !QFileInfo(output).isDir())
        return refused(u"%1 is a file, not a folder"_s.arg(output), ExitUsage);

    const FormatChoice choice = chooseFormat(command, intoFolder, storedSettings);
    if (!choice.refusal.isEmpty())
        return refused(choice.refusal, ExitUsage);
    // A copy, so the stored settings the caller passed in are never changed by this run's options.
    ConversionSettingsRecord settings = storedSettings;
    // A bad run option is a usage error, while a stored value that fails its check is a conversion
    // failure.
    if (choice.format) {
        if (const QString problem = ApplyRunOptions(options, *choice.format, settings);
            !problem.isEmpty())
            return refused(problem, ExitUsage);
        // The stored values that this run keeps are checked as well, before the office starts.
        if (const QString problem = FormatSettingsProblem(*choice.format, settings);
            !problem.isEmpty())
            return refused(problem, ExitConversionFailed);
    } else if (intoFolder) {
        // Composing names inside a folder needs an extension, so a folder output cannot go on
        // without a format.
        return refused(u"the stored output format %1 is not one of the seven formats; choose one "
                       u"with --format"_s.arg(storedSettings.nFileFormat),
                       ExitConversionFailed);
    }
    if (const QString problem = platform::PathLengthProblem(output); !problem.isEmpty())
        return refused(problem, ExitConversionFailed);

    CommandLinePlan plan;
    // Where each deck's output goes, to find two decks that would write one name.
    QHash<QString, QString> deckWriting;
    const QString extension = choice.format ? OutputExtensions()[*choice.format] : QString();
    // The stored folder counts only when nFolder is 1; otherwise an empty folder is passed to
    // ComposeOutputPath.
    const QString settingsFolder = settings.nFolder == 1 ? settings.strFolder : QString();
    for (const QString &deck : command.decks) {
        // An unreadable deck stays in the plan with no request. The loop moves on to the next one,
        // and the deck takes no part in the clash check.
        PlannedDeck planned{deck, std::nullopt, platform::UnreadableFileReason(deck)};
        if (!planned.unreadable.isEmpty()) {
            plan.decks.append(planned);
            continue;
        }
        ConversionRequest request;
        request.sourcePath = deck;
        request.outputPath = intoFolder ? ComposeOutputPath({}, deck, output, extension) : output;
        request.pages = {options.firstPage, options.lastPage};
        request.separatePages = options.separatePages;
        request.replaceExisting = options.overwrite;
        request.settings = settings;

        // With no "-o", this is the name the conversion would compose from the stored folder. It
        // is used only for the clash and length checks; the request's output path stays empty.
        const QString written = !request.outputPath.isEmpty()
                                    ? request.outputPath
                                    : ComposeOutputPath({}, deck, settingsFolder, extension);
        if (!written.isEmpty()) {
            // Cleaned absolute paths, so "a/../x.png" and "x.png" give one key and are found to
            // clash.
            const QString key = QDir::cleanPath(QFileInfo(written).absoluteFilePath());
            // The first clash refuses the whole run, naming the deck that claimed the name first.
            if (const auto clash = deckWriting.constFind(key); clash != deckWriting.cend())
                return refused(
                    u"%1 and %2 would both be written as %3; nothing was converted"_s.arg(
                        *clash, deck, written),
                    ExitUsage);
            deckWriting.insert(key, deck);
            if (const QString problem = platform::PathLengthProblem(written); !problem.isEmpty())
                return refused(problem, ExitConversionFailed);
        }
        planned.request = request;
        plan.decks.append(planned);
    }
    // Recorded only when missing, and only once every check above has passed.
    if (intoFolder && !QFileInfo::exists(output))
        plan.folderToMake = output;
    return plan;
}
