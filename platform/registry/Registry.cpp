#include "platform/registry/Registry.h"

#include "platform/PlatformPaths.h"
#include "platform/ReplacingFile.h"
#include "platform/SideFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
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

std::mutex problemMutex;
std::optional<HiveProblem> lastProblem;

void recordProblem(HiveProblem problem)
{
    std::lock_guard guard(problemMutex);
    lastProblem = std::move(problem);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The user's hive as read from its file. `usable` is false when the file is there but its text
// could not be had (no right to read it, or unparsable and impossible to set aside): the program
// then runs on an empty hive and must never write the file, which would lose the user's values.
struct HiveFile
{
    RegistryHive content;
    bool usable = true;
};

// Renames an unparsable hive aside, unless another process has replaced it since it was read
// (the file at `path` is no longer the one read). False, with the reason, when it cannot be done.
bool setAside(const QString &path, const struct stat &read, QString *keptAs, QString *error)
{
    struct stat now
    {
    };
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &now) == 0 &&
        (now.st_dev != read.st_dev || now.st_ino != read.st_ino))
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    *keptAs = path + u".corrupt-"_s + stamp;
    if (std::rename(native.constData(), QFile::encodeName(*keptAs).constData()) != 0) {
        *error = systemError(errno);
        keptAs->clear();
        return false;
    }
    syncFolderOf(path, nullptr);
    return true;
}

// Reads the whole file through one descriptor. Writers never change a hive in place; they rename
// a finished file over it, so the descriptor sees one whole version, old or new, never half.
HiveFile readHiveFile(const QString &path, bool setAsideWhenCorrupt)
{
    HiveFile result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            result.usable = false;
            recordProblem({path, QString(), u"it cannot be read: %1"_s.arg(systemError(errno))});
        }
        return result;
    }
    struct stat info
    {
    };
    QByteArray text;
    int readError = ::fstat(fd, &info) == 0 ? 0 : errno;
    char buffer[65536];
    while (readError == 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readError = errno;
        if (got <= 0)
            break;
        text.append(buffer, got);
    }
    ::close(fd);
    if (readError != 0) {
        result.usable = false;
        recordProblem({path, QString(), u"it cannot be read: %1"_s.arg(systemError(readError))});
        return result;
    }
    QString parseError;
    if (result.content.parse(text, &parseError))
        return result;
    result.content = RegistryHive();
    if (!setAsideWhenCorrupt)
        return result;
    QString keptAs;
    QString renameError;
    if (setAside(path, info, &keptAs, &renameError)) {
        if (!keptAs.isEmpty())
            recordProblem({path, keptAs, parseError});
        return result;
    }
    result.usable = false;
    recordProblem(
        {path, QString(),
         u"it cannot be parsed (%1) and cannot be set aside: %2"_s.arg(parseError, renameError)});
    return result;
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

std::optional<HiveProblem> takeHiveProblem()
{
    std::lock_guard guard(problemMutex);
    return std::exchange(lastProblem, std::nullopt);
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

namespace {

HiveFile readHive(Hive hive)
{
    const QString path = hiveFilePath(hive);
    HiveFile file = path.isEmpty() ? HiveFile() : readHiveFile(path, hive == Hive::CurrentUser);
    if (hive == Hive::LocalMachine) {
        std::lock_guard guard(contributorsMutex);
        for (const HiveContributor &contribute : contributors())
            contribute(file.content);
    }
    return file;
}

} // namespace

RegistryHive loadHive(Hive hive)
{
    return readHive(hive).content;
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
    HiveFile file = readHive(hive);
    if (!file.usable) {
        result = Status::AccessDenied;
        return nullptr;
    }
    RegistryHive &content = file.content;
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
    HiveFile file = readHive(hive);
    if (!file.usable) {
        result = Status::AccessDenied;
        return nullptr;
    }
    RegistryHive &content = file.content;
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
    HiveFile file = readHiveFile(path, true);
    // A file that became unreadable since the key was opened keeps its values all the same.
    if (!file.usable)
        return Status::AccessDenied;
    RegistryHive &current = file.content;
    Key &key = current.ensureKey(m_fullPath);
    for (const NamedValue &entry : std::as_const(m_pending))
        registry::setValue(key, entry.name, entry.value);

    // The old file stays until the new one is whole on disk: a full disk keeps the old values.
    // A writer killed before its rename left its new file beside the hive; it goes now.
    removeAbandonedSideFiles(QFileInfo(path).absolutePath());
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
