/*
 * Tells in words for the user why a path cannot be opened as an input file, or gives an empty text
 * when it can. The checks run in order: the path's length, then stat, then the file's type, then a
 * real open for reading. Each step has its own message.
 */
#include "platform/ReadableFile.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

QString PathLengthProblem(const QString &path)
{
    // PATH_MAX counts the terminating null, so an encoded path of PATH_MAX bytes or more is
    // refused.
    if (QFile::encodeName(path).size() < PATH_MAX)
        return {};
    return u"%1: the path is longer than the system takes (%2 bytes)"_s.arg(path).arg(PATH_MAX);
}

QString UnreadableFileReason(const QString &path)
{
    if (QString tooLong = PathLengthProblem(path); !tooLong.isEmpty())
        return tooLong;
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::stat(native.constData(), &status) != 0) {
        switch (errno) {
        case ENOENT:
            return u"%1: no such file"_s.arg(path);
        case ENOTDIR:
            return u"%1: no such file (a part of the path is not a folder)"_s.arg(path);
        case EACCES:
            return u"%1: permission denied (a folder on the way cannot be entered)"_s.arg(path);
        default:
            return u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    if (S_ISDIR(status.st_mode))
        return u"%1 is a folder, not a presentation"_s.arg(path);
    if (!S_ISREG(status.st_mode))
        return u"%1 is not a regular file"_s.arg(path);
    // Only an actual open shows whether read permission is granted, which stat does not tell; the
    // descriptor is closed at once.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EACCES)
            return u"%1 cannot be read (permission denied)"_s.arg(path);
        return u"%1 cannot be read (%2)"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return {};
}

} // namespace platform
