#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {
namespace {

QString folderBesideExecutable(const char *relative)
{
    const QString exe = executablePath();
    if (exe.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(exe).absolutePath() + u'/' + QString::fromUtf8(relative));
}

QString environmentPath(const char *name)
{
    return qEnvironmentVariable(name);
}

// A private folder must be a real folder owned by us and closed to everyone else. Gives what is
// wrong with `path`, or an empty text when it is private.
QString privateFolderProblem(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return u"%1 cannot be examined (%2)"_s.arg(path,
                                                   QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return u"%1 is a symbolic link"_s.arg(path);
    if (!S_ISDIR(info.st_mode))
        return u"%1 is not a folder"_s.arg(path);
    if (info.st_uid != ::geteuid())
        return u"%1 belongs to another user"_s.arg(path);
    if ((info.st_mode & 077) != 0)
        return u"%1 is open to other users (mode %2)"_s.arg(path).arg(info.st_mode & 0777, 4, 8,
                                                                      QChar(u'0'));
    return {};
}

bool isPrivateFolder(const QString &path)
{
    return privateFolderProblem(path).isEmpty();
}

QString privateTempPath()
{
    const QString base = QDir::tempPath();
    if (base.isEmpty())
        return {};
    return QDir::cleanPath(base) + u"/slidemint-"_s + QString::number(::geteuid());
}

// The XDG base folder named by `variable` (a relative value is ignored, as the XDG base directory
// rules ask), else `fallback` under the home folder, then "slidemint".
QString xdgFolder(const char *variable, const QString &fallback)
{
    QString base = environmentPath(variable);
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u'/' + fallback;
    return QDir::cleanPath(base) + u"/slidemint"_s;
}

} // namespace

QString executablePath()
{
    const QString path = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    return path;
}

QString systemFolder()
{
    const QString overridden = environmentPath("SLIDEMINT_SYSTEM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return folderBesideExecutable("../lib/slidemint");
}

QString helpFolder()
{
    const QString overridden = environmentPath("SLIDEMINT_HELP_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return folderBesideExecutable("../share/slidemint/help");
}

namespace {

// Where the temporary files go when <system temp>/slidemint-<uid> is refused: a private folder of
// this user beside it, slidemint-<uid>-XXXXXX, made by mkdtemp. One that an earlier run made is
// used again, so runs still meet in one place (the window's lock, the sweep of leftovers) and the
// system temporary folder does not fill with them; no other user can have made a folder that is
// ours and closed to everyone else.
QString fallbackTempFolder(const QString &fixed, QString *problem)
{
    static std::mutex mutex;
    static QString cachedFor;
    static QString cached;
    const std::lock_guard lock(mutex);
    if (cachedFor == fixed && isPrivateFolder(cached))
        return cached;
    const QFileInfo fixedInfo(fixed);
    const QDir parent(fixedInfo.absolutePath());
    for (const QString &name : parent.entryList({fixedInfo.fileName() + u"-??????"_s},
                                                QDir::Dirs | QDir::Hidden, QDir::Name)) {
        if (isPrivateFolder(parent.filePath(name))) {
            cachedFor = fixed;
            cached = parent.filePath(name);
            return cached;
        }
    }
    QByteArray pattern = QFile::encodeName(fixed + u"-XXXXXX"_s);
    if (!::mkdtemp(pattern.data())) {
        *problem = u"%1-XXXXXX cannot be made (%2)"_s.arg(
            fixed, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    cachedFor = fixed;
    cached = QFile::decodeName(pattern);
    return cached;
}

struct PrivateTempChoice
{
    QString folder;  // without a trailing '/'; empty when none can be used
    QString problem; // why none can be used
    QString note;    // why the usual folder is not the one used
};

// A run keeps its files several folders deep below the temporary folder, and the office takes its
// profile's place as a URL, where a byte may take three characters. A folder longer than this
// brings those names near the system's limit for a path, so it is refused by name at once
// instead of failing later in words no one can read.
constexpr qsizetype MaxTempFolderBytes = 768;

PrivateTempChoice choosePrivateTempFolder()
{
    PrivateTempChoice choice;
    const QString fixed = privateTempPath();
    if (fixed.isEmpty()) {
        choice.problem = u"there is no system temporary folder"_s;
        return choice;
    }
    // Room for the fallback's "-XXXXXX" too, so that both names are refused or neither.
    const qsizetype bytes = QFile::encodeName(fixed).size() + 7;
    if (bytes > MaxTempFolderBytes) {
        const QString temp = QDir::tempPath();
        choice.problem = u"the temporary folder named by TMPDIR (%1) is too long: its files would "
                         u"need %2 bytes for the folder alone, and at most %3 can be used"_s
                             .arg(temp.size() > 60 ? temp.left(60) + u'…' : temp)
                             .arg(bytes)
                             .arg(MaxTempFolderBytes);
        return choice;
    }
    QString refused;
    if (::mkdir(QFile::encodeName(fixed).constData(), 0700) != 0 && errno != EEXIST)
        refused =
            u"%1 cannot be made (%2)"_s.arg(fixed, QString::fromLocal8Bit(std::strerror(errno)));
    else
        refused = privateFolderProblem(fixed);
    if (refused.isEmpty()) {
        choice.folder = fixed;
        return choice;
    }
    QString fallbackProblem;
    choice.folder = fallbackTempFolder(fixed, &fallbackProblem);
    if (choice.folder.isEmpty())
        choice.problem = refused + u"; "_s + fallbackProblem;
    else
        choice.note = u"%1; the private folder %2 is used instead"_s.arg(refused, choice.folder);
    return choice;
}

} // namespace

QString privateTempFolder()
{
    const QString folder = choosePrivateTempFolder().folder;
    return folder.isEmpty() ? QString() : folder + u'/';
}

QString privateTempFolderProblem()
{
    return choosePrivateTempFolder().problem;
}

QString privateTempFolderNote()
{
    return choosePrivateTempFolder().note;
}

QString documentsFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", u".config"_s);
}

QString userStateFolder()
{
    return xdgFolder("XDG_STATE_HOME", u".local/state"_s);
}

QString userCacheFolder()
{
    return xdgFolder("XDG_CACHE_HOME", u".cache"_s);
}

QString runtimeFolder()
{
    const QString runtime = environmentPath("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    QString temp = privateTempFolder();
    if (!temp.isEmpty())
        temp.chop(1);
    return temp;
}

} // namespace platform
