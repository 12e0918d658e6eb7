#include "app/CToolbarListApp.h"

#include "app/CCommandUsage.h"
#include "app/CommandLine.h"
#include "app/CommandLineHost.h"
#include "app/CommandLineMode.h"
#include "app/QtPlatformChoice.h"
#include "log/CConversionLog.h"
#include "platform/DesktopLauncher.h"
#include "platform/InstanceLock.h"
#include "platform/Terminal.h"
#include "platform/TerminationSignals.h"
#include "platform/UserPrompt.h"
#include "platform/office/OfficeBridge.h"
#include "settings/ConversionSettings.h"
#include "ui/main/ApplicationIdentity.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/GuiPrompt.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QStringList decodedArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

// On the command line, standard error carries only the program's own lines; Qt's notes about the
// desktop session go there only when SLIDEMINT_DEBUG is set.
void quietMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("SLIDEMINT_DEBUG"))
        std::fputs((message + u'\n').toUtf8().constData(), stderr);
}

// Shows the usage dialog where a person at a screen can answer it and no terminal is attached;
// prints its text otherwise.
class UsageDialogs : public PrintedUsage
{
public:
    explicit UsageDialogs(bool onScreen)
        : m_boxes(onScreen && !platform::TerminalAttached())
    {}
    bool showsBoxes() const override { return m_boxes; }
    void showUsageDialog(const QString &text, bool isError) override
    {
        if (!m_boxes) {
            PrintedUsage::showUsageDialog(text, isError);
            return;
        }
        CCommandUsage usage;
        usage.setText(text);
        usage.exec();
    }

private:
    bool m_boxes;
};

// The window's boxes (where there is a screen) and the desktop launcher, for as long as it lives.
class InstalledServices
{
public:
    InstalledServices(platform::UserPrompt *prompt, platform::DesktopLauncher *launcher)
    {
        if (prompt)
            platform::installUserPrompt(prompt);
        platform::installDesktopLauncher(launcher);
    }
    ~InstalledServices()
    {
        platform::installUserPrompt(nullptr);
        platform::installDesktopLauncher(nullptr);
    }
    InstalledServices(const InstalledServices &) = delete;
    InstalledServices &operator=(const InstalledServices &) = delete;
};

// Tells the user about a problem found at start: one line on standard error for the command
// line, a box for the window (printed instead where there is no screen).
void reportAtStart(const QString &text, bool commandLine)
{
    if (commandLine)
        PrintCommandLineError(text);
    else
        platform::showMessage(text, u"Slidemint"_s, platform::PromptIcon::Exclamation);
}

void reportSettingsProblem(bool commandLine)
{
    const QString problem = SettingsLoadProblem();
    if (problem.isEmpty())
        return;
    reportAtStart(problem, commandLine);
    CConversionLog::AppendToDailyLog(problem);
}

} // namespace

int RunSlidemint(int argc, char **argv)
{
    // The arguments are the program's alone: Qt is given none of them, so a file named like one
    // of Qt's own options ("-style", "-platform") reaches the parser unchanged.
    const QStringList arguments = decodedArguments(argc, argv);
    const ParsedCommandLine command = ParseCommandLine(arguments);
    // Arguments ask for a conversion, unless they only hand the window its presentations (a
    // file manager's "Open with").
    const bool commandLine = arguments.size() > 1 && !command.opensWindow();
    const bool terminal = platform::TerminalAttached();
    // Answers that need no screen come at once: they take no lock, write no file and open no
    // box, so they work beside any other copy and into a pipe.
    if (commandLine && (terminal || command.options.longHelp || command.options.showVersion)) {
        PrintedUsage printed;
        if (const std::optional<int> answered = AnswerWithoutConverting(command, printed))
            return *answered;
    }

    // Without a usable display (SSH, CI, containers, a stale DISPLAY) the command line runs on
    // the offscreen platform and prints what boxes would show; the window itself needs a display.
    // A command line on a terminal prints them anyway, so it needs no display at all.
    const QtPlatformChoice platform = chooseQtPlatform(commandLine);
    if (!commandLine && platform.noDisplayNamed) {
        PrintCommandLineError(u"no display to open the window on (%1); see slidemk --help for "
                              "the command line"_s.arg(platform.requested));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM",
            commandLine && terminal ? QByteArray("offscreen") : platform.platforms);
    // Qt's notes on the platforms it could not start are not the user's concern; the window
    // gets Qt's usual messages back once the application object stands.
    const QtMessageHandler qtHandler = qInstallMessageHandler(quietMessageHandler);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    if (!commandLine)
        qInstallMessageHandler(qtHandler);
    const bool onScreen = QGuiApplication::platformName() != u"offscreen"_s;
    if (!commandLine && !onScreen && !platform.offscreenRequested) {
        PrintCommandLineError(u"the display (%1) cannot be opened, and the window needs one; see "
                              "slidemk --help for the command line"_s.arg(platform.requested));
        return 1;
    }
    UsageDialogs usageDialogs(onScreen);
    // The usage and a command line that cannot be used need neither the settings nor the log.
    if (commandLine) {
        if (const std::optional<int> answered = AnswerWithoutConverting(command, usageDialogs))
            return *answered;
    }
    SetApplicationIdentity();

    // The presentation program behind the automation layer: LibreOffice, printing to PDF.
    RegisterOfficeBridge();

    GuiPrompt guiPrompt;
    QtDesktopLauncher desktop;
    const InstalledServices services(onScreen ? &guiPrompt : nullptr, &desktop);

    if (commandLine) {
        // Command-line conversions take no lock: every run has its own temporary names, office
        // and office profile, so any number of them run side by side, and beside an open window.
        // They never write the options back.
        LoadSettings();
        reportSettingsProblem(true);
        CommandLineHost host;
        return RunCommandLineMode(command, host, usageDialogs);
    }

    // A second window ends at once.
    platform::InstanceLock instanceLock;
    if (!instanceLock.tryAcquire(u"mintslide"_s)) {
        // Not another copy: the lock file itself could not be had. Say what and where.
        if (!instanceLock.failure().isEmpty())
            reportAtStart(instanceLock.failure(), false);
        else if (terminal)
            PrintCommandLineError(u"Slidemint is already open"_s);
        return 0;
    }

    LoadSettings();
    reportSettingsProblem(false);
    {
        CToolbarListDlg mainWindow(command.decks);
        guiPrompt.setOwner(&mainWindow);
        // Ended by the session or a terminal, the window stops what it does, closes everything
        // and ends like a normal exit, so the options are still written back.
        TerminationSignals termination;
        // The options are written at once as well: a logout that follows its SIGTERM with
        // SIGKILL may not wait for a stopped conversion to wind down.
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainWindow,
                         [] { SaveSettings(); });
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainWindow,
                         &CTBListGuiBaseDlg::EndFromOutside);
        mainWindow.DoModal();
    }
    SaveSettings();
    return 0;
}
