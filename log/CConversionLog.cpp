#include "log/CConversionLog.h"

#include "platform/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every line feed reaches the file as carriage return and line feed.
QByteArray withCrLf(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A record is one line whatever the names in it hold: a line feed, a carriage return or another
// control character (a tab aside) is written as a C escape, "\n", "\r" or "\xHH".
QString escapeControlCharacters(const QString &message)
{
    QString out;
    out.reserve(message.size());
    for (const QChar c : message) {
        if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            out += u"\\x%1"_s.arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

// Opens `path` for appending, making the folders on its way when missing; -1 when it cannot.
int openForAppending(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    constexpr int Flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(native.constData(), Flags, 0666);
    if (fd < 0) {
        CreateFolderChain(path);
        fd = ::open(native.constData(), Flags, 0666);
    }
    return fd;
}

// The user hears once per process that the log is lost, not once per file or line.
void noteUnwritableLog(const QString &path, int error)
{
    static std::atomic_flag noted;
    if (noted.test_and_set())
        return;
    const QByteArray note =
        (u"slidemk: the log %1 cannot be written (%2); conversions go on "
         u"without it\n"_s.arg(path, QString::fromLocal8Bit(std::strerror(error))))
            .toUtf8();
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, note.constData(), static_cast<size_t>(note.size()));
}

// With O_APPEND the system puts one write() at the end of the file whole, whatever other
// processes append. Only a full disk writes part of it; the rest then follows as it can.
void writeWhole(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // a log that cannot take a line does not stop the conversion
        data += written;
        left -= written;
    }
}

} // namespace

CConversionLog::CConversionLog(Clock clock)
    : m_clock(std::move(clock))
{
    OpenLog(u"demo.log"_s);
}

CConversionLog::CConversionLog(const QString &path, bool sessionTrailer, Clock clock)
    : m_clock(std::move(clock))
    , m_sessionTrailer(sessionTrailer)
{
    OpenLog(path);
}

CConversionLog::~CConversionLog()
{
    CloseLog();
}

QString CConversionLog::LogFolder()
{
    return platform::userStateFolder();
}

QString CConversionLog::ResolveLogPath(const QString &path, const QString &logFolder)
{
    if (QDir::isAbsolutePath(path) || logFolder.isEmpty())
        return path;
    return logFolder + u'/' + path;
}

QString CConversionLog::DailyLogPath(const QString &logFolder, const QDate &day)
{
    return logFolder + u"/log_%1%2%3.txt"_s.arg(day.year(), 4, 10, QChar(u'0'))
                           .arg(day.month(), 2, 10, QChar(u'0'))
                           .arg(day.day(), 2, 10, QChar(u'0'));
}

QString CConversionLog::FormatLine(const QDateTime &time, const QString &message)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return u"%1/%2/%3 %4:%5:%6:%7 \t"_s.arg(d.year(), 4, 10, QChar(u'0'))
               .arg(d.month(), 2, 10, QChar(u'0'))
               .arg(d.day(), 2, 10, QChar(u'0'))
               .arg(t.hour(), 2, 10, QChar(u'0'))
               .arg(t.minute(), 2, 10, QChar(u'0'))
               .arg(t.second(), 2, 10, QChar(u'0'))
               .arg(t.msec(), 3, 10, QChar(u'0')) +
           message;
}

void CConversionLog::OpenLog(const QString &path)
{
    m_requestedPath = path;
    m_resolvedPath = ResolveLogPath(path, LogFolder());
    m_fd = openForAppending(m_resolvedPath);
    if (m_fd < 0)
        noteUnwritableLog(m_resolvedPath, errno);
}

void CConversionLog::SwitchLog(const QString &path)
{
    if (path == m_requestedPath)
        return;
    CloseLog();
    OpenLog(path);
}

void CConversionLog::CloseLog()
{
    if (m_fd < 0)
        return;
    if (m_sessionTrailer)
        writeWhole(m_fd, withCrLf(LogTrailer));
    ::close(m_fd);
    m_fd = -1;
}

void CConversionLog::WriteLogLine(const QString &message)
{
    if (m_fd < 0)
        return;
    std::lock_guard guard(m_lock);
    writeWhole(m_fd, record(m_clock(), message));
}

void CConversionLog::AppendToDailyLog(const QString &message, const QDateTime &time)
{
    const QString path = DailyLogPath(LogFolder(), time.date());
    const int fd = openForAppending(path);
    if (fd < 0) {
        noteUnwritableLog(path, errno);
        return;
    }
    writeWhole(fd, record(time, message));
    ::close(fd);
}

QByteArray CConversionLog::record(const QDateTime &time, const QString &message)
{
    // Lines of any length are written whole; text is written as UTF-8.
    return withCrLf(FormatLine(time, escapeControlCharacters(message)).toUtf8() + '\n');
}

void CreateFolderChain(const QString &path)
{
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    if (lastSlash <= 0)
        return;
    QString folder;
    // Walk from the root down, creating each missing folder; empty names from doubled slashes
    // are passed over.
    for (const QString &name : path.left(lastSlash).split(u'/')) {
        if (name.isEmpty())
            continue;
        folder += u'/' + name;
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
}
