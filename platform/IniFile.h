#pragma once

#include <QString>

namespace platform {

// Reads one key of an initialisation file: "[section]" headers and "key=value" lines, compared
// without regard to letter case; blanks around names and values are dropped, and a value in
// matching quotes loses them. Gives `defaultValue` when the file, section or key is missing. The
// result is cut to bufferUnits - 1 UTF-16 units, as the platform's profile reader does.
QString readIniString(const QString &filePath, const QString &section, const QString &key,
                      const QString &defaultValue, qsizetype bufferUnits = 4096);

// The same over text already read, for callers and tests that hold the content.
QString readIniStringFromText(const QByteArray &content, const QString &section, const QString &key,
                              const QString &defaultValue, qsizetype bufferUnits = 4096);

} // namespace platform
