/*
 * Picks the launcher that hands addresses and folders to the desktop. It uses the one installed
 * through installDesktopLauncher when there is one, else a process-wide xdg-open launcher. That
 * launcher starts xdg-open detached, with the target as its single argument.
 */
#include "platform/DesktopLauncher.h"

#include <QProcess>
#include <QUrl>
#include <atomic>

using namespace Qt::StringLiterals;

namespace platform {
namespace {

// Null until a launcher is installed; installDesktopLauncher gives back the one it replaces.
std::atomic<DesktopLauncher *> installed{nullptr};

} // namespace

DesktopLauncher &desktopLauncher()
{
    static XdgOpenLauncher fallback;
    DesktopLauncher *launcher = installed.load();
    return launcher ? *launcher : fallback;
}

DesktopLauncher *installDesktopLauncher(DesktopLauncher *launcher)
{
    return installed.exchange(launcher);
}

bool startDetachedProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool XdgOpenLauncher::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    return startDetachedProgram(u"xdg-open"_s, {target});
}

} // namespace platform
