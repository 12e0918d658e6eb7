#include "app/CommandLineMode.h"

#include "app/ArgTable.h"
#include "app/CommandLineOptions.h"
#include "app/CommandLinePlan.h"
#include "app/TerminalProgress.h"
#include "engine/BatchConversion.h"
#include "engine/ConversionStop.h"
#include "platform/TerminationSignals.h"
#include "platform/UserPrompt.h"
#include "settings/ConversionSettings.h"

#include <QDir>
#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

void PrintCommandLineError(const QString &message)
{
    QString line = u"slidemk: "_s + message;
    line.replace(u'\n', u' ');
    // A file name must not move the cursor or clear the screen of whoever reads the line.
    line = EscapeControlCharacters(line.trimmed());
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void PrintedUsage::showUsageDialog(const QString &text, bool isError)
{
    QString plain = text;
    plain.remove(u'\r');
    std::FILE *stream = isError ? stderr : stdout;
    std::fputs(plain.toUtf8().constData(), stream);
    std::fflush(stream);
}

namespace {

// While a run shows its progress line, a message from the engine (the prompts it prints on the
// command line) starts on a cleared line instead of behind the progress.
class LineClearingPrompt : public platform::UserPrompt
{
public:
    explicit LineClearingPrompt(TerminalProgress &progress)
        : m_progress(progress)
        , m_previous(platform::installUserPrompt(this))
    {}
    ~LineClearingPrompt() override { platform::installUserPrompt(m_previous); }
    LineClearingPrompt(const LineClearingPrompt &) = delete;
    LineClearingPrompt &operator=(const LineClearingPrompt &) = delete;

    platform::PromptAnswer ask(const platform::PromptRequest &request) override
    {
        m_progress.clear();
        if (m_previous)
            return m_previous->ask(request);
        platform::ConsolePrompt console;
        return console.ask(request);
    }

private:
    TerminalProgress &m_progress;
    platform::UserPrompt *m_previous;
};

// The outcome of the batch, and the signal that stopped it (0 when none did).
struct StoppableBatch
{
    QList<DeckOutcome> outcomes;
    int stoppedBy = 0;
};

// Converts `requests` while SIGINT, SIGTERM and SIGHUP stop them through their own stop. The
// signal thread only asks for the stop; this thread winds the batch down and ends the run, so
// nothing touches the run's files after the process has begun to end.
StoppableBatch convertUntilStopped(ConversionHost &host, const QList<ConversionRequest> &requests,
                                   TerminalProgress &progress)
{
    ConversionStop stop;
    std::atomic<int> stoppedBy{0};
    StoppableBatch batch;
    {
        const TerminationSignalThread signalThread([&stop, &stoppedBy](int signalNumber) {
            int none = 0;
            stoppedBy.compare_exchange_strong(none, signalNumber);
            stop.request();
        });
        const LineClearingPrompt prompt(progress);
        batch.outcomes = ConvertBatch(host, requests, stop, &progress);
    }
    progress.clear();
    batch.stoppedBy = stoppedBy.load();
    return batch;
}

} // namespace

std::optional<int> AnswerWithoutConverting(const ParsedCommandLine &command, CommandLineUi &ui)
{
    if (command.failed()) {
        PrintCommandLineError(command.failure);
        ui.showUsageDialog(UsageText(), true);
        return ExitUsage;
    }
    const CommandLineOptionsRecord &options = command.options;
    if (options.longHelp) {
        std::fputs(HelpText().toUtf8().constData(), stdout);
        std::fflush(stdout);
        return ExitConverted;
    }
    if (options.showVersion) {
        std::fputs("slidemk " SLIDEMINT_VERSION "\n", stdout);
        std::fflush(stdout);
        return ExitConverted;
    }
    if (options.showUsage) {
        ui.showUsageDialog(UsageText(), false);
        return ExitUsage;
    }
    return std::nullopt;
}

int RunCommandLineMode(const ParsedCommandLine &command, ConversionHost &host, CommandLineUi &ui)
{
    commandLineMode = true;
    if (const std::optional<int> answered = AnswerWithoutConverting(command, ui))
        return *answered;
    const CommandLinePlan plan = PlanCommandLine(command, ConversionSettings());
    if (!plan.refusal.isEmpty()) {
        PrintCommandLineError(plan.refusal);
        return plan.refusalCode;
    }
    if (plan.decks.isEmpty())
        return ExitConverted;

    const bool several = plan.decks.size() > 1;
    QList<ConversionRequest> requests;
    for (const PlannedDeck &deck : plan.decks) {
        if (deck.request) {
            requests.append(*deck.request);
            continue;
        }
        // A box shows the usage dialog's short text; the line below says what is wrong.
        if (!several && ui.showsBoxes())
            ui.showUsageDialog(u"The source file doesn't exist.\r\n"_s, true);
        PrintCommandLineError(deck.unreadable);
    }
    if (requests.isEmpty())
        return ExitSourceUnreadable;
    if (!plan.folderToMake.isEmpty() && !QDir().mkpath(plan.folderToMake)) {
        PrintCommandLineError(u"the folder %1 cannot be made"_s.arg(plan.folderToMake));
        return ExitConversionFailed;
    }

    TerminalProgress progress;
    const StoppableBatch batch = convertUntilStopped(host, requests, progress);
    // A folder made for this run and left empty by it goes again.
    if (!plan.folderToMake.isEmpty())
        QDir().rmdir(plan.folderToMake);

    int exitCode = ExitConverted;
    bool stoppedDeck = false;
    qsizetype next = 0;
    for (const PlannedDeck &deck : plan.decks) {
        if (!deck.request) {
            if (exitCode == ExitConverted)
                exitCode = ExitSourceUnreadable;
            continue;
        }
        const DeckOutcome outcome = batch.outcomes.value(next++);
        if (outcome.converted)
            continue;
        // A stop ends the decks under way and to come; they are not failures of their own.
        if (batch.stoppedBy != 0) {
            stoppedDeck = true;
            continue;
        }
        const QString reason =
            outcome.failure.isEmpty() ? u"the conversion failed"_s : outcome.failure;
        PrintCommandLineError(several ? u"%1: %2"_s.arg(deck.sourcePath, reason) : reason);
        if (exitCode == ExitConverted)
            exitCode = ExitConversionFailed;
    }
    if (stoppedDeck) {
        progress.printLine(u"slidemk: stopped"_s);
        return ExitAfterSignal + batch.stoppedBy;
    }
    return exitCode;
}
