#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "settings/ConversionSettings.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/ImageFacts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Three pages of 4 x 3 inches at 100 dots per inch: 400 x 300 pixels each.
constexpr int pages = 3;
constexpr int resolution = 100;
constexpr int pageWidth = 400;
constexpr int pageHeight = 300;

const char *const extensions[] = {".jpg", ".tif", ".bmp", ".png", ".pcx", ".ps", ".eps"};

class RenderTestBase
{
protected:
    RenderTestBase()
    {
        SetDefaultSettings();
        m_settings = ConversionSettings();
        ConversionSettingsRecord &s = m_settings;
        s.JPGnResolution = s.TIFFnResolution = s.BMPnResolution = s.PNGnResolution =
            s.PCXnResolution = resolution;
        m_input = testsupport::sandboxRoot() + u"/in/print0001.ps"_s;
        testsupport::writeFile(m_input, interpretertest::samplePostScript(pages));
        m_staging = testsupport::sandboxRoot() + u"/out/.staging"_s;
        QDir().mkpath(m_staging);
    }

    // A render of `input` into the staging folder, emptied first.
    RenderJob job(OutputFormat format, bool pageFiles, const QString &input = {}) const
    {
        QDir(m_staging).removeRecursively();
        QDir().mkpath(m_staging);
        RenderJob job;
        job.printFile = input.isEmpty() ? m_input : input;
        job.format = format;
        job.settings = m_settings;
        job.stagingFolder = m_staging;
        job.pageFiles = pageFiles;
        return job;
    }

    QStringList render(OutputFormat format, bool pageFiles, QString *error,
                       const QString &input = {}) const
    {
        return RenderPrintFile(job(format, pageFiles, input), error);
    }

    QStringList stagedNames() const
    {
        return QDir(m_staging).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // A PDF made by Ghostscript from `postScript`.
    static QString makePdf(const QString &path, const QByteArray &postScript)
    {
        const QString source = path + u".ps"_s;
        testsupport::writeFile(source, postScript);
        QProcess gs;
        gs.start(u"gs"_s,
                 {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s, u"-sDEVICE=pdfwrite"_s,
                  u"-sOutputFile="_s + QString(path).replace(u'%', u"%%"_s), source});
        EXPECT_TRUE(gs.waitForFinished(60000) && QFile::exists(path)) << "gs made no PDF";
        QFile::remove(source);
        return path;
    }

    ConversionSettingsRecord m_settings;
    QString m_input;
    QString m_staging;
};

struct DeviceCase
{
    int formatCode;
    int index;
    const char *name; // the device, for the test's name
};

void setChoice(ConversionSettingsRecord &s, int formatCode, int index)
{
    qint32 *fields[] = {&s.JPGnColors, &s.TIFFnColors,      &s.BMPnColors,       &s.PNGnColors,
                        &s.PCXnColors, &s.PSnLanguageLevel, &s.EPSnLanguageLevel};
    *fields[formatCode - 1] = index;
}

// Mean brightness of a block, where Qt can read the format.
double meanGrey(const QImage &image, int left, int top)
{
    double sum = 0;
    for (int y = top; y < top + 20; ++y)
        for (int x = left; x < left + 20; ++x)
            sum += qGray(image.pixel(x, y));
    return sum / 400;
}

class RenderEveryDeviceTest : public RenderTestBase, public testing::TestWithParam<DeviceCase>
{
};

TEST_P(RenderEveryDeviceTest, OneFilePerPageOfTheRightKindAndSize)
{
    const DeviceCase &device = GetParam();
    setChoice(m_settings, device.formatCode, device.index);
    const QString extension = QString::fromLatin1(extensions[device.formatCode - 1]);
    QString error;
    const QStringList files =
        render(static_cast<OutputFormat>(device.formatCode - 1), true, &error);
    ASSERT_FALSE(files.isEmpty()) << error.toStdString();

    QStringList expected;
    for (int page = 1; page <= pages; ++page)
        expected << u"page_%1"_s.arg(page, 4, 10, QChar(u'0')) + extension;
    ASSERT_EQ(stagedNames(), expected);
    ASSERT_EQ(files.size(), pages);
    EXPECT_EQ(files.last(), m_staging + u'/' + expected.last());

    const QByteArray kind =
        extension.mid(1).toLatin1().replace("jpg", "jpeg").replace("tif", "tiff");
    for (const QString &name : expected) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_staging + u'/' + name;
        const QByteArray bytes = testsupport::readFile(path);
        const ImageFacts facts = readImageFacts(bytes);
        EXPECT_EQ(facts.kind, kind);
        if (device.formatCode == 6) {
            EXPECT_TRUE(bytes.contains("%%BoundingBox: 0 0 288 216")) << bytes.left(400).data();
            continue;
        }
        if (device.formatCode == 7) {
            // An EPS file is bounded by what is drawn: from the box at 10,10 up to the text,
            // within a point (the box is found at the flattening resolution).
            EXPECT_TRUE(QString::fromLatin1(bytes).contains(
                QRegularExpression(u"%%BoundingBox: (9|10) (9|10) 110 "_s)))
                << bytes.left(400).data();
            continue;
        }
        EXPECT_EQ(facts.width, pageWidth);
        EXPECT_EQ(facts.height, pageHeight);
        // The filled box at the lower left is darker than the empty upper right corner.
        // bmp32b holds CMYK, which image readers take for RGB.
        ASSERT_FALSE(facts.image.isNull());
        if (qstrcmp(device.name, "bmp32b") != 0) {
            EXPECT_LT(meanGrey(facts.image, 40, 240) + 40, meanGrey(facts.image, 370, 10));
        }
    }
}

const DeviceCase deviceCases[] = {
    {1, 0, "jpeg"},       {1, 1, "jpeggray"},     {2, 0, "tiff24nc"},   {2, 1, "tiff12nc"},
    {2, 2, "tiffcrle"},   {2, 3, "tiffg3"},       {2, 4, "tiffg32d"},   {2, 5, "tiffg4"},
    {2, 6, "tifflzw"},    {2, 7, "tiffpack"},     {3, 0, "bmp32b"},     {3, 1, "bmp16m"},
    {3, 2, "bmp256"},     {3, 3, "bmp16"},        {3, 4, "bmpsep8"},    {3, 5, "bmpsep1"},
    {3, 6, "bmpgray"},    {4, 0, "png16m"},       {4, 1, "png256"},     {4, 2, "png16"},
    {4, 3, "pngmono"},    {4, 4, "pnggray"},      {5, 0, "pcxcmyk"},    {5, 1, "pcx24b"},
    {5, 2, "pcx256"},     {5, 3, "pcx16"},        {5, 4, "pcxmono"},    {5, 5, "pcxgray"},
    {6, 0, "ps_level1"},  {6, 1, "ps_level1_5"},  {6, 2, "ps_level2"},  {6, 3, "ps_level3"},
    {7, 0, "eps_level1"}, {7, 1, "eps_level1_5"}, {7, 2, "eps_level2"}, {7, 3, "eps_level3"},
};

INSTANTIATE_TEST_SUITE_P(Devices, RenderEveryDeviceTest, testing::ValuesIn(deviceCases),
                         [](const testing::TestParamInfo<DeviceCase> &param) {
                             return std::string(param.param.name);
                         });

class RenderTest : public RenderTestBase, public testing::Test
{
};

TEST_F(RenderTest, WithoutPageFilesEveryPageGoesIntoTheOneFile)
{
    QString error;
    ASSERT_EQ(render(FormatPs, false, &error), QStringList{m_staging + u"/output.ps"_s})
        << error.toStdString();
    EXPECT_EQ(testsupport::readFile(m_staging + u"/output.ps"_s).count("%%Page:"), pages);

    ASSERT_EQ(render(FormatTiff, false, &error), QStringList{m_staging + u"/output.tif"_s})
        << error.toStdString();
    EXPECT_EQ(readImageFacts(testsupport::readFile(m_staging + u"/output.tif"_s)).kind, "tiff");

    // An EPS file holds one page: three pages in one file is a failed run.
    EXPECT_TRUE(render(FormatEps, false, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// The staging folder lies beside the destination, so its name is the user's; the interpreter
// writes exactly there, never to a pipe, a device or an option.
TEST_F(RenderTest, StagingFolderNamesReachTheFileSystemExactly)
{
    const QString root = testsupport::sandboxRoot() + u"/out"_s;
    QDir::setCurrent(root);
    const QString names[] = {
        root + u"/Q3 100% growth #1 — Übersicht"_s,
        root + u"/100%d 50% off %s %%"_s,
        root + u"/日本語 スライド"_s,
        u"|echo piped"_s,
        u"%stdout"_s,
        u"-dNOSAFER @args"_s,
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        m_staging = name;
        const QString absolute = QDir(root).absoluteFilePath(name);
        QString error;
        EXPECT_EQ(render(FormatTiff, false, &error), QStringList{absolute + u"/output.tif"_s})
            << error.toStdString();
        const QStringList pagesDrawn = render(FormatPng, true, &error);
        ASSERT_EQ(pagesDrawn.size(), pages) << error.toStdString();
        EXPECT_EQ(pagesDrawn.last(), absolute + u"/page_0003.png"_s);
        EXPECT_EQ(stagedNames().size(), pages);
    }
}

TEST_F(RenderTest, InputAndTemporaryFolderWithAwkwardNames)
{
    // A carriage return, a '%', blanks and non-Latin letters in TMPDIR, where the interpreter
    // keeps its band lists.
    const QString temp = testsupport::sandboxRoot() + u"/tmp 100%d #1\r— Ü"_s;
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString input = temp + u"/-in 100% #Ü.ps"_s;
    QFile::copy(m_input, input);
    QString error;
    EXPECT_EQ(render(FormatJpg, true, &error, input).size(), pages) << error.toStdString();
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{QFileInfo(input).fileName()});
}

TEST_F(RenderTest, RunsThatWriteNothingFail)
{
    const struct
    {
        const char *why;
        QByteArray content;
    } cases[] = {
        {"empty file", QByteArray()},
        {"no pages", "%!PS-Adobe-3.0\n%%EOF\n"},
        {"truncated before the first page ends",
         interpretertest::samplePostScript(pages).left(150)},
        {"not PostScript", "hello world\n"},
        {"a PDF cut short", "%PDF-1.4\n1 0 obj << /Type /Page >>\n"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.why);
        testsupport::writeFile(m_input, row.content);
        QString error;
        EXPECT_TRUE(render(FormatPng, true, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_TRUE(render(FormatPng, true, &error, m_staging + u"/missing.ps"_s).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// The office writes every semi-transparent fill as a form in a transparency group; it must come
// out in its colour, not grey. Rendered as a conversion renders, through the host.
TEST_F(RenderTest, TransparencyGroupsKeepTheColourSetBeforeThem)
{
    const QString pdf = testsupport::sandboxRoot() + u"/in/group.pdf"_s;
    testsupport::writeFile(pdf, TransparencyGroupProbePdf());
    m_settings.PNGnResolution = m_settings.BMPnResolution = 72;
    m_settings.bSmoothEdges = 0;
    for (const OutputFormat format : {FormatPng, FormatBmp}) {
        SCOPED_TRACE(int(format));
        ConversionHost host;
        QString error;
        const QStringList files = host.renderPrintFile(job(format, false, pdf), &error);
        ASSERT_EQ(files.size(), 1) << error.toStdString();
        const QImage image(files.first());
        ASSERT_EQ(image.size(), QSize(200, 100));
        const QColor centre = image.pixelColor(100, 50);
        EXPECT_NEAR(centre.red(), 204, 3);
        EXPECT_NEAR(centre.green(), 235, 3);
        EXPECT_NEAR(centre.blue(), 245, 3);
    }
}

// The office's PDF is rendered as it stands: every page at its own size and orientation.
TEST_F(RenderTest, PdfPagesKeepTheirSizes)
{
    const QString pdf = makePdf(testsupport::sandboxRoot() + u"/in/deck 50% #1.pdf"_s,
                                interpretertest::samplePostScript(1, 400, 300) +
                                    interpretertest::samplePostScript(1, 300, 400));
    m_settings.PNGnResolution = 72;
    QString error;
    // Each page drawn is reported, with the count of the file's pages.
    QList<std::pair<int, int>> reported;
    RenderJob sized = job(FormatPng, true, pdf);
    sized.progress = [&reported](int done, int total) { reported.append({done, total}); };
    const QStringList files = RenderPrintFile(sized, &error);
    ASSERT_EQ(files.size(), 2) << error.toStdString();
    EXPECT_EQ(reported, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(QImage(files[0]).size(), QSize(400, 300));
    EXPECT_EQ(QImage(files[1]).size(), QSize(300, 400));

    // PostScript output: one PostScript run over the PDF, both pages in it.
    ASSERT_EQ(render(FormatPs, false, &error, pdf).size(), 1) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(m_staging + u"/output.ps"_s).count("%%Page:"), 2);
}

// Pages drawn in spans by several processes are the pixels that one run of the whole file draws.
TEST_F(RenderTest, PagesDrawnInPartsAreThePixelsOfOneRun)
{
    QByteArray postScript;
    for (int page = 1; page <= 5; ++page)
        postScript += interpretertest::samplePostScript(1, 200 + 40 * page, 216);
    const QString pdf = makePdf(testsupport::sandboxRoot() + u"/in/five.pdf"_s, postScript);
    RenderJob spread = job(FormatPng, true, pdf);
    spread.pageCount = 5;
    QString error;
    const QStringList files = RenderPrintFile(spread, &error);
    ASSERT_EQ(files.size(), 5) << error.toStdString();

    // The same arguments, one run of every page by the interpreter's own program.
    const QString whole = testsupport::sandboxRoot() + u"/whole"_s;
    QDir().mkpath(whole);
    QStringList arguments = BuildInterpreterArguments(pdf, whole + u"/page_%04d.png"_s,
                                                      FormatPng + 1, u"unused"_s, m_settings);
    arguments = arguments.mid(2); // the program name and the include folders
    QProcess gs;
    gs.start(u"gs"_s, arguments);
    ASSERT_TRUE(gs.waitForFinished(60000) && gs.exitCode() == 0);
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const QImage drawn(files[page - 1]);
        const QImage expected(whole + u"/page_000%1.png"_s.arg(page));
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(drawn.convertToFormat(QImage::Format_RGB32) ==
                    expected.convertToFormat(QImage::Format_RGB32));
    }
}

// Smoothing gives text and lines intermediate shades; without it a page holds its flat colours
// only.
TEST_F(RenderTest, SmoothingAddsShadesAtTheEdges)
{
    testsupport::writeFile(m_input, interpretertest::samplePostScript(1));
    const auto colours = [this](bool smooth) {
        m_settings.bSmoothEdges = smooth;
        QString error;
        const QStringList files = render(FormatPng, false, &error);
        EXPECT_EQ(files.size(), 1) << error.toStdString();
        const QImage image(files.value(0));
        QSet<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                seen.insert(image.pixel(x, y));
        return seen.size();
    };
    const qsizetype flat = colours(false);
    EXPECT_GE(flat, 2);
    EXPECT_LE(flat, 6);
    EXPECT_GT(colours(true), flat + 10);
}

// A stop ends the run under way and keeps no file; a later render goes ahead.
TEST_F(RenderTest, AStopAfterAPageEndsTheRun)
{
    testsupport::writeFile(m_input, interpretertest::samplePostScript(500));
    ConversionStop stop;
    RenderJob stopped = job(FormatPng, true);
    stopped.stop = &stop;
    stopped.progress = [&stop](int, int) { stop.request(); };
    QString error;
    EXPECT_TRUE(RenderPrintFile(stopped, &error).isEmpty());
    EXPECT_EQ(error, u"The conversion was stopped."_s);

    testsupport::writeFile(m_input, interpretertest::samplePostScript(1));
    EXPECT_EQ(render(FormatPng, false, &error).size(), 1) << error.toStdString();
}

// One page of large shapes at 600 dpi on a 26-inch slide takes seconds: a stop does not wait for
// its end, and the interpreter's band lists in TMPDIR go with its process. The stop comes as the
// small first page is done, while the long second one is drawn.
TEST_F(RenderTest, AStopEndsALongPageInTheMiddle)
{
    const QString temp = testsupport::sandboxRoot() + u"/tmp"_s;
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
    testsupport::writeFile(
        m_input, "%!PS\n<< /PageSize [72 72] >> setpagedevice showpage\n"
                 "<< /PageSize [1872 1080] >> setpagedevice\n"
                 "1 1 100 { pop rand 1872 mod rand 1080 mod moveto rand 100 mod 1000 div rand 100 "
                 "mod 100 div 0.5 setrgbcolor 0 0 rlineto currentpoint rand 300 mod 0 360 arc fill "
                 "} for showpage\n");
    m_settings.PNGnResolution = 600;
    ConversionStop stop;
    RenderJob stopped = job(FormatPng, true);
    stopped.stop = &stop;
    int pagesDone = 0;
    QElapsedTimer clock;
    stopped.progress = [&](int done, int) {
        pagesDone = done;
        clock.start();
        stop.request();
    };
    QString error;
    EXPECT_TRUE(RenderPrintFile(stopped, &error).isEmpty());
    RecordProperty("stop_ms", QString::number(clock.elapsed()).toStdString());
    EXPECT_EQ(pagesDone, 1);
    EXPECT_EQ(error, u"The conversion was stopped."_s);
    EXPECT_EQ(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A run that fills the disk says so in words, not by the interpreter's error code.
TEST_F(RenderTest, AFullDiskIsSaidInWords)
{
    const QString small = testsupport::sandboxRoot() + u"/small"_s;
    QDir().mkpath(small);
    QProcess mount;
    mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=256k"_s, u"tmpfs"_s, small});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "skipped: a small file system needs the right to mount a tmpfs (root)";
    const auto unmount = qScopeGuard([&small] { QProcess::execute(u"umount"_s, {small}); });
    m_staging = small + u"/.staging"_s;
    // Three pages of 360 KB each.
    m_settings.BMPnColors = 1;
    QString error;
    EXPECT_TRUE(render(FormatBmp, true, &error).isEmpty());
    EXPECT_EQ(error, small + u" cannot be written: the disk is full"_s);
}

} // namespace
