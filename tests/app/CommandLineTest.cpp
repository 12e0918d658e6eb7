/*
 * Tests that run the slidemk program as a child process and check what a user would see: the exit
 * code, standard output, standard error, and the files left behind, plus the settings file and
 * today's log. One table test runs many command-line cases in order, each in its own fresh folder,
 * while a second copy sits converting against an office that never answers. Helper classes start a
 * window-mode copy and wait for its single-instance lock in /proc/locks, or start a fake office
 * script that records its pid and sleeps. Other tests cover permission errors, a second office
 * failing to start, window mode, and batches stopped by signals. Several tests share the current
 * user's settings file and today's log, so they remove, corrupt or read them.
 */
#include "app/CommandLine.h"

#include "app/ArgTable.h"
#include "log/CConversionLog.h"
#include "platform/PlatformPaths.h"
#include "platform/registry/Registry.h"
#include "tests/support/ImageFacts.h"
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
    // Path of today's file in the log folder; the tests search its text for lines that runs just
    // wrote.
    return CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate());
}

QString settingsFile()
{
    // The current user's hive file; tests delete it to force a first start, or overwrite it to
    // make slidemk set it aside.
    return platform::registry::hiveFilePath(platform::registry::Hive::CurrentUser);
}

// A window-mode slidemk on the offscreen platform, for the cases that need one running.
class WindowProcess
{
public:
    WindowProcess()
    {
        // Uses the usual slidemk environment but forces the offscreen platform, so window mode can
        // start without a display; the empty argument list selects window mode.
        QProcessEnvironment environment = slidemkEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start(slidemkPath(), {});
    }
    ~WindowProcess()
    {
        // Only kills a copy that is still running, so a test that has already ended it with
        // SIGTERM finds nothing to do here.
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
        // Up to 200 tries 100 ms apart, about 20 seconds, before giving up.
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
        // If the lock file does not exist yet, nobody can hold a lock on it.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        // A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF".
        const QByteArray pid = QByteArray::number(m_process.processId());
        // The device field reads "major:minor:inode", so a ':' prefix makes the suffix match
        // exact: ":1234" matches "08:01:1234", but inode 234 does not.
        const QByteArray inode = ':' + QByteArray::number(quint64(info.st_ino));
        for (const QByteArray &line : testsupport::readFile(u"/proc/locks"_s).split('\n')) {
            // simplified() collapses runs of spaces so fixed indexes work: fields[1] is the lock
            // type and fields[4] the owning pid. A blocked waiter's line has "->" as its second
            // field, so it never matches.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[4] == pid &&
                fields[5].endsWith(inode))
                return true;
        }
        return false;
    }

    QProcess m_process;
};

// A TMPDIR too long for the interpreter's arguments, which no private folder can be made in.
QString tooLongTemp()
{
    // Four levels of 200 letters each make a path of more than 800 characters; mkpath creates it
    // so that it exists.
    const QString folder = testsupport::sandboxRoot() + u"/long-tmp/"_s + QString(200, u'd') +
                           u'/' + QString(200, u'd') + u'/' + QString(200, u'd') + u'/' +
                           QString(200, u'd');
    QDir().mkpath(folder);
    return folder;
}

QProcessEnvironment environmentWith(std::initializer_list<std::pair<QString, QString>> variables)
{
    // Starts empty rather than from the system environment, so it holds only the pairs that were
    // passed in.
    QProcessEnvironment environment;
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    return environment;
}

// An office that starts and never answers: the conversion waits for it until a signal comes.
class SilentOffice
{
public:
    explicit SilentOffice(const QString &name)
        : m_folder(testsupport::sandboxRoot() + u"/silent-office-"_s + name)
    {
        // Clears the folder so that an earlier run's pid file cannot make processId() non-zero
        // before this office starts.
        testsupport::freshFolder(m_folder);
        const QString script = m_folder + u"/soffice"_s;
        // The shell writes its own pid ($$) beside the script and then execs sleep, so that pid
        // becomes the sleeping process and processGone() can watch it.
        testsupport::writeFile(script, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n"
                                       "exec sleep 600\n");
        // Owner read and execute are enough for the kernel to run the script through its #! line.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Public, so callers can merge this variable into the environment they pass to slidemk.
        environment.insert(u"SLIDEMINT_OFFICE_PROGRAM"_s, script);
    }
    // The office's process id once it has started, 0 until then.
    qint64 processId() const
    {
        // A missing or empty file reads as empty, and toLongLong() of an empty string gives 0.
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
    // In /proc/<pid>/stat the state letter comes two characters after the last ')', which closes
    // the command name. For "4242 (sleep) Z 1 …" that letter is 'Z'. Using the last ')' copes with
    // names that contain ')'.
    const QByteArray stat = testsupport::readFile(u"/proc/%1/stat"_s.arg(pid));
    // Gone, or a zombie that nothing will run again.
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// A long way down: three folders of 200 letters, so that the path passes the old cut at 519.
QString deepFolder(const QString &root)
{
    // Three names of 200 letters plus slashes add 603 characters to root. With an empty root, the
    // result is the relative form used in the `written` lists.
    const QString name(200, u'd');
    return root + name + u'/' + name + u'/' + name + u'/';
}

// A copy of the sample deck under a name of its own, for a batch of two.
QString deckCopy(const QString &name)
{
    const QString path = testsupport::sandboxRoot() + u"/decks/"_s + name + u".pptx"_s;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::copy(sampleDeck(), path);
    return path;
}

void copyDeck(const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // ASSERT_TRUE in a void helper returns only from this helper on failure, not from the calling
    // test, and the failure message names the target path.
    ASSERT_TRUE(QFile::copy(sampleDeck(), to)) << qPrintable(to);
}

// Starts a conversion that waits for an office that never answers, so that the table's answers
// run beside a copy that converts; ends it with SIGTERM.
class ConvertingCopy
{
public:
    explicit ConvertingCopy(const QString &name)
        : m_office(name)
    {
        // m_office is declared before m_process, so it is fully built and its environment is
        // filled before this constructor body runs.
        QProcessEnvironment environment = slidemkEnvironment();
        environment.insert(m_office.environment);
        m_process.setProcessEnvironment(environment);
        // The output goes into its own fresh folder. The run then blocks waiting for the silent
        // office until the destructor sends SIGTERM.
        m_process.start(slidemkPath(),
                        {u"-i"_s, sampleDeck(), u"-o"_s, freshOutputFolder(name) + u"busy.png"_s});
    }
    ~ConvertingCopy()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        m_process.waitForFinished(60000);
    }
    bool waitUntilConverting() const
    {
        // Up to 600 checks 50 ms apart, 30 seconds in all, for the office's pid file to appear.
        for (int i = 0; i < 600 && m_office.processId() == 0; ++i)
            QThread::msleep(50);
        return m_office.processId() != 0;
    }

private:
    SilentOffice m_office;
    QProcess m_process;
};

// Each case as a new user meets it: the exit code the shell sees, what comes on standard output
// and standard error, and the files left in the case's own folder (%out%/ in the arguments and
// the environment). Help and usage cases get that folder as their settings, log, runtime and
// temporary folders, so "no file" means no settings, no log and no lock.
TEST(CommandLineTest, EveryCaseEndsWithItsCodeItsOutputAndItsFiles)
{
    // Carriage returns are dropped because standard output is compared exactly against this text.
    const QString usage = QString(UsageText()).remove(u'\r');
    const QString version = u"slidemk " SLIDEMINT_VERSION "\n"_s;
    // Built once and shared by the lock-file case and the temporary-folder case.
    const QString unusableTemp = tooLongTemp();
    const QString settingsText = u"the settings file "_s + settingsFile();
    // Keeps the literal %out% root; the loop replaces it with each case's folder.
    const QString deep = deepFolder(u"%out%"_s);
    const QStringList onePage{u"-f"_s, u"1"_s, u"-l"_s, u"1"_s};
    // All five folders point at the case folder. Any settings, log, lock or temporary file would
    // then appear under it and break the exact `written` check.
    const QProcessEnvironment ownFolders = environmentWith({{u"XDG_CONFIG_HOME"_s, u"%out%"_s},
                                                            {u"XDG_STATE_HOME"_s, u"%out%"_s},
                                                            {u"XDG_CACHE_HOME"_s, u"%out%"_s},
                                                            {u"XDG_RUNTIME_DIR"_s, u"%out%"_s},
                                                            {u"TMPDIR"_s, u"%out%"_s}});
    struct Case
    {
        const char *what;
        QStringList arguments;
        QProcessEnvironment environment;
        int exitCode;
        QString standardError;                 // exact, unless `errorContains`
        std::optional<QString> standardOutput; // exact, when given
        QStringList written;                   // every file left under %out%/
        // Set for messages with a changing tail, such as an OS reason or a path. Then standard
        // error only has to contain the expected text.
        bool errorContains = false;
        // prepare runs on the case folder before slidemk starts; check runs on it after slidemk
        // ends.
        std::function<void(const QString &out)> prepare = {};
        std::function<void(const QString &out)> check = {};
    };
    // Cases run in this order, each in folder case-N. The settings case overwrites the shared
    // settings file, and the checks after the loop depend on that case and on the missing-office
    // case.
    const Case cases[] = {
        {"--help", {u"--help"_s}, ownFolders, 0, {}, HelpText()},
        {"--version", {u"--version"_s}, ownFolders, 0, {}, version},
        {"-V", {u"-V"_s}, ownFolders, 0, {}, version},
        {"-h", {u"-h"_s}, ownFolders, 253, {}, usage},
        {"-? beside a deck", {u"-?"_s, u"-i"_s, sampleDeck()}, ownFolders, 253, {}, usage},
        {"a misspelt option",
         {u"--resolutoin"_s, u"300"_s, sampleDeck(), u"%out%x.png"_s},
         ownFolders,
         253,
         u"slidemk: unknown option --resolutoin; see slidemk --help\n"_s + usage,
         u""_s},
        {"a mistyped short option",
         {u"-I"_s, sampleDeck()},
         ownFolders,
         253,
         u"slidemk: unknown option -I; see slidemk --help\n"_s + usage},
        {"a page number that is no number",
         {u"-f"_s, u"abc"_s, u"-i"_s, sampleDeck()},
         ownFolders,
         253,
         u"slidemk: the option -f needs a whole number, not \"abc\"\n"_s + usage},
        {"an option without its value",
         {u"-i"_s},
         ownFolders,
         253,
         u"slidemk: the option -i lacks its value at the end of the command line\n"_s + usage},
        {"a stale X display",
         {u"-h"_s},
         environmentWith({{u"DISPLAY"_s, u":397"_s}}),
         253,
         {},
         usage},
        {"the minimal platform",
         {u"-h"_s},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"minimal"_s}}),
         253,
         {},
         usage},
        {"the window without a display",
         {},
         {},
         1,
         u"slidemk: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)"_s,
         {},
         {},
         true},
        {"the window on a stale display",
         {},
         environmentWith({{u"DISPLAY"_s, u":397"_s}}),
         1,
         u"slidemk: the display (DISPLAY=:397) cannot be opened, and the window needs one"_s,
         {},
         {},
         true},
        {"the window on a platform that shows nothing",
         {},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"minimal"_s}}),
         1,
         u"slidemk: no display to open the window on (QT_QPA_PLATFORM=minimal)"_s,
         {},
         {},
         true},
        {"a JPEG quality out of range",
         {u"--quality"_s, u"1000"_s, sampleDeck(), u"%out%q.jpg"_s},
         {},
         253,
         u"slidemk: --quality 1000 is outside 0 to 100\n"_s},
        {"a resolution out of range leaves no folder",
         {u"--resolution"_s, u"5"_s, u"-o"_s, u"%out%new/"_s, sampleDeck()},
         {},
         253,
         u"slidemk: --resolution 5 is outside 10 to 2400 dpi\n"_s},
        {"a colour the format lacks",
         {u"--colour"_s, u"mono"_s, sampleDeck(), u"%out%x.bmp"_s},
         {},
         253,
         u"slidemk: --colour mono is not a colour of BMP output; use rgb, palette, palette16, "
         u"grey, cmyk, cmyk-separated or cmyk1\n"_s},
        {"two decks into one file",
         {sampleDeck(), sampleDeck(), u"-o"_s, u"%out%x.png"_s},
         {},
         253,
         u"slidemk: with 2 presentations, -o must name a folder"_s,
         {},
         {},
         true},
        {"one base name twice in one folder",
         {u"-o"_s, u"%out%c/"_s, sampleDeck(), u"%out%deck/sample.ppt"_s},
         {},
         253,
         u"slidemk: "_s + sampleDeck() +
             u" and %out%deck/sample.ppt would both be written as %out%c/sample.jpg; nothing was "
             u"converted\n"_s,
         {},
         {u"deck/sample.ppt"_s},
         false,
         [](const QString &out) { copyDeck(out + u"deck/sample.ppt"_s); }},
        {"no such deck",
         {u"-i"_s, u"/no/such/deck.pptx"_s},
         {},
         255,
         u"slidemk: /no/such/deck.pptx: no such file\n"_s},
        {"a folder for a deck",
         {u"-i"_s, u"%out%"_s},
         {},
         255,
         u"slidemk: %out% is a folder, not a presentation\n"_s},
        {"a device for a deck",
         {u"/dev/null"_s},
         {},
         255,
         u"slidemk: /dev/null is not a regular file\n"_s},
        {"a long path, never cut",
         {u"-i"_s, deep + u"deck.pptx"_s},
         {},
         255,
         u"slidemk: "_s + deep + u"deck.pptx: no such file\n"_s,
         {},
         {deepFolder({}) + u"deck.ppt"_s},
         false,
         [](const QString &out) { copyDeck(deepFolder(out) + u"deck.ppt"_s); }},
        {"a path longer than the system takes",
         {u"%out%"_s + QString(5000, u'x') + u".pptx"_s},
         {},
         255,
         u"the path is longer than the system takes (4096 bytes)\n"_s,
         {},
         {},
         true},
        {"no folder for the window's lock file",
         {},
         environmentWith({{u"QT_QPA_PLATFORM"_s, u"offscreen"_s},
                          {u"XDG_RUNTIME_DIR"_s, QString()},
                          {u"TMPDIR"_s, unusableTemp}}),
         0,
         u"no folder for the lock file: XDG_RUNTIME_DIR is not a private folder of this user"_s,
         {},
         {},
         true},
        {"a missing office",
         {sampleDeck(), u"%out%deck.png"_s},
         environmentWith({{u"SLIDEMINT_OFFICE_PROGRAM"_s, u"/no/such/soffice.bin"_s}}),
         254,
         u"slidemk: the office could not be started: the office program /no/such/soffice.bin "
         u"cannot be run"_s,
         {},
         {},
         true},
        {"a temporary folder that cannot be used",
         {sampleDeck(), u"%out%deck.png"_s},
         environmentWith({{u"TMPDIR"_s, unusableTemp}}),
         254,
         u"slidemk: the private temporary folder cannot be used: the temporary folder named by "
         u"TMPDIR ("_s,
         {},
         {},
         true},
        {"a settings file that must be set aside",
         {u"-i"_s, u"/no/such/deck.pptx"_s},
         {},
         255,
         u"slidemk: "_s + settingsText + u" could not be read (line 1: "_s,
         {},
         {},
         true,
         [](const QString &) { testsupport::writeFile(settingsFile(), "not a settings file\n"); }},
        // These convert, with the office and the interpreter.
        {"the positional form, deep down beside a deck of another name",
         onePage + QStringList{deep + u"deck.pptx"_s, deep + u"out.png"_s},
         {},
         0,
         {},
         u""_s,
         {deepFolder({}) + u"deck.ppt"_s, deepFolder({}) + u"deck.pptx"_s,
          deepFolder({}) + u"out.png"_s},
         false,
         [](const QString &out) {
             // A real deck.pptx, with an unrelated deck.ppt beside it under the same base name.
             copyDeck(deepFolder(out) + u"deck.pptx"_s);
             testsupport::writeFile(deepFolder(out) + u"deck.ppt"_s, "another deck");
         },
         [](const QString &out) {
             // deck.ppt still holds its text, so the run read only the named .pptx and wrote only
             // out.png.
             EXPECT_EQ(testsupport::readFile(deepFolder(out) + u"deck.ppt"_s), "another deck");
             EXPECT_EQ(readImageFactsOf(deepFolder(out) + u"out.png"_s).kind, "png");
         }},
        {"the options of one run",
         onePage + QStringList{u"--resolution"_s, u"30"_s, u"--colour"_s, u"grey"_s,
                               u"--no-smooth"_s, sampleDeck(), u"%out%g.png"_s},
         {},
         0,
         {},
         u""_s,
         {u"g.png"_s},
         false,
         {},
         [](const QString &out) {
             const ImageFacts facts = readImageFactsOf(out + u"g.png"_s);
             EXPECT_EQ(facts.width, 400); // 13.333 inches at 30 dpi
             // 7.5 inches at 30 dpi gives 225 pixels.
             EXPECT_EQ(facts.height, 225);
             // The grey colour gives 8 bits per pixel.
             EXPECT_EQ(facts.bitsPerPixel, 8);
             EXPECT_EQ(tonesOf(facts.image), Tones::Grey);
         }},
        {"-i without -o writes beside the deck as the settings say",
         onePage + QStringList{u"-i"_s, u"%out%deck.pptx"_s},
         {},
         0,
         {},
         u""_s,
         {u"deck.jpg"_s, u"deck.pptx"_s},
         false,
         [](const QString &out) { copyDeck(out + u"deck.pptx"_s); }},
        // Two offices share the decks, whatever the machine's cores.
        {"a batch with a bad deck among good ones, on two offices",
         onePage + QStringList{u"--format"_s, u"png"_s, u"-o"_s, u"%out%png/"_s,
                               u"%out%in/a.pptx"_s, u"%out%in/b.pptx"_s, u"%out%in/c.pptx"_s},
         environmentWith({{u"SLIDEMINT_OFFICES"_s, u"2"_s}}),
         254,
         u"slidemk: %out%in/b.pptx: "_s,
         u""_s,
         {u"in/a.pptx"_s, u"in/b.pptx"_s, u"in/c.pptx"_s, u"png/a.png"_s, u"png/c.png"_s},
         true,
         [](const QString &out) {
             // b.pptx is plain text, so that deck fails and the run ends with 254, while a and c
             // still become png/a.png and png/c.png.
             copyDeck(out + u"in/a.pptx"_s);
             testsupport::writeFile(out + u"in/b.pptx"_s, "not a presentation");
             copyDeck(out + u"in/c.pptx"_s);
         }},
    };

    // If the office never starts within 30 seconds, the whole test stops rather than running the
    // table without a busy copy.
    ConvertingCopy converting(u"converting-copy"_s);
    ASSERT_TRUE(converting.waitUntilConverting());
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // ++number before use gives the folders case-1, case-2 and so on, matching the table
        // order.
        const QString out = freshOutputFolder(u"case-"_s + QString::number(++number));
        // Replaces every %out% with the case folder. It is applied to arguments, environment
        // values and the expected standard error, but not to the expected standard output.
        const auto inFolder = [&out](QString text) { return text.replace(u"%out%"_s, out); };
        if (c.prepare)
            c.prepare(out);
        QStringList arguments;
        for (const QString &argument : c.arguments)
            arguments.append(inFolder(argument));
        QProcessEnvironment environment;
        // Only the case's own variables are passed; cases with {} pass an empty environment.
        for (const QString &name : c.environment.keys())
            environment.insert(name, inFolder(c.environment.value(name)));

        // Each case may take up to 120 seconds, enough for the cases that really convert.
        const SlidemkRun run = runSlidemk(arguments, 120, environment);
        const QString standardError = QString::fromUtf8(run.standardError);
        EXPECT_FALSE(run.crashed);
        // Standard error is printed on failure, since it usually explains an unexpected code.
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(standardError);
        if (c.errorContains) {
            EXPECT_TRUE(standardError.contains(inFolder(c.standardError)))
                << qPrintable(standardError);
        } else {
            EXPECT_EQ(standardError, inFolder(c.standardError));
        }
        if (c.standardOutput) {
            // Only when given: u""_s demands empty output, while an absent value skips this check.
            EXPECT_EQ(QString::fromUtf8(run.standardOutput), *c.standardOutput);
        }
        if (c.check)
            c.check(out);
        // An exact list, so any extra file, including settings or a log in the help and usage
        // cases, fails the case.
        EXPECT_EQ(filesUnder(out), c.written);
    }
    // The set-aside file is named, so the old text can be found again.
    const QStringList aside = QDir(QFileInfo(settingsFile()).absolutePath())
                                  .entryList({u"user.reg.corrupt-*"_s}, QDir::Files);
    // Depends on the earlier settings case having made slidemk move the unreadable file aside
    // under user.reg.corrupt-*.
    EXPECT_FALSE(aside.isEmpty());
    // The reason the office did not start is also in the log.
    EXPECT_TRUE(
        testsupport::readFile(dailyLog())
            .contains("the office could not be started: the office program /no/such/soffice.bin"));
}

// Rights are what the kernel says, so the true reason needs a user whom they stop: the test's
// own, or "nobody" where the test runs as root, which every right lets through.
TEST(CommandLineTest, AnUnreadableDeckIsNamedWithItsTrueReason)
{
    // Outside the sandbox, whose folders only the test's user may enter.
    const QString root = u"/tmp/slidemint-rights-"_s + QString::number(::getpid());
    // Removes anything left under the same pid-based name by an earlier run.
    QDir(root).removeRecursively();
    QDir().mkpath(root + u"/home"_s);
    // The decks are copied in before rights are taken away; copying afterwards would fail.
    copyDeck(root + u"/locked/sub/deck.pptx"_s);
    copyDeck(root + u"/unreadable.pptx"_s);
    QFile::setPermissions(root, QFile::Permissions(0x7777));
    QFile::setPermissions(root + u"/home"_s, QFile::Permissions(0x7777));
    // With no rights, "locked" cannot be entered, so sub/deck.pptx cannot be reached, while
    // unreadable.pptx exists but cannot be opened.
    QFile::setPermissions(root + u"/locked"_s, {});
    QFile::setPermissions(root + u"/unreadable.pptx"_s, {});
    // Settings, log, runtime and temporary folders all go under root/home, which the other user
    // can also use.
    QProcessEnvironment environment = slidemkEnvironment();
    for (const char16_t *name :
         {u"XDG_CONFIG_HOME", u"XDG_STATE_HOME", u"XDG_CACHE_HOME", u"XDG_RUNTIME_DIR", u"TMPDIR"})
        environment.insert(QString::fromUtf16(name), root + u"/home"_s);
    const struct
    {
        QString deck;
        QString line;
    } cases[] = {
        {root + u"/locked/sub/deck.pptx"_s,
         u"slidemk: %1: permission denied (a folder on the way cannot be entered)\n"_s},
        {root + u"/unreadable.pptx"_s, u"slidemk: %1 cannot be read (permission denied)\n"_s},
    };
    for (const auto &c : cases) {
        QProcess slidemk;
        slidemk.setProcessEnvironment(environment);
        // Standard input is the null device, so slidemk never waits on the terminal.
        slidemk.setStandardInputFile(QProcess::nullDevice());
        const QStringList arguments{u"-i"_s, c.deck};
        // setpriv takes its own options, then the program path, then slidemk's arguments.
        if (::geteuid() == 0)
            slidemk.start(u"setpriv"_s, QStringList{u"--reuid=65534"_s, u"--regid=65534"_s,
                                                    u"--clear-groups"_s, slidemkPath()} +
                                            arguments);
        else
            slidemk.start(slidemkPath(), arguments);
        ASSERT_TRUE(slidemk.waitForFinished(60000));
        EXPECT_EQ(slidemk.exitCode(), 255);
        // %1 is replaced by the deck path, and the whole of standard error must match.
        EXPECT_EQ(slidemk.readAllStandardError().toStdString(), c.line.arg(c.deck).toStdString());
    }
    // Gives "locked" its rights back so removeRecursively can enter it.
    QFile::setPermissions(root + u"/locked"_s, QFile::Permissions(0x7700));
    QDir(root).removeRecursively();
}

TEST(CommandLineTest, CommandLineRunsLeaveTheSettingsAlone)
{
    // With no settings file, the next run is a first start.
    QFile::remove(settingsFile());
    // The first start stores the defaults; after that, command-line runs write nothing back.
    ASSERT_EQ(runSlidemk({u"-i"_s, u"/no/such/deck.pptx"_s}).exitCode, 255);
    const QByteArray settings = testsupport::readFile(settingsFile());
    ASSERT_FALSE(settings.isEmpty());
    // A usage error (253) after startup; the settings bytes must stay the same.
    EXPECT_EQ(runSlidemk({u"--quality"_s, u"1000"_s, sampleDeck(), u"/no/such/x.jpg"_s}).exitCode,
              253);
    EXPECT_EQ(testsupport::readFile(settingsFile()), settings);
    // Neither run converted anything, so today's log has no conversion line.
    EXPECT_FALSE(testsupport::readFile(dailyLog()).contains(" was converted into "));
}

TEST(CommandLineTest, ADeckWhoseOfficeCannotStartGoesToAnotherOffice)
{
    // An office program that starts only while no other copy of it runs: the batch's first office
    // starts, its second fails, and the decks that office took go to the first.
    const QString out = freshOutputFolder(u"second-office"_s);
    const QString script = out + u"soffice"_s;
    // The script opens fd 9 on "<script>.lock" and flock -n fails at once if another copy holds
    // it, giving exit 1. Otherwise exec keeps fd 9 open, so the real soffice.bin holds the lock
    // while it runs.
    testsupport::writeFile(script, "#!/bin/sh\nexec 9>\"$0.lock\"\nflock -n 9 || exit 1\nexec " +
                                       QByteArray(SLIDEMINT_OFFICE_PROGRAM_DIR) +
                                       "/soffice.bin \"$@\"\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Page 1 at 30 dpi keeps each conversion small.
    QStringList arguments{u"--format"_s, u"png"_s,       u"--resolution"_s, u"30"_s,
                          u"-f"_s,       u"1"_s,         u"-l"_s,           u"1"_s,
                          u"-o"_s,       out + u"png/"_s};
    // Three different base names, so the three outputs in one folder cannot clash.
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s})
        arguments.append(deckCopy(u"second-office-"_s + name));

    // Up to 300 seconds, two offices, and the locking script as the office program.
    const SlidemkRun run = runSlidemk(arguments, 300,
                                      environmentWith({{u"SLIDEMINT_OFFICES"_s, u"2"_s},
                                                       {u"SLIDEMINT_OFFICE_PROGRAM"_s, script}}));

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // Empty standard error: the second office failing is not reported once its decks convert on
    // the first.
    EXPECT_EQ(run.standardError.toStdString(), "");
    EXPECT_EQ(filesUnder(out + u"png/"_s),
              (QStringList{u"second-office-a.png"_s, u"second-office-b.png"_s,
                           u"second-office-c.png"_s}));
}

TEST(CommandLineTest, WindowModeEndsCleanlyAndACommandLineBesideItConverts)
{
    // Forces a first start, so that bNotFirstRun at the end can only have been written by this
    // window.
    QFile::remove(settingsFile());
    WindowProcess window;
    ASSERT_TRUE(window.waitUntilRunning());

    const QString out = freshOutputFolder(u"second"_s);
    // -s with x.png writes page files, so page 1 becomes x_0001.png.
    const SlidemkRun second =
        runSlidemk({u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s, out + u"x.png"_s});
    EXPECT_EQ(second.exitCode, 0) << second.standardError.constData();
    EXPECT_TRUE(QFileInfo::exists(out + u"x_0001.png"_s));
    QProcessEnvironment offscreen;
    offscreen.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // A second window while the first still holds the lock.
    const SlidemkRun secondWindow = runSlidemk({u"--window"_s, sampleDeck()}, 60, offscreen);
    EXPECT_EQ(secondWindow.exitCode, 0); // a second window just ends; no terminal hears of it
    EXPECT_TRUE(secondWindow.standardError.isEmpty()) << secondWindow.standardError.constData();

    ::kill(static_cast<pid_t>(window.process().processId()), SIGTERM);
    // Up to 20 seconds for the window to end after SIGTERM.
    ASSERT_TRUE(window.process().waitForFinished(20000));
    // In window mode SIGTERM gives a normal exit with code 0, unlike a command-line batch, which
    // ends with 128 plus the signal number.
    EXPECT_EQ(window.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.process().exitCode(), 0);
    EXPECT_TRUE(testsupport::readFile(settingsFile()).contains("\"bNotFirstRun\"=\"TRUE\""));
    EXPECT_TRUE(testsupport::readFile(dailyLog()).contains("Finish Loging"));
}

// A batch that waits for an office that never answers, stopped by `signalNumber`.
TEST(CommandLineTest, ASignalStopsTheBatchLeavesNothingAndEndsWithItsStatus)
{
    // Each signal gets its own office, output folder and deck copy, named after the signal number.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const QString name = QString::number(signalNumber);
        SilentOffice office(name);
        // batch/ does not exist yet; slidemk makes it for the batch, and it must be gone
        // afterwards.
        const QString out = freshOutputFolder(u"stopped-"_s + name) + u"batch/"_s;
        // Read in the test process; the check below looks there for run-* folders and
        // office/work-* folders.
        const QString temp = platform::privateTempFolder();
        QProcess slidemk;
        QProcessEnvironment environment = slidemkEnvironment();
        environment.insert(office.environment);
        slidemk.setProcessEnvironment(environment);
        // Two decks, so -o names a folder.
        slidemk.start(slidemkPath(), {u"-o"_s, out, sampleDeck(), deckCopy(name)});
        for (int i = 0; i < 600 && office.processId() == 0; ++i)
            QThread::msleep(50);
        // If the office never started, slidemk's standard error is shown.
        ASSERT_NE(office.processId(), 0) << slidemk.readAllStandardError().constData();

        ::kill(static_cast<pid_t>(slidemk.processId()), signalNumber);
        ASSERT_TRUE(slidemk.waitForFinished(60000));

        EXPECT_EQ(slidemk.exitStatus(), QProcess::NormalExit);
        // For example, SIGINT (2) gives 130 and SIGHUP (1) gives 129.
        EXPECT_EQ(slidemk.exitCode(), 128 + signalNumber);
        EXPECT_EQ(slidemk.readAllStandardError(), QByteArray("slidemk: stopped\n"));
        // The office may take a moment to go: up to 100 checks 50 ms apart, 5 seconds.
        for (int i = 0; i < 100 && !processGone(office.processId()); ++i)
            QThread::msleep(50);
        EXPECT_TRUE(processGone(office.processId()));
        // The folder made for the batch goes again, empty; no run folder is left.
        EXPECT_FALSE(QFileInfo::exists(out));
        const QStringList left =
            QDir(temp).entryList({u"run-*"_s}, QDir::Dirs) +
            QDir(temp + u"/office"_s).entryList({u"work-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

// As "nohup" starts it: SIGHUP ignored from the start stays ignored, and the run goes on until
// a signal it was not told to ignore.
TEST(CommandLineTest, ASignalIgnoredAtStartStaysIgnored)
{
    SilentOffice office(u"nohup"_s);
    QProcess slidemk;
    QProcessEnvironment environment = slidemkEnvironment();
    environment.insert(office.environment);
    slidemk.setProcessEnvironment(environment);
    // Runs in the child before exec, so slidemk starts with SIGHUP already ignored, as under
    // nohup.
    slidemk.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    slidemk.start(slidemkPath(),
                  {u"-i"_s, sampleDeck(), u"-o"_s, freshOutputFolder(u"nohup"_s) + u"x.png"_s});
    // Waits up to 30 seconds for the conversion to reach the office.
    for (int i = 0; i < 600 && office.processId() == 0; ++i)
        QThread::msleep(50);
    ASSERT_NE(office.processId(), 0) << slidemk.readAllStandardError().constData();

    // Signals are taken in the order they come: had SIGHUP stopped the run, it would end with 129.
    ::kill(static_cast<pid_t>(slidemk.processId()), SIGHUP);
    ::kill(static_cast<pid_t>(slidemk.processId()), SIGTERM);
    ASSERT_TRUE(slidemk.waitForFinished(60000));
    // 128 + SIGTERM is 143 on Linux, proving SIGTERM ended the run and the earlier SIGHUP did not.
    EXPECT_EQ(slidemk.exitCode(), 128 + SIGTERM);
}

} // namespace
