// The settings file as the real program treats it when it cannot use it. Root reads every file,
// so these cases run the program as an ordinary user: the test's own when it is not root, else a
// user made for the test.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char TestUserName[] = "slidemint-settings-test";

struct RunAs
{
    uid_t uid = 0;
    gid_t gid = 0;
};

// An ordinary user to run the program as, or nothing (with the reason) when none can be had.
std::optional<RunAs> ordinaryUser(QString *why)
{
    if (::geteuid() != 0)
        return RunAs{::geteuid(), ::getegid()};
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (const passwd *entry = ::getpwnam(TestUserName))
            return RunAs{entry->pw_uid, entry->pw_gid};
        // Another test may hold the user database's lock for a moment; then it is tried again.
        QProcess::execute(u"useradd"_s,
                          {u"--system"_s, u"--no-create-home"_s, u"--shell"_s,
                           u"/usr/sbin/nologin"_s, QString::fromLatin1(TestUserName)});
    }
    *why = u"running as root and no ordinary user could be made with useradd"_s;
    return std::nullopt;
}

// A home of the user's own in /tmp, which the user can reach; the test's sandbox, TMPDIR
// included, is closed to others.
class UserHome
{
public:
    explicit UserHome(const RunAs &user)
    {
        QByteArray pattern = QByteArray("/tmp/slidemint-settings-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            return;
        m_root = QFile::decodeName(pattern);
        for (const char *folder : {"config/slidemint", "state", "tmp", "runtime", "home"})
            QDir().mkpath(m_root + u'/' + QLatin1StringView(folder));
        ::chmod(QFile::encodeName(m_root).constData(), 0755);
        QProcess::execute(u"chown"_s, {u"-R"_s, u"%1:%2"_s.arg(user.uid).arg(user.gid), m_root});
        ::chmod(QFile::encodeName(m_root + u"/runtime"_s).constData(), 0700);
    }
    ~UserHome()
    {
        if (!m_root.isEmpty()) {
            QProcess::execute(u"chmod"_s, {u"-R"_s, u"u+rwx"_s, m_root});
            QDir(m_root).removeRecursively();
        }
    }
    QString root() const { return m_root; }
    QString settingsFolder() const { return m_root + u"/config/slidemint"_s; }
    QString settingsFile() const { return settingsFolder() + u"/user.reg"_s; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
            environment.remove(name);
        environment.insert(u"HOME"_s, m_root + u"/home"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, m_root + u"/config"_s);
        environment.insert(u"XDG_STATE_HOME"_s, m_root + u"/state"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, m_root + u"/cache"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_root + u"/runtime"_s);
        environment.insert(u"TMPDIR"_s, m_root + u"/tmp"_s);
        environment.insert(u"SLIDEMINT_SYSTEM_DIR"_s, QStringLiteral(SLIDEMINT_BUILD_SYSTEM_DIR));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s); // the window without a display
        return environment;
    }

    // Every log line written so far.
    QByteArray logs() const
    {
        QByteArray all;
        const QDir folder(m_root + u"/state/slidemint"_s);
        for (const QString &name : folder.entryList({u"log_*.txt"_s}, QDir::Files))
            all += testsupport::readFile(folder.filePath(name));
        return all;
    }

private:
    QString m_root;
};

bool startAs(QProcess &process, const RunAs &user, const UserHome &home,
             const QStringList &arguments)
{
    process.setProcessEnvironment(home.environment());
    process.setChildProcessModifier([user] {
        if (::getuid() == user.uid)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(120);
    });
    process.start(QStringLiteral(SLIDEMINT_BUILD_BIN_DIR) + u"/slidemk"_s, arguments);
    return process.waitForStarted(-1);
}

struct UnusableCase
{
    const char *name;
    QByteArray content;
    mode_t fileMode;
    mode_t folderMode;
    const char *reason; // what the program must say about it
};

// An unreadable file, and an unparsable one in a folder where it cannot be set aside: each is
// named with its reason, on stderr by the command line and in a box (printed offscreen) by the
// window, and in the log; the defaults are used, and the file stays exactly as it was after a
// command-line run and after the window's exit, which saves the options.
TEST(SettingsFileTest, UnusableSettingsFileIsNamedAndNeverWrittenOver)
{
    QString why;
    const std::optional<RunAs> user = ordinaryUser(&why);
    if (!user)
        GTEST_SKIP() << "skipped: " << qPrintable(why);

    const QByteArray saved = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Quorvane\\mintslide\\Option]\n"
                             "\"bNotFirstRun\"=\"TRUE\"\n\"PNGnResolution\"=dword:00000030\n";
    const UnusableCase cases[] = {
        {"unreadable", saved, 0000, 0700, "is not used: it cannot be read: Permission denied"},
        {"corrupt in a read-only folder", "not a registry file\n[broken", 0600, 0500,
         "cannot be parsed (line 1"},
    };
    for (const UnusableCase &c : cases) {
        for (const bool window : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (window ? ", window" : ", command line"));
            UserHome home(*user);
            ASSERT_FALSE(home.root().isEmpty());
            testsupport::writeFile(home.settingsFile(), c.content);
            ASSERT_EQ(
                ::chown(QFile::encodeName(home.settingsFile()).constData(), user->uid, user->gid),
                0);
            ::chmod(QFile::encodeName(home.settingsFile()).constData(), c.fileMode);
            ::chmod(QFile::encodeName(home.settingsFolder()).constData(), c.folderMode);

            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            if (window) {
                ASSERT_TRUE(startAs(process, *user, home, {})) << qPrintable(process.errorString());
                // The window's log leaves demo.log with its trailer once the window has opened,
                // and so takes SIGTERM as a close that saves the options.
                const QString demoLog = home.root() + u"/state/slidemint/demo.log"_s;
                while (!testsupport::readFile(demoLog).contains("Finish Loging") &&
                       !process.waitForFinished(50)) {
                }
                process.terminate(); // SIGTERM, to this process only, while it runs
            } else {
                ASSERT_TRUE(startAs(process, *user, home,
                                    {u"-s"_s, u"-i"_s, home.root() + u"/missing.pptx"_s, u"-o"_s,
                                     home.root() + u"/x.png"_s}))
                    << qPrintable(process.errorString());
            }
            if (process.state() != QProcess::NotRunning) {
                ASSERT_TRUE(process.waitForFinished(-1));
            }
            const QByteArray errors = process.readAll();
            ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_NE(process.exitCode(), 120) << "could not become the test user";
            if (window) {
                EXPECT_EQ(process.exitCode(), 0) << errors.constData();
            }

            const QByteArray expected =
                "the settings file " + QFile::encodeName(home.settingsFile()) + ' ';
            EXPECT_TRUE(errors.contains(expected) && errors.contains(c.reason))
                << errors.constData();
            EXPECT_TRUE(home.logs().contains(c.reason)) << home.logs().constData();

            ::chmod(QFile::encodeName(home.settingsFolder()).constData(), 0700);
            struct stat info
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(home.settingsFile()).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.fileMode);
            ::chmod(QFile::encodeName(home.settingsFile()).constData(), 0600);
            EXPECT_EQ(testsupport::readFile(home.settingsFile()), c.content);
            EXPECT_EQ(QDir(home.settingsFolder())
                          .entryList({u"user.reg.corrupt*"_s, u".slidemint-*"_s},
                                     QDir::Files | QDir::Hidden),
                      QStringList());
        }
    }
}

} // namespace
