#include "settings/ConversionSettings.h"

#include "platform/registry/Registry.h"
#include "shell/FolderHelpers.h"

#include <QtEndian>

using namespace Qt::StringLiterals;
using platform::registry::Hive;
using platform::registry::RegistryKey;
using platform::registry::Status;
using platform::registry::Value;

namespace {

// The registry reads text values into a buffer of 400 bytes (200 UTF-16 units).
constexpr qsizetype textBufferBytes = 400;

struct DwordField
{
    const char16_t *name;
    qint32 ConversionSettingsRecord::*field;
};

// The 4-byte values in the order in which they are read and written.
constexpr DwordField dwordFields[] = {
    {u"nFolder", &ConversionSettingsRecord::nFolder},
    {u"nFileFormat", &ConversionSettingsRecord::nFileFormat},
    {u"BMPnColors", &ConversionSettingsRecord::BMPnColors},
    {u"BMPnResolution", &ConversionSettingsRecord::BMPnResolution},
    {u"PNGnColors", &ConversionSettingsRecord::PNGnColors},
    {u"PNGnResolution", &ConversionSettingsRecord::PNGnResolution},
    {u"PCXnColors", &ConversionSettingsRecord::PCXnColors},
    {u"PCXnResolution", &ConversionSettingsRecord::PCXnResolution},
    {u"EPSnLanguageLevel", &ConversionSettingsRecord::EPSnLanguageLevel},
    {u"JPGnColors", &ConversionSettingsRecord::JPGnColors},
    {u"JPGnResolution", &ConversionSettingsRecord::JPGnResolution},
    {u"JPGnQuanlity", &ConversionSettingsRecord::JPGnQuanlity},
    {u"PSnLanguageLevel", &ConversionSettingsRecord::PSnLanguageLevel},
    {u"TIFFnColors", &ConversionSettingsRecord::TIFFnColors},
    {u"TIFFnResolution", &ConversionSettingsRecord::TIFFnResolution},
};

QString name(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Opens the settings key with full access, creating it when missing. Null when neither works:
// every later read and write then fails quietly.
std::unique_ptr<RegistryKey> openSettingsKey()
{
    const QString path = name(SettingsKeyPath);
    auto key = RegistryKey::open(Hive::CurrentUser, path, platform::registry::Access::ReadWrite);
    if (!key)
        key = RegistryKey::create(Hive::CurrentUser, path);
    return key;
}

// A flag stored as "TRUE" or "FALSE"; `absent` when the value is missing (a flag added after the
// user's settings were first written keeps its default).
bool ReadBoolValue(const RegistryKey *key, const QString &valueName, bool absent = false)
{
    Value value;
    if (!key)
        return false;
    switch (key->queryValue(valueName, &value, textBufferBytes)) {
    case Status::Success:
        return value.toText().trimmed() == u"TRUE"_s;
    case Status::NotFound:
        return absent;
    default:
        return false;
    }
}

void WriteBoolValue(RegistryKey *key, const QString &valueName, qint32 flag)
{
    if (key)
        key->setValue(valueName, Value::fromString(flag ? u"TRUE"_s : u"FALSE"_s));
}

// The folder text: a buffer of 400 bytes takes up to 199 units. A longer stored folder is read
// whole all the same, since the options page does not limit its length and dropping it here would
// lose it at the next save.
void ReadFolderValue(const RegistryKey *key)
{
    Value value;
    if (key && key->queryValue(u"strFolder"_s, &value, std::numeric_limits<qsizetype>::max()) ==
                   Status::Success)
        ConversionSettings().strFolder = value.toText();
}

// Puts every field but "bNotFirstRun" into `key` and writes the file once.
void writeFields(RegistryKey *key)
{
    if (!key)
        return;
    const ConversionSettingsRecord &s = ConversionSettings();
    WriteBoolValue(key, u"nConvertArea"_s, s.nConvertArea);
    WriteBoolValue(key, u"bExplorer"_s, s.bExplorer);
    WriteBoolValue(key, u"bSeparate"_s, s.bSeparate);
    WriteBoolValue(key, u"bSmoothEdges"_s, s.bSmoothEdges);
    key->setValue(u"strFolder"_s, Value::fromString(s.strFolder));
    for (const DwordField &entry : dwordFields)
        key->setValue(name(entry.name), Value::fromDword(static_cast<quint32>(s.*entry.field)));
    key->close();
}

} // namespace

ConversionSettingsRecord &ConversionSettings()
{
    static ConversionSettingsRecord record;
    return record;
}

void SetDefaultSettings()
{
    ConversionSettingsRecord &s = ConversionSettings();
    s.nConvertArea = 0;
    s.bExplorer = 0;
    s.bSeparate = 0;
    s.bSmoothEdges = 1;
    s.strFolder = AppendPathSeparator(GetSpecialFolderPath(CSIDL_PERSONAL));
    s.nFolder = 0;
    s.nFileFormat = 0;
    s.JPGnResolution = s.BMPnResolution = s.PNGnResolution = s.PCXnResolution = s.TIFFnResolution =
        150;
    s.JPGnQuanlity = 75;
    s.JPGnColors = s.PNGnColors = s.PCXnColors = s.TIFFnColors = 0;
    s.BMPnColors = 1;
    s.PSnLanguageLevel = s.EPSnLanguageLevel = 2;
}

void LoadSettings()
{
    std::unique_ptr<RegistryKey> key = openSettingsKey();
    if (!ReadBoolValue(key.get(), u"bNotFirstRun"_s)) {
        // The marker and the defaults reach the file in one write: a run started at the same
        // moment must never find the marker without the values, which would leave its fields 0.
        SetDefaultSettings();
        WriteBoolValue(key.get(), u"bNotFirstRun"_s, 1);
        writeFields(key.get());
        return;
    }
    ConversionSettingsRecord &s = ConversionSettings();
    s.nConvertArea = ReadBoolValue(key.get(), u"nConvertArea"_s);
    s.bExplorer = ReadBoolValue(key.get(), u"bExplorer"_s);
    s.bSeparate = ReadBoolValue(key.get(), u"bSeparate"_s);
    s.bSmoothEdges = ReadBoolValue(key.get(), u"bSmoothEdges"_s, true);
    ReadFolderValue(key.get());
    for (const DwordField &entry : dwordFields) {
        Value value;
        if (key->queryValue(name(entry.name), &value, 4) == Status::Success &&
            value.data.size() == 4)
            s.*entry.field = qFromLittleEndian<qint32>(value.data.constData());
    }
}

void SaveSettings()
{
    writeFields(openSettingsKey().get());
}
