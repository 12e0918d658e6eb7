#pragma once

#include <QList>
#include <QString>

// Finding the interpreter library. The Inkvane driver's configuration file "inkvane.ini" in the
// system folder takes precedence; without a usable entry there, the newest registered Ghostscript
// of version 5.50 or later is used.

// Fills `includePath` (the include folders, ':'-separated, may be empty) and `libraryPath`.
// False when no library was found; the outputs are then left as they were. When "inkvane.ini"
// names a library that cannot be used, the search goes on as usual and `note`, when given, says
// which and why, for the log; otherwise `note` is emptied.
bool LocateInterpreter(QString &includePath, QString &libraryPath, QString *note = nullptr);

// The newest Ghostscript registered under "AFPL Ghostscript", "Aladdin Ghostscript" or
// "GPL Ghostscript", version 5.50 or later, with its GS_DLL and GS_LIB values (each cut to 255
// characters). Both values must be there.
bool FindRegisteredInterpreter(QString &libraryPath, QString &includePath);

// Counts the version sub-keys of HKEY_LOCAL_MACHINE\Software\<productName> and appends their
// numbers to `versions` while it holds fewer than `room`.
int CountRegisteredVersions(const QString &productName, QList<int> *versions = nullptr,
                            qsizetype room = 0);

// The number of a version sub-key, digit by digit as installations have always been compared:
// "8.54" gives 854, "10.01" 1001 and "8.5" 850. No character is checked.
int RegisteredVersionNumber(const QString &keyName);

// Reads the text value `valueName` of Software\<productName>\<version as %d.%02d>, from
// HKEY_CURRENT_USER when that key holds it, else from HKEY_LOCAL_MACHINE. Fails when the value
// with its terminating zero needs more than `roomBytes` bytes.
bool ReadRegisteredString(int version, const QString &productName, const QString &valueName,
                          qsizetype roomBytes, QString *value);

// One key of an initialisation file, read as the platform's profile reader does with a buffer
// of 4096 units.
QString ReadIniString(const QString &filePath, const QString &section, const QString &key,
                      const QString &defaultValue);
