/*
 * Maps the program's folder queries onto the platform path functions. Also tests whether a file
 * exists by opening it for reading.
 */
#include "shell/FolderHelpers.h"

#include "platform/PlatformPaths.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString GetModuleFolder()
{
    const QString exe = platform::executablePath();
    const qsizetype slash = exe.lastIndexOf(u'/');
    // A path with no '/' comes back whole. "/slidemk" has its slash at index 0 and gives an empty
    // text.
    return slash < 0 ? exe : exe.left(slash);
}

QString AppendPathSeparator(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Opening the file, not just calling stat, shows that it can be read. O_NONBLOCK keeps a FIFO
    // or device from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const bool isFile = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return isFile;
}

QString GetTempFolder()
{
    return platform::privateTempFolder();
}

QString GetSystemFolder()
{
    return platform::systemFolder();
}

QString GetSpecialFolderPath(int folderId)
{
    return folderId == CSIDL_PERSONAL ? platform::documentsFolder() : QString();
}
