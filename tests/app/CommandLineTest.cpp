#include "app/ArgTable.h"
#include "log/CConversionLog.h"
#include "platform/PlatformPaths.h"
#include "platform/registry/Registry.h"
#include "tests/support/SlidemkProcess.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString dailyLog()
{
    return CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate());
}

QString settingsFile()
{
    return platform::registry::hiveFilePath(platform::registry::Hive::CurrentUser);
}

// A window-mode slidemk on the offscreen platform, for the cases that need one running.
class WindowProcess
{
public:
    WindowProcess()
    {
        QProcessEnvironment environment = slidemkEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start(slidemkPath(), {});
    }
    ~WindowProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits until this window holds the single-instance lock. The lock file and the log are
    // left by earlier runs, so only the kernel's table of locks tells: an flock on the file's
    // inode held by this process.
    bool waitUntilRunning()
    {
        const QString lock = platform::runtimeFolder() + u"/mintslide.lock"_s;
        for (int i = 0; i < 200; ++i) {
            if (holdsLock(lock))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QProcess &process() { return m_process; }

private:
    bool holdsLock(const QString &path) const
    {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        // A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF".
        const QByteArray pid = QByteArray::number(m_process.processId());
        const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
        for (const QByteArray &line : testsupport::readFile(u"/proc/locks"_s).split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[4] == pid &&
                fields[5].endsWith(inode))
                return true;
        }
        return false;
    }

    QProcess m_process;
};

TEST(CommandLineTest, UsageAndParseErrorsEndWith253)
{
    const QString usage = QString(UsageText()).remove(u'\r');
    for (const QStringList &arguments :
         {QStringList{u"-h"_s}, QStringList{u"-?"_s, u"-i"_s, sampleDeck()}}) {
        const SlidemkRun run = runSlidemk(arguments);
        EXPECT_EQ(run.exitCode, 253);
        EXPECT_EQ(QString::fromUtf8(run.standardOutput), usage);
    }
    const SlidemkRun lastOption = runSlidemk({u"-i"_s, sampleDeck(), u"-f"_s});
    EXPECT_EQ(lastOption.exitCode, 253);
    EXPECT_EQ(QString::fromUtf8(lastOption.standardOutput), usage);
    EXPECT_TRUE(lastOption.standardError.startsWith("slidemk: "))
        << lastOption.standardError.constData();
}

TEST(CommandLineTest, NothingToDoOrNothingToReadLeavesTheSettingsAlone)
{
    QFile::remove(settingsFile());
    // The first start stores the defaults; after that, command-line runs write nothing back.
    ASSERT_EQ(runSlidemk({u"deck-named-alone.pptx"_s}).exitCode, 0);
    const QByteArray settings = testsupport::readFile(settingsFile());
    ASSERT_FALSE(settings.isEmpty());

    const SlidemkRun missing = runSlidemk({u"-i"_s, u"/no/such/deck.pptx"_s});
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_TRUE(missing.standardError.contains("The source file doesn't exist.\n"));
    EXPECT_TRUE(missing.standardError.contains("slidemk: /no/such/deck.pptx: no such file\n"));

    const SlidemkRun folder = runSlidemk({u"-i"_s, testsupport::sandboxRoot()});
    EXPECT_EQ(folder.exitCode, 255);

    EXPECT_EQ(testsupport::readFile(settingsFile()), settings);
    EXPECT_FALSE(testsupport::readFile(dailyLog()).contains(" was converted into "));
}

TEST(CommandLineTest, WindowModeEndsCleanlyAndACommandLineBesideItConverts)
{
    QFile::remove(settingsFile());
    WindowProcess window;
    ASSERT_TRUE(window.waitUntilRunning());

    const QString out = freshOutputFolder(u"second"_s);
    const SlidemkRun second =
        runSlidemk({u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s, out + u"x.png"_s});
    EXPECT_EQ(second.exitCode, 0) << second.standardError.constData();
    EXPECT_TRUE(QFileInfo::exists(out + u"x_0001.png"_s));
    QProcessEnvironment offscreen;
    offscreen.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const SlidemkRun secondWindow = runSlidemk({}, 60, offscreen);
    EXPECT_EQ(secondWindow.exitCode, 0); // a second window just ends, silently
    EXPECT_TRUE(secondWindow.standardError.isEmpty()) << secondWindow.standardError.constData();

    ::kill(static_cast<pid_t>(window.process().processId()), SIGTERM);
    ASSERT_TRUE(window.process().waitForFinished(20000));
    EXPECT_EQ(window.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.process().exitCode(), 0);
    EXPECT_TRUE(testsupport::readFile(settingsFile()).contains("\"bNotFirstRun\"=\"TRUE\""));
    EXPECT_TRUE(testsupport::readFile(dailyLog()).contains("Finish Loging"));
}

// A private temporary folder that is refused: <sandbox>/open-tmp/slidemint-<uid>, open to all.
QString refusedTempBase()
{
    const QString base = testsupport::sandboxRoot() + u"/open-tmp"_s;
    const QString folder = base + u"/slidemint-"_s + QString::number(::geteuid());
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return base;
}

QProcessEnvironment environmentWith(std::initializer_list<std::pair<QString, QString>> variables)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    return environment;
}

// Each case as a new user meets it: what the shell sees (exit code) and the line that says why.
// An empty `stderrText` means standard error stays empty.
TEST(CommandLineTest, EveryCaseEndsWithItsCodeAndOneLineThatSaysWhy)
{
    const QString usage = QString(UsageText()).remove(u'\r');
    const QString openTemp = refusedTempBase();
    const QString refusedFolder = openTemp + u"/slidemint-"_s + QString::number(::geteuid());
    const QString out = freshOutputFolder(u"table"_s) + u"deck.png"_s;
    const QStringList convert{u"-i"_s, sampleDeck(), u"-o"_s, out};
    const QString settingsText = u"the settings file "_s + settingsFile();
    struct Case
    {
        const char *what;
        QStringList arguments;
        QProcessEnvironment environment;
        int exitCode;
        QString stderrText;
        QString standardOutput; // checked when not empty
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"a stale X display",
         {u"-h"_s},
         environmentWith({{u"DISPLAY"_s, u":397"_s}}),
         253,
         {},
         usage},
        {"xcb asked for without a display",
         {u"-h"_s},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"xcb"_s}}),
         253,
         {},
         usage},
        {"a Wayland socket alone",
         {u"-h"_s},
         environmentWith({{u"WAYLAND_DISPLAY"_s, u"wayland-397"_s}}),
         253,
         {},
         usage},
        {"the minimal platform",
         {u"-h"_s},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"minimal"_s}}),
         253,
         {},
         usage},
        {"the window on a stale display",
         {},
         environmentWith({{u"DISPLAY"_s, u":397"_s}}),
         1,
         u"slidemk: the display (DISPLAY=:397) cannot be opened, and the window needs one"_s},
        {"the window on xcb without a display",
         {},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"xcb"_s}}),
         1,
         u"slidemk: the display (QT_QPA_PLATFORM=xcb) cannot be opened"_s},
        {"the window on a platform that shows nothing",
         {},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"minimal"_s}}),
         1,
         u"slidemk: no display to open the window on (QT_QPA_PLATFORM=minimal)"_s},
        {"--help", {u"--help"_s}, {}, 253, {}, usage},
        {"--version", {u"--version"_s}, {}, 0, {}, u"slidemk 3.5.0\n"_s},
        {"a mistyped option",
         {u"-I"_s, u"deck.pptx"_s},
         {},
         0,
         u"slidemk: ignored arguments: -I deck.pptx (only the presentation after -i"_s},
        {"an unknown long option",
         {u"--verbose"_s},
         {},
         0,
         u"slidemk: ignored argument: --verbose"_s},
        {"a second file from a shell glob",
         {u"-s"_s, u"-i"_s, u"/no/a.pptx"_s, u"/no/b.ppsx"_s, u"-o"_s, u"g.png"_s},
         {},
         255,
         u"slidemk: ignored argument: /no/b.ppsx"_s},
        {"a page number that is no number",
         {u"-f"_s, u"abc"_s, u"-i"_s, sampleDeck()},
         {},
         253,
         u"slidemk: the option -f needs a whole number, not \"abc\"\n"_s,
         usage},
        {"an option without its value",
         {u"-i"_s},
         {},
         253,
         u"slidemk: the option -i lacks its value at the end of the command line\n"_s,
         usage},
        {"no folder for the lock file", convert,
         environmentWith({{u"XDG_RUNTIME_DIR"_s, QString()}, {u"TMPDIR"_s, openTemp}}), 254,
         u"slidemk: no folder for the lock file: XDG_RUNTIME_DIR is not a private folder of this "
         u"user, and the private temporary folder cannot be used: "_s +
             refusedFolder + u" is open to other users (mode 0755); nothing was converted\n"_s},
        {"a missing office", convert,
         environmentWith({{u"SLIDEMINT_OFFICE_PROGRAM"_s, u"/no/such/soffice.bin"_s}}), 254,
         u"slidemk: the office could not be started: the office program /no/such/soffice.bin "
         u"cannot be run"_s},
        {"a refused private folder", convert, environmentWith({{u"TMPDIR"_s, openTemp}}), 254,
         u"slidemk: the office could not be started: the private temporary folder cannot be "
         u"used: "_s +
             refusedFolder + u" is open to other users (mode 0755)\n"_s},
        {"a settings file that must be set aside",
         {u"-i"_s, u"/no/such/deck.pptx"_s},
         {},
         255,
         u"slidemk: "_s + settingsText + u" could not be read (line 1: "_s,
         {},
         [] { testsupport::writeFile(settingsFile(), "not a settings file\n"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare)
            c.prepare();
        const SlidemkRun run = runSlidemk(c.arguments, 120, c.environment);
        const QString standardError = QString::fromUtf8(run.standardError);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(standardError);
        if (c.stderrText.isEmpty()) {
            EXPECT_TRUE(standardError.isEmpty()) << qPrintable(standardError);
        } else {
            EXPECT_TRUE(standardError.contains(c.stderrText)) << qPrintable(standardError);
        }
        if (!c.standardOutput.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(run.standardOutput), c.standardOutput);
        }
    }
    EXPECT_FALSE(QFile::exists(out));
    // The set-aside file is named, so the old text can be found again.
    const QStringList aside = QDir(QFileInfo(settingsFile()).absolutePath())
                                  .entryList({u"user.reg.corrupt-*"_s}, QDir::Files);
    EXPECT_FALSE(aside.isEmpty());
    // The reason the office did not start is also in the log.
    EXPECT_TRUE(
        testsupport::readFile(dailyLog())
            .contains("the office could not be started: the office program /no/such/soffice.bin"));
}

TEST(CommandLineTest, WindowWithoutDisplayExplainsItself)
{
    const SlidemkRun run = runSlidemk({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains("no display")) << run.standardError.constData();
}

// An office that starts and never answers: the conversion waits for it until a signal comes.
class SilentOffice
{
public:
    explicit SilentOffice(const QString &name)
        : m_folder(testsupport::sandboxRoot() + u"/silent-office-"_s + name)
    {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        const QString script = m_folder + u"/soffice"_s;
        testsupport::writeFile(script, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n"
                                       "exec sleep 600\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        environment.insert(u"SLIDEMINT_OFFICE_PROGRAM"_s, script);
    }
    // The office's process id once it has started, 0 until then.
    qint64 processId() const
    {
        return QString::fromUtf8(testsupport::readFile(m_folder + u"/pid"_s))
            .trimmed()
            .toLongLong();
    }
    QProcessEnvironment environment;

private:
    QString m_folder;
};

bool processGone(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(u"/proc/%1/stat"_s.arg(pid));
    // Gone, or a zombie that nothing will run again.
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

TEST(CommandLineTest, ASignalStopsTheConversionAndTheOfficeAndEndsWithItsStatus)
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const QString name = QString::number(signalNumber);
        SilentOffice office(name);
        const QString out = freshOutputFolder(u"stopped-"_s + name);
        const QString temp = platform::privateTempFolder();
        QProcess slidemk;
        QProcessEnvironment environment = slidemkEnvironment();
        environment.insert(office.environment);
        slidemk.setProcessEnvironment(environment);
        slidemk.start(slidemkPath(), {u"-i"_s, sampleDeck(), u"-o"_s, out + u"sample.png"_s});
        for (int i = 0; i < 600 && office.processId() == 0; ++i)
            QThread::msleep(50);
        ASSERT_NE(office.processId(), 0) << slidemk.readAllStandardError().constData();

        ::kill(static_cast<pid_t>(slidemk.processId()), signalNumber);
        ASSERT_TRUE(slidemk.waitForFinished(60000));

        EXPECT_EQ(slidemk.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(slidemk.exitCode(), 128 + signalNumber);
        EXPECT_EQ(slidemk.readAllStandardError(), QByteArray("slidemk: stopped\n"));
        for (int i = 0; i < 100 && !processGone(office.processId()); ++i)
            QThread::msleep(50);
        EXPECT_TRUE(processGone(office.processId()));
        EXPECT_TRUE(QDir(out).isEmpty());
        // The office's work folder, where its files and what it printed go, is gone.
        const QStringList left =
            QDir(temp + u"/office"_s).entryList({u"work-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

} // namespace
