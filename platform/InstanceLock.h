#pragma once

#include <QString>

namespace platform {

// The program's single-instance guard: an exclusive lock on "<name>.lock" in the user's runtime
// folder. The kernel drops the lock when the process ends, also after a crash, so a stale lock
// can never keep the program from starting.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock; false when another holder has it or the lock
    // file cannot be made. After a false result, failure() tells the two apart. A lock named
    // after something that comes and goes (an output being written) removes its file again when
    // released, with `removeWhenReleased`; its name is then a plain file name.
    bool tryAcquire(const QString &name, bool removeWhenReleased = false);
    bool isHeld() const { return m_fd >= 0; }
    void release();

    // Why the last tryAcquire gave false: empty when another process holds the lock, else what
    // failed and where ("the lock file /run/user/1000/mintslide.lock cannot be made: ...").
    QString failure() const { return m_failure; }

private:
    int m_fd = -1;
    QString m_path;
    bool m_removeWhenReleased = false;
    QString m_failure;
};

} // namespace platform
