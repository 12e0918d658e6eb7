/*
 * Checks the conversion log: how it formats each line, when it writes its trailer, where its files
 * live and what it does when a file or folder cannot be written. Every log is built with fixedTime
 * as its clock, so the stamp in each line can be compared byte for byte. Leaving a log's scope
 * appends the Finish Loging trailer, which several tests count. Later tests write into one file
 * from two threads and from four forked processes and check that every record arrives whole.
 * Another runs a child with stderr sent to a file, to read the note the log prints when its folder
 * cannot be made.
 */
#include "log/CConversionLog.h"
#include "platform/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The milliseconds field is 7, and the line stamp writes it as 007, so the stamp pads it to three
// digits.
QDateTime fixedTime()
{
    return QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9, 7));
}

QString logFolder()
{
    return testsupport::sandboxRoot() + u"/logs/"_s;
}

TEST(ConversionLogTest, LinesCarryTheTimeAndEndInCrLfAndTheFileEndsWithTheTrailer)
{
    const QString path = logFolder() + u"plain.txt"_s;
    QFile::remove(path);
    {
        CConversionLog log(fixedTime);
        log.SwitchLog(path);
        EXPECT_EQ(log.LogFilePath(), path);
        // The percent signs and %d must come out unchanged in the file.
        log.WriteLogLine(u"/a/100%s deck %d.ppt was converted into /b/x_0001.png successfully"_s);
        // A name holding a line feed or another control character stays on its one line.
        log.WriteLogLine(u"Übersicht 漢字\nsecond\r\x01\tend"_s);
    }
    // Each line is the stamp, a space, a tab, the text and CRLF. The line feed, carriage return
    // and byte 0x01 become the visible escapes \n, \r and \x01, while the tab and the UTF-8
    // letters pass through. The trailer follows when the log is destroyed.
    EXPECT_EQ(testsupport::readFile(path),
              "2024/03/15 14:05:09:007 \t/a/100%s deck %d.ppt was converted into /b/x_0001.png "
              "successfully\r\n"
              "2024/03/15 14:05:09:007 \t\xC3\x9C"
              "bersicht \xE6\xBC\xA2\xE5\xAD\x97\\nsecond\\r\\x01\tend\r\n"
              "\r\n===============Finish Loging================\r\n\r\n");
}

TEST(ConversionLogTest, SecondRunAppendsAndSameSwitchKeepsTheFileOpen)
{
    const QString path = logFolder() + u"twice.txt"_s;
    QFile::remove(path);
    // Each run's log adds its own trailer when destroyed. So two trailers and two lines show that
    // the second run appended instead of truncating, and that the repeated SwitchLog added no
    // trailer of its own.
    for (int run = 0; run < 2; ++run) {
        CConversionLog log(fixedTime);
        log.SwitchLog(path);
        log.SwitchLog(path); // the same path: no trailer, nothing reopened
        log.WriteLogLine(u"line"_s);
    }
    const QByteArray content = testsupport::readFile(path);
    EXPECT_EQ(content.count("Finish Loging"), 2);
    EXPECT_EQ(content.count("\tline\r\n"), 2);
}

TEST(ConversionLogTest, LongLinesAreWrittenWhole)
{
    const QString path = logFolder() + u"long.txt"_s;
    QFile::remove(path);
    const QString message(1000, u'm');
    {
        CConversionLog log(fixedTime);
        log.SwitchLog(path);
        log.WriteLogLine(message);
    }
    // The 1000-character message must appear as one unbroken run followed by CRLF.
    EXPECT_TRUE(testsupport::readFile(path).contains(QByteArray(message.toUtf8() + "\r\n")));
}

TEST(ConversionLogTest, DailyPathIsCreatedInTheStateFolder)
{
    const QString folder = CConversionLog::LogFolder();
    // The daily file name packs the date as year, month and day with no separators.
    EXPECT_EQ(folder, testsupport::sandboxRoot() + u"/state/slidemint"_s);
    const QString daily = CConversionLog::DailyLogPath(folder, QDate(2024, 3, 15));
    EXPECT_EQ(daily, folder + u"/log_20240315.txt"_s);
    // Removing the folder first shows that SwitchLog creates the missing folders on the way to the
    // file.
    QDir(folder).removeRecursively();
    CConversionLog log(fixedTime);
    log.SwitchLog(daily);
    EXPECT_TRUE(log.isOpen());
    EXPECT_TRUE(QFile::exists(daily));
}

TEST(ConversionLogTest, RelativeNamesResolveInTheLogFolderNeverBesideTheExecutable)
{
    // A relative name is joined to the given folder; an absolute one is kept as it is.
    EXPECT_EQ(CConversionLog::ResolveLogPath(u"demo.log"_s, u"/home/u/.local/state/slidemint"_s),
              u"/home/u/.local/state/slidemint/demo.log"_s);
    EXPECT_EQ(CConversionLog::ResolveLogPath(u"/var/x.log"_s, u"/home/u/.local/state/slidemint"_s),
              u"/var/x.log"_s);
    CConversionLog log(fixedTime);
    // A log that was never switched already names demo.log in the log folder.
    EXPECT_EQ(log.LogFilePath(), CConversionLog::LogFolder() + u"/demo.log"_s);
}

// A line for a log that cannot be opened goes nowhere: not to the log used before, nor to any
// other file of the process's folders.
TEST(ConversionLogTest, UnopenableFileWritesNothing)
{
    {
        CConversionLog log(fixedTime);
        // Nothing can be created under /proc, so opening fails and isOpen stays false.
        log.SwitchLog(u"/proc/no/such/place/log.txt"_s);
        EXPECT_FALSE(log.isOpen());
        log.WriteLogLine(u"a line that must not be written"_s);
    }
    // Every file under the sandbox, hidden ones included, is searched, so a line that went to any
    // other file would be caught.
    QDirIterator it(testsupport::sandboxRoot(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_FALSE(testsupport::readFile(path).contains("must not be written"))
            << qPrintable(path);
    }
}

TEST(ConversionLogTest, LinesFromTwoThreadsNeverInterleave)
{
    const QString path = logFolder() + u"threads.txt"_s;
    QFile::remove(path);
    {
        CConversionLog log(fixedTime);
        log.SwitchLog(path);
        // Each thread writes 200 lines of one letter, 400 lines in all.
        auto writer = [&log](char16_t letter) {
            for (int i = 0; i < 200; ++i)
                log.WriteLogLine(QString(100, QChar(letter)));
        };
        std::thread a(writer, u'a');
        std::thread b(writer, u'b');
        a.join();
        b.join();
    }
    // Splitting at line feeds leaves each line's CR at its end. A whole record therefore ends with
    // 100 of one letter and then CR; a mixed or broken line fails both endsWith checks.
    const QList<QByteArray> lines = testsupport::readFile(path).split('\n');
    int whole = 0;
    for (const QByteArray &line : lines) {
        const QByteArray a = QByteArray(100, 'a') + '\r';
        const QByteArray b = QByteArray(100, 'b') + '\r';
        if (line.endsWith(a) || line.endsWith(b))
            ++whole;
    }
    EXPECT_EQ(whole, 400);
}

// Runs `body` in a child process and gives its exit status (-1 when it did not end normally).
template<typename Body>
int inChildProcess(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        // _exit skips the atexit handlers and static destructors the child inherited from the test
        // process.
        _exit(0);
    }
    int status = 0;
    // A failed fork or a failed wait also gives -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs side by side append to one daily file. Records longer than any stdio buffer must still
// reach it whole, each on its own line.
TEST(ConversionLogTest, RecordsFromSeveralProcessesStayWhole)
{
    const QString path = logFolder() + u"processes.txt"_s;
    QFile::remove(path);
    // Four processes each write 300 records of 10000 characters, so 1200 whole records are
    // expected.
    constexpr int Processes = 4;
    constexpr int Records = 300;
    constexpr int Length = 10000;
    std::vector<pid_t> children;
    for (int p = 0; p < Processes; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // Each child opens the file through its own log object and leaves with _exit, so it never
        // returns into the test framework.
        if (child == 0) {
            CConversionLog log(fixedTime);
            log.SwitchLog(path);
            for (int i = 0; i < Records; ++i)
                log.WriteLogLine(QString(Length, QChar(u'a' + p)));
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int whole = 0;
    for (const QByteArray &line : testsupport::readFile(path).split('\n')) {
        // Blank lines, the bare CR left by each trailer's CRLF pairs, and trailer lines hold no
        // record.
        if (line.isEmpty() || line == "\r" || line.contains("Finish Loging"))
            continue;
        // The text starts after the first tab. A whole record is 10000 copies of one letter plus
        // the CR, 10001 bytes. A line holding a piece of another record would count fewer than
        // 10000 of its first byte.
        const qsizetype text = line.indexOf('\t') + 1;
        const QByteArray record = line.mid(text);
        const bool isWhole = record.size() == Length + 1 && record.endsWith('\r') &&
                             record.count(record.at(0)) == Length;
        EXPECT_TRUE(isWhole) << "a record was split: " << line.left(60).constData();
        whole += isWhole;
    }
    EXPECT_EQ(whole, Processes * Records);
}

// A log folder that cannot be made (here a file stands where it should be) is said once on
// standard error, however many logs are tried, and the lines are dropped without harm.
TEST(ConversionLogTest, UnwritableLogFolderIsSaidOncePerProcess)
{
    // A plain file at the path later given as XDG_STATE_HOME makes creating the log folder below
    // it fail.
    const QString blocker = testsupport::sandboxRoot() + u"/state-is-a-file"_s;
    testsupport::writeFile(blocker, "not a folder");
    const QString stderrPath = testsupport::sandboxRoot() + u"/log-note.txt"_s;
    QFile::remove(stderrPath);
    const int status = inChildProcess([&] {
        // The child sends its stderr to a file, so the parent can read the note after the child
        // ends.
        const int fd =
            ::open(QFile::encodeName(stderrPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocker));
        CConversionLog log(fixedTime);
        log.SwitchLog(
            CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate()));
        log.WriteLogLine(u"dropped"_s);
        // A second log in the same process must not print the note again; the child exits 1 if
        // either log opened.
        CConversionLog second(fixedTime);
        _exit(log.isOpen() || second.isOpen() ? 1 : 0);
    });
    EXPECT_EQ(status, 0);
    const QByteArray note = testsupport::readFile(stderrPath);
    EXPECT_EQ(note.count("cannot be written"), 1) << note.constData();
    // The note names the blocking path and carries the system's reason, which for a file standing
    // in the path is Not a directory.
    const QByteArray expectedStart = "slidemk: the log " + QFile::encodeName(blocker);
    EXPECT_TRUE(note.startsWith(expectedStart)) << note.constData();
    EXPECT_TRUE(note.contains("Not a directory")) << note.constData();
}

} // namespace
