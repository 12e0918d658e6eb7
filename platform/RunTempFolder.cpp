#include "platform/RunTempFolder.h"

#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {
namespace {

// Held locked by the owning process for as long as it lives; the kernel lets go when it ends.
const QString LockFileName = u".owner.lock"_s;

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Whether the process that made `folder` (named run-<pid>-XXXXXX) still uses it. Its lock tells;
// a folder without one yet is being set up, unless its process is gone.
bool inUse(const QString &folder, qint64 pid)
{
    const int fd =
        ::open(QFile::encodeName(folder + u'/' + LockFileName).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return processAlive(pid);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

void sweep(const QString &privateFolder)
{
    static const QRegularExpression runFolder(u"^run-(\\d+)-.+$"_s);
    const QDir dir(privateFolder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = runFolder.match(name);
        if (match.hasMatch() && !inUse(dir.filePath(name), match.captured(1).toLongLong()))
            QDir(dir.filePath(name)).removeRecursively();
    }
    // Older versions printed to fixed names here and rendered in folders beside them.
    for (const QString &name :
         dir.entryList({u"temp*.ps"_s, u".temp*.ps.*"_s}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    for (const QString &name : dir.entryList({u"render-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(dir.filePath(name)).removeRecursively();
}

class RunFolder
{
public:
    ~RunFolder() { remove(); }

    QString path()
    {
        const std::lock_guard lock(m_mutex);
        const QString privateFolder = privateTempFolder();
        if (privateFolder.isEmpty())
            return {};
        // Tests point the temporary folder elsewhere between cases; each place gets its own.
        if (privateFolder != m_privateFolder)
            make(privateFolder);
        return m_path;
    }

    void remove()
    {
        const std::lock_guard lock(m_mutex);
        clear();
    }

private:
    void make(const QString &privateFolder)
    {
        clear();
        sweep(privateFolder);
        QByteArray pattern = QFile::encodeName(privateFolder + u"run-"_s +
                                               QString::number(::getpid()) + u"-XXXXXX"_s);
        if (!::mkdtemp(pattern.data()))
            return;
        const QString folder = QFile::decodeName(pattern);
        m_lockFd = ::open(QFile::encodeName(folder + u'/' + LockFileName).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            QDir(folder).removeRecursively();
            clear();
            return;
        }
        m_privateFolder = privateFolder;
        m_path = folder + u'/';
    }

    void clear()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
        m_path.clear();
        m_privateFolder.clear();
    }

    std::mutex m_mutex;
    QString m_privateFolder;
    QString m_path;
    int m_lockFd = -1;
};

RunFolder &runFolder()
{
    static RunFolder folder;
    return folder;
}

} // namespace

QString runTempFolder()
{
    return runFolder().path();
}

void removeRunTempFolder()
{
    runFolder().remove();
}

} // namespace platform
