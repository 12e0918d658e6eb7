// The real slidemk with the real office and Ghostscript.

#include "log/CConversionLog.h"
#include "platform/PlatformPaths.h"
#include "tests/app/SlidemkProcess.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString dailyLogText()
{
    return QString::fromUtf8(testsupport::readFile(
        CConversionLog::DailyLogPath(CConversionLog::LogFolder(), QDate::currentDate())));
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The sample deck is 13.333 x 7.5 inches: 2000 x 1125 pixels at 150 dpi.
TEST(ConversionEndToEndTest, PageFilesPerSlideAtTheSlideSize)
{
    const QString out = freshOutputFolder(u"png"_s);
    const SlidemkRun run =
        runSlidemk({u"-s"_s, u"-i"_s, sampleDeck(), u"-o"_s, out + u"deck.png"_s});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(filesIn(out),
              (QStringList{u"deck_0001.png"_s, u"deck_0002.png"_s, u"deck_0003.png"_s}));
    for (const QString &name : filesIn(out)) {
        const ImageFacts facts = readImageFacts(out + name);
        EXPECT_EQ(facts.format, "png");
        EXPECT_EQ(facts.width, 2000) << qPrintable(name);
        EXPECT_EQ(facts.height, 1125) << qPrintable(name);
    }
    // The log names the first and the last page file written.
    EXPECT_TRUE(dailyLogText().contains(u" \t"_s + sampleDeck() + u" was converted into "_s + out +
                                        u"deck_0001.png … "_s + out +
                                        u"deck_0003.png successfully\r\n"_s));
}

TEST(ConversionEndToEndTest, PageRangeAndMultiPageTiff)
{
    const QString out = freshOutputFolder(u"range"_s);
    const SlidemkRun range = runSlidemk({u"-f"_s, u"2"_s, u"-l"_s, u"3"_s, u"-s"_s, u"-i"_s,
                                         sampleDeck(), u"-o"_s, out + u"r.bmp"_s});
    ASSERT_EQ(range.exitCode, 0) << range.standardError.constData();
    EXPECT_EQ(filesIn(out), (QStringList{u"r_0001.bmp"_s, u"r_0002.bmp"_s}));

    const SlidemkRun tiff = runSlidemk({u"-i"_s, sampleDeck(), u"-o"_s, out + u"all.tif"_s});
    ASSERT_EQ(tiff.exitCode, 0) << tiff.standardError.constData();
    const ImageFacts facts = readImageFacts(out + u"all.tif"_s);
    EXPECT_EQ(facts.format, "tiff");
    EXPECT_EQ(facts.pages, 3);
}

TEST(ConversionEndToEndTest, EveryFormatGivesAValidFile)
{
    const QString out = freshOutputFolder(u"formats"_s);
    const struct
    {
        const char16_t *name;
        const char *format;
    } formats[] = {{u"a.jpg", "jpeg"}, {u"a.tif", "tiff"}, {u"a.bmp", "bmp"},     {u"a.png", "png"},
                   {u"a.pcx", "pcx"},  {u"a.ps", "ps"},    {u"a_0001.eps", "eps"}};
    for (const auto &f : formats) {
        QString target = out + QString::fromUtf16(f.name);
        target.replace(u"_0001"_s, QString());
        const SlidemkRun run =
            runSlidemk({u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-i"_s, sampleDeck(), u"-o"_s, target});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(target) << run.standardError.constData();
        const ImageFacts facts = readImageFacts(out + QString::fromUtf16(f.name));
        EXPECT_EQ(facts.format, QByteArray(f.format)) << qPrintable(QString::fromUtf16(f.name));
    }
}

TEST(ConversionEndToEndTest, ExistingOutputAndUnknownExtension)
{
    const QString out = freshOutputFolder(u"exists"_s);
    const QString target = out + u"one.png"_s;
    testsupport::writeFile(target, "old");

    // One slide is written under exactly the name given, so that name is checked.
    const SlidemkRun refused =
        runSlidemk({u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-i"_s, sampleDeck(), u"-o"_s, target});
    EXPECT_EQ(refused.exitCode, 254);
    EXPECT_TRUE(refused.standardError.contains("-r")) << refused.standardError.constData();
    EXPECT_EQ(testsupport::readFile(target), "old");
    EXPECT_FALSE(dailyLogText().contains(target));

    const SlidemkRun replaced = runSlidemk(
        {u"-r"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-i"_s, sampleDeck(), u"-o"_s, target});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.standardError.constData();
    EXPECT_EQ(readImageFacts(target).format, "png");

    // A name of no known format is refused before the office starts, and a refusal is no
    // attempted conversion: no log line.
    const SlidemkRun unknown = runSlidemk({u"-i"_s, sampleDeck(), u"-o"_s, out + u"x.jpeg"_s});
    EXPECT_EQ(unknown.exitCode, 254);
    EXPECT_EQ(unknown.standardError, "slidemk: "_ba + (out + u"x.jpeg"_s).toUtf8() +
                                         " names no known image format (use .jpg, .tif, .bmp, "
                                         ".png, .pcx, .ps or .eps)\n");
    EXPECT_FALSE(dailyLogText().contains(out + u"x.jpeg"_s));
}

TEST(ConversionEndToEndTest, DamagedAndEncryptedDecksFailWithAReason)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QString out = freshOutputFolder(u"bad"_s);
    for (const QString &name :
         {u"damaged-truncated-zip-real-world.pptx"_s, u"encrypted-agile-ooxml.pptx"_s}) {
        const SlidemkRun run =
            runSlidemk({u"-i"_s, testsupport::corpusFile(name), u"-o"_s, out + u"bad.png"_s}, 120);
        EXPECT_FALSE(run.crashed) << qPrintable(name);
        EXPECT_EQ(run.exitCode, 254) << qPrintable(name);
        EXPECT_TRUE(run.standardError.startsWith("slidemk: ")) << run.standardError.constData();
        EXPECT_TRUE(filesIn(out).isEmpty()) << qPrintable(name);
    }
}

TEST(ConversionEndToEndTest, BinaryPresentationsConvertToo)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QString out = freshOutputFolder(u"ppt"_s);
    const SlidemkRun run =
        runSlidemk({u"-s"_s, u"-i"_s, testsupport::corpusFile(u"basic-2slides-notes-4x3.ppt"_s),
                    u"-o"_s, out + u"deck.jpg"_s});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(filesIn(out), (QStringList{u"deck_0001.jpg"_s, u"deck_0002.jpg"_s}));
}

} // namespace
