/*
 * Holds a registry hive in memory as a list of keys, each with its named values, and converts it
 * to and from .reg text. parse decodes UTF-8 or UTF-16 bytes, demands the header line first, then
 * reads bracketed key headers and value lines under the current key, joining hex lists continued
 * with a trailing backslash; any bad line fails the whole parse with a line-numbered message.
 * serialize writes keys and values back in their stored order, choosing a quoted string, a dword
 * or a hex form for each value. Key paths and value names match case-insensitively throughout, and
 * values are kept as raw little-endian bytes tagged with a type number.
 */
#include "platform/registry/RegistryHive.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace platform::registry {
namespace {

// Compared after trimming with the first non-blank, non-comment line, and written as the first
// line of every serialized hive.
const QByteArray fileHeader = "Windows Registry Editor Version 5.00";

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Strings are written in quotes when they hold no control character; anything else is written
// as hex bytes, the way regedit writes values that a quoted string cannot carry.
bool fitsQuoted(const Value &value)
{
    // "ab" stored as 6 bytes (two UTF-16 units and a terminator) fits; the same text in 4 bytes
    // without a terminator, or with a NUL inside, fails the size check below and is written as
    // hex.
    if (value.type != RegSz || value.data.size() % 2 != 0 || value.data.size() < 2)
        return false;
    const QString text = value.toText();
    if ((text.size() + 1) * 2 != value.data.size())
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (QChar c : text) {
        // Backslash and quote are escaped; readQuoted undoes this by taking whatever follows a
        // backslash literally.
        if (c == u'\\' || c == u'"')
            out += '\\';
        out += QString(c).toUtf8();
    }
    out += '"';
    return out;
}

QByteArray hexBytes(const QByteArray &data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i > 0)
            out += ',';
        // Lowercase two-digit hex joined by commas: bytes 0x0A and 0xFF become 0a,ff.
        out += QByteArray::number(static_cast<unsigned char>(data[i]), 16).rightJustified(2, '0');
    }
    return out;
}

// Reads a quoted text starting at `pos` (on the opening quote); moves `pos` past the closing one.
bool readQuoted(const QString &line, qsizetype &pos, QString *out)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    ++pos;
    QString text;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == u'"') {
            *out = text;
            return true;
        }
        // A backslash followed by a quote yields a quote; a backslash as the last character leaves
        // the text unfinished, which fails.
        if (c == u'\\') {
            if (pos >= line.size())
                return false;
            text += line[pos++];
            continue;
        }
        text += c;
    }
    return false;
}

bool readHex(const QString &text, QByteArray *out)
{
    out->clear();
    // All whitespace goes first, so joined continuation lines still parse; empty text is an empty
    // byte list, not an error.
    const QString compact = text.simplified().remove(u' ');
    if (compact.isEmpty())
        return true;
    for (const QString &part : compact.split(u',')) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        // Each part must be one or two hex digits: a and 0a both read as 10, while 100 fails.
        if (!ok || part.size() > 2 || byte > 0xFF)
            return false;
        out->append(static_cast<char>(byte));
    }
    return true;
}

// The text of a .reg file: UTF-8 as this program writes it, or UTF-16 with its byte-order mark
// as regedit exports it. A UTF-8 byte-order mark is dropped as well.
QString decodeRegText(const QByteArray &bytes)
{
    // When the data names no encoding, UTF-8 is assumed.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

void skipBlanks(const QString &line, qsizetype &pos)
{
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t'))
        ++pos;
}

bool parseData(const QString &text, Value *value)
{
    if (text.startsWith(u'"')) {
        qsizetype pos = 0;
        QString content;
        // The closing quote must end the data; any text after it makes the line unreadable.
        if (!readQuoted(text, pos, &content) || pos != text.size())
            return false;
        *value = Value::fromString(content);
        return true;
    }
    if (text.startsWith(u"dword:"_s)) {
        const QString digits = text.mid(6);
        bool ok = false;
        const uint number = digits.toUInt(&ok, 16);
        // Exactly eight hex digits are required, so dword:1 is refused even though it would read
        // as a number.
        if (!ok || digits.size() != 8)
            return false;
        *value = Value::fromDword(number);
        return true;
    }
    if (text.startsWith(u"hex:"_s)) {
        value->type = RegBinary;
        return readHex(text.mid(4), &value->data);
    }
    if (text.startsWith(u"hex("_s)) {
        const qsizetype close = text.indexOf(u"):"_s);
        if (close < 0)
            return false;
        bool ok = false;
        // The type number between the parentheses is hex, so hex(7): gives type 7.
        value->type = text.mid(4, close - 4).toUInt(&ok, 16);
        return ok && readHex(text.mid(close + 2), &value->data);
    }
    return false;
}

} // namespace

Value Value::fromString(const QString &text)
{
    Value value;
    value.type = RegSz;
    // Room for the UTF-16 units plus a two-byte terminator: "ab" gives 6 bytes.
    value.data.resize((text.size() + 1) * 2);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), value.data.data());
    value.data[value.data.size() - 2] = 0;
    value.data[value.data.size() - 1] = 0;
    return value;
}

Value Value::fromDword(quint32 number)
{
    Value value;
    value.type = RegDword;
    value.data.resize(4);
    qToLittleEndian(number, value.data.data());
    return value;
}

QString Value::toText() const
{
    QString text;
    // Stops at the first zero unit or when fewer than two bytes remain, so the terminator and a
    // trailing odd byte never reach the text.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = qFromLittleEndian<char16_t>(data.constData() + i);
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

const NamedValue *findValue(const Key &key, const QString &name)
{
    for (const NamedValue &entry : key.values) {
        if (sameName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

void setValue(Key &key, const QString &name, const Value &value)
{
    for (NamedValue &entry : key.values) {
        // A value with the same name in any letter case is overwritten in place, keeping its
        // position and its first spelling.
        if (sameName(entry.name, name)) {
            entry.value = value;
            return;
        }
    }
    key.values.append({name, value});
}

const Key *RegistryHive::findKey(const QString &path) const
{
    for (const Key &key : m_keys) {
        if (sameName(key.path, path))
            return &key;
    }
    return nullptr;
}

Key &RegistryHive::ensureKey(const QString &path)
{
    for (Key &key : m_keys) {
        if (sameName(key.path, path))
            return key;
    }
    // Only this exact path is added; keys above it get no entries of their own, which is why
    // subKeyNames derives children from longer paths.
    m_keys.append(Key{path, {}});
    return m_keys.last();
}

QStringList RegistryHive::subKeyNames(const QString &path) const
{
    const QString prefix = path + u'\\';
    QStringList names;
    for (const Key &key : m_keys) {
        if (key.path.size() <= prefix.size() || !key.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Only the first segment below the prefix is taken: under A, keys A\B\C and A\b give one
        // child, B, in order of first appearance.
        const QString child = key.path.mid(prefix.size()).section(u'\\', 0, 0);
        const bool known = std::any_of(names.cbegin(), names.cend(),
                                       [&](const QString &name) { return sameName(name, child); });
        if (!child.isEmpty() && !known)
            names.append(child);
    }
    return names;
}

bool RegistryHive::parse(const QByteArray &bytes, QString *error)
{
    // Clearing first means that after a failure the hive holds just the keys read before the bad
    // line.
    m_keys.clear();
    const QStringList lines = decodeRegText(bytes).split(u'\n');
    Key *current = nullptr;
    bool headerSeen = false;
    QString pending; // a value line continued with a trailing backslash
    for (qsizetype number = 0; number < lines.size(); ++number) {
        QString line = lines[number];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!pending.isEmpty()) {
            // The continuation is trimmed before being appended, so its indentation never reaches
            // the hex text.
            line = pending + line.trimmed();
            pending.clear();
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (!headerSeen) {
            // Blank and ';' comment lines may precede the header, but nothing else may.
            if (trimmed.toUtf8() != fileHeader) {
                *error =
                    u"line %1: the file does not start with the registry header"_s.arg(number + 1);
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            // "[]" is too short and refused, so every key path has at least one character.
            if (!trimmed.endsWith(u']') || trimmed.size() < 3) {
                *error = u"line %1: an unclosed key name"_s.arg(number + 1);
                return false;
            }
            // Later value lines go to this key; a key named twice in the file is reopened, not
            // duplicated.
            current = &ensureKey(trimmed.mid(1, trimmed.size() - 2));
            continue;
        }
        // Long hex lists continue on the next line after a trailing backslash.
        static const QRegularExpression hexValue(u"=\\s*hex"_s);
        // Only lines with an =hex value are joined, and a joined line ending in a backslash again
        // keeps joining.
        if (trimmed.endsWith(u'\\') && trimmed.contains(hexValue)) {
            pending = trimmed.left(trimmed.size() - 1);
            continue;
        }
        if (!current) {
            *error = u"line %1: a value outside any key"_s.arg(number + 1);
            return false;
        }
        QString name;
        qsizetype pos = 0;
        // '@' names the default value, stored with an empty name, which serialize writes back as
        // '@'.
        if (trimmed.startsWith(u'@')) {
            pos = 1;
        } else if (!readQuoted(trimmed, pos, &name)) {
            *error = u"line %1: a value name that is not quoted"_s.arg(number + 1);
            return false;
        }
        // A hand-edited file may put blanks around the '='.
        skipBlanks(trimmed, pos);
        if (pos >= trimmed.size() || trimmed[pos] != u'=') {
            *error = u"line %1: '=' expected after the value name"_s.arg(number + 1);
            return false;
        }
        ++pos;
        skipBlanks(trimmed, pos);
        Value value;
        if (!parseData(trimmed.mid(pos), &value)) {
            *error = u"line %1: unreadable value data"_s.arg(number + 1);
            return false;
        }
        setValue(*current, name, value);
    }
    // A last line ending in a backslash leaves text pending, which fails the parse instead of
    // dropping that value.
    if (!pending.isEmpty()) {
        *error = u"the file ends inside a continued value"_s;
        return false;
    }
    return true;
}

QByteArray RegistryHive::serialize() const
{
    QByteArray out = fileHeader + "\n";
    for (const Key &key : m_keys) {
        // Keys are written in the order they were first seen or created; a key without values
        // still gets its header, so it survives a round trip.
        out += "\n[" + key.path.toUtf8() + "]\n";
        for (const NamedValue &entry : key.values) {
            out += entry.name.isEmpty() ? QByteArray("@") : quoted(entry.name);
            out += '=';
            if (fitsQuoted(entry.value)) {
                out += quoted(entry.value.toText());
            } else if (entry.value.type == RegDword && entry.value.data.size() == 4) {
                const quint32 number = qFromLittleEndian<quint32>(entry.value.data.constData());
                out += "dword:" + QByteArray::number(number, 16).rightJustified(8, '0');
            } else if (entry.value.type == RegBinary) {
                out += "hex:" + hexBytes(entry.value.data);
            } else {
                // Every other type, including strings that cannot be quoted, is written as
                // hex(type): with its raw bytes, the type number in hex.
                out += "hex(" + QByteArray::number(entry.value.type, 16) +
                       "):" + hexBytes(entry.value.data);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace platform::registry
