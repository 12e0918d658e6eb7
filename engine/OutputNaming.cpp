#include "engine/OutputNaming.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "platform/UserPrompt.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// An existing file that cannot be opened for appending is in use or write-protected.
bool canAppend(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Why an existing output cannot be written, in words for the command line.
QString unwritableReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return u"%1 is a link to %2, which does not exist"_s.arg(path, info.symLinkTarget());
    if (info.isDir())
        return u"%1 is a folder, not a file"_s.arg(path);
    return u"%1 is in use or write-protected"_s.arg(path);
}

bool isEpsPath(const QString &path)
{
    return FormatCodeFromPath(path) == FormatEps + 1;
}

// Whether each page is to get a file of its own: the user's choice, or always for EPS, whose
// files hold one page. `outputPath` is the output path, or empty for output named by the
// settings alone.
bool separatePages(const QString &outputPath)
{
    const ConversionSettingsRecord &settings = ConversionSettings();
    const bool eps =
        outputPath.isEmpty() ? settings.nFileFormat == FormatEps : isEpsPath(outputPath);
    return CommandLineOptions().separatePages || settings.bSeparate || eps;
}

// Both names refer to one existing file, through links or other spellings included.
bool sameFile(const QString &first, const QString &second)
{
    using FileStatus = struct stat;
    FileStatus a{};
    FileStatus b{};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

const QStringList &OutputExtensions()
{
    static const QStringList extensions{u".jpg"_s, u".tif"_s, u".bmp"_s, u".png"_s,
                                        u".pcx"_s, u".ps"_s,  u".eps"_s};
    return extensions;
}

QString PathExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot) : QString();
}

QString ComposeOutputPath(const QString &suffix, const QString &sourcePath, const QString &folder,
                          const QString &extension)
{
    if (extension.isEmpty())
        return {};
    const qsizetype slash = sourcePath.lastIndexOf(u'/');
    const QString sourceFolder = sourcePath.left(slash + 1);
    QString name = sourcePath.mid(slash + 1);
    name.chop(PathExtension(name).size());
    name += suffix;
    if (folder.isEmpty())
        return sourceFolder + name + extension;
    return (folder.endsWith(u'/') ? folder : folder + u'/') + name + extension;
}

QString SettingsOutputPath(const QString &sourcePath)
{
    const ConversionSettingsRecord &settings = ConversionSettings();
    if (!isValidOutputFormat(settings.nFileFormat))
        return {};
    const QString folder = settings.nFolder == 1 ? settings.strFolder : QString();
    return ComposeOutputPath(separatePages({}) ? QString::fromUtf16(PageFilePattern) : QString(),
                             sourcePath, folder, OutputExtensions()[settings.nFileFormat]);
}

bool MakeOutputPath(QString &destinationPath, const QString &sourcePath, ConversionHost &mainWindow)
{
    if (!destinationPath.isEmpty()) {
        // A name without an extension gets the pattern at its end; the format check fails it later.
        const QString extension = PathExtension(destinationPath);
        if (separatePages(destinationPath))
            destinationPath = extension.isEmpty()
                                  ? destinationPath + QString::fromUtf16(PageFilePattern)
                                  : ComposeOutputPath(QString::fromUtf16(PageFilePattern),
                                                      destinationPath, {}, extension);
    } else {
        destinationPath = SettingsOutputPath(sourcePath);
        if (destinationPath.isEmpty()) {
            mainWindow.noteFailure(
                u"the stored output format %1 is not one of the seven formats"_s.arg(
                    ConversionSettings().nFileFormat));
            return false;
        }
    }

    // Page files are never tested; the renderer replaces existing ones.
    if (NamesPageFiles(destinationPath))
        return true;
    if (!QFileInfo::exists(destinationPath) && !QFileInfo(destinationPath).isSymLink())
        return true;
    if (sameFile(destinationPath, sourcePath)) {
        mainWindow.noteFailure(
            u"%1 is the presentation itself; name another output file"_s.arg(destinationPath));
        return false;
    }
    if (!canAppend(destinationPath)) {
        mainWindow.noteFailure(unwritableReason(destinationPath));
        if (!commandLineMode)
            platform::showMessage(
                u"The file you are converting into is currently in use. Please try again later."_s,
                u"slidemk.exe"_s, platform::PromptIcon::Information);
        return false;
    }
    if (CommandLineOptions().overwrite)
        return true;
    mainWindow.noteFailure(u"%1 exists already (use -r to replace it)"_s.arg(destinationPath));
    if (commandLineMode)
        return false;
    return platform::askYesNo(u"Do you want to replace the file: %1"_s.arg(destinationPath),
                              u"Slidemint"_s);
}

int FormatCodeFromPath(const QString &path)
{
    const QString extension = PathExtension(path);
    if (extension.isEmpty())
        return -1;
    const qsizetype index = OutputExtensions().indexOf(extension.toLower());
    return index < 0 ? -1 : static_cast<int>(index) + 1;
}

bool NamesPageFiles(const QString &destinationPath)
{
    const QString fileName = destinationPath.mid(destinationPath.lastIndexOf(u'/') + 1);
    return separatePages(destinationPath) && fileName.contains(QString::fromUtf16(PageFilePattern));
}

QString PageFileName(const QString &destinationPath, const QString &number)
{
    const QString pattern = QString::fromUtf16(PageFilePattern);
    const qsizetype at = destinationPath.lastIndexOf(pattern);
    if (at < 0 || at < destinationPath.lastIndexOf(u'/'))
        return destinationPath;
    return QString(destinationPath).replace(at, pattern.size(), u'_' + number);
}

QString FirstPageFileName(const QString &destinationPath)
{
    return NamesPageFiles(destinationPath) ? PageFileName(destinationPath, u"0001"_s)
                                           : destinationPath;
}
