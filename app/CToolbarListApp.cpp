#include "app/CToolbarListApp.h"

#include "app/CommandLineMode.h"
#include "app/QtPlatformChoice.h"
#include "engine/interpreter/PdfToPostScript.h"
#include "platform/DesktopLauncher.h"
#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"
#include "platform/UserPrompt.h"
#include "platform/office/OfficeBridge.h"
#include "platform/registry/Registry.h"
#include "settings/ConversionSettings.h"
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

// Tells the user about a problem found at start: one line on standard error for the command
// line, a box for the window (printed instead where there is no screen).
void reportAtStart(const QString &text, bool commandLine)
{
    if (commandLine)
        PrintCommandLineError(text);
    else
        platform::showMessage(text, u"Slidemint"_s, platform::PromptIcon::Exclamation);
}

void reportSetAsideSettings(bool commandLine)
{
    const std::optional<platform::registry::SetAsideHive> setAside =
        platform::registry::takeSetAsideHive();
    if (!setAside)
        return;
    reportAtStart(
        u"the settings file %1 could not be read (%2) and the default options are used; "
        u"its text is kept in %3"_s.arg(setAside->path, setAside->reason, setAside->keptAs),
        commandLine);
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
    QApplication::setApplicationName(u"slidemint"_s);
    QApplication::setApplicationDisplayName(u"Slidemint"_s);
    QApplication::setApplicationVersion(QStringLiteral(SLIDEMINT_VERSION));

    // The presentation program behind the automation layer: LibreOffice, with Ghostscript
    // turning its PDF into the printer's PostScript.
    RegisterOfficeBridge(ConvertOfficePdfToPostScript);

    GuiPrompt guiPrompt;
    QtDesktopLauncher desktop;
    platform::installDesktopLauncher(&desktop);
    if (onScreen)
        platform::installUserPrompt(&guiPrompt);

    // A second copy ends at once. One started with arguments says so and fails, so that a script
    // never takes "nothing converted" for success.
    platform::InstanceLock instanceLock;
    if (!instanceLock.tryAcquire(u"mintslide"_s)) {
        // Not another copy: the lock file itself could not be had. Say what and where.
        if (!instanceLock.failure().isEmpty()) {
            if (hasArguments) {
                PrintCommandLineError(instanceLock.failure() + u"; nothing was converted"_s);
                return ExitConversionFailed;
            }
            reportAtStart(instanceLock.failure(), false);
            return 0;
        }
        if (hasArguments) {
            PrintCommandLineError(u"another copy of Slidemint is running; nothing was converted"_s);
            return ExitConversionFailed;
        }
        return 0;
    }

    LoadSettings();
    reportSetAsideSettings(hasArguments);
    {
        CToolbarListDlg mainWindow(arguments);
        guiPrompt.setOwner(&mainWindow);
        // Ended by the session or a terminal, the window closes like a normal exit, so the
        // options are still written back. A command-line run keeps the default: it just ends.
        std::optional<TerminationSignals> termination;
        if (!hasArguments) {
            termination.emplace();
            QObject::connect(&*termination, &TerminationSignals::terminationRequested, &mainWindow,
                             &QDialog::reject);
        }
        mainWindow.DoModal();
    }
    SaveSettings();
    platform::installUserPrompt(nullptr);
    platform::installDesktopLauncher(nullptr);
    return 0;
}
