// The real slidemk with the real office and Ghostscript: what the user finds in the folder for
// each format and page choice. Refusing and replacing existing files is in the reliability tests.

#include "log/CConversionLog.h"
#include "platform/PlatformPaths.h"
#include "tests/support/ImageFacts.h"
#include "tests/support/SlidemkProcess.h"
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

const QStringList firstPage{u"-f"_s, u"1"_s, u"-l"_s, u"1"_s};

// One run of slidemk on the sample deck and the files it must leave. The deck is 13.333 x 7.5
// inches: 2000 x 1125 pixels at the default 150 dpi.
struct OutputCase
{
    const char *name;
    QStringList options;
    QString output; // below the case's own folder
    QStringList written;
    QByteArray kind;
    int pagesInEachFile = 1;
};

void PrintTo(const OutputCase &c, std::ostream *out)
{
    *out << c.name;
}

class OutputTableTest : public testing::TestWithParam<OutputCase>
{
};

TEST_P(OutputTableTest, WritesTheFilesTheUserAskedFor)
{
    const OutputCase &c = GetParam();
    const QString out = freshOutputFolder(QString::fromLatin1(c.name));
    const SlidemkRun run =
        runSlidemk(c.options + QStringList{u"-i"_s, sampleDeck(), u"-o"_s, out + c.output});
    ASSERT_FALSE(run.crashed) << run.standardError.constData();
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(filesUnder(out), c.written);
    for (const QString &name : c.written) {
        SCOPED_TRACE(name.toStdString());
        const ImageFacts facts = readImageFactsOf(out + name);
        EXPECT_EQ(facts.kind, c.kind);
        EXPECT_EQ(facts.pages, c.pagesInEachFile);
        if (c.kind == "ps" || c.kind == "eps")
            continue;
        EXPECT_EQ(facts.width, 2000);
        EXPECT_EQ(facts.height, 1125);
        EXPECT_TRUE(drawn(facts));
    }
    // The log names the file written, or the first and the last page file; a line feed in a
    // name stays escaped on the log's one line.
    const QString log = dailyLogText();
    QString into = out + c.written.first();
    if (c.written.size() > 1)
        into += u" … "_s + out + c.written.last();
    into.replace(u'\n', u"\\n"_s);
    EXPECT_TRUE(log.contains(u" \t"_s + sampleDeck() + u" was converted into "_s + into +
                             u" successfully\r\n"_s))
        << qPrintable(log.right(1000));
}

// JPEG, BMP, PNG and PCX files hold one picture: several pages become page files and one page
// keeps the exact name. TIFF and PostScript hold every page in one file; an EPS file holds one
// page and always gets a page number. Only the file name carries the page number, and a
// "_%04d" typed without "-s" is part of the name.
const OutputCase outputCases[] = {
    {"PngPages",
     {},
     u"deck.png"_s,
     {u"deck_0001.png"_s, u"deck_0002.png"_s, u"deck_0003.png"_s},
     "png"},
    {"BmpPageRange",
     {u"-f"_s, u"2"_s, u"-l"_s, u"3"_s},
     u"two.bmp"_s,
     {u"two_0001.bmp"_s, u"two_0002.bmp"_s},
     "bmp"},
    {"TiffHoldsEveryPage", {}, u"all.tif"_s, {u"all.tif"_s}, "tiff", 3},
    {"PostScriptHoldsEveryPage", {}, u"all.ps"_s, {u"all.ps"_s}, "ps", 3},
    {"OneJpegPageKeepsTheExactName", firstPage, u"one.jpg"_s, {u"one.jpg"_s}, "jpeg"},
    {"OneEpsPageIsAPageFile", firstPage, u"one.eps"_s, {u"one_0001.eps"_s}, "eps"},
    {"SeparatePcxPagesNumberOnlyTheFileName",
     {u"-s"_s, u"-f"_s, u"1"_s, u"-l"_s, u"2"_s},
     u"dir_%04d/x.pcx"_s,
     {u"dir_%04d/x_0001.pcx"_s, u"dir_%04d/x_0002.pcx"_s},
     "pcx"},
    {"PatternTypedWithoutSeparateIsPartOfTheName",
     firstPage,
     u"keep_%04d.png"_s,
     {u"keep_%04d.png"_s},
     "png"},
    {"LineFeedInTheName", firstPage, u"line\nbreak.png"_s, {u"line\nbreak.png"_s}, "png"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, OutputTableTest, testing::ValuesIn(outputCases),
                         [](const testing::TestParamInfo<OutputCase> &param) {
                             return std::string(param.param.name);
                         });

TEST(ConversionEndToEndTest, BinaryPresentationsConvertToo)
{
    SLIDEMINT_REQUIRE_CORPUS();
    const QString out = freshOutputFolder(u"ppt"_s);
    const SlidemkRun run =
        runSlidemk({u"-s"_s, u"-i"_s, testsupport::corpusFile(u"basic-2slides-notes-4x3.ppt"_s),
                    u"-o"_s, out + u"deck.jpg"_s});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.constData();
    EXPECT_EQ(filesUnder(out), (QStringList{u"deck_0001.jpg"_s, u"deck_0002.jpg"_s}));
    EXPECT_TRUE(drawn(readImageFactsOf(out + u"deck_0002.jpg"_s)));
}

} // namespace
