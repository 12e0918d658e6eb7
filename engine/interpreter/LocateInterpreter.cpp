/*
 * Finds the interpreter library and its include folders. It looks first at the DLL and LIB keys of
 * the driver's ini file in the system folder, then at the Ghostscript versions registered in the
 * registry. The registry search makes two passes over the same product keys: one counts the
 * version sub-keys, the next collects their numbers into a list capped at that count. The newest
 * number then picks the sub-key whose GS_DLL and GS_LIB values are read, from the user hive before
 * the machine hive.
 */
#include "engine/interpreter/LocateInterpreter.h"

#include "platform/IniFile.h"
#include "platform/ghostscript/GhostscriptDiscovery.h"
#include "platform/registry/Registry.h"
#include "shell/FolderHelpers.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using platform::registry::Access;
using platform::registry::Hive;
using platform::registry::RegistryKey;
using platform::registry::Status;

namespace {

// The names under which Ghostscript installations have registered themselves, in search order.
const QStringList &productNames()
{
    // Each lookup walks this list front to back and takes the first product that answers, so an
    // earlier name wins when two register the same version.
    static const QStringList names{u"AFPL Ghostscript"_s, u"Aladdin Ghostscript"_s,
                                   u"GPL Ghostscript"_s};
    return names;
}

// Key and value names were read through 256-byte narrow buffers.
constexpr qsizetype nameRoomBytes = 256;
// Rooms in bytes, counting the terminating zero, for the GS_DLL and GS_LIB values; whatever fits
// either is then cut to keptCharacters characters.
constexpr qsizetype libraryRoomBytes = 256;
constexpr qsizetype includeRoomBytes = 512;
constexpr qsizetype keptCharacters = 255;

bool queryText(Hive hive, const QString &subKey, const QString &valueName, qsizetype roomBytes,
               QString *value)
{
    const auto key = RegistryKey::open(hive, subKey, Access::Read);
    if (!key)
        return false;
    platform::registry::Value stored;
    if (key->queryValue(valueName, &stored, std::numeric_limits<qsizetype>::max()) !=
        Status::Success)
        return false;
    // The room counts the narrow text and its terminating zero.
    const QString text = stored.toText();
    // A text of 255 UTF-8 bytes needs 256 and fits a 256-byte room; one of 256 bytes is refused
    // outright, not cut.
    if (text.toUtf8().size() + 1 > roomBytes)
        return false;
    *value = text;
    return true;
}

bool readFromAnyProduct(int version, const QString &valueName, qsizetype roomBytes, QString *value)
{
    for (const QString &product : productNames()) {
        if (ReadRegisteredString(version, product, valueName, roomBytes, value))
            return true;
    }
    return false;
}

} // namespace

QString ReadIniString(const QString &filePath, const QString &section, const QString &key,
                      const QString &defaultValue)
{
    return platform::readIniString(filePath, section, key, defaultValue, 4096);
}

int RegisteredVersionNumber(const QString &keyName)
{
    // Unsigned arithmetic: a hand-made key name of many digits wraps instead of overflowing.
    const auto digit = [&](qsizetype index) {
        return static_cast<quint32>(keyName[index].unicode()) - u'0';
    };
    quint32 number = 0;
    qsizetype index = 0;
    // Each digit before the point is added as a tens digit and the sum shifted one place further.
    // "8" gives (0 + 80) * 10 = 800, and "10" gives 100 then (100 + 0) * 10 = 1000, so the major
    // number lands in the hundreds.
    for (; index < keyName.size() && keyName[index] != u'.'; ++index)
        number = (number + digit(index) * 10) * 10;
    // Only the first two characters after the point count, the first as tens and the second as
    // units: "8.54" adds 50 and 4 to 800. A name with no point steps past its end and adds
    // nothing, so "8" stays 800.
    ++index; // the point
    if (index < keyName.size())
        number += digit(index) * 10;
    if (index + 1 < keyName.size())
        number += digit(index + 1);
    return static_cast<int>(number);
}

int CountRegisteredVersions(const QString &productName, QList<int> *versions, qsizetype room)
{
    const auto key =
        RegistryKey::open(Hive::LocalMachine, u"Software\\"_s + productName, Access::Read);
    if (!key)
        return 0;
    int count = 0;
    QString name;
    while (key->enumSubKey(count, &name) == Status::Success) {
        // A name that does not fit the narrow buffer ends the enumeration, as it always did.
        if (name.toUtf8().size() + 1 > nameRoomBytes)
            break;
        // Past `room` the names are still counted but no longer stored, so the return value can
        // exceed the list's size.
        if (versions && versions->size() < room)
            versions->append(RegisteredVersionNumber(name));
        ++count;
    }
    return count;
}

bool ReadRegisteredString(int version, const QString &productName, const QString &valueName,
                          qsizetype roomBytes, QString *value)
{
    // The number is turned back into a sub-key name: 854 gives "8.54", 1001 "10.01" and 850
    // "8.50".
    const QString versionText = QString::number(version / 100) + u'.' +
                                QString::number(version % 100).rightJustified(2, u'0');
    const QString subKey = u"Software\\"_s + productName + u'\\' + versionText;
    return queryText(Hive::CurrentUser, subKey, valueName, roomBytes, value) ||
           queryText(Hive::LocalMachine, subKey, valueName, roomBytes, value);
}

bool FindRegisteredInterpreter(QString &libraryPath, QString &includePath)
{
    // The libraries of this machine appear in the machine hive once this has run.
    platform::ghostscript::registerWithRegistry();

    int count = 0;
    for (const QString &product : productNames())
        count += CountRegisteredVersions(product);
    if (count == 0)
        return false;

    QList<int> versions;
    versions.reserve(count);
    for (const QString &product : productNames())
        CountRegisteredVersions(product, &versions, count);
    if (versions.isEmpty())
        return false;
    // Versions compare as numbers, so 10.01 (1001) is newer than 9.56 (956); below 5.50 no
    // installation is used.
    const int newest = *std::max_element(versions.cbegin(), versions.cend());
    if (newest < 550)
        return false;

    QString library;
    QString include;
    // GS_DLL and GS_LIB are each searched through the products on their own, so the two can come
    // from different products that register the same version.
    if (!readFromAnyProduct(newest, u"GS_DLL"_s, libraryRoomBytes, &library) ||
        !readFromAnyProduct(newest, u"GS_LIB"_s, includeRoomBytes, &include))
        return false;
    libraryPath = library.left(keptCharacters);
    includePath = include.left(keptCharacters);
    return true;
}

bool LocateInterpreter(QString &includePath, QString &libraryPath, QString *note)
{
    static const QString section = u"INKVANEDriver"_s;
    const QString configuration = AppendPathSeparator(GetSystemFolder()) + u"inkvane.ini"_s;
    const QString library = ReadIniString(configuration, section, u"DLL"_s, QString());
    if (note)
        note->clear();
    // A DLL entry is used only when FileExists accepts that path; its LIB entry is then taken as
    // it stands, even when empty.
    if (!library.isEmpty() && FileExists(library)) {
        includePath = ReadIniString(configuration, section, u"LIB"_s, QString());
        libraryPath = library;
        return true;
    }
    if (!library.isEmpty() && note) {
        const QFileInfo named(library);
        const QString reason = !named.exists() ? u"does not exist"_s
                               : named.isDir() ? u"is a folder"_s
                                               : u"cannot be read"_s;
        *note = u"the interpreter library %1 named by DLL= in %2 %3; the installed Ghostscript is "
                u"used instead"_s.arg(library, configuration, reason);
    }

    // Locals, so that a failed registry search leaves the caller's outputs as they were.
    QString registeredLibrary;
    QString registeredInclude;
    if (!FindRegisteredInterpreter(registeredLibrary, registeredInclude))
        return false;
    includePath = registeredInclude;
    libraryPath = registeredLibrary;
    return true;
}
