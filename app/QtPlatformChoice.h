#pragma once

#include <QByteArray>
#include <QString>

// Which of Qt's platforms the process asks for, decided before the application object exists.
// Qt aborts the process when no platform it is told to use can start, and a stale DISPLAY (an old
// "ssh -X" session, cron, CI) or an exported QT_QPA_PLATFORM is common, so every choice ends in
// the offscreen platform, which always starts. A run that lands there after asking for a display
// knows the display could not be opened.
struct QtPlatformChoice
{
    // The value for QT_QPA_PLATFORM: platforms separated by ';', tried in order.
    QByteArray platforms;
    // True when the window cannot run at all because nothing names a display.
    bool noDisplayNamed = false;
    // True when the user asked for the offscreen platform; the window then runs there (tests,
    // screenshots) and nothing is reported.
    bool offscreenRequested = false;
    // What the environment asked for, for messages: "DISPLAY=:0", "QT_QPA_PLATFORM=xcb", or
    // that nothing is set.
    QString requested;
};

// `commandLine`: the process has arguments. The command line only needs a screen for its boxes,
// so it runs offscreen unless a real display is named and opens. The window never runs on a
// platform that shows nothing ("minimal"), where it would wait for ever unseen.
QtPlatformChoice chooseQtPlatform(bool commandLine);
