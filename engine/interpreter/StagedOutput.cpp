#include "engine/interpreter/StagedOutput.h"

#include "engine/OutputNaming.h"
#include "platform/ReplacingFile.h"
#include "platform/RunTempFolder.h"
#include "settings/OutputFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString pagePrefix = u"page_"_s;

// Syncs what the interpreter wrote, so that a write the disk could not take is found before the
// file is given its final name.
bool syncFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        *error = platform::cannotWriteText(path, errno);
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
    platform::ReplacingFile target(to);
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

// Renames within one file system, which replaces a link at `to` rather than following it;
// across file systems copies.
bool moveFile(const QString &from, const QString &to, QString *error)
{
    if (!syncFile(from, error))
        return false;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        *error = platform::cannotWriteText(to, errno);
        return false;
    }
    if (!copyFile(from, to, error))
        return false;
    QFile::remove(from);
    return true;
}

bool holdsOnePicture(const QString &path)
{
    const int code = FormatCodeFromPath(path);
    return code == FormatJpg + 1 || code == FormatBmp + 1 || code == FormatPng + 1 ||
           code == FormatPcx + 1;
}

} // namespace

StagedOutput::StagedOutput(const QString &outputPath, bool pageFiles)
    : StagedOutput(outputPath, pageFiles, platform::runTempFolder())
{}

StagedOutput::StagedOutput(const QString &outputPath, bool pageFiles, const QString &privateFolder)
    : m_outputPath(QFileInfo(outputPath).absoluteFilePath())
    , m_pageFiles(pageFiles)
    , m_onePicturePerFile(holdsOnePicture(outputPath))
{
    // Without the private folder there is no safe place: a shared one is never used instead.
    if (!privateFolder.isEmpty())
        m_folder = std::make_unique<QTemporaryDir>(privateFolder + u"render-XXXXXX"_s);
}

QString StagedOutput::interpreterOutputName() const
{
    if (!isValid())
        return {};
    QString folder = QFileInfo(m_folder->path()).absoluteFilePath() + u'/';
    folder.replace(u'%', u"%%"_s);
    return folder + (m_pageFiles || m_onePicturePerFile ? pagePrefix + u"%04d"_s : u"output"_s);
}

QString StagedOutput::finalName(const QString &stagedName, qsizetype stagedCount) const
{
    if (!m_pageFiles && !(m_onePicturePerFile && stagedCount > 1))
        return m_outputPath;
    const QString number = stagedName.mid(pagePrefix.size());
    if (m_pageFiles)
        return PageFileName(m_outputPath, number);
    const QString extension = PathExtension(m_outputPath);
    return m_outputPath.chopped(extension.size()) + u'_' + number + extension;
}

int StagedOutput::moveIntoPlace(QString *error)
{
    QString ignored;
    QString &firstError = error ? *error : ignored;
    int moved = 0;
    if (!isValid())
        return 0;
    QFileInfoList written;
    for (const QFileInfo &file :
         QDir(m_folder->path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (file.size() > 0)
            written.append(file);
    }
    for (const QFileInfo &file : std::as_const(written)) {
        QString moveError;
        if (moveFile(file.absoluteFilePath(), finalName(file.fileName(), written.size()),
                     &moveError))
            ++moved;
        else if (firstError.isEmpty())
            firstError = moveError;
    }
    return moved;
}
