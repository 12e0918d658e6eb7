#include "platform/SideFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {
namespace {

constexpr qsizetype MaxSuffixLength = 32;
constexpr int RandomLength = 10;

// The start time of process `pid` in clock ticks after boot, or -1 when it does not run (or
// /proc cannot tell). The command name in field 2 may hold blanks and parentheses, so the
// fields are counted from the last ')'.
qint64 processStartTime(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return -1;
    // After the command come field 3 (the state) onwards; the start time is field 22.
    const QList<QByteArray> fields = line.mid(end + 1).simplified().split(' ');
    constexpr int StartField = 22 - 3;
    if (fields.size() <= StartField)
        return -1;
    bool ok = false;
    const qint64 start = fields.at(StartField).toLongLong(&ok);
    return ok ? start : -1;
}

qint64 ownStartTime()
{
    // Kept per pid: a forked child has a start time of its own.
    static std::atomic<qint64> cachedPid{0};
    static std::atomic<qint64> cachedStart{0};
    const qint64 pid = ::getpid();
    if (cachedPid.load() != pid) {
        cachedStart.store(std::max<qint64>(processStartTime(pid), 0));
        cachedPid.store(pid);
    }
    return cachedStart.load();
}

bool ownerAlive(qint64 pid, qint64 start)
{
    if (pid <= 0)
        return false;
    // A start time of 0 means the owner could not read /proc; its pid alone has to do.
    if (start == 0)
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    return processStartTime(pid) == start;
}

const QRegularExpression &sideNamePattern()
{
    static const QRegularExpression pattern(
        u"^\\.slidemint-(\\d{1,19})-(\\d{1,19})-[0-9a-z]{10}"_s);
    return pattern;
}

} // namespace

QString newSideName(const QString &suffix)
{
    static constexpr char Alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString random(RandomLength, u'0');
    for (QChar &character : random)
        character = QLatin1Char(Alphabet[QRandomGenerator::system()->bounded(36)]);
    return u".slidemint-%1-%2-%3%4"_s.arg(QString::number(::getpid()),
                                          QString::number(ownStartTime()), random,
                                          suffix.left(MaxSuffixLength));
}

bool isSideName(const QString &name)
{
    return sideNamePattern().match(name).hasMatch();
}

QString makeSideFolder(const QString &folder, QString *error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + u'/' + newSideName();
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        if (errno != EEXIST)
            break;
    }
    if (error)
        *error =
            u"%1 cannot be written: %2"_s.arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

int removeAbandonedSideFiles(const QString &folder)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = sideNamePattern().match(name);
        if (!match.hasMatch() ||
            ownerAlive(match.captured(1).toLongLong(), match.captured(2).toLongLong()))
            continue;
        const QString path = dir.filePath(name);
        struct stat info
        {
        };
        // Another user's leftovers in a shared folder are theirs to remove.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::geteuid())
            continue;
        // removeRecursively() removes links inside the folder without following them.
        const bool gone = S_ISDIR(info.st_mode)
                              ? QDir(path).removeRecursively()
                              : ::unlink(QFile::encodeName(path).constData()) == 0;
        if (gone)
            ++removed;
    }
    return removed;
}

} // namespace platform
