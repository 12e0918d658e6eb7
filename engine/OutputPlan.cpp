#include "engine/OutputPlan.h"

#include "engine/ConversionHost.h"
#include "engine/ConversionRequest.h"
#include "engine/OutputNaming.h"
#include "platform/PlatformPaths.h"
#include "platform/ReplacingFile.h"
#include "platform/SideFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString pageNumber(int page)
{
    return u"%1"_s.arg(page, 4, 10, QLatin1Char('0'));
}

// The output's folder as the file system names it, so that two spellings of one output share
// one lock; a folder that does not exist yet is taken as written.
QString lockKey(const QString &destination)
{
    const QFileInfo info(destination);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Whether `fd` is still the file at `path`: a lock taken on a file that its holder removed in
// the meantime guards nothing.
bool stillNamed(int fd, const QString &path)
{
    using FileStatus = struct stat;
    FileStatus open{};
    FileStatus named{};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

OutputPlan::OutputPlan(const QString &destination, OutputFormat format, bool pageFiles)
    : m_destination(QFileInfo(destination).absoluteFilePath())
    , m_format(format)
    , m_pageFiles(pageFiles)
{}

OutputPlan::~OutputPlan()
{
    if (!m_staging.isEmpty())
        QDir(m_staging).removeRecursively();
    // Folders made for this output go again when nothing came into them.
    if (!m_committed) {
        for (const QString &folder : std::as_const(m_createdFolders))
            QDir().rmdir(folder);
    }
    unlock();
}

bool OutputPlan::lock(QString *error)
{
    const QString folder = platform::runtimeFolder() + u"/output-locks"_s;
    if (platform::runtimeFolder().isEmpty() || !QDir().mkpath(folder)) {
        *error = u"the folder for output locks cannot be made in %1"_s.arg(folder);
        return false;
    }
    const QByteArray hash =
        QCryptographicHash::hash(lockKey(m_destination).toUtf8(), QCryptographicHash::Sha1);
    const QString path = folder + u'/' + QString::fromLatin1(hash.toHex()) + u".lock"_s;
    // The holder removes the lock file when it lets go; a file removed between our open and
    // our lock is opened again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            *error = u"another conversion is writing %1 now; try again when it has finished"_s.arg(
                m_destination);
            return false;
        }
        if (stillNamed(fd, path)) {
            m_lockFd = fd;
            m_lockPath = path;
            return true;
        }
        ::close(fd);
    }
    *error = u"the output lock %1 cannot be taken"_s.arg(path);
    return false;
}

void OutputPlan::unlock()
{
    if (m_lockFd < 0)
        return;
    QFile::remove(m_lockPath);
    ::close(m_lockFd);
    m_lockFd = -1;
}

bool OutputPlan::writesPageFiles(int pageCount) const
{
    return m_pageFiles || (HoldsOnePicture(m_format) && pageCount > 1);
}

QStringList OutputPlan::finalNames(int pageCount) const
{
    if (!writesPageFiles(pageCount))
        return {m_destination};
    QStringList names;
    names.reserve(pageCount);
    for (int page = 1; page <= pageCount; ++page) {
        if (m_pageFiles) {
            names.append(PageFileName(m_destination, pageNumber(page)));
        } else {
            const QString extension = PathExtension(m_destination);
            names.append(m_destination.chopped(extension.size()) + u'_' + pageNumber(page) +
                         extension);
        }
    }
    return names;
}

bool OutputPlan::checkNames(const QStringList &names, const ConversionRequest &request,
                            ConversionHost &host)
{
    // One answer covers the whole set: once the user agreed to replace its first existing file,
    // the others are replaced too.
    ConversionRequest asked = request;
    for (const QString &name : names) {
        const bool existed = QFileInfo::exists(name) || QFileInfo(name).isSymLink();
        if (!CheckOutputName(name, asked, host))
            return false;
        if (existed)
            asked.replaceExisting = true;
    }
    m_replacing = asked.replaceExisting;
    return true;
}

bool OutputPlan::makeStaging(QString *error)
{
    const QString folder = QFileInfo(m_destination).absolutePath();
    // The folders on the way that do not exist yet, deepest first, to be removed on failure.
    for (QString missing = folder; !QFileInfo::exists(missing);
         missing = QFileInfo(missing).absolutePath())
        m_createdFolders.append(missing);
    if (!QDir().mkpath(folder)) {
        *error = u"the folder %1 cannot be created"_s.arg(folder);
        return false;
    }
    platform::removeAbandonedSideFiles(folder);
    m_staging = platform::makeSideFolder(folder, error);
    return !m_staging.isEmpty();
}

bool OutputPlan::commit(const QStringList &staged, const QStringList &names, QString *error)
{
    if (staged.size() != names.size()) {
        *error =
            u"%1 pages were drawn where %2 were printed"_s.arg(staged.size()).arg(names.size());
        return false;
    }
    for (qsizetype i = 0; i < staged.size(); ++i) {
        if (::rename(QFile::encodeName(staged[i]).constData(),
                     QFile::encodeName(names[i]).constData()) != 0) {
            *error = platform::cannotWriteText(names[i], errno);
            return false;
        }
        m_committed = true;
    }
    if (m_replacing && writesPageFiles(static_cast<int>(names.size())))
        removeOldPagesPast(static_cast<int>(names.size()));
    platform::syncFolderOf(m_destination, nullptr);
    return true;
}

void OutputPlan::removeOldPagesPast(int pageCount) const
{
    // The names of this set with any number: the part before the page number and the part after.
    const QString first = finalNames(std::max(pageCount, 2)).constFirst();
    const QString fileName = QFileInfo(first).fileName();
    const qsizetype at = fileName.lastIndexOf(u"_0001"_s);
    if (at < 0)
        return;
    const QRegularExpression page(u"^"_s + QRegularExpression::escape(fileName.left(at)) +
                                  u"_(\\d{4,})"_s +
                                  QRegularExpression::escape(fileName.mid(at + 5)) + u"$"_s);
    const QDir folder = QFileInfo(first).absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = page.match(name);
        if (match.hasMatch() && match.captured(1).toLongLong() > pageCount)
            QFile::remove(folder.filePath(name));
    }
}
