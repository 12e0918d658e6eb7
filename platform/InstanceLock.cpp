/*
 * Takes the single-instance lock. It opens or creates the lock file in the runtime folder and
 * takes a non-blocking exclusive flock on it. The descriptor is kept for as long as the lock is
 * held. On release the file is unlinked first when that was asked for, then the descriptor is
 * closed, which drops the lock.
 */
#include "platform/InstanceLock.h"

#include "platform/PlatformPaths.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

InstanceLock::~InstanceLock()
{
    release();
}

namespace {

// Whether `fd` is still the file at `path`: a lock taken on a file that its last holder removed
// in the meantime guards nothing.
bool stillNamed(int fd, const QString &path)
{
    using FileStatus = struct stat;
    FileStatus open{};
    FileStatus named{};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

bool InstanceLock::tryAcquire(const QString &name, bool removeWhenReleased)
{
    m_failure.clear();
    // Calling again while the lock is held succeeds without taking a second lock.
    if (m_fd >= 0)
        return true;
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) {
        m_failure = u"no folder for the lock file: XDG_RUNTIME_DIR is not a private folder of "
                    u"this user, and the private temporary folder cannot be used: "_s +
                    privateTempFolderProblem();
        return false;
    }
    const QString path = folder + u'/' + name + u".lock"_s;
    for (;;) {
        // O_NOFOLLOW refuses a symbolic link at the lock's name, and mode 0600 keeps a new file to
        // this user.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_failure = u"the lock file %1 cannot be made (%2)"_s.arg(
                path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // EWOULDBLOCK means another holder has the lock; that case leaves m_failure empty,
            // which is how failure() tells the two apart.
            if (errno != EWOULDBLOCK)
                m_failure = u"the lock file %1 cannot be locked (%2)"_s.arg(
                    path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return false;
        }
        // The holder before may have removed the file between our open and our lock.
        if (!removeWhenReleased || stillNamed(fd, path)) {
            m_fd = fd;
            m_path = path;
            m_removeWhenReleased = removeWhenReleased;
            return true;
        }
        ::close(fd);
    }
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        if (m_removeWhenReleased)
            ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
