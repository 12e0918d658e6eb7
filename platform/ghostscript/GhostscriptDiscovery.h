#pragma once

#include "platform/registry/RegistryHive.h"

#include <QList>
#include <QString>
#include <QStringList>

// Ghostscript installations on Linux. There is no installer that registers them, so the
// libgs.so.N libraries that the dynamic linker can find are presented in HKEY_LOCAL_MACHINE the
// way a Ghostscript installation registers itself elsewhere:
//   HKEY_LOCAL_MACHINE\Software\GPL Ghostscript\<major>.<two-digit minor>
//     GS_DLL  the library's path
//     GS_LIB  its resource and font folders, separated by ':'
// The search code then reads the registry without knowing where the values came from.
namespace platform::ghostscript {

struct InstalledGhostscript
{
    QString libraryPath;         // where it was found, e.g. /usr/lib/x86_64-linux-gnu/libgs.so.10
    int revision = 0;            // gsapi_revision: 10000 for 10.00.0, 905 for 9.05
    QStringList resourceFolders; // existing resource and font folders, in search order
};

// "10.00" for 10000 and "9.05" for 905: the registry's version sub-key.
QString versionKeyForRevision(int revision);

// The folders the dynamic linker searches, in its order: $LD_LIBRARY_PATH, the folders named by
// /etc/ld.so.conf (with its includes), then the built-in ones.
QStringList linkerSearchFolders();
QStringList linkerSearchFolders(const QByteArray &libraryPathVariable,
                                const QString &configurationFile);

// Every library named libgs.so.<digits> in `folders` that loads and answers gsapi_revision. A
// name found in an earlier folder hides the same name in later ones, as for the linker.
QList<InstalledGhostscript> findInstalledGhostscripts(const QStringList &folders);

// The library names of the Ghostscript majors that have shipped a shared library.
QStringList knownLibraryNames();

// Each of `libraryNames` ("libgs.so.10") that the dynamic linker itself loads by name, through
// its cache as well as its folders, and that answers gsapi_revision. The search uses this when
// the folder scan finds nothing, since reading the linker's configuration misses its cache.
QList<InstalledGhostscript> findGhostscriptsThroughLinker(const QStringList &libraryNames);

// Adds one version key per installation to `hive`. A version that the hive file already names
// keeps the values written there; of two installations with one version, the first wins.
void presentInRegistry(const QList<InstalledGhostscript> &installations,
                       registry::RegistryHive &hive);

// Makes HKEY_LOCAL_MACHINE show the installations of this machine from now on. Safe to call any
// number of times from any thread; the contributor is added once. The search runs at the first
// read of the machine hive and its result is kept for the life of the process, because it loads
// every library it finds.
void registerWithRegistry();

// Replaces the folders searched (the linker's by default) and forgets an earlier result. Tests
// use it to present their own libraries, or none.
void overrideSearchFolders(const QStringList &folders);

} // namespace platform::ghostscript
