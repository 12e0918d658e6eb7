#include "shell/ShellLaunch.h"

#include "platform/DesktopLauncher.h"
#include "platform/PlatformPaths.h"
#include "platform/UserPrompt.h"
#include "shell/FolderHelpers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

void OpenUrl(const QString &url)
{
    if (platform::desktopLauncher().openUrl(QUrl(url)))
        return;
    // The system's own choice of browser is the fallback, as the registered browser command is
    // on Windows.
    for (const QString &browser : {u"x-www-browser"_s, u"sensible-browser"_s}) {
        const QString program = QStandardPaths::findExecutable(browser);
        if (!program.isEmpty()) {
            platform::startDetachedProgram(program, {url});
            return;
        }
    }
    platform::userPrompt().ask(
        {u"The url can't be opened, Please type \"%1\" in the browser address bar and press Enter key to continue."_s
             .arg(url),
         u"Slidemint"_s, platform::PromptIcon::Question, platform::PromptButtons::Ok});
}

QString HelpFilePath()
{
    return AppendPathSeparator(platform::helpFolder()) + u"overview.htm"_s;
}

void OpenHelpFile()
{
    platform::desktopLauncher().openUrl(QUrl::fromLocalFile(HelpFilePath()));
}

void OpenContainingFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : (slash == 0 ? u"/"_s : path.left(slash));
    platform::desktopLauncher().openUrl(QUrl::fromLocalFile(folder));
}

int LaunchCommandLine(const QString &commandLine, int /*showState*/)
{
    if (commandLine.isNull())
        return 3;
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return 3;
    const QString program = parts.takeFirst();
    return platform::startDetachedProgram(program, parts) ? 32 : 2;
}
