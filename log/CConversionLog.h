#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

// The conversion log: one time-stamped line per attempted conversion, appended to a file that
// each run of the program adds to. Several processes (runs side by side, a window and command
// lines) append to the same files, so each record goes to the file in one write() on a
// descriptor opened with O_APPEND, never through a buffer that could split it: records of
// threads and processes never interleave, and a record is in the file when the call returns.
// A log that cannot be opened is said once per process on standard error; conversions go on.
class CConversionLog
{
public:
    using Clock = std::function<QDateTime()>;

    // Opens "demo.log" in the log folder.
    explicit CConversionLog(Clock clock = &QDateTime::currentDateTime);
    // Opens `path`; without `sessionTrailer` the log closes without the trailer. A command-line
    // run adds its lines to the day's file among those of other runs, and has no session of its
    // own to end there.
    CConversionLog(const QString &path, bool sessionTrailer,
                   Clock clock = &QDateTime::currentDateTime);
    ~CConversionLog();
    CConversionLog(const CConversionLog &) = delete;
    CConversionLog &operator=(const CConversionLog &) = delete;

    void OpenLog(const QString &path);
    // Closes the current file with the trailer and opens `path`, unless `path` is the one last
    // given to OpenLog.
    void SwitchLog(const QString &path);
    void CloseLog();
    // Appends one line; `message` is written as it is, never used as a format, except that its
    // control characters are escaped so that it stays one line.
    void WriteLogLine(const QString &message);
    // Appends one line to today's daily file without a log object, for what happens before the
    // window's log is open (a settings file that could not be used).
    static void AppendToDailyLog(const QString &message,
                                 const QDateTime &time = QDateTime::currentDateTime());
    // The full path of the file last opened (or tried).
    QString LogFilePath() const { return m_resolvedPath; }
    bool isOpen() const { return m_fd >= 0; }

    // Where the logs live: $XDG_STATE_HOME/slidemint (default ~/.local/state/slidemint), so
    // they outlive a reboot and nothing is ever written beside the executable.
    static QString LogFolder();
    // The daily file in `logFolder` (no trailing '/'): <logFolder>/log_YYYYMMDD.txt.
    static QString DailyLogPath(const QString &logFolder, const QDate &day);
    // `path` as OpenLog resolves it: absolute paths unchanged, others in `logFolder`.
    static QString ResolveLogPath(const QString &path, const QString &logFolder);
    // The time stamp, a blank, a tab and the message, as written (without the line end).
    static QString FormatLine(const QDateTime &time, const QString &message);

private:
    static QByteArray record(const QDateTime &time, const QString &message);

    Clock m_clock;
    bool m_sessionTrailer = true;
    int m_fd = -1;
    std::mutex m_lock;
    QString m_requestedPath;
    QString m_resolvedPath;
};

// Creates every missing folder on the way to the file `path`; the last component is the file.
void CreateFolderChain(const QString &path);

inline constexpr char LogTrailer[] = "\n===============Finish Loging================\n\n";
