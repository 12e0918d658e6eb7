#pragma once

#include "platform/registry/RegistryHive.h"

#include <functional>
#include <memory>
#include <optional>

// A small registry with the Windows registry's value types, sizes and failure modes, kept as
// human-readable .reg text files: HKEY_CURRENT_USER in the user's configuration folder
// (user.reg), HKEY_LOCAL_MACHINE in the program's system folder (system.reg, read-only here).
namespace platform::registry {

enum class Hive { CurrentUser, LocalMachine };

// The registry's result codes that callers tell apart.
enum class Status {
    Success = 0,
    NotFound = 2,
    AccessDenied = 5,
    MoreData = 234, // the value does not fit the caller's buffer
};

enum class Access { Read, ReadWrite };

// Something that adds keys to HKEY_LOCAL_MACHINE whenever it is read, such as the Ghostscript
// libraries found on this machine. Contributors are kept for the life of the process.
using HiveContributor = std::function<void(RegistryHive &)>;
void addLocalMachineContributor(HiveContributor contributor);

QString hiveFilePath(Hive hive);
QString hiveRootName(Hive hive);

// An open key. Reads see the hive as it was when the key was opened; writes are kept until the
// key is closed (or destroyed), then merged into the file in one atomic replacement, so a crash
// leaves the old or the new file, never half of one.
class RegistryKey
{
public:
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    // Opens an existing key; null with NotFound when it does not exist.
    static std::unique_ptr<RegistryKey> open(Hive hive, const QString &subKey, Access access,
                                             Status *status = nullptr);
    // Opens a key, creating it (and the keys above it) when missing. HKEY_LOCAL_MACHINE cannot
    // be written: AccessDenied.
    static std::unique_ptr<RegistryKey> create(Hive hive, const QString &subKey,
                                               Status *status = nullptr);

    // Reads a value into a buffer of `bufferBytes` bytes: MoreData when the stored value is
    // larger, NotFound when there is none. `out` is set only on Success.
    Status queryValue(const QString &name, Value *out, qsizetype bufferBytes) const;
    Status setValue(const QString &name, const Value &value);
    // The name of the sub-key at `index`; NotFound past the last one.
    Status enumSubKey(int index, QString *name) const;
    // Writes what was set; Success when nothing was pending or the file was replaced.
    Status close();

private:
    RegistryKey(Hive hive, QString fullPath, Access access, RegistryHive snapshot);

    Hive m_hive;
    QString m_fullPath;
    Access m_access;
    RegistryHive m_snapshot;
    QList<NamedValue> m_pending;
    bool m_created = false;
};

// A user hive that the program could not use: the file, what was wrong with it, and when it could
// not be parsed and was renamed aside, the file that now keeps its text. With `keptAs` empty the
// file is still there, unread, and nothing is written to it: keys of its hive cannot be opened
// or created (AccessDenied) until it can be read.
struct HiveProblem
{
    QString path;
    QString keptAs;
    QString reason;
};
// The last problem since the previous call, taken once so the user is told once.
std::optional<HiveProblem> takeHiveProblem();

// Loads a hive as the program sees it (for HKEY_LOCAL_MACHINE with its contributors). A user
// hive that cannot be parsed is renamed aside to <file>.corrupt-<time> and reads as empty; one
// that cannot be read, or not set aside, reads as empty and is left as it is.
RegistryHive loadHive(Hive hive);

} // namespace platform::registry
