#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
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

// A private folder must be a real folder owned by us and closed to everyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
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

QString privateTempFolder()
{
    const QString base = QDir::tempPath();
    if (base.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(base) + u"/slidemint-"_s + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isPrivateFolder(native))
        return {};
    return folder + u'/';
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
    QString base = environmentPath("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u"/.config"_s;
    return QDir::cleanPath(base) + u"/slidemint"_s;
}

QString runtimeFolder()
{
    const QString runtime = environmentPath("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        isPrivateFolder(QFile::encodeName(runtime)))
        return QDir::cleanPath(runtime);
    QString temp = privateTempFolder();
    if (!temp.isEmpty())
        temp.chop(1);
    return temp;
}

} // namespace platform
