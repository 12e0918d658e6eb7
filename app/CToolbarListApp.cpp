#include "app/CToolbarListApp.h"

#include "app/CommandLineMode.h"
#include "app/QtPlatformChoice.h"
#include "log/CConversionLog.h"
#include "platform/DesktopLauncher.h"
#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"
#include "platform/UserPrompt.h"
#include "platform/office/OfficeBridge.h"
#include "settings/ConversionSettings.h"
#include "ui/main/ApplicationIdentity.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/GuiPrompt.h"

#include <QApplication>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>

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

// The signal that stopped a command-line conversion, 0 while none has.
std::atomic<int> commandLineStopSignal{0};
// Standard error as it was before a stop set it aside.
std::atomic<int> stopLineOutput{-1};

// Ends a process whose command-line conversion a signal stopped, once the conversion has given up
// and removed its temporary files: the one line says so, and the status is the shell's for a
// process ended by that signal.
void endStoppedCommandLine()
{
    const int signalNumber = commandLineStopSignal.load();
    if (signalNumber == 0)
        return;
    std::fflush(nullptr);
    const char line[] = "slidemk: stopped\n";
    [[maybe_unused]] const ssize_t written = ::write(stopLineOutput.load(), line, sizeof line - 1);
    ::_exit(128 + signalNumber);
}

// Runs on the signal thread while the main thread converts. The office job and the interpreter
// run under way are abandoned the way the window's Stop abandons them, so the main thread's
// conversion fails at once, cleans up and reaches the process's end. The failures the stop
// causes are not reported: standard error is set aside for the one line that says "stopped".
void StopCommandLine(CToolbarListDlg &mainWindow, int signalNumber)
{
    if (commandLineStopSignal.load() != 0)
        return;
    stopLineOutput = ::dup(STDERR_FILENO);
    if (const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nothing >= 0) {
        ::dup2(nothing, STDERR_FILENO);
        ::close(nothing);
    }
    commandLineStopSignal = signalNumber;
    // A box of the command line (the usage, with a display) closes as the window's would.
    QMetaObject::invokeMethod(&mainWindow, &CTBListGuiBaseDlg::EndFromOutside,
                              Qt::QueuedConnection);
    // A signal that came between two stages finds nothing to abandon; the next stage is caught
    // as it begins. Should the conversion still not end, the process ends here.
    constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        mainWindow.AbandonConversion();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    endStoppedCommandLine();
}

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
    const bool hasArguments = arguments.size() > 1;

    // Without a usable display (SSH, CI, containers, a stale DISPLAY) the command line runs on
    // the offscreen platform and prints what boxes would show; the window itself needs a display.
    const QtPlatformChoice platform = chooseQtPlatform(hasArguments);
    if (!hasArguments && platform.noDisplayNamed) {
        PrintCommandLineError(u"no display to open the window on (%1); see slidemk -h for the "
                              "command line"_s.arg(platform.requested));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", platform.platforms);
    // Qt's notes on the platforms it could not start are not the user's concern; the window
    // gets Qt's usual messages back once the application object stands.
    const QtMessageHandler qtHandler = qInstallMessageHandler(quietMessageHandler);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    if (!hasArguments)
        qInstallMessageHandler(qtHandler);
    const bool onScreen = QGuiApplication::platformName() != u"offscreen"_s;
    if (!hasArguments && !onScreen && !platform.offscreenRequested) {
        PrintCommandLineError(u"the display (%1) cannot be opened, and the window needs one; see "
                              "slidemk -h for the command line"_s.arg(platform.requested));
        return 1;
    }
    SetApplicationIdentity();

    // The presentation program behind the automation layer: LibreOffice, printing to PDF.
    RegisterOfficeBridge();

    GuiPrompt guiPrompt;
    QtDesktopLauncher desktop;
    platform::installDesktopLauncher(&desktop);
    if (onScreen)
        platform::installUserPrompt(&guiPrompt);

    // A second window ends at once. Command-line conversions take no lock: every run has its own
    // temporary names, office and office profile, so any number of them run side by side, and
    // beside an open window.
    platform::InstanceLock instanceLock;
    if (!hasArguments && !instanceLock.tryAcquire(u"mintslide"_s)) {
        // Not another copy: the lock file itself could not be had. Say what and where.
        if (!instanceLock.failure().isEmpty())
            reportAtStart(instanceLock.failure(), false);
        return 0;
    }

    LoadSettings();
    reportSettingsProblem(hasArguments);
    {
        CToolbarListDlg mainWindow(arguments);
        guiPrompt.setOwner(&mainWindow);
        // Ended by the session or a terminal, the window stops what it does, closes everything
        // and ends like a normal exit, so the options are still written back. A command-line
        // conversion blocks this thread, so its signals are taken on a thread of their own.
        std::optional<TerminationSignals> windowTermination;
        std::optional<TerminationSignalThread> commandLineTermination;
        if (hasArguments) {
            // Registered before any office starts, so it runs after the office's own clean-up.
            std::atexit(endStoppedCommandLine);
            commandLineTermination.emplace(
                [&mainWindow](int signalNumber) { StopCommandLine(mainWindow, signalNumber); });
        } else {
            windowTermination.emplace();
            // The options are written at once as well: a logout that follows its SIGTERM with
            // SIGKILL may not wait for a stopped conversion to wind down.
            QObject::connect(&*windowTermination, &TerminationSignals::terminationRequested,
                             &mainWindow, [] { SaveSettings(); });
            QObject::connect(&*windowTermination, &TerminationSignals::terminationRequested,
                             &mainWindow, &CTBListGuiBaseDlg::EndFromOutside);
        }
        mainWindow.DoModal();
    }
    SaveSettings();
    platform::installUserPrompt(nullptr);
    platform::installDesktopLauncher(nullptr);
    return 0;
}
