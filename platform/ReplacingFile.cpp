#include "platform/ReplacingFile.h"

#include "platform/SideFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

QString cannotWriteText(const QString &path, int error)
{
    const QString reason = error == ENOSPC || error == EDQUOT
                               ? u"the disk is full"_s
                               : QString::fromLocal8Bit(std::strerror(error));
    return u"%1 cannot be written: %2"_s.arg(path, reason);
}

bool folderIsFull(const QString &folder)
{
    QByteArray name = QFile::encodeName(folder + u"/.space-XXXXXX"_s);
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno == ENOSPC || errno == EDQUOT;
    const QByteArray block(64 * 1024, '\0');
    ssize_t written;
    do
        written = ::write(fd, block.constData(), static_cast<size_t>(block.size()));
    while (written < 0 && errno == EINTR);
    int failure = written < 0 ? errno : written < block.size() ? ENOSPC : 0;
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    ::close(fd);
    ::unlink(name.constData());
    return failure == ENOSPC || failure == EDQUOT;
}

bool syncFolderOf(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Some file systems cannot sync a folder (EINVAL); there the rename is as safe as they allow.
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL)) {
        if (error)
            *error = cannotWriteText(path, errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

ReplacingFile::ReplacingFile(const QString &targetPath, mode_t mode)
    : m_targetPath(targetPath)
    , m_mode(mode)
{}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::open()
{
    discard();
    // A side name is short whatever the target's length, and says which process owns it, so a
    // later run removes it when this one is killed before it could.
    const QString folder = QFileInfo(m_targetPath).absolutePath() + u'/';
    // O_EXCL fails on any existing name, a dangling link included; another name is then tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporaryName = QFile::encodeName(folder + newSideName());
        m_fd = ::open(m_temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, m_mode);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    m_temporaryName.clear();
    return fail(cannotWriteText(m_targetPath, error));
}

bool ReplacingFile::write(const char *data, qsizetype size)
{
    if (m_fd < 0)
        return false;
    // A full disk can take part of a block; the rest is tried again until the system says why not.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(cannotWriteText(m_targetPath, written == 0 ? ENOSPC : errno));
        data += written;
        size -= written;
    }
    return true;
}

bool ReplacingFile::commit()
{
    if (m_fd < 0)
        return false;
    // Errors of delayed writing surface at fsync or close at the latest.
    if (::fsync(m_fd) != 0)
        return fail(cannotWriteText(m_targetPath, errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(cannotWriteText(m_targetPath, errno));
    // rename() replaces a link at the target with the new file; it never follows it.
    if (std::rename(m_temporaryName.constData(), QFile::encodeName(m_targetPath).constData()) != 0)
        return fail(cannotWriteText(m_targetPath, errno));
    m_temporaryName.clear();
    return syncFolderOf(m_targetPath, &m_error);
}

bool ReplacingFile::fail(const QString &what)
{
    m_error = what;
    discard();
    return false;
}

void ReplacingFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporaryName.isEmpty())
        ::unlink(m_temporaryName.constData());
    m_temporaryName.clear();
}

namespace {

// Syncs a finished file to disk; false with the reason when the disk could not take it.
bool syncFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = cannotWriteText(path, errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Copies `from` into a new file beside `to` and renames it over `to` once it is whole.
bool copyFile(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = u"%1 cannot be read: %2"_s.arg(from, source.errorString());
        return false;
    }
    ReplacingFile target(to);
    bool copied = target.open();
    while (copied && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        copied = !block.isEmpty() && target.write(block);
    }
    if (copied && target.commit())
        return true;
    *error = target.errorString().isEmpty()
                 ? u"%1 cannot be read: %2"_s.arg(from, source.errorString())
                 : target.errorString();
    return false;
}

} // namespace

bool moveFileIntoPlace(const QString &from, const QString &to, QString *error)
{
    if (!syncFile(from, error))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return syncFolderOf(to, error);
    if (errno != EXDEV) {
        *error = cannotWriteText(to, errno);
        return false;
    }
    if (!copyFile(from, to, error))
        return false;
    QFile::remove(from);
    return true;
}

bool replaceFileContents(const QString &targetPath, const QByteArray &data, QString *error,
                         mode_t mode)
{
    ReplacingFile file(targetPath, mode);
    if (file.open() && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace platform
