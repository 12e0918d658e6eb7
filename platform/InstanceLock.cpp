#include "platform/InstanceLock.h"

#include "platform/PlatformPaths.h"

#include <QFile>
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
    if (m_fd >= 0)
        return true;
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder + u'/' + name + u".lock"_s);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
