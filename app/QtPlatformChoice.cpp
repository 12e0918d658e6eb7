#include "app/QtPlatformChoice.h"

#include <QByteArrayList>

using namespace Qt::StringLiterals;

namespace {

constexpr char Offscreen[] = "offscreen";

QByteArray platformName(const QByteArray &platformWithArguments)
{
    return platformWithArguments.split(':').constFirst();
}

bool isOffscreen(const QByteArray &platform)
{
    return platformName(platform) == Offscreen;
}

// Platforms that show nothing to a user: a box on them would wait for ever.
bool isHeadless(const QByteArray &platform)
{
    const QByteArray name = platformName(platform);
    return name == Offscreen || name == "minimal" || name == "minimalegl";
}

// What Qt itself would pick from the session: Wayland first in a Wayland session, X11 first
// otherwise, and only those whose variable is set.
QByteArrayList displayPlatforms()
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QByteArrayList platforms;
    if (wayland && qgetenv("XDG_SESSION_TYPE") == "wayland")
        platforms.append("wayland");
    if (x11)
        platforms.append("xcb");
    if (wayland && !platforms.contains("wayland"))
        platforms.append("wayland");
    return platforms;
}

// The variables that choose a display, as set: "QT_QPA_PLATFORM=xcb, DISPLAY=:0".
QString requestedDisplay()
{
    QStringList named;
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            named.append(QString::fromLatin1(variable) + u'=' + qEnvironmentVariable(variable));
    }
    return named.isEmpty() ? u"DISPLAY and WAYLAND_DISPLAY are not set"_s : named.join(u", "_s);
}

} // namespace

QtPlatformChoice chooseQtPlatform(bool commandLine)
{
    QtPlatformChoice choice;
    choice.requested = requestedDisplay();
    QByteArrayList requested = qgetenv("QT_QPA_PLATFORM").split(';');
    requested.removeAll(QByteArray());
    if (!commandLine && !requested.isEmpty() && isOffscreen(requested.constFirst())) {
        choice.offscreenRequested = true;
        choice.platforms = requested.constFirst();
        return choice;
    }
    QByteArrayList platforms = requested.isEmpty() ? displayPlatforms() : requested;
    platforms.removeIf(isHeadless);
    choice.noDisplayNamed = platforms.isEmpty();
    platforms.append(Offscreen);
    choice.platforms = platforms.join(';');
    return choice;
}
