#include "app/CToolbarListApp.h"

#include "app/CommandLineMode.h"
#include "platform/DesktopLauncher.h"
#include "platform/InstanceLock.h"
#include "platform/TerminationSignals.h"
#include "platform/UserPrompt.h"
#include "platform/office/OfficeBridge.h"
#include "settings/ConversionSettings.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/GuiPrompt.h"

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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

} // namespace

int RunSlidemint(int argc, char **argv)
{
    // The arguments are the program's alone: Qt is given none of them, so a file named like one
    // of Qt's own options ("-style", "-platform") reaches the parser unchanged.
    const QStringList arguments = decodedArguments(argc, argv);
    const bool hasArguments = arguments.size() > 1;

    // Without a display (SSH, CI, containers) the command line runs on the offscreen platform and
    // prints what boxes would show; the window itself needs a display.
    if (hasArguments)
        qInstallMessageHandler(quietMessageHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay()) {
        if (!hasArguments) {
            PrintCommandLineError(u"no display to open the window on (DISPLAY and WAYLAND_DISPLAY "
                                  "are not set); see slidemk -h for the command line"_s);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(u"slidemint"_s);
    QApplication::setApplicationDisplayName(u"Slidemint"_s);
    QApplication::setApplicationVersion(QStringLiteral(SLIDEMINT_VERSION));

    // The presentation program behind the automation layer: LibreOffice, printing to PDF.
    RegisterOfficeBridge();

    GuiPrompt guiPrompt;
    QtDesktopLauncher desktop;
    platform::installDesktopLauncher(&desktop);
    if (QGuiApplication::platformName() != u"offscreen"_s)
        platform::installUserPrompt(&guiPrompt);

    // A second copy ends at once. One started with arguments says so and fails, so that a script
    // never takes "nothing converted" for success.
    platform::InstanceLock instanceLock;
    if (!instanceLock.tryAcquire(u"mintslide"_s)) {
        if (hasArguments) {
            PrintCommandLineError(u"another copy of Slidemint is running; nothing was converted"_s);
            return ExitConversionFailed;
        }
        return 0;
    }

    LoadSettings();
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
