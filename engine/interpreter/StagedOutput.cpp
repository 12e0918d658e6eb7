/*
 * Gives the interpreter a plain output name in a fresh private folder, then moves what it wrote to
 * the names asked for. The constructor makes the folder and notes whether pages are written one
 * per file, interpreterOutputName gives the name to run with, and moveIntoPlace runs after the
 * interpreter, using finalName for each staged file.
 */
#include "engine/interpreter/StagedOutput.h"

#include "engine/OutputNaming.h"
#include "platform/ReplacingFile.h"
#include "platform/RunTempFolder.h"
#include "settings/OutputFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// finalName cuts this prefix off the staged name to get the page number, so both methods must use
// the same prefix.
const QString pagePrefix = u"page_"_s;

bool holdsOnePicture(const QString &path)
{
    // The path's format code is one above the Format enum value, hence each +1.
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
    // Doubling '%' leaves the folder literal to the interpreter, so the trailing "%04d" is the
    // only page format.
    folder.replace(u'%', u"%%"_s);
    return folder + (m_pageFiles || m_onePicturePerFile ? pagePrefix + u"%04d"_s : u"output"_s);
}

QString StagedOutput::finalName(const QString &stagedName, qsizetype stagedCount) const
{
    // One staged picture keeps the asked name; of three, "page_0002" for "out.png" becomes
    // "out_0002.png".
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
    // Only the first failure is kept, but later files are still moved.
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
        if (platform::moveFileIntoPlace(file.absoluteFilePath(),
                                        finalName(file.fileName(), written.size()), &moveError))
            ++moved;
        else if (firstError.isEmpty())
            firstError = moveError;
    }
    return moved;
}
