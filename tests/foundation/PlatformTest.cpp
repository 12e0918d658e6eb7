/*
 * Checks the platform layer under the program. It covers path helpers, the user and program
 * folders, the private temporary folder and its fallback, the per-run temporary folder and its
 * cleanup, INI reading, the single-instance lock, dynamic loading and shell launching. Several
 * tests change TMPDIR or the modes of sandbox folders while they run. Checks that depend on file
 * permissions, which root would bypass, run in a forked child that has dropped to the user nobody.
 * The case that can only be set up as root is skipped otherwise.
 */
#include "platform/DynamicLibrary.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/PlatformPaths.h"
#include "platform/RunTempFolder.h"
#include "shell/FolderHelpers.h"
#include "shell/ShellLaunch.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Used as both the user and the group ID.
constexpr uid_t nobody = 65534;

TEST(FolderHelpersTest, SeparatorsAndFiles)
{
    // An empty path becomes the bare separator, and a path that already ends in / gains nothing.
    EXPECT_EQ(AppendPathSeparator(QString()), u"/"_s);
    EXPECT_EQ(AppendPathSeparator(u"/a"_s), u"/a/"_s);
    EXPECT_EQ(AppendPathSeparator(u"/a/"_s), u"/a/"_s);

    const QString file = testsupport::sandboxRoot() + u"/exists.bin"_s;
    testsupport::writeFile(file, "x");
    EXPECT_TRUE(FileExists(file));
    // A folder is not a file, and an empty path never exists.
    EXPECT_FALSE(FileExists(testsupport::sandboxRoot()));
    EXPECT_FALSE(FileExists(file + u".missing"_s));
    EXPECT_FALSE(FileExists(QString()));
}

// Runs `check` where reading is limited by permissions: root reads every file, so as root it runs
// in a child that has become the unprivileged user "nobody" (65534); otherwise in this process.
bool asUnprivilegedUser(const std::function<bool()> &check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        // Supplementary groups are dropped first and the gid before the uid, because after setuid
        // the child could no longer change them; any failed step fails the check.
        const bool passed = ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 &&
                            ::setuid(nobody) == 0 && check();
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    // The check passes only if the child was made, waited for and exited with 0.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A file its user may not read does not exist for the program, while one beside it does.
TEST(FolderHelpersTest, UnreadableFileDoesNotExist)
{
    // The sandbox opens for passing through only, so that the unprivileged user reaches the files.
    const QString folder = testsupport::sandboxRoot() + u"/permissions"_s;
    QDir().mkpath(folder);
    for (const QString &path : {testsupport::sandboxRoot(), folder})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0711), 0);
    const QString unreadable = folder + u"/unreadable.bin"_s;
    const QString readable = folder + u"/readable.bin"_s;
    // 0200 lets the owner write but not read; 0400 lets the owner only read. As root, the files
    // are handed to nobody so that these owner bits are the ones that apply.
    for (const auto &[path, mode] : {std::pair{unreadable, 0200}, std::pair{readable, 0400}}) {
        testsupport::writeFile(path, "x");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    }
    EXPECT_TRUE(asUnprivilegedUser([&] { return FileExists(readable); }));
    EXPECT_TRUE(asUnprivilegedUser([&] { return !FileExists(unreadable); }));
    ::chmod(QFile::encodeName(testsupport::sandboxRoot()).constData(), 0700);
}

TEST(FolderHelpersTest, FoldersOfTheProgramAndTheUser)
{
    // Special folders resolve inside the sandbox, and the ID 26 gives empty text.
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL),
              testsupport::sandboxRoot() + u"/home/Documents"_s);
    EXPECT_EQ(GetSpecialFolderPath(26), QString());
    EXPECT_EQ(GetSystemFolder(), testsupport::sandboxRoot() + u"/system"_s);
    EXPECT_FALSE(GetModuleFolder().isEmpty());
    // The program folder has no trailing separator, unlike the result of GetTempFolder.
    EXPECT_FALSE(GetModuleFolder().endsWith(u'/'));
    EXPECT_TRUE(HelpFilePath().endsWith(u"/help/overview.htm"_s));
}

TEST(FolderHelpersTest, TemporaryFolderIsPrivate)
{
    const QString temp = GetTempFolder();
    // The private folder is the system temp path plus slidemint- and the effective uid, with a
    // trailing separator, and only its owner may use it.
    ASSERT_EQ(temp, QDir::tempPath() + u"/slidemint-"_s + QString::number(::geteuid()) + u'/');
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // With the usual folder accepted, there is nothing to report.
    EXPECT_EQ(platform::privateTempFolderNote(), QString());
}

// A usual folder that is open to others, a link planted in its place or another user's folder
// is never used: a private folder of this user beside it serves, the same one each time, and
// the note for the log names both.
TEST(FolderHelpersTest, RefusedTemporaryFolderFallsBackToAPrivateOne)
{
    // chopped(1) drops the trailing separator to get the folder itself.
    const QString usual = GetTempFolder().chopped(1);
    const QString moved = usual + u".real"_s;
    const struct
    {
        const char *name;
        std::function<bool()> spoil;
        std::function<void()> mend;
        const char *reason;
    } cases[] = {
        {"open to others", [&] { return ::chmod(QFile::encodeName(usual).constData(), 0755) == 0; },
         [&] { ::chmod(QFile::encodeName(usual).constData(), 0700); }, "is open to other users"},
        {"a symbolic link",
         [&] { return QDir().rename(usual, moved) && QFile::link(moved, usual); },
         [&] {
             QFile::remove(usual);
             QDir().rename(moved, usual);
         },
         "is a symbolic link"},
        {"another user's",
         [&] {
             return ::geteuid() == 0 &&
                    ::chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0;
         },
         [&] { (void)!::chown(QFile::encodeName(usual).constData(), ::geteuid(), ::getegid()); },
         "belongs to another user"},
    };
    QString fallback;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // mend runs even when spoil failed, so a half-made case, such as a rename without its
        // link, is undone.
        if (!c.spoil()) {
            c.mend();
            continue; // another user's folder needs root to make
        }
        const QString used = GetTempFolder();
        const QString note = platform::privateTempFolderNote();
        // The folder is mended before the asserts, so a failing check cannot leave the usual
        // folder spoiled for the cases after it.
        c.mend();
        ASSERT_TRUE(used.startsWith(usual + u'-')) << qPrintable(used);
        // The fallback is the usual name plus eight characters, the dash included, and the same
        // one serves every case.
        EXPECT_EQ(used.size(), usual.size() + 8);
        if (!fallback.isEmpty()) {
            EXPECT_EQ(used, fallback);
        }
        fallback = used;
        struct stat info
        {
        };
        // lstat, unlike stat, describes a link itself, so a fallback that was a symbolic link
        // would fail S_ISDIR.
        ASSERT_EQ(::lstat(QFile::encodeName(used).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(note.contains(QLatin1StringView(c.reason)) && note.contains(used.chopped(1)))
            << qPrintable(note);
    }
    // With every case mended, the usual folder is used again.
    EXPECT_EQ(GetTempFolder(), usual + u'/');
    QDir(fallback).removeRecursively();
}

// Any TMPDIR that the system takes works, a carriage return in it included, unless it is too
// long for the interpreter's arguments: that one is refused by name, not met by a raw error later.
TEST(FolderHelpersTest, UnusualTemporaryFolders)
{
    const QByteArray saved = qgetenv("TMPDIR");
    const QString root = testsupport::sandboxRoot() + u"/odd-temp"_s;
    // A path of at least `length` characters in names that each file system takes.
    const auto deepPath = [&root](qsizetype length) {
        QString path = root;
        while (path.size() < length)
            path += u'/' + QString(200, u'd');
        return path;
    };
    const struct
    {
        QString tmpdir;
        bool usable;
    } cases[] = {
        {root + u"/with\rreturn"_s, true}, {deepPath(780), false}, {deepPath(1900), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tmpdir.size());
        ASSERT_TRUE(QDir().mkpath(c.tmpdir));
        qputenv("TMPDIR", QFile::encodeName(c.tmpdir));
        const QString folder = GetTempFolder();
        // A refused TMPDIR is reported through this text, since GetTempFolder then returns empty
        // text.
        const QString problem = platform::privateTempFolderProblem();
        if (c.usable) {
            EXPECT_EQ(folder, c.tmpdir + u"/slidemint-"_s + QString::number(::geteuid()) + u'/');
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_EQ(problem, QString());
        } else {
            EXPECT_EQ(folder, QString());
            EXPECT_TRUE(problem.startsWith(u"the temporary folder named by TMPDIR ("_s + root) &&
                        problem.contains(u"is too long"_s))
                << qPrintable(problem);
        }
    }
    // TMPDIR goes back to its saved value so later tests see the temp folder they started with.
    qputenv("TMPDIR", saved);
}

// Every process gets a temporary folder of its own. Making it clears what ended processes and
// older versions left, and nothing that a live process holds.
TEST(RunTempFolderTest, OwnFolderAndTheLeftoversOfEndedRuns)
{
    const QString temp = testsupport::sandboxRoot() + u"/run-temp"_s;
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString privateFolder = platform::privateTempFolder();
    ASSERT_FALSE(privateFolder.isEmpty());

    // A leftover run folder holds an .owner.lock file and a print file. The test tells ended runs
    // from live ones only by whether that lock file is held with flock.
    const auto leftover = [&privateFolder](const QString &name) {
        QDir().mkpath(privateFolder + name);
        testsupport::writeFile(privateFolder + name + u"/.owner.lock"_s, "");
        testsupport::writeFile(privateFolder + name + u"/print0001.pdf"_s, "%PDF");
        return privateFolder + name;
    };
    const QString ended = leftover(u"run-1-ended"_s);
    const QString live = leftover(u"run-1-live"_s);
    const int liveLock = ::open(QFile::encodeName(live + u"/.owner.lock"_s).constData(), O_RDWR);
    // Holding an exclusive flock marks this folder as belonging to a live process.
    ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
    // Loose temp files and their hidden partial copies must be cleared, while a file of any other
    // name must be kept.
    testsupport::writeFile(privateFolder + u"temp0001.ps"_s, "%!PS");
    testsupport::writeFile(privateFolder + u".temp0001.ps.Ab12Cd"_s, "%!PS");
    testsupport::writeFile(privateFolder + u"keep.txt"_s, "not ours to remove");

    // The first call creates this process's folder and clears the leftovers; a second call returns
    // the same path.
    const QString own = platform::runTempFolder();
    EXPECT_TRUE(own.startsWith(privateFolder + u"run-"_s + QString::number(::getpid()) + u'-'));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_EQ(platform::runTempFolder(), own);
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(live + u"/print0001.pdf"_s));
    EXPECT_FALSE(QFileInfo::exists(privateFolder + u"temp0001.ps"_s));
    EXPECT_FALSE(QFileInfo::exists(privateFolder + u".temp0001.ps.Ab12Cd"_s));
    EXPECT_TRUE(QFileInfo::exists(privateFolder + u"keep.txt"_s));
    ::close(liveLock);

    // Removing the run folder deletes it.
    platform::removeRunTempFolder();
    EXPECT_FALSE(QFileInfo::exists(own));
}

TEST(IniFileTest, ReadsKeysLikeTheProfileReader)
{
    // The section name matches without regard to case or the spaces inside its brackets. Keys also
    // match without regard to case, spaces around keys and values are trimmed, and surrounding
    // quotes are removed.
    const QByteArray ini =
        "; comment\n[Other]\nDLL=/wrong\n[ inkvaneDRIVER ]\n dll = \"/usr/lib/libgs.so.10\" \n"
        "LIB=/a:/b\nEmpty=\n";
    const QString section = u"INKVANEDriver"_s;
    EXPECT_EQ(platform::readIniStringFromText(ini, section, u"DLL"_s, {}),
              u"/usr/lib/libgs.so.10"_s);
    EXPECT_EQ(platform::readIniStringFromText(ini, section, u"LIB"_s, {}), u"/a:/b"_s);
    // An empty value comes back as empty text, not replaced by the default.
    EXPECT_EQ(platform::readIniStringFromText(ini, section, u"Empty"_s, u"d"_s), QString());
    EXPECT_EQ(platform::readIniStringFromText(ini, section, u"None"_s, u"d"_s), u"d"_s);
    // With a size of 3 the result is cut to two characters, /a, as if one place were kept for a
    // terminator.
    EXPECT_EQ(platform::readIniStringFromText(ini, section, u"LIB"_s, {}, 3), u"/a"_s);
    EXPECT_EQ(platform::readIniString(u"/no/such.ini"_s, section, u"DLL"_s, u"x"_s), u"x"_s);
}

TEST(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    // Two lock objects in one process are enough to show the refusal.
    platform::InstanceLock first;
    platform::InstanceLock second;
    ASSERT_TRUE(first.tryAcquire(u"mintslide"_s));
    // The lock is the file named after the lock, with .lock added, in the runtime folder.
    EXPECT_TRUE(QFile::exists(platform::runtimeFolder() + u"/mintslide.lock"_s));
    EXPECT_FALSE(second.tryAcquire(u"mintslide"_s));
    first.release();
    EXPECT_TRUE(second.tryAcquire(u"mintslide"_s));
}

TEST(DynamicLibraryTest, LoadsAndResolves)
{
    platform::DynamicLibrary library;
    EXPECT_FALSE(library.load(u"/no/such/library.so"_s));
    EXPECT_FALSE(library.errorString().isEmpty());
    // libc.so.6 is named without a folder, so the system's library search finds it.
    ASSERT_TRUE(library.load(u"libc.so.6"_s));
    EXPECT_NE(library.resolve("strlen"), nullptr);
    EXPECT_EQ(library.resolve("no_such_symbol_here"), nullptr);
}

TEST(ShellLaunchTest, LaunchResults)
{
    // The launcher gives 3 for an empty command line, 2 when the program does not exist and 32
    // when it starts.
    EXPECT_EQ(LaunchCommandLine(QString()), 3);
    EXPECT_EQ(LaunchCommandLine(u"/no/such/program --flag"_s), 2);
    EXPECT_EQ(LaunchCommandLine(u"true \"an argument\""_s), 32);
}

} // namespace
