/*
 * Finds one key in INI text in a single pass over its lines. A header line sets whether the lines
 * after it belong to the wanted section, and the first matching key there gives the value. Both a
 * found value and the default are cut to bufferUnits - 1 UTF-16 units.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QStringList>

namespace platform {
namespace {

QString unquoted(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString readIniStringFromText(const QByteArray &content, const QString &section, const QString &key,
                              const QString &defaultValue, qsizetype bufferUnits)
{
    // A buffer of n units holds n - 1 characters and a terminator, so 4 gives at most 3 units; 1
    // or less leaves room for none, and the result is then empty.
    const qsizetype room = std::max<qsizetype>(bufferUnits - 1, 0);
    bool inSection = false;
    const QStringList lines = QString::fromUtf8(content).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' ends the current section too, so the keys after it are skipped
            // until the next well-formed header.
            inSection = close > 0 &&
                        line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return unquoted(line.mid(equals + 1).trimmed()).left(room);
    }
    return defaultValue.left(room);
}

QString readIniString(const QString &filePath, const QString &section, const QString &key,
                      const QString &defaultValue, qsizetype bufferUnits)
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return defaultValue.left(std::max<qsizetype>(bufferUnits - 1, 0));
    return readIniStringFromText(file.readAll(), section, key, defaultValue, bufferUnits);
}

} // namespace platform
