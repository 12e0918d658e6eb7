#pragma once

#include <QString>

class QUrl;

namespace platform {

// Hands an address or a folder to the desktop (the browser, the file manager). The core opens
// through xdg-open; the window installs a launcher built on QDesktopServices. Nothing ever goes
// through a shell.
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;
    virtual bool openUrl(const QUrl &url) = 0;
};

DesktopLauncher &desktopLauncher();
DesktopLauncher *installDesktopLauncher(DesktopLauncher *launcher);

// Starts `program` with `arguments`, detached and without a shell; false when it cannot start.
bool startDetachedProgram(const QString &program, const QStringList &arguments);

class XdgOpenLauncher : public DesktopLauncher
{
public:
    bool openUrl(const QUrl &url) override;
};

} // namespace platform
