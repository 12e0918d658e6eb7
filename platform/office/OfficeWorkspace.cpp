#include "platform/office/OfficeWorkspace.h"

#include "platform/PlatformPaths.h"
#include "platform/ReplacingFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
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

// Removes the work folders, temporary profiles and sockets of our processes that ended without
// cleaning up (killed, crashed).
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
    static const QRegularExpression ownedPipe(u"^slidemint_(\\d+)_\\d+_\\d+$"_s);
    const QString prefix = socketPrefix();
    const QString prefixName = prefix.mid(SocketFolder.size());
    for (const QString &name :
         QDir(SocketFolder)
             .entryList({prefixName + u"slidemint_*"_s}, QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = ownedPipe.match(name.mid(prefixName.size()));
        if (match.hasMatch() && !processAlive(match.captured(1).toLongLong()))
            QFile::remove(SocketFolder + name);
    }
}

} // namespace

QString OfficeWorkspace::rootFolder()
{
    const QString temp = platform::privateTempFolder();
    return temp.isEmpty() ? QString() : temp + u"office"_s;
}

bool OfficeWorkspace::prepare(QString *error)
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

    // One office at a time may use the shared profile; the lock goes with the descriptor, also
    // when we crash. The shared profile is a cache: it can be made again, and it is worth
    // keeping past a reboot.
    const QString cache = platform::userCacheFolder();
    if (QDir().mkpath(cache))
        m_lockFd = ::open(QFile::encodeName(cache + u"/office-profile.lock"_s).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        m_profileFolder = cache + u"/office-profile"_s;
    } else {
        m_profileFolder = root + u"/profile-"_s + m_instance;
        m_temporaryProfile = true;
    }
    m_profileUrl = profileUrlOf(m_profileFolder);

    QDir().mkpath(m_profileFolder + u"/user"_s);
    if (!applyProfileSettings(m_profileFolder + u"/user/registrymodifications.xcu"_s)) {
        *error = u"the office profile %1 cannot be written"_s.arg(m_profileFolder);
        return false;
    }
    return true;
}

QString OfficeWorkspace::newPipeName()
{
    m_pipeName = u"slidemint_"_s + QString(m_instance).replace(u'-', u'_') + u'_' +
                 QString::number(++m_pipeCounter);
    return m_pipeName;
}

QString OfficeWorkspace::newPdfPath()
{
    return m_workFolder + u"/print-"_s + QString::number(++m_pdfCounter) + u".pdf"_s;
}

void OfficeWorkspace::removeSockets()
{
    if (!m_pipeName.isEmpty())
        QFile::remove(socketPrefix() + m_pipeName);
    if (!m_profileUrl.isEmpty())
        QFile::remove(singleInstanceSocket(m_profileUrl));
}

OfficeWorkspace::~OfficeWorkspace()
{
    removeSockets();
    if (!m_workFolder.isEmpty())
        QDir(m_workFolder).removeRecursively();
    if (m_temporaryProfile)
        QDir(m_profileFolder).removeRecursively();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

} // namespace platform::office
