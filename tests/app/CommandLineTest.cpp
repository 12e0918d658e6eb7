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

} // namespace
