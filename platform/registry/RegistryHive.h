#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform::registry {

// The registry's value types that the program stores; other types survive a round trip as raw
// bytes.
enum ValueType : quint32 {
    RegNone = 0,
    RegSz = 1,
    RegBinary = 3,
    RegDword = 4,
};

// One value as the registry keeps it: its type and its bytes. A REG_SZ holds UTF-16LE text with
// its terminating zero, so its size counts that zero; a REG_DWORD holds 4 little-endian bytes.
struct Value
{
    quint32 type = RegNone;
    QByteArray data;

    static Value fromString(const QString &text);
    static Value fromDword(quint32 number);
    // The text of a REG_SZ (or of any value read as text), up to its first zero unit.
    QString toText() const;
};

struct NamedValue
{
    QString name; // empty for the key's default value
    Value value;
};

struct Key
{
    QString path; // "HKEY_CURRENT_USER\Software\..." as written in the file
    QList<NamedValue> values;
};

// A hive is the content of one .reg-style text file: a list of keys with their values. Key paths
// and value names compare without regard to letter case, as in the Windows registry.
class RegistryHive
{
public:
    const Key *findKey(const QString &path) const;
    Key &ensureKey(const QString &path);
    // The names of the direct sub-keys of `path`, in the order their keys first appear.
    QStringList subKeyNames(const QString &path) const;
    const QList<Key> &keys() const { return m_keys; }

    // Parses the text of a .reg file: UTF-8, or UTF-16 with its byte-order mark as regedit
    // exports it, with or without blanks around '='. False (and `error` set) when the text is
    // not one.
    bool parse(const QByteArray &text, QString *error);
    QByteArray serialize() const;

private:
    QList<Key> m_keys;
};

const NamedValue *findValue(const Key &key, const QString &name);
void setValue(Key &key, const QString &name, const Value &value);

} // namespace platform::registry
