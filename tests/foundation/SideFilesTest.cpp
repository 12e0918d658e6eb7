/*
 * Tests side names and the sweep that clears them away. newSideName builds names of the form
 * .slidemint-pid-start time-ten lower-case letters or digits-suffix, which isSideName recognises.
 * removeAbandonedSideFiles deletes the side files and folders whose owner is gone and returns how
 * many entries it removed. makeSideFolder makes a side-named folder with mode 0700. OtherProcess
 * gives a live foreign owner whose death the test controls.
 */
#include "platform/SideFiles.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString freshFolder(const QString &name)
{
    // Each test works in a folder of its own under the sandbox root.
    return testsupport::freshFolder(testsupport::sandboxRoot() + u'/' + name);
}

// A child that makes a side name, sends it over a pipe and lives until it is killed: an owner
// that is alive, then gone, with a pid and start time of its own.
struct OtherProcess
{
    // This stays -1 when pipe or fork fails, and end then kills nothing.
    pid_t pid = -1;
    QString sideName;

    OtherProcess()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        // The child makes the name itself, so the name carries the child's pid and start time
        // rather than the test's.
        if (pid == 0) {
            ::close(fds[0]);
            const QByteArray name = platform::newSideName(u".tif"_s).toUtf8();
            (void)!::write(fds[1], name.constData(), static_cast<size_t>(name.size()));
            ::close(fds[1]);
            // The child waits here until end sends SIGKILL.
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char buffer[256];
        const ssize_t size = ::read(fds[0], buffer, sizeof buffer);
        ::close(fds[0]);
        // A failed read leaves sideName empty, which the test asserts against.
        if (size > 0)
            sideName = QString::fromUtf8(buffer, size);
    }
    void end()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // Resetting pid makes the destructor a no-op after an explicit end.
        pid = -1;
    }
    ~OtherProcess() { end(); }
};

TEST(SideFilesTest, NamesSayWhoOwnsThemAndStayShort)
{
    const QString name = platform::newSideName(u".tif"_s);
    const QRegularExpression form(u"^\\.slidemint-%1-\\d+-[0-9a-z]{10}\\.tif$"_s.arg(::getpid()));
    EXPECT_TRUE(form.match(name).hasMatch()) << qPrintable(name);
    EXPECT_TRUE(platform::isSideName(name));
    // Two calls in the same process still give different names.
    EXPECT_NE(platform::newSideName(), platform::newSideName());

    const QString longSuffix = platform::newSideName(QString(300, u'x'));
    EXPECT_TRUE(platform::isSideName(longSuffix));
    // Even a 300-character suffix yields a recognised name of at most 96 characters.
    EXPECT_LE(longSuffix.size(), 96);

    // The four names fail for different reasons: the wrong form, no leading dot, a random part too
    // short, and a user's own name.
    for (const QString &other : {u".k.tif.bn397scd"_s, u"slidemint-1-2-abcdefghij"_s,
                                 u".slidemint-12-34-short"_s, u"deck_0001.png"_s})
        EXPECT_FALSE(platform::isSideName(other)) << qPrintable(other);
}

// Leftovers of processes that are gone go, a folder with its contents; what a live process owns,
// what is not a side name, and what a link inside a leftover folder points to all stay.
TEST(SideFilesTest, RemovesOnlyWhatNoLiveProcessOwns)
{
    const QString folder = freshFolder(u"side-files"_s);
    const QString outside = freshFolder(u"side-files-outside"_s);
    testsupport::writeFile(outside + u"/keep.png"_s, "keep");

    OtherProcess other;
    ASSERT_FALSE(other.sideName.isEmpty());
    testsupport::writeFile(folder + u'/' + other.sideName, "live neighbour");

    const QString mine = platform::newSideName(u".png"_s);
    testsupport::writeFile(folder + u'/' + mine, "mine");

    // Our own pid with another start time: a process that had our pid before us.
    const QStringList parts = mine.split(u'-');
    const QString reusedPid =
        u".slidemint-%1-%2-abcdefghij.png"_s.arg(parts.at(1)).arg(parts.at(2).toLongLong() + 1);
    testsupport::writeFile(folder + u'/' + reusedPid, "stale");

    const QString deadFolder = u".slidemint-%1-5-0123456789"_s.arg(INT_MAX - 1);
    testsupport::writeFile(folder + u'/' + deadFolder + u"/page_0001.png"_s, "partial");
    // The link inside the dead folder must not be followed: keep.png outside survives the folder's
    // removal.
    ASSERT_TRUE(QFile::link(outside, folder + u'/' + deadFolder + u"/link"_s));
    testsupport::writeFile(folder + u"/.k.tif.bn397scd"_s, "not ours by name");
    testsupport::writeFile(folder + u"/deck.png"_s, "user's");

    // Two entries go: the reused-pid file and the dead folder, which counts as one entry with its
    // contents.
    EXPECT_EQ(platform::removeAbandonedSideFiles(folder), 2);
    QStringList expected{other.sideName, mine, u".k.tif.bn397scd"_s, u"deck.png"_s};
    expected.sort();
    EXPECT_EQ(testsupport::entriesIn(folder), expected);
    EXPECT_EQ(testsupport::readFile(outside + u"/keep.png"_s), "keep");

    other.end();
    // With the owner killed and reaped, its file is now the only leftover.
    EXPECT_EQ(platform::removeAbandonedSideFiles(folder), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + other.sideName));
}

TEST(SideFilesTest, SideFolderIsPrivateAndRecognised)
{
    const QString folder = freshFolder(u"side-folder"_s);
    QString error;
    const QString staging = platform::makeSideFolder(folder, &error);
    ASSERT_FALSE(staging.isEmpty()) << qPrintable(error);
    EXPECT_TRUE(platform::isSideName(QFileInfo(staging).fileName()));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(staging).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The folder just made belongs to this live process, so the sweep removes nothing.
    EXPECT_EQ(platform::removeAbandonedSideFiles(folder), 0);

    // A folder that does not exist gives an empty path and an error naming it.
    EXPECT_TRUE(platform::makeSideFolder(folder + u"/missing"_s, &error).isEmpty());
    EXPECT_TRUE(error.contains(u"missing"_s)) << qPrintable(error);
}

} // namespace
