/*
 * Turns a conversion request into the path it writes and decides whether that path may be written.
 * PlannedOutputPath takes the user's output path, or builds one from the source name, the stored
 * folder and the extension table, and inserts the page-file pattern when each page gets a file of
 * its own. MakeOutputPath checks single-file names at once with CheckOutputName and leaves
 * page-file patterns and one-picture formats until the page count is known. PageFileName then
 * expands a pattern for each page, and format codes from extensions are one-based positions in
 * OutputExtensions.
 */
#include "engine/OutputNaming.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionRequest.h"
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
    // Without O_CREAT or O_TRUNC the open neither makes nor empties the file, so a dangling link
    // fails here; O_NONBLOCK keeps the open from waiting on a special file.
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
    // Checked first because exists() follows the link, so a dangling link would otherwise fall
    // through to the in-use message.
    if (info.isSymLink() && !info.exists())
        return u"%1 is a link to %2, which does not exist"_s.arg(path, info.symLinkTarget());
    if (info.isDir())
        return u"%1 is a folder, not a file"_s.arg(path);
    return u"%1 is in use or write-protected"_s.arg(path);
}

bool isEpsPath(const QString &path)
{
    // Codes from FormatCodeFromPath are the table index plus one, so EPS is FormatEps + 1, and an
    // unknown extension's -1 never matches.
    return FormatCodeFromPath(path) == FormatEps + 1;
}

} // namespace

bool IsSameFile(const QString &first, const QString &second)
{
    using FileStatus = struct stat;
    FileStatus a{};
    FileStatus b{};
    // stat follows links, so a link and its target compare equal by device and inode; false when
    // either path cannot be examined.
    return ::stat(QFile::encodeName(first).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool WantsPageFiles(const QString &outputPath, const ConversionRequest &request)
{
    // With no output path the stored format decides; otherwise the path's extension does, so "-o
    // deck.eps" asks for page files whatever format the settings name.
    const bool eps =
        outputPath.isEmpty() ? request.settings.nFileFormat == FormatEps : isEpsPath(outputPath);
    return request.separatePages || request.settings.bSeparate || eps;
}

bool HoldsOnePicture(OutputFormat format)
{
    return format == FormatJpg || format == FormatBmp || format == FormatPng || format == FormatPcx;
}

const QStringList &OutputExtensions()
{
    static const QStringList extensions{u".jpg"_s, u".tif"_s, u".bmp"_s, u".png"_s,
                                        u".pcx"_s, u".ps"_s,  u".eps"_s};
    return extensions;
}

QString PathExtension(const QString &path)
{
    // Only a dot after the last slash counts: "/a.b/c" gives empty, "/x/deck.png" gives ".png",
    // and "file" (both -1) gives empty.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot) : QString();
}

QString ComposeOutputPath(const QString &suffix, const QString &sourcePath, const QString &folder,
                          const QString &extension)
{
    if (extension.isEmpty())
        return {};
    // With no slash, slash is -1, so the source folder is empty and the name is the whole path.
    // Example: "/a/talk.ppt" with suffix "_%04d" and extension ".png" gives "/a/talk_%04d.png", or
    // "out/talk_%04d.png" with folder "out".
    const qsizetype slash = sourcePath.lastIndexOf(u'/');
    const QString sourceFolder = sourcePath.left(slash + 1);
    QString name = sourcePath.mid(slash + 1);
    name.chop(PathExtension(name).size());
    name += suffix;
    if (folder.isEmpty())
        return sourceFolder + name + extension;
    return (folder.endsWith(u'/') ? folder : folder + u'/') + name + extension;
}

QString SettingsOutputPath(const ConversionRequest &request)
{
    const ConversionSettingsRecord &settings = request.settings;
    // Guards the index into OutputExtensions below.
    if (!isValidOutputFormat(settings.nFileFormat))
        return {};
    // Only folder mode 1 uses the stored folder; any other value writes beside the source.
    const QString folder = settings.nFolder == 1 ? settings.strFolder : QString();
    return ComposeOutputPath(WantsPageFiles({}, request) ? QString::fromUtf16(PageFilePattern)
                                                         : QString(),
                             request.sourcePath, folder, OutputExtensions()[settings.nFileFormat]);
}

QString PlannedOutputPath(const ConversionRequest &request)
{
    const QString &outputPath = request.outputPath;
    if (outputPath.isEmpty())
        return SettingsOutputPath(request);
    if (!WantsPageFiles(outputPath, request))
        return outputPath;
    // A name without an extension gets the pattern at its end; the format check fails it later.
    const QString extension = PathExtension(outputPath);
    // Example: "/x/deck.eps" becomes "/x/deck_%04d.eps", the same extension stripped and added
    // back around the pattern.
    return extension.isEmpty()
               ? outputPath + QString::fromUtf16(PageFilePattern)
               : ComposeOutputPath(QString::fromUtf16(PageFilePattern), outputPath, {}, extension);
}

bool MakeOutputPath(QString &destinationPath, const ConversionRequest &request,
                    ConversionHost &mainWindow)
{
    ConversionRequest asked = request;
    asked.outputPath = destinationPath;
    destinationPath = PlannedOutputPath(asked);
    // A non-empty asked path always gives a non-empty plan, so an empty one here means the stored
    // format was not valid.
    if (destinationPath.isEmpty()) {
        mainWindow.noteFailure(u"the stored output format %1 is not one of the seven formats"_s.arg(
            request.settings.nFileFormat));
        return false;
    }

    // Page files, and the pictures of JPEG, BMP, PNG and PCX, which take page-file names when
    // there are several pages, are checked once the office has told the number of pages.
    const int formatCode = FormatCodeFromPath(destinationPath);
    if (NamesPageFiles(destinationPath, request) ||
        (formatCode > 0 && HoldsOnePicture(static_cast<OutputFormat>(formatCode - 1))))
        return true;
    return CheckOutputName(destinationPath, request, mainWindow);
}

bool CheckOutputName(const QString &path, const ConversionRequest &request,
                     ConversionHost &mainWindow)
{
    // A dangling link counts as existing, so it reaches the checks below and canAppend refuses it.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    // Checked before writability, so naming the presentation itself gets its own message rather
    // than an in-use or replace one.
    if (IsSameFile(path, request.sourcePath)) {
        mainWindow.noteFailure(
            u"%1 is the presentation itself; name another output file"_s.arg(path));
        return false;
    }
    if (!canAppend(path)) {
        mainWindow.noteFailure(unwritableReason(path));
        if (!commandLineMode)
            platform::showMessage(
                u"The file you are converting into is currently in use. Please try again later."_s,
                u"slidemk.exe"_s, platform::PromptIcon::Information);
        return false;
    }
    if (request.replaceExisting)
        return true;
    mainWindow.noteFailure(u"%1 exists already (use -r to replace it)"_s.arg(path));
    if (commandLineMode)
        return false;
    return platform::askYesNo(u"Do you want to replace the file: %1"_s.arg(path), u"Slidemint"_s);
}

int FormatCodeFromPath(const QString &path)
{
    const QString extension = PathExtension(path);
    if (extension.isEmpty())
        return -1;
    // Case is ignored: ".PNG" finds ".png" at index 3 and gives code 4.
    const qsizetype index = OutputExtensions().indexOf(extension.toLower());
    return index < 0 ? -1 : static_cast<int>(index) + 1;
}

bool NamesPageFiles(const QString &destinationPath, const ConversionRequest &request)
{
    // Only the file name is searched, so a "_%04d" in a folder name does not make a pattern.
    const QString fileName = destinationPath.mid(destinationPath.lastIndexOf(u'/') + 1);
    return WantsPageFiles(destinationPath, request) &&
           fileName.contains(QString::fromUtf16(PageFilePattern));
}

QString PageFileName(const QString &destinationPath, const QString &number)
{
    const QString pattern = QString::fromUtf16(PageFilePattern);
    const qsizetype at = destinationPath.lastIndexOf(pattern);
    // A pattern found only before the last slash lies in the folder part, and the path comes back
    // unchanged. Example: "/x/deck_%04d.png" with "0003" gives "/x/deck_0003.png".
    if (at < 0 || at < destinationPath.lastIndexOf(u'/'))
        return destinationPath;
    return QString(destinationPath).replace(at, pattern.size(), u'_' + number);
}
