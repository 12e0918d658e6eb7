#include "platform/office/OfficeWorkspace.h"

#include "platform/PlatformPaths.h"
#include "platform/ReplacingFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform::office {
namespace {

// The office keeps its sockets in /tmp whatever TMPDIR says.
const QString SocketFolder = u"/tmp/"_s;

// The settings every office of ours runs with, one item a line as the office writes them itself.
// Without the first two a fresh profile spends seconds on first-start checks at every start-up
// (the office believes it was just upgraded). The third keeps the office from fetching what a
// document links to (pictures, objects, on the network or elsewhere): a converter renders what
// the file holds and never reaches out on behalf of a document it was handed.
const QByteArray ProfileSettings[] = {
    R"(<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.0</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>)",
};

const QByteArray EmptySettingsFile =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
</oor:items>
)";

// The start of the property an item line sets, such as `<prop oor:name="FirstRun"`.
QByteArray propertyOf(const QByteArray &item)
{
    const qsizetype start = item.indexOf("<prop oor:name=\"");
    return item.mid(start, item.indexOf('"', start + 16) + 1 - start);
}

// Puts every setting of ours into the profile's settings file, replacing a line that sets the
// same property otherwise; a profile made by an earlier version gets the newer settings too.
bool applyProfileSettings(const QString &path)
{
    QFile file(path);
    QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    const qsizetype end = text.lastIndexOf("</oor:items>");
    if (end < 0)
        text = EmptySettingsFile;
    QList<QByteArray> lines = text.split('\n');
    bool changed = end < 0;
    for (const QByteArray &item : ProfileSettings) {
        if (lines.contains(item))
            continue;
        lines.removeIf([&item](const QByteArray &line) { return line.contains(propertyOf(item)); });
        const qsizetype close = lines.indexOf("</oor:items>");
        lines.insert(close < 0 ? lines.size() : close, item);
        changed = true;
    }
    return !changed || platform::replaceFileContents(path, lines.join('\n'), nullptr, 0600);
}

std::atomic<int> instanceCounter{0};

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString socketPrefix()
{
    return SocketFolder + u"OSL_PIPE_"_s + QString::number(::getuid()) + u'_';
}

// The office's single-instance socket is named after an MD5 of its profile URL in UTF-16, each
// byte in hexadecimal without leading zeros.
QString singleInstanceSocket(const QString &profileUrl)
{
    const QByteArray utf16(reinterpret_cast<const char *>(profileUrl.utf16()),
                           profileUrl.size() * qsizetype(sizeof(char16_t)));
    QString name = socketPrefix() + u"SingleOfficeIPC_"_s;
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        name += QString::number(static_cast<unsigned char>(byte), 16);
    return name;
}

QString profileUrlOf(const QString &folder)
{
    return QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
}

// Whether `path` is our own folder and no link, so that removing what is in it touches nothing
// of anyone else's.
bool isOwnFolder(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid();
}

// Removes the work folders, profiles, pipes and half-made seeds of our processes that ended
// without cleaning up (killed, crashed).
void clearLeftovers(const QString &root)
{
    static const QRegularExpression ownedEntry(u"^(work|profile)-(\\d+)-\\d+$"_s);
    const QDir rootDir(root);
    for (const QString &name : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = ownedEntry.match(name);
        if (!match.hasMatch() || processAlive(match.captured(2).toLongLong()))
            continue;
        const QString folder = rootDir.filePath(name);
        if (match.captured(1) == u"profile"_s)
            QFile::remove(singleInstanceSocket(profileUrlOf(folder)));
        QDir(folder).removeRecursively();
    }
    static const QRegularExpression ownedPipe(u"^slidemint_(\\d+)_"_s);
    const QString prefixName = socketPrefix().mid(SocketFolder.size());
    for (const QString &name :
         QDir(SocketFolder)
             .entryList({prefixName + u"slidemint_*"_s},
                        QDir::System | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = ownedPipe.match(name.mid(prefixName.size()));
        if (!match.hasMatch() || processAlive(match.captured(1).toLongLong()))
            continue;
        const QString path = SocketFolder + name;
        if (isOwnFolder(path))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // A seed whose making was cut short.
    static const QRegularExpression seedInTheMaking(u"^\\.office-seed-(\\d+)-"_s);
    const QDir cache(platform::userCacheFolder());
    for (const QString &name :
         cache.entryList({u".office-seed-*"_s}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = seedInTheMaking.match(name);
        if (match.hasMatch() && !processAlive(match.captured(1).toLongLong()))
            QDir(cache.filePath(name)).removeRecursively();
    }
}

// Copies the folder `from` to `to`, which must not exist yet, with everything in it.
bool copyFolder(const QString &from, const QString &to)
{
    std::error_code failure;
    std::filesystem::copy(
        QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
        failure);
    return !failure;
}

// A name no other user can guess: 128 random bits in hexadecimal.
QString randomName()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// The office's version, so that an upgrade gets a seed of its own: a profile of another version
// makes the office set itself up again at every start.
QString officeVersionKey(const QString &program)
{
    QFile versionFile(QFileInfo(program).absolutePath() + u"/versionrc"_s);
    const QByteArray version =
        versionFile.open(QIODevice::ReadOnly) ? versionFile.readAll() : QByteArray();
    return QString::fromLatin1(
        QCryptographicHash::hash(version, QCryptographicHash::Sha256).toHex().left(12));
}

} // namespace

QString OfficeWorkspace::rootFolder()
{
    const QString temp = platform::privateTempFolder();
    return temp.isEmpty() ? QString() : temp + u"office"_s;
}

QString OfficeWorkspace::seedFolder(const QString &program)
{
    const QString cache = platform::userCacheFolder();
    return cache.isEmpty() ? QString() : cache + u"/office-seed-"_s + officeVersionKey(program);
}

bool OfficeWorkspace::prepare(const QString &program, QString *error)
{
    const QString root = rootFolder();
    if (root.isEmpty() || !QDir().mkpath(root)) {
        *error = u"the private temporary folder cannot be used: "_s +
                 platform::privateTempFolderProblem();
        return false;
    }
    static std::once_flag leftoversCleared;
    std::call_once(leftoversCleared, [&root] { clearLeftovers(root); });

    m_instance = QString::number(::getpid()) + u'-' + QString::number(++instanceCounter);
    m_workFolder = root + u"/work-"_s + m_instance;
    if (!QDir().mkpath(officeTempFolder())) {
        *error = u"the office's work folder %1 cannot be made"_s.arg(m_workFolder);
        return false;
    }

    // Every office has a profile of its own, so that offices never wait for each other. A copy
    // of the seed (a profile the office has set up once) starts as fast as a used profile;
    // without a seed the office sets the profile up at its first start.
    m_profileFolder = root + u"/profile-"_s + m_instance;
    m_profileUrl = profileUrlOf(m_profileFolder);
    m_seedFolder = seedFolder(program);
    m_profileFromSeed = !m_seedFolder.isEmpty() && QFileInfo(m_seedFolder).isDir() &&
                        copyFolder(m_seedFolder, m_profileFolder);
    if (!m_profileFromSeed)
        QDir(m_profileFolder).removeRecursively();
    QDir().mkpath(m_profileFolder + u"/user"_s);
    if (!applyProfileSettings(m_profileFolder + u"/user/registrymodifications.xcu"_s)) {
        *error = u"the office profile %1 cannot be written"_s.arg(m_profileFolder);
        return false;
    }
    return true;
}

void OfficeWorkspace::offerProfileAsSeed()
{
    if (m_profileFromSeed || m_seedFolder.isEmpty() || QFileInfo::exists(m_seedFolder))
        return;
    // Made whole beside its final name and renamed into place, so that an office never copies
    // half a seed; when two runs offer one at once, the first rename wins and the other copy
    // goes.
    const QString cache = QFileInfo(m_seedFolder).absolutePath();
    const QString building =
        cache + u"/.office-seed-"_s + QString::number(::getpid()) + u'-' + randomName();
    if (QDir().mkpath(cache) && copyFolder(m_profileFolder, building) &&
        ::rename(QFile::encodeName(building).constData(),
                 QFile::encodeName(m_seedFolder).constData()) == 0)
        return;
    QDir(building).removeRecursively();
}

QString OfficeWorkspace::newPipeName(QString *error)
{
    removeSockets();
    // The office makes its socket in /tmp, where anyone may create a file under any name first.
    // It goes into a folder of ours instead, made with a random name that no one can guess and
    // that no one else may write into.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString folderName =
            u"slidemint_%1_%2_%3"_s.arg(QString(m_instance).replace(u'-', u'_'))
                .arg(++m_pipeCounter)
                .arg(randomName());
        const QString folder = socketPrefix() + folderName;
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
            continue;
        m_pipeFolder = folder;
        m_pipeName = folderName + u"/s"_s;
        return m_pipeName;
    }
    *error = u"no private folder for the office's pipe can be made in %1"_s.arg(SocketFolder);
    return QString();
}

QString OfficeWorkspace::socketPath() const
{
    return m_pipeName.isEmpty() ? QString() : socketPrefix() + m_pipeName;
}

SocketCheck OfficeWorkspace::checkSocket(const QString &path, QString *problem)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? SocketCheck::Absent : SocketCheck::Refused;
    if (S_ISLNK(status.st_mode))
        *problem = u"the office's pipe %1 is a symbolic link"_s.arg(path);
    else if (!S_ISSOCK(status.st_mode))
        *problem = u"the office's pipe %1 is not a socket"_s.arg(path);
    else if (status.st_uid != ::getuid())
        *problem = u"the office's pipe %1 belongs to another user"_s.arg(path);
    else
        return SocketCheck::Own;
    return SocketCheck::Refused;
}

QString OfficeWorkspace::newPdfPath()
{
    return m_workFolder + u"/print-"_s + QString::number(++m_pdfCounter) + u".pdf"_s;
}

void OfficeWorkspace::removeSockets()
{
    if (!m_pipeFolder.isEmpty() && isOwnFolder(m_pipeFolder))
        QDir(m_pipeFolder).removeRecursively();
    m_pipeFolder.clear();
    m_pipeName.clear();
    if (!m_profileUrl.isEmpty())
        QFile::remove(singleInstanceSocket(m_profileUrl));
}

OfficeWorkspace::~OfficeWorkspace()
{
    removeSockets();
    if (!m_workFolder.isEmpty())
        QDir(m_workFolder).removeRecursively();
    if (!m_profileFolder.isEmpty())
        QDir(m_profileFolder).removeRecursively();
}

} // namespace platform::office
