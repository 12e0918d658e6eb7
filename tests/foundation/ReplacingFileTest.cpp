#include "platform/ReplacingFile.h"

#include "platform/SideFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString freshFolder(const QString &name)
{
    return testsupport::freshFolder(testsupport::sandboxRoot() + u'/' + name);
}

// A link at the target is replaced by the new file; what it pointed to stays as it was.
TEST(ReplacingFileTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    const QString folder = freshFolder(u"replacing-link"_s);
    const QString victim = testsupport::sandboxRoot() + u"/replacing-victim.txt"_s;
    testsupport::writeFile(victim, "victim");
    const QString target = folder + u"/out.png"_s;
    ASSERT_TRUE(QFile::link(victim, target));

    QString error;
    ASSERT_TRUE(platform::replaceFileContents(target, "new", &error)) << qPrintable(error);
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(testsupport::readFile(target), "new");
    EXPECT_EQ(testsupport::readFile(victim), "victim");
    EXPECT_EQ(testsupport::entriesIn(folder), QStringList{u"out.png"_s});
}

// A write the file system refuses part-way (here the file size limit, as a full disk would)
// fails with a reason, keeps the old file whole and leaves nothing new beside it.
TEST(ReplacingFileTest, FailedWriteKeepsTheOldFile)
{
    const QString folder = freshFolder(u"replacing-full"_s);
    const QString target = folder + u"/user.reg"_s;
    testsupport::writeFile(target, "old values");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        QString error;
        const bool written = platform::replaceFileContents(target, QByteArray(10000, 'n'), &error);
        _exit(written ? 0 : error.contains(u"user.reg cannot be written"_s) ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testsupport::readFile(target), "old values");
    EXPECT_EQ(testsupport::entriesIn(folder), QStringList{u"user.reg"_s});
}

// A target name of 252 characters leaves no room for a name built from it; the new file's side
// name is short. A writer killed before its commit leaves that file, which the next sweep of the
// folder removes.
TEST(ReplacingFileTest, LongTargetNamesAndKilledWritersLeaveNothingBehind)
{
    const QString folder = freshFolder(u"replacing-long"_s);
    const QString name = QString(248, u'k') + u".tif"_s;
    const QString target = folder + u'/' + name;
    QString error;
    ASSERT_TRUE(platform::replaceFileContents(target, "whole", &error)) << qPrintable(error);
    EXPECT_EQ(testsupport::readFile(target), "whole");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::ReplacingFile file(target);
        const bool written = file.open() && file.write("partial");
        _exit(written ? 0 : 1); // ends without the destructor, as SIGKILL would
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList left = testsupport::entriesIn(folder);
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(platform::isSideName(left.first())) << qPrintable(left.first());

    EXPECT_EQ(platform::removeAbandonedSideFiles(folder), 1);
    EXPECT_EQ(testsupport::entriesIn(folder), QStringList{name});
    EXPECT_EQ(testsupport::readFile(target), "whole");
}

} // namespace
