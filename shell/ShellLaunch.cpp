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
    // The address the way a browser's address bar reads it, so "www.example.org" opens too.
    const QUrl target = QUrl::fromUserInput(url);
    if (target.isValid() && platform::desktopLauncher().openUrl(target))
        return;
    // The system's own choice of browser is the fallback, as the registered browser command is
    // on Windows. It gets the parsed address, which begins with its scheme, so no address can
    // reach the browser as one of its options.
    if (target.isValid() && !target.isEmpty()) {
        for (const QString &browser : {u"x-www-browser"_s, u"sensible-browser"_s}) {
            const QString program = QStandardPaths::findExecutable(browser);
            if (!program.isEmpty()) {
                platform::startDetachedProgram(program, {target.toString(QUrl::FullyEncoded)});
                return;
            }
        }
    }
    platform::userPrompt().ask(
        {u"The url can't be opened, Please type \"%1\" in the browser address bar and press Enter key to continue."_s
             .arg(url),
         u"Slidemint"_s, platform::PromptIcon::Question, platform::PromptButtons::Ok});
}

QString HelpFilePath()
{
    const QString folder = platform::helpFolder();
    // Without a folder the path would name /overview.htm, which is not ours.
    if (folder.isEmpty())
        return {};
    return AppendPathSeparator(folder) + u"overview.htm"_s;
}

void OpenHelpFile()
{
    const QString path = HelpFilePath();
    if (!path.isEmpty())
        platform::desktopLauncher().openUrl(QUrl::fromLocalFile(path));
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
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return LaunchNoCommand;
    const QString program = parts.takeFirst();
    return platform::startDetachedProgram(program, parts) ? LaunchStarted : LaunchFileNotFound;
}

QString QuoteCommandArgument(const QString &argument)
{
    // Inside a quoted part, splitCommand reads three double quotes in a row as one literal quote.
    QString quoted = argument;
    quoted.replace(u'"', u"\"\"\""_s);
    return u'"' + quoted + u'"';
}
