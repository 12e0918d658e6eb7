#include "engine/interpreter/StagedOutput.h"

#include "platform/RunTempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

const QString pagePrefix = u"page_"_s;

// Renames within one file system; across file systems copies into a temporary file beside the
// target and renames that, so the target is never half written.
bool moveFile(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        *error =
            u"%1 cannot be written: %2"_s.arg(to, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QFile source(from);
    QSaveFile target(to);
    target.setDirectWriteFallback(false);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
        *error = u"%1 cannot be written: %2"_s.arg(to, target.errorString());
        return false;
    }
    // A full file system takes part of a block and reports no error, and the source may be at
    // its end by then: only a block written whole counts.
    bool copied = true;
    while (copied && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        copied = !block.isEmpty() && target.write(block) == block.size();
    }
    if (!copied || !target.commit()) {
        const QString reason = target.error() != QFileDevice::NoError
                                   ? target.errorString()
                                   : u"only part of it could be written (is the disk full?)"_s;
        target.cancelWriting();
        *error = u"%1 cannot be written: %2"_s.arg(to, reason);
        return false;
    }
    source.remove();
    return true;
}

} // namespace

StagedOutput::StagedOutput(const QString &outputPath, bool pageFiles)
    : StagedOutput(outputPath, pageFiles, platform::runTempFolder())
{}

StagedOutput::StagedOutput(const QString &outputPath, bool pageFiles, const QString &privateFolder)
    : m_outputPath(QFileInfo(outputPath).absoluteFilePath())
    , m_pageFiles(pageFiles)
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
    return folder + (m_pageFiles ? pagePrefix + u"%04d"_s : u"output"_s);
}

int StagedOutput::moveIntoPlace(QString *error)
{
    QString ignored;
    QString &firstError = error ? *error : ignored;
    int moved = 0;
    if (!isValid())
        return 0;
    const QFileInfoList written =
        QDir(m_folder->path()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : written) {
        if (file.size() == 0)
            continue;
        QString target = m_outputPath;
        if (m_pageFiles) {
            const QString number = file.fileName().mid(pagePrefix.size());
            target.replace(QString::fromUtf16(PageNumberPattern), u'_' + number);
        }
        QString moveError;
        if (moveFile(file.absoluteFilePath(), target, &moveError))
            ++moved;
        else if (firstError.isEmpty())
            firstError = moveError;
    }
    return moved;
}
