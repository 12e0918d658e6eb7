#include "app/ArgTable.h"
#include "log/CConversionLog.h"
#include "platform/PlatformPaths.h"
#include "platform/registry/Registry.h"
#include "tests/app/SlidemkProcess.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString dailyLog()
{
    return CConversionLog::DailyLogPath(platform::privateTempFolder(), QDate::currentDate());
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
    // Waits until the window holds the single-instance lock.
    bool waitUntilRunning()
    {
        const QString lock = platform::runtimeFolder() + u"/mintslide.lock"_s;
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(lock) && QFile::exists(dailyLog()))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QProcess &process() { return m_process; }

private:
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

TEST(CommandLineTest, WindowModeEndsCleanlyAndAnotherCopyRefusesToConvert)
{
    QFile::remove(settingsFile());
    WindowProcess window;
    ASSERT_TRUE(window.waitUntilRunning());

    const QString out = freshOutputFolder(u"second"_s);
    const SlidemkRun second = runSlidemk({u"-i"_s, sampleDeck(), u"-o"_s, out + u"x.png"_s});
    EXPECT_EQ(second.exitCode, 254);
    EXPECT_EQ(second.standardError.count('\n'), 1);
    EXPECT_TRUE(second.standardError.contains("another copy"));
    EXPECT_TRUE(QDir(out).isEmpty());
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
