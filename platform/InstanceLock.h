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

    // True when this process now holds the lock; false when another process holds it or the
    // lock file cannot be made.
    bool tryAcquire(const QString &name);
    bool isHeld() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

} // namespace platform
