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

// Whether the last LoadSettings() could read the settings file (or found none and stored the
// defaults), and why not when it could not. A file that is there but unreadable is never
// written over: SaveSettings() then writes nothing.
struct LoadState
{
    bool fileUsable = false;
    QString problem;
};

LoadState &loadState()
{
    static LoadState state;
    return state;
}

// The sentence that tells the user why the settings file was not used.
QString describe(const platform::registry::HiveProblem &problem)
{
    if (!problem.keptAs.isEmpty())
        return u"the settings file %1 could not be read (%2) and the default options are used; "
               u"its text is kept in %3"_s.arg(problem.path, problem.reason, problem.keptAs);
    return u"the settings file %1 is not used: %2; the default options are used and the file is "
           u"left as it is"_s.arg(problem.path, problem.reason);
}

// Opens the settings key with full access, creating it when missing. Null when neither works:
// every later read and write then fails quietly.
std::unique_ptr<RegistryKey> openSettingsKey(Status *status = nullptr)
{
    const QString path = name(SettingsKeyPath);
    auto key =
        RegistryKey::open(Hive::CurrentUser, path, platform::registry::Access::ReadWrite, status);
    if (!key && (!status || *status != Status::AccessDenied))
        key = RegistryKey::create(Hive::CurrentUser, path, status);
    return key;
}

// A flag stored as "TRUE" or "FALSE"; `absent` when the value is missing, so that a flag deleted
// by hand or added after the user's settings were first written keeps its default.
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

// Writes every field, and the first-run marker when asked, in one replacement of the file.
void WriteSettings(RegistryKey *key, bool withFirstRunMarker)
{
    if (!key)
        return;
    const ConversionSettingsRecord &s = ConversionSettings();
    if (withFirstRunMarker)
        WriteBoolValue(key, u"bNotFirstRun"_s, 1);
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
    LoadState &state = loadState();
    state = LoadState();
    platform::registry::takeHiveProblem(); // an older problem is not this load's
    // Values missing from the file keep their defaults; values present replace them.
    SetDefaultSettings();
    Status status = Status::Success;
    std::unique_ptr<RegistryKey> key = openSettingsKey(&status);
    if (const std::optional<platform::registry::HiveProblem> problem =
            platform::registry::takeHiveProblem())
        state.problem = describe(*problem);
    if (status == Status::AccessDenied)
        return;
    state.fileUsable = true;
    if (!ReadBoolValue(key.get(), u"bNotFirstRun"_s)) {
        // The marker goes with the values in one write, so a run that reads the file meanwhile
        // finds either no file or all of it.
        WriteSettings(key.get(), true);
        return;
    }
    ConversionSettingsRecord &s = ConversionSettings();
    s.nConvertArea = ReadBoolValue(key.get(), u"nConvertArea"_s, s.nConvertArea);
    s.bExplorer = ReadBoolValue(key.get(), u"bExplorer"_s, s.bExplorer);
    s.bSeparate = ReadBoolValue(key.get(), u"bSeparate"_s, s.bSeparate);
    s.bSmoothEdges = ReadBoolValue(key.get(), u"bSmoothEdges"_s, s.bSmoothEdges);
    ReadFolderValue(key.get());
    for (const DwordField &entry : dwordFields) {
        Value value;
        if (key->queryValue(name(entry.name), &value, 4) == Status::Success &&
            value.data.size() == 4)
            s.*entry.field = qFromLittleEndian<qint32>(value.data.constData());
    }
}

QString SettingsLoadProblem()
{
    return loadState().problem;
}

void SaveSettings()
{
    if (!loadState().fileUsable)
        return;
    WriteSettings(openSettingsKey().get(), false);
}
