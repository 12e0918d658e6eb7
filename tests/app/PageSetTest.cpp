// A page set is one unit on the real program: every name it will write is checked before a page
// is drawn, the old set stays exactly as it was when a run fails or is refused, and with -r the
// new set replaces the old one whole.

#include "tests/support/ImageFacts.h"
#include "tests/support/SlidemkProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What a folder holds: each file's name with "OLD" for a file the test planted, the image format
// for a picture, or its first bytes.
QStringList contents(const QString &folder)
{
    QStringList seen;
    for (const QFileInfo &file : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QByteArray bytes = testsupport::readFile(file.absoluteFilePath());
        const QByteArray format = readImageFactsOf(file.absoluteFilePath()).kind;
        seen.append(file.fileName() + u'=' +
                    QString::fromLatin1(bytes.startsWith("OLD") ? QByteArray("OLD")
                                        : format.isEmpty()      ? bytes.left(8)
                                                                : format));
    }
    return seen;
}

void plant(const QString &folder, const QStringList &names)
{
    for (const QString &name : names)
        testsupport::writeFile(folder + name, "OLD");
}

QStringList pages(const QString &prefix, int count, const QString &what)
{
    QStringList names;
    for (int page = 1; page <= count; ++page)
        names.append(u"%1_%2.png=%3"_s.arg(prefix).arg(page, 4, 10, QChar(u'0')).arg(what));
    return names;
}

struct PageSetCase
{
    const char *name;
    QStringList planted;
    QStringList arguments; // "OUT/" stands for the case's folder
    int exitCode;
    const char *stderrHas;
    QStringList after;
};

TEST(PageSetTest, EveryNameOfTheSetIsCheckedAndTheSetIsReplacedWhole)
{
    const PageSetCase cases[] = {
        {"an existing page refuses the run without -r",
         {u"o_0002.png"_s},
         {u"-s"_s, u"-o"_s, u"OUT/o.png"_s},
         254,
         "o_0002.png exists already (use -r",
         {u"o_0002.png=OLD"_s}},
        {"with -r the pages are replaced",
         pages(u"o"_s, 3, {}).replaceInStrings(u"="_s, QString()),
         {u"-r"_s, u"-s"_s, u"-o"_s, u"OUT/o.png"_s},
         0,
         "",
         pages(u"o"_s, 3, u"png"_s)},
        {"with -r the old pages past the new count go",
         pages(u"o"_s, 9, {}).replaceInStrings(u"="_s, QString()) + QStringList{u"o_12.png"_s},
         {u"-r"_s, u"-s"_s, u"-o"_s, u"OUT/o.png"_s},
         0,
         "",
         pages(u"o"_s, 3, u"png"_s) + QStringList{u"o_12.png=OLD"_s}},
        {"several pictures of one picture's format take page names, and only they are checked",
         {u"o.png"_s},
         {u"-o"_s, u"OUT/o.png"_s},
         0,
         "",
         QStringList{u"o.png=OLD"_s} + pages(u"o"_s, 3, u"png"_s)},
    };
    for (const PageSetCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = freshOutputFolder(u"pageset"_s);
        plant(out, c.planted);
        QStringList arguments{u"-i"_s, sampleDeck()};
        for (const QString &argument : c.arguments)
            arguments.append(QString(argument).replace(u"OUT/"_s, out));
        const SlidemkRun run = runSlidemk(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError.constData();
        EXPECT_TRUE(run.standardError.contains(c.stderrHas)) << run.standardError.constData();
        EXPECT_EQ(contents(out), c.after);
    }
}

// The presentation itself, named like the first page, is refused before the office starts.
TEST(PageSetTest, ADeckNamedLikeAPageIsNeverWrittenOver)
{
    const QString out = freshOutputFolder(u"deckpage"_s);
    QFile::copy(sampleDeck(), out + u"m_0001.png"_s);
    const SlidemkRun run =
        runSlidemk({u"-r"_s, u"-s"_s, u"-i"_s, out + u"m_0001.png"_s, u"-o"_s, out + u"m.png"_s});
    EXPECT_EQ(run.exitCode, 254);
    EXPECT_TRUE(run.standardError.contains("m_0001.png is the presentation itself"))
        << run.standardError.constData();
    EXPECT_EQ(testsupport::readFile(out + u"m_0001.png"_s), testsupport::readFile(sampleDeck()));
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"m_0001.png"_s});
}

// Two runs to one output at once: one writes the whole set, the other is refused with the reason,
// and the set holds the pages of one run only.
TEST(PageSetTest, TwoRunsToOneOutputDoNotMix)
{
    const QString out = freshOutputFolder(u"tworuns"_s);
    const QStringList arguments{u"-r"_s, u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s, out + u"o.png"_s};
    QList<QProcess *> runs;
    for (int i = 0; i < 2; ++i) {
        auto *process = new QProcess;
        process->setProcessEnvironment(slidemkEnvironment());
        process->start(slidemkPath(), arguments);
        runs.append(process);
    }
    QList<int> codes;
    QByteArray errors;
    for (QProcess *process : runs) {
        ASSERT_TRUE(process->waitForFinished(300000));
        codes.append(process->exitCode());
        errors += process->readAllStandardError();
        delete process;
    }
    std::sort(codes.begin(), codes.end());
    // Either one ran while the other held the output, or they came one after another.
    if (codes == QList<int>{0, 254})
        EXPECT_TRUE(errors.contains("another conversion is writing")) << errors.constData();
    else
        EXPECT_EQ(codes, (QList<int>{0, 0})) << errors.constData();
    EXPECT_EQ(contents(out), pages(u"o"_s, 3, u"png"_s));
}

// A disk that fills up while the pages are drawn leaves the old set whole and nothing beside it.
TEST(PageSetTest, AFullDiskKeepsTheOldSet)
{
    const QString out = freshOutputFolder(u"fulldisk"_s);
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(out).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "AFullDiskKeepsTheOldSet needs root to mount a small file system";
    plant(out, pages(u"o"_s, 3, {}).replaceInStrings(u"="_s, QString()));
    const SlidemkRun run =
        runSlidemk({u"-r"_s, u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s, out + u"o.png"_s});
    const QStringList after = contents(out);
    ::umount(QFile::encodeName(out).constData());
    EXPECT_EQ(run.exitCode, 254);
    EXPECT_TRUE(run.standardError.contains("the disk is full")) << run.standardError.constData();
    EXPECT_EQ(after, pages(u"o"_s, 3, u"OLD"_s));
}

} // namespace
