#include "platform/PlatformPaths.h"
#include "platform/registry/RegistryHive.h"
#include "settings/ConversionSettings.h"
#include "tests/support/SlidemkProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString binary(const QString &name)
{
    return QStringLiteral(SLIDEMINT_BUILD_BIN_DIR) + u'/' + name;
}

struct Entry
{
    QString status;
    QString path;
    QString reason;
};

struct ListRun
{
    int exitCode = -1;
    qint64 pid = 0;
    QList<Entry> entries;
    QList<QPair<int, int>> resources; // descriptors and threads, before and after each list
    QString output;
};

// Runs the headless list driver; `onLine` sees each line of its output as it comes, with the
// driver's process id. CTest's time limit ends a driver that never finishes.
ListRun runList(const QStringList &arguments,
                const std::function<void(const QString &, qint64)> &onLine = {},
                const QStringList &environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &setting : environment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(binary(u"list_bench"_s), arguments);
    ListRun run;
    while (process.state() != QProcess::NotRunning || process.canReadLine()) {
        if (!process.canReadLine() && process.state() != QProcess::NotRunning)
            process.waitForReadyRead(100);
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
            run.output += line + u'\n';
            const QStringList words = line.split(u' ');
            if (words.value(0) == u"entry"_s) {
                const QString rest = line.section(u' ', 4);
                run.entries.append(
                    {words.value(2), rest.section(u'\t', 0, 0), rest.section(u'\t', 1)});
            } else if (words.value(0) == u"resources"_s) {
                run.resources.append({words.value(1).toInt(), words.value(2).toInt()});
            }
            run.pid = process.processId();
            if (onLine)
                onLine(line, run.pid);
        }
    }
    process.waitForFinished(-1);
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// The processes whose command line mentions this test's sandbox: offices of ours and anything
// they started. Nothing of ours may outlive a run.
QList<qint64> processesOfSandbox()
{
    QList<qint64> found;
    const QByteArray root = QFile::encodeName(testsupport::sandboxRoot());
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number || id == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(root))
            found.append(id);
    }
    return found;
}

// Waits until an office started by `parent` has `deck` open, and gives its process id: the
// office is then at work on that deck.
qint64 officeReading(qint64 parent, const QString &deck)
{
    for (;;) {
        if (const qint64 office = testsupport::officeWithFileOpen(parent, deck))
            return office;
        QThread::msleep(10);
    }
}

// What our runs may leave in the temporary folder: at most an office profile of a run still under
// way (the reused one, kept because a used profile starts several times faster, is in the cache
// folder). Anything else is litter.
QStringList temporaryLitter()
{
    QStringList litter;
    QDirIterator it(QDir::tempPath(), QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains(u"/office/profile"_s))
            litter.append(path);
    }
    return litter;
}

// Outputs go beside the temporary folder, not into it, so that litter is told from results.
QString outputFolder()
{
    return testsupport::sandboxRoot() + u"/out"_s;
}

QString copyInto(const QString &source, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target = folder + u'/' + name;
    EXPECT_TRUE(QFile::copy(source, target)) << qPrintable(target);
    return target;
}

// Each test process runs in a mount namespace of its own where it can, so a small or read-only
// file system can be mounted for it alone and vanishes with it.
bool privateMounts()
{
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0)
        return false;
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

QString errorText(const SlidemkRun &run)
{
    return QString::fromUtf8(run.standardError);
}

// A PNG file written whole: one cut short lacks the end chunk.
bool wholePng(const QString &path)
{
    const QByteArray content = testsupport::readFile(path);
    return content.startsWith("\x89PNG") && content.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8));
}

QString freshFolder(const QString &name)
{
    return testsupport::freshFolder(outputFolder() + u'/' + name);
}

QStringList folderListing(const QString &folder)
{
    QStringList listing;
    for (const QFileInfo &info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        listing.append(info.fileName() + u' ' + QString::number(info.size()) + u' ' +
                       info.lastModified().toString(Qt::ISODateWithMs));
    return listing;
}

} // namespace

// Every damaged, encrypted and empty file of the corpus fails on its own with a reason, while the
// good decks around them complete; nothing of ours stays behind. A deck that made the office wait
// for input would hold the list past CTest's time limit, far below the job limit of 1000 s.
TEST(ReliabilityTest, BrokenFilesFailWithAReasonAndTheRestOfTheListCompletes)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QStringList broken = {u"zero-length.pptx"_s,
                                u"damaged-truncated-zip-real-world.pptx"_s,
                                u"fuzzed-bad-central-directory.pptx"_s,
                                u"fuzzed-records.ppt"_s,
                                u"encrypted-agile-ooxml.pptx"_s,
                                u"encrypted-rc4-password-hello.ppt"_s};
    QStringList arguments = {u"--separate"_s, u"--out"_s, outputFolder(), sampleDeck()};
    for (const QString &name : broken)
        arguments.append(testsupport::corpusFile(name));
    arguments.append(testsupport::corpusFile(u"chinese-text-16x9.pptx"_s));

    const ListRun run = runList(arguments);
    ASSERT_EQ(run.entries.size(), broken.size() + 2) << qPrintable(run.output);
    EXPECT_EQ(run.entries.first().status, u"Completed"_s);
    EXPECT_EQ(run.entries.last().status, u"Completed"_s);
    for (qsizetype i = 1; i <= broken.size(); ++i) {
        const Entry &entry = run.entries[i];
        SCOPED_TRACE(entry.path.toStdString());
        EXPECT_EQ(entry.status, u"Failed"_s);
        EXPECT_FALSE(entry.reason.isEmpty());
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(processesOfSandbox(), QList<qint64>());
    EXPECT_EQ(temporaryLitter().join(u'\n').toStdString(), "");
    // The office's listening pipes of this run are named after the driver's process id.
    const QString pipes = u"OSL_PIPE_*_slidemint_%1_*"_s.arg(run.pid);
    EXPECT_EQ(QDir(u"/tmp"_s).entryList({pipes}, QDir::System).join(u' ').toStdString(), "");
}

// The office dies (SIGKILL) or hangs (SIGSTOP, ended at the job limit) in the middle of the
// second entry: that entry fails, the others complete, and no office is left.
TEST(ReliabilityTest, OfficeKilledOrStoppedInTheMiddleOfAList)
{
    SLIDEMINT_REQUIRE_CORPUS();
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGSTOP");
        const QString big = testsupport::corpusFile(u"real-workshop-52slides-16x9.pptx"_s);
        // A list takes a path once: the last entry is a copy of the first.
        const QString last = testsupport::sandboxRoot() + u"/decks/last.pptx"_s;
        if (!QFileInfo::exists(last))
            copyInto(sampleDeck(), testsupport::sandboxRoot() + u"/decks"_s, u"last.pptx"_s);
        bool signalled = false;
        const ListRun run =
            runList({u"--separate"_s, u"--out"_s, outputFolder(), sampleDeck(), big, last},
                    [&](const QString &line, qint64 driver) {
                        if (!line.startsWith(u"begin 2 "_s))
                            return;
                        const qint64 office = officeReading(driver, big);
                        ::kill(pid_t(office), signal);
                        signalled = true;
                    },
                    {u"SLIDEMINT_PRINT_TIMEOUT=8"_s});
        ASSERT_TRUE(signalled) << qPrintable(run.output);
        ASSERT_EQ(run.entries.size(), 3) << qPrintable(run.output);
        EXPECT_EQ(run.entries[0].status, u"Completed"_s);
        EXPECT_EQ(run.entries[1].status, u"Failed"_s);
        EXPECT_TRUE(run.entries[1].reason.contains(signal == SIGKILL
                                                       ? u"the office stopped unexpectedly"_s
                                                       : u"the office stopped responding"_s))
            << qPrintable(run.entries[1].reason);
        EXPECT_EQ(run.entries[2].status, u"Completed"_s);
        EXPECT_EQ(processesOfSandbox(), QList<qint64>());
    }
}

// Names a shell or a URL would take apart convert like any other, in and out.
TEST(ReliabilityTest, OddFileAndFolderNamesConvert)
{
    const QStringList names = {u"100% done"_s,     u"a|b"_s,    u"#tag"_s, u"it's \"quoted\""_s,
                               u"-leading dash"_s, u"幻灯片"_s, u"عرض"_s};
    QStringList arguments = {u"--separate"_s, u"--out"_s,
                             testsupport::sandboxRoot() + u"/out %|# '\" 输出 مخرج"_s};
    for (const QString &name : names)
        arguments.append(
            copyInto(sampleDeck(), testsupport::sandboxRoot() + u'/' + name, name + u".pptx"_s));
    const ListRun run = runList(arguments);
    ASSERT_EQ(run.entries.size(), names.size()) << qPrintable(run.output);
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(run.entries[i].status, u"Completed"_s);
        EXPECT_TRUE(QFileInfo::exists(arguments[2] + u'/' + names[i] + u"_0003.png"_s));
    }
}

// A save killed at any moment leaves the settings file holding the old or the new values, whole.
TEST(ReliabilityTest, SettingsSaveKilledMidwayLeavesOldOrNewValues)
{
    using platform::registry::RegistryHive;
    const auto fill = [](int format, QChar letter) {
        ConversionSettingsRecord &s = ConversionSettings();
        s.nFileFormat = format;
        s.strFolder = u"/folder/"_s + QString(2000, letter);
        s.JPGnQuanlity = format * 10;
    };
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/slidemint/user.reg"_s;
    LoadSettings();
    // The child saves without end and reports each finished save on a pipe. Once it has saved
    // `saves` times it is killed, at once or a moment later, somewhere in a later save.
    for (const int saves : {1, 2, 5, 20}) {
        for (const int delayUs : {0, 300, 3000}) {
            SCOPED_TRACE(testing::Message() << saves << " saves, " << delayUs << " us");
            int finished[2];
            ASSERT_EQ(pipe(finished), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(finished[0]);
                for (;;) {
                    fill(1, u'a');
                    SaveSettings();
                    if (::write(finished[1], "a", 1) != 1)
                        _exit(1);
                    fill(4, u'b');
                    SaveSettings();
                    if (::write(finished[1], "b", 1) != 1)
                        _exit(1);
                }
            }
            ::close(finished[1]);
            char note = 0;
            for (int read = 0; read < saves;)
                read += int(::read(finished[0], &note, 1) == 1);
            if (delayUs)
                usleep(useconds_t(delayUs));
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            ::close(finished[0]);

            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            RegistryHive hive;
            QString error;
            ASSERT_TRUE(hive.parse(file.readAll(), &error)) << qPrintable(error);
            LoadSettings();
            const ConversionSettingsRecord &s = ConversionSettings();
            ASSERT_TRUE(s.nFileFormat == 1 || s.nFileFormat == 4) << s.nFileFormat;
            const QChar letter = s.nFileFormat == 1 ? u'a' : u'b';
            EXPECT_EQ(s.strFolder, u"/folder/"_s + QString(2000, letter));
            EXPECT_EQ(s.JPGnQuanlity, s.nFileFormat * 10);
        }
    }
}

// A settings file that is not one is set aside, and the program goes on with the defaults.
TEST(ReliabilityTest, CorruptSettingsFileIsSetAsideForDefaults)
{
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/slidemint/user.reg"_s;
    testsupport::writeFile(path,
                           QByteArray("Windows Registry Editor Version 5.00\r\n[HKEY_CU", 46));
    LoadSettings();
    const ConversionSettingsRecord loaded = ConversionSettings();
    SetDefaultSettings();
    EXPECT_EQ(loaded, ConversionSettings());
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({u"user.reg.corrupt-*"_s}).size(), 1);
}

// A second list of 200 entries after a first one leaves the program with as many open
// descriptors and threads as the first left: nothing grows with the length of a list.
TEST(ReliabilityTest, LongListLeavesNoDescriptorsOrThreadsBehind)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QString folder = testsupport::sandboxRoot() + u"/many"_s;
    QStringList arguments = {u"--separate"_s, u"--out"_s, outputFolder(), u"--lists"_s, u"2"_s};
    // Mostly broken decks, which the office opens and refuses at once, and every tenth a real one.
    const QString broken = testsupport::corpusFile(u"fuzzed-bad-central-directory.pptx"_s);
    const QString good = testsupport::corpusFile(u"chinese-text-16x9.pptx"_s);
    for (int i = 0; i < 200; ++i)
        arguments.append(copyInto(i % 10 == 0 ? good : broken, folder,
                                  u"deck%1.pptx"_s.arg(i, 3, 10, QChar(u'0'))));
    const ListRun run = runList(arguments);
    ASSERT_EQ(run.resources.size(), 3) << qPrintable(run.output.right(2000));
    ASSERT_EQ(run.entries.size(), 400);
    qsizetype completed = 0;
    for (const Entry &entry : run.entries)
        completed += entry.status == u"Completed"_s;
    EXPECT_EQ(completed, 40);
    EXPECT_EQ(run.resources[2], run.resources[1]) << "descriptors and threads, after each list";
}

// A link planted at an output name is replaced by the new file with -r, never written through,
// both on the temporary folder's file system and on one of its own.
TEST(ReliabilityTest, OutputNeverWrittenThroughAPlantedLink)
{
    const bool mounts = privateMounts();
    const QString victim = testsupport::sandboxRoot() + u"/victim.txt"_s;
    QStringList folders = {freshFolder(u"links"_s)};
    if (mounts) {
        folders.append(freshFolder(u"links-elsewhere"_s));
        ASSERT_EQ(mount("none", qPrintable(folders.last()), "tmpfs", 0, "size=16m"), 0);
    }
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        testsupport::writeFile(victim, "victim");
        ASSERT_TRUE(QFile::link(victim, folder + u"/deck_0001.png"_s));
        ASSERT_TRUE(QFile::link(victim, folder + u"/one.png"_s));
        const SlidemkRun pages =
            runSlidemk({u"-r"_s, u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s, folder + u"/deck.png"_s});
        EXPECT_EQ(pages.exitCode, 0) << qPrintable(errorText(pages));
        const SlidemkRun one = runSlidemk({u"-r"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-i"_s,
                                           sampleDeck(), u"-o"_s, folder + u"/one.png"_s});
        EXPECT_EQ(one.exitCode, 0) << qPrintable(errorText(one));
        EXPECT_EQ(testsupport::readFile(victim), "victim");
        for (const QString &name : {u"/deck_0001.png"_s, u"/one.png"_s}) {
            EXPECT_FALSE(QFileInfo(folder + name).isSymLink()) << qPrintable(name);
            EXPECT_TRUE(wholePng(folder + name)) << qPrintable(name);
        }
    }
    if (mounts)
        umount2(qPrintable(folders.last()), MNT_DETACH);
}

// A settings save on a full disk keeps the file it would have replaced, and the next start reads
// the values saved before.
TEST(ReliabilityTest, SettingsSaveOnAFullDiskKeepsTheOldFile)
{
    if (!privateMounts())
        GTEST_SKIP() << "skipped: a small file system of its own needs root";
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/slidemint"_s;
    QDir().mkpath(folder);
    ASSERT_EQ(mount("none", qPrintable(folder), "tmpfs", 0, "size=16k"), 0);
    LoadSettings(); // the first run's file
    ConversionSettings().JPGnQuanlity = 42;
    SaveSettings();
    const QByteArray saved = testsupport::readFile(folder + u"/user.reg"_s);
    ASSERT_FALSE(saved.isEmpty());

    QFile filler(folder + u"/filler"_s);
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(512, 'x')) == 512) {
    }
    ConversionSettings().JPGnQuanlity = 77;
    ConversionSettings().strFolder = u"/lost/"_s + QString(4000, u'l');
    SaveSettings();
    EXPECT_EQ(testsupport::readFile(folder + u"/user.reg"_s), saved);
    LoadSettings();
    EXPECT_EQ(ConversionSettings().JPGnQuanlity, 42);
    EXPECT_EQ(testsupport::entriesIn(folder),
              (QStringList{u"filler"_s, u"user.reg"_s, u"user.reg.lock"_s}));
    umount2(qPrintable(folder), MNT_DETACH);
}

// A deck that links a picture on the web converts without the office opening any network
// connection, not even to look up the host's name.
TEST(ReliabilityTest, LinkedPicturesAreNeverFetched)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    if (strace.isEmpty())
        GTEST_SKIP() << "skipped: strace is not installed";
    const QString folder = freshFolder(u"linked"_s);
    const QString trace = folder + u"/trace.txt"_s;
    QProcess process;
    process.start(strace,
                  {u"-f"_s, u"-e"_s, u"trace=network"_s, u"-o"_s, trace, binary(u"slidemk"_s),
                   u"-i"_s, testsupport::corpusFile(u"external-linked-picture-url.pptx"_s), u"-o"_s,
                   folder + u"/linked.png"_s});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_TRUE(wholePng(folder + u"/linked.png"_s));
    const QString calls = QString::fromUtf8(testsupport::readFile(trace));
    ASSERT_TRUE(calls.contains(u"AF_UNIX"_s)) << "the trace shows no network calls at all";
    EXPECT_FALSE(calls.contains(u"AF_INET"_s)) << qPrintable(calls);
}

// A deck without slides of its own is refused, although the office shows one blank slide for it.
TEST(ReliabilityTest, DeckWithoutSlidesIsRefused)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QString folder = freshFolder(u"no-slides"_s);
    const SlidemkRun run =
        runSlidemk({u"-i"_s, testsupport::corpusFile(u"portrait-letter-no-slides.pptx"_s), u"-o"_s,
                    folder + u"/none.png"_s});
    EXPECT_EQ(run.exitCode, 254);
    EXPECT_TRUE(errorText(run).contains(u"the presentation has no slides"_s))
        << qPrintable(errorText(run));
    EXPECT_EQ(testsupport::entriesIn(folder), QStringList());
}

namespace {

// Where the output goes: an ordinary folder, one that refuses writes, an existing output that
// refuses writes, or a file system of two blocks (one for the old file, one for part of a new
// picture).
enum class Place { Folder, ReadOnlyFolder, ReadOnlyOutput, FullDisk };

// What the folder must hold after the run: exactly what it held before; the old output replaced
// by a whole new picture and nothing else new; or nothing cut short under any name.
enum class Outcome { Unchanged, ReplacedWhole, NothingCutShort };

// One run of slidemk over an output that may exist already. The deck is the sample, a file that
// is not a presentation ("broken"), or a file of the corpus.
struct ReplaceCase
{
    const char *name;
    QStringList options;
    QString deck;
    QString output;
    QByteArray old; // written at the output before the run, when not empty
    Place place;
    int exitCode;
    QString message; // part of the one line on standard error; none is checked for success
    Outcome outcome;
};

void PrintTo(const ReplaceCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReplaceOrRefuseTest : public testing::TestWithParam<ReplaceCase>
{
protected:
    void TearDown() override
    {
        if (m_mounted)
            umount2(qPrintable(m_folder), MNT_DETACH);
        if (!m_folder.isEmpty())
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Gives the case its folder with its files in place.
    void prepare(const ReplaceCase &c)
    {
        m_folder = freshFolder(QString::fromLatin1(c.name));
        const QString output = m_folder + u'/' + c.output;
        const bool mounts = c.place != Place::Folder && privateMounts();
        if (c.place == Place::FullDisk && !mounts)
            GTEST_SKIP() << "skipped: a full disk needs a small file system of its own, which "
                            "needs root";
        if (mounts) {
            const char *size = c.place == Place::FullDisk ? "size=8k" : "size=64k";
            ASSERT_EQ(mount("none", qPrintable(m_folder), "tmpfs", 0, size), 0);
            m_mounted = true;
        }
        testsupport::writeFile(m_folder + u"/keep.txt"_s, "keep");
        if (!c.old.isEmpty())
            testsupport::writeFile(output, c.old);
        if (c.place == Place::ReadOnlyFolder || c.place == Place::ReadOnlyOutput) {
            if (mounts) {
                ASSERT_EQ(
                    mount(nullptr, qPrintable(m_folder), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                    0);
            } else if (c.place == Place::ReadOnlyFolder) {
                QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
            } else {
                QFile::setPermissions(output, QFile::ReadOwner);
            }
        }
    }

    QString m_folder;
    bool m_mounted = false;
};

QString deckOf(const ReplaceCase &c)
{
    if (c.deck.isEmpty())
        return sampleDeck();
    if (c.deck == u"broken"_s) {
        const QString broken = testsupport::sandboxRoot() + u"/decks/broken.pptx"_s;
        testsupport::writeFile(broken, "PK\x03\x04 not a presentation");
        return broken;
    }
    return testsupport::corpusFile(c.deck);
}

TEST_P(ReplaceOrRefuseTest, EndsWithItsCodeAndReasonAndLeavesTheFolderRight)
{
    const ReplaceCase &c = GetParam();
    if (!c.deck.isEmpty() && c.deck != u"broken"_s)
        SLIDEMINT_REQUIRE_CORPUS();
    prepare(c);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QStringList before = folderListing(m_folder);
    const QStringList namesBefore = testsupport::entriesIn(m_folder);
    const QString output = m_folder + u'/' + c.output;

    const SlidemkRun run = runSlidemk(c.options + QStringList{u"-i"_s, deckOf(c), u"-o"_s, output});
    ASSERT_FALSE(run.crashed) << run.standardError.constData();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError.constData();
    if (!c.message.isEmpty()) {
        const QString error = errorText(run);
        EXPECT_TRUE(error.startsWith(u"slidemk: "_s) && error.contains(c.message))
            << qPrintable(error);
    }

    switch (c.outcome) {
    case Outcome::Unchanged:
        EXPECT_EQ(folderListing(m_folder), before);
        if (!c.old.isEmpty()) {
            EXPECT_EQ(testsupport::readFile(output), c.old);
        }
        break;
    case Outcome::ReplacedWhole:
        EXPECT_TRUE(wholePng(output));
        EXPECT_EQ(testsupport::entriesIn(m_folder), (QStringList{c.output, u"keep.txt"_s}));
        break;
    case Outcome::NothingCutShort:
        for (const QString &name : testsupport::entriesIn(m_folder)) {
            EXPECT_TRUE(namesBefore.contains(name) || wholePng(m_folder + u'/' + name))
                << qPrintable(name);
        }
        break;
    }
}

const QStringList firstPage{u"-f"_s, u"1"_s, u"-l"_s, u"1"_s};
const QString replace = u"-r"_s;

// Every failure keeps what the folder held; only a whole new file replaces an old one.
const ReplaceCase replaceCases[] = {
    {"ExistingOutputWithoutReplace",
     firstPage,
     {},
     u"one.png"_s,
     "old",
     Place::Folder,
     254,
     u"-r"_s,
     Outcome::Unchanged},
    {"UnknownExtension",
     {replace},
     {},
     u"notes.txt"_s,
     "precious",
     Place::Folder,
     254,
     u"notes.txt"_s,
     Outcome::Unchanged},
    {"DeckThatCannotBeRead",
     {replace},
     u"broken"_s,
     u"keep.png"_s,
     "precious",
     Place::Folder,
     254,
     u"the file is damaged or not a presentation"_s,
     Outcome::Unchanged},
    {"PasswordProtectedDeck",
     {replace},
     u"encrypted-agile-ooxml.pptx"_s,
     u"keep.png"_s,
     "precious",
     Place::Folder,
     254,
     u"the presentation is password-protected"_s,
     Outcome::Unchanged},
    {"ReplacedByAWholeNewFile",
     QStringList{replace} + firstPage,
     {},
     u"keep.png"_s,
     "precious",
     Place::Folder,
     0,
     {},
     Outcome::ReplacedWhole},
    {"ReadOnlyFolder",
     {},
     {},
     u"new.png"_s,
     {},
     Place::ReadOnlyFolder,
     254,
     u"cannot be written"_s,
     Outcome::Unchanged},
    {"ReadOnlyOutput",
     QStringList{replace} + firstPage,
     {},
     u"one.png"_s,
     "old picture",
     Place::ReadOnlyOutput,
     254,
     u"one.png"_s,
     Outcome::Unchanged},
    {"FullDiskKeepsTheOldFile",
     QStringList{replace} + firstPage,
     {},
     u"one.png"_s,
     "old picture",
     Place::FullDisk,
     254,
     u"the disk is full"_s,
     Outcome::Unchanged},
    {"FullDiskLeavesNoPageCutShort",
     {u"-s"_s},
     {},
     u"big.png"_s,
     {},
     Place::FullDisk,
     254,
     u"the disk is full"_s,
     Outcome::NothingCutShort},
};

INSTANTIATE_TEST_SUITE_P(Outputs, ReplaceOrRefuseTest, testing::ValuesIn(replaceCases),
                         [](const testing::TestParamInfo<ReplaceCase> &param) {
                             return std::string(param.param.name);
                         });

} // namespace

// A full temporary folder, where the office's print file goes, fails the run with a reason and
// leaves the output folder as it was, as a full output folder does.
TEST(ReliabilityTest, FullTemporaryFolderFailsWithAReason)
{
    if (!privateMounts())
        GTEST_SKIP() << "skipped: a full temporary folder needs a small file system of its own, "
                        "which needs root";
    const QString temp = testsupport::sandboxRoot() + u"/small-tmp"_s;
    QDir().mkpath(temp);
    ASSERT_EQ(mount("none", qPrintable(temp), "tmpfs", 0, "size=16k"), 0);
    const QString out = freshFolder(u"beside-full-tmp"_s);
    QProcessEnvironment environment;
    environment.insert(u"TMPDIR"_s, temp);

    const SlidemkRun run =
        runSlidemk({u"-i"_s, sampleDeck(), u"-o"_s, out + u"/deck.png"_s}, 300, environment);
    ASSERT_FALSE(run.crashed) << run.standardError.constData();
    EXPECT_EQ(run.exitCode, 254) << run.standardError.constData();
    EXPECT_TRUE(errorText(run).startsWith(u"slidemk: "_s) &&
                errorText(run).contains(u"the disk is full"_s))
        << qPrintable(errorText(run));
    EXPECT_EQ(testsupport::entriesIn(out), QStringList());
    umount2(qPrintable(temp), MNT_DETACH);
}
