#include "platform/registry/Registry.h"

#include "platform/PlatformPaths.h"
#include "platform/ReplacingFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace platform::registry {
namespace {

std::mutex contributorsMutex;
std::vector<HiveContributor> &contributors()
{
    static std::vector<HiveContributor> list;
    return list;
}

// Serialises read-modify-write cycles of one hive file between processes.
class HiveFileLock
{
public:
    explicit HiveFileLock(const QString &hivePath)
    {
        const QByteArray lockPath = QFile::encodeName(hivePath + u".lock"_s);
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~HiveFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    HiveFileLock(const HiveFileLock &) = delete;
    HiveFileLock &operator=(const HiveFileLock &) = delete;

private:
    int m_fd = -1;
};

std::mutex setAsideMutex;
std::optional<SetAsideHive> lastSetAside;

void setAside(const QString &path, const QString &reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    const QString keptAs = path + u".corrupt-"_s + stamp;
    if (!QFile::rename(path, keptAs))
        return;
    std::lock_guard guard(setAsideMutex);
    lastSetAside = SetAsideHive{path, keptAs, reason};
}

RegistryHive readHiveFile(const QString &path, bool setAsideWhenCorrupt)
{
    RegistryHive hive;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return hive;
    QString error;
    if (!hive.parse(file.readAll(), &error)) {
        file.close();
        if (setAsideWhenCorrupt)
            setAside(path, error);
        return RegistryHive();
    }
    return hive;
}

QString joinPath(Hive hive, const QString &subKey)
{
    QString key = subKey;
    while (key.startsWith(u'\\'))
        key.remove(0, 1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    return key.isEmpty() ? hiveRootName(hive) : hiveRootName(hive) + u'\\' + key;
}

} // namespace

std::optional<SetAsideHive> takeSetAsideHive()
{
    std::lock_guard guard(setAsideMutex);
    return std::exchange(lastSetAside, std::nullopt);
}

void addLocalMachineContributor(HiveContributor contributor)
{
    std::lock_guard guard(contributorsMutex);
    contributors().push_back(std::move(contributor));
}

QString hiveFilePath(Hive hive)
{
    if (hive == Hive::CurrentUser)
        return userConfigFolder() + u"/user.reg"_s;
    const QString system = systemFolder();
    return system.isEmpty() ? QString() : system + u"/system.reg"_s;
}

QString hiveRootName(Hive hive)
{
    return hive == Hive::CurrentUser ? u"HKEY_CURRENT_USER"_s : u"HKEY_LOCAL_MACHINE"_s;
}

RegistryHive loadHive(Hive hive)
{
    const QString path = hiveFilePath(hive);
    RegistryHive content =
        path.isEmpty() ? RegistryHive() : readHiveFile(path, hive == Hive::CurrentUser);
    if (hive == Hive::LocalMachine) {
        std::lock_guard guard(contributorsMutex);
        for (const HiveContributor &contribute : contributors())
            contribute(content);
    }
    return content;
}

RegistryKey::RegistryKey(Hive hive, QString fullPath, Access access, RegistryHive snapshot)
    : m_hive(hive)
    , m_fullPath(std::move(fullPath))
    , m_access(access)
    , m_snapshot(std::move(snapshot))
{}

RegistryKey::~RegistryKey()
{
    close();
}

std::unique_ptr<RegistryKey> RegistryKey::open(Hive hive, const QString &subKey, Access access,
                                               Status *status)
{
    Status ignored;
    Status &result = status ? *status : ignored;
    if (hive == Hive::LocalMachine && access == Access::ReadWrite) {
        result = Status::AccessDenied;
        return nullptr;
    }
    RegistryHive content = loadHive(hive);
    const QString path = joinPath(hive, subKey);
    if (!content.findKey(path) && content.subKeyNames(path).isEmpty()) {
        result = Status::NotFound;
        return nullptr;
    }
    result = Status::Success;
    return std::unique_ptr<RegistryKey>(new RegistryKey(hive, path, access, std::move(content)));
}

std::unique_ptr<RegistryKey> RegistryKey::create(Hive hive, const QString &subKey, Status *status)
{
    Status ignored;
    Status &result = status ? *status : ignored;
    if (hive == Hive::LocalMachine || hiveFilePath(hive).isEmpty()) {
        result = Status::AccessDenied;
        return nullptr;
    }
    RegistryHive content = loadHive(hive);
    const QString path = joinPath(hive, subKey);
    const bool existed = content.findKey(path) != nullptr;
    content.ensureKey(path);
    std::unique_ptr<RegistryKey> key(
        new RegistryKey(hive, path, Access::ReadWrite, std::move(content)));
    key->m_created = !existed;
    result = Status::Success;
    return key;
}

Status RegistryKey::queryValue(const QString &name, Value *out, qsizetype bufferBytes) const
{
    const Key *key = m_snapshot.findKey(m_fullPath);
    const NamedValue *entry = key ? findValue(*key, name) : nullptr;
    if (!entry)
        return Status::NotFound;
    if (entry->value.data.size() > bufferBytes)
        return Status::MoreData;
    *out = entry->value;
    return Status::Success;
}

Status RegistryKey::setValue(const QString &name, const Value &value)
{
    if (m_access != Access::ReadWrite)
        return Status::AccessDenied;
    registry::setValue(m_snapshot.ensureKey(m_fullPath), name, value);
    for (NamedValue &entry : m_pending) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            entry.value = value;
            return Status::Success;
        }
    }
    m_pending.append({name, value});
    return Status::Success;
}

Status RegistryKey::enumSubKey(int index, QString *name) const
{
    const QStringList names = m_snapshot.subKeyNames(m_fullPath);
    if (index < 0 || index >= names.size())
        return Status::NotFound;
    *name = names[index];
    return Status::Success;
}

Status RegistryKey::close()
{
    if (m_pending.isEmpty() && !m_created)
        return Status::Success;
    const QString path = hiveFilePath(m_hive);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return Status::AccessDenied;

    // Merge into the file as it is now, so values written by another process since this key was
    // opened are kept.
    HiveFileLock lock(path);
    RegistryHive current = readHiveFile(path, true);
    Key &key = current.ensureKey(m_fullPath);
    for (const NamedValue &entry : std::as_const(m_pending))
        registry::setValue(key, entry.name, entry.value);

    // The old file stays until the new one is whole on disk: a full disk keeps the old values.
    QString error;
    if (!replaceFileContents(path, current.serialize(), &error, 0600)) {
        qWarning("slidemint: the settings were not saved: %s", qPrintable(error));
        return Status::AccessDenied;
    }
    m_pending.clear();
    m_created = false;
    return Status::Success;
}

} // namespace platform::registry
