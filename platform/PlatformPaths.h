#pragma once

#include <QString>

// Where the program's own files and the user's files live on Linux. Every function returns an
// empty text when the place cannot be had; none of them shows a message.
namespace platform {

// The running executable's full path, read from /proc/self/exe.
QString executablePath();

// The program's system folder without a trailing '/': $SLIDEMINT_SYSTEM_DIR when set, else
// <prefix>/lib/slidemint beside <prefix>/bin, so a build tree and an installed copy both work.
QString systemFolder();

// The folder of the help pages: <prefix>/share/slidemint/help, or $SLIDEMINT_HELP_DIR.
QString helpFolder();

// The user's private temporary folder <system temp>/slidemint-<uid>/, ending in '/'. It is
// created with mode 0700. When that name belongs to someone else, is a symbolic link or is open
// to other users, it is never used: a private folder of this user made beside it with mkdtemp,
// <system temp>/slidemint-<uid>-XXXXXX/, serves instead (one made by an earlier run is used
// again). Empty when neither can be had.
QString privateTempFolder();
// Why privateTempFolder() gives an empty text, in words for the user ("/tmp/slidemint-1000 is
// a symbolic link; ... cannot be made"); empty when a folder can be used.
QString privateTempFolderProblem();
// For the log when the usual folder was refused and another serves: "/tmp/slidemint-1000
// belongs to another user; the private folder /tmp/slidemint-1000-Ab12Cd is used instead".
// Empty when the usual folder is used.
QString privateTempFolderNote();

// The user's documents folder (XDG), without a trailing '/'.
QString documentsFolder();

// $XDG_CONFIG_HOME/slidemint (default ~/.config/slidemint), without a trailing '/'.
QString userConfigFolder();

// $XDG_STATE_HOME/slidemint (default ~/.local/state/slidemint), without a trailing '/': the
// logs, which must outlive a reboot.
QString userStateFolder();

// $XDG_CACHE_HOME/slidemint (default ~/.cache/slidemint), without a trailing '/': what can be
// made again, such as the office's reused profile.
QString userCacheFolder();

// $XDG_RUNTIME_DIR when it is usable, else the private temporary folder; no trailing '/'.
QString runtimeFolder();

} // namespace platform
