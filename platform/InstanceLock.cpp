#include "platform/InstanceLock.h"

#include "platform/PlatformPaths.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::tryAcquire(const QString &name)
{
    m_failure.clear();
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
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_failure = u"the lock file %1 cannot be made (%2)"_s.arg(
            path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            m_failure = u"the lock file %1 cannot be locked (%2)"_s.arg(
                path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
