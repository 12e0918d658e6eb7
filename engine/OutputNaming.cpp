#include "engine/OutputNaming.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "platform/UserPrompt.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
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

// Whether output named by the settings alone gets a file per page. An EPS file holds one page.
bool settingsSeparatePages()
{
    const ConversionSettingsRecord &settings = ConversionSettings();
    return CommandLineOptions().separatePages || settings.bSeparate ||
           settings.nFileFormat == FormatEps;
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
    return ComposeOutputPath(settingsSeparatePages() ? QString::fromUtf16(PageFilePattern)
                                                     : QString(),
                             sourcePath, folder, OutputExtensions()[settings.nFileFormat]);
}

bool MakeOutputPath(QString &destinationPath, const QString &sourcePath, ConversionHost &mainWindow)
{
    const ConversionSettingsRecord &settings = ConversionSettings();
    bool separate = CommandLineOptions().separatePages || settings.bSeparate;
    const QString pattern = QString::fromUtf16(PageFilePattern);

    if (!destinationPath.isEmpty()) {
        // An EPS file holds one page, so EPS output is always named per page.
        separate = separate || isEpsPath(destinationPath);
        // A name without an extension gets the pattern at its end; the format check fails it later.
        const QString extension = PathExtension(destinationPath);
        if (separate)
            destinationPath = extension.isEmpty()
                                  ? destinationPath + pattern
                                  : ComposeOutputPath(pattern, destinationPath, {}, extension);
    } else {
        destinationPath = SettingsOutputPath(sourcePath);
        if (destinationPath.isEmpty()) {
            mainWindow.noteFailure(
                u"the stored output format %1 is not one of the seven formats"_s.arg(
                    settings.nFileFormat));
            return false;
        }
        separate = settingsSeparatePages();
    }

    // Page files are never tested; the renderer replaces existing ones.
    if (separate)
        return true;
    if (!QFileInfo::exists(destinationPath) && !QFileInfo(destinationPath).isSymLink())
        return true;
    if (!canAppend(destinationPath)) {
        mainWindow.noteFailure(unwritableReason(destinationPath));
        if (!commandLineMode)
            platform::showMessage(
                u"The file you are converting into is currently in use. Please try again later."_s,
                u"slidemk.exe"_s, platform::PromptIcon::Information);
        return false;
    }
    if (CommandLineOptions().overwrite) {
        QFile::remove(destinationPath);
        return true;
    }
    mainWindow.noteFailure(u"%1 exists already (use -r to replace it)"_s.arg(destinationPath));
    if (commandLineMode)
        return false;
    if (!platform::askYesNo(u"Do you want to replace the file: %1"_s.arg(destinationPath),
                            u"Slidemint"_s))
        return false;
    QFile::remove(destinationPath);
    return true;
}

int FormatCodeFromPath(const QString &path)
{
    const QString extension = PathExtension(path);
    if (extension.isEmpty())
        return -1;
    const qsizetype index = OutputExtensions().indexOf(extension.toLower());
    return index < 0 ? -1 : static_cast<int>(index) + 1;
}

QString FirstPageFileName(const QString &destinationPath)
{
    QString name = destinationPath;
    return name.replace(QString::fromUtf16(PageFilePattern), u"_0001"_s);
}
