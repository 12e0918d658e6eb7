#include "engine/ConversionHost.h"
#include "engine/interpreter/CAPI.h"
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
        ConversionSettingsRecord &s = ConversionSettings();
        s.bSeparate = 1; // a "_%04d" in an output name numbers the pages
        s.JPGnResolution = s.TIFFnResolution = s.BMPnResolution = s.PNGnResolution =
            s.PCXnResolution = resolution;
        m_input = testsupport::sandboxRoot() + u"/in/temp0001.ps"_s;
        testsupport::writeFile(m_input, interpretertest::samplePostScript(pages));
        m_out = testsupport::sandboxRoot() + u"/out"_s;
        QDir().mkpath(m_out);
    }

    static bool render(const QString &input, const QString &output, int formatCode, QString *error)
    {
        CAPI interpreter;
        if (!interpreter.hasInstance()) {
            *error = u"no interpreter instance"_s;
            return false;
        }
        return RenderPrintFile(input, interpreter, output, formatCode, error);
    }

    QStringList outputNames() const
    {
        return QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QString m_input;
    QString m_out;
};

struct DeviceCase
{
    int formatCode;
    int index;
    const char *name; // the device, for the test's name
};

void setChoice(int formatCode, int index)
{
    ConversionSettingsRecord &s = ConversionSettings();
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
    setChoice(device.formatCode, device.index);
    const QString extension = QString::fromLatin1(extensions[device.formatCode - 1]);
    QString error;
    ASSERT_TRUE(render(m_input, m_out + u"/deck_%04d"_s + extension, device.formatCode, &error))
        << error.toStdString();

    QStringList expected;
    for (int page = 1; page <= pages; ++page)
        expected << u"deck_%1"_s.arg(page, 4, 10, QChar(u'0')) + extension;
    ASSERT_EQ(outputNames(), expected);

    const QByteArray kind =
        extension.mid(1).toLatin1().replace("jpg", "jpeg").replace("tif", "tiff");
    for (const QString &name : expected) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_out + u'/' + name;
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

TEST_F(RenderTest, WithoutThePatternEveryPageGoesIntoTheOneFile)
{
    QString error;
    ASSERT_TRUE(render(m_input, m_out + u"/deck.ps"_s, 6, &error)) << error.toStdString();
    ASSERT_EQ(outputNames(), QStringList{u"deck.ps"_s});
    EXPECT_EQ(testsupport::readFile(m_out + u"/deck.ps"_s).count("%%Page:"), pages);

    // A PNG file holds one picture: several pages get page files, never one file of them all.
    ASSERT_TRUE(render(m_input, m_out + u"/deck.png"_s, 4, &error)) << error.toStdString();
    EXPECT_EQ(outputNames(), (QStringList{u"deck.ps"_s, u"deck_0001.png"_s, u"deck_0002.png"_s,
                                          u"deck_0003.png"_s}));
    EXPECT_EQ(readImageFacts(testsupport::readFile(m_out + u"/deck_0003.png"_s)).kind, "png");

    // An EPS file holds one page: three pages in one file is a failed run.
    EXPECT_FALSE(render(m_input, m_out + u"/deck.eps"_s, 7, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(RenderTest, NamesReachTheFileSystemExactly)
{
    // Relative names are taken in the current folder, never as a pipe, device or option.
    QDir::setCurrent(m_out);
    const QString names[] = {
        m_out + u"/Q3 100% growth #1 — Übersicht"_s,
        m_out + u"/100%d 50% off %s %%"_s,
        m_out + u"/日本語 スライド"_s,
        u"|echo piped"_s,
        u"%stdout"_s,
        u"-dNOSAFER @args"_s,
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString absolute = QDir(m_out).absoluteFilePath(name);
        QString error;
        ASSERT_TRUE(render(m_input, name + u".tif"_s, 2, &error)) << error.toStdString();
        EXPECT_TRUE(QFile::exists(absolute + u".tif"_s));
        ASSERT_TRUE(render(m_input, name + u"_%04d.png"_s, 4, &error)) << error.toStdString();
        for (int page = 1; page <= pages; ++page)
            EXPECT_TRUE(QFile::exists(absolute + u"_%1.png"_s.arg(page, 4, 10, QChar(u'0'))));
        EXPECT_EQ(outputNames().size(), pages + 1);
        for (const QString &file : outputNames())
            QFile::remove(m_out + u'/' + file);
    }
}

TEST_F(RenderTest, InputAndTemporaryFolderWithAwkwardNames)
{
    const QString temp = testsupport::sandboxRoot() + u"/tmp 100%d #1 — Ü"_s;
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString input = temp + u"/-in 100% #Ü.ps"_s;
    QFile::copy(m_input, input);
    QString error;
    ASSERT_TRUE(render(input, m_out + u"/deck_%04d.jpg"_s, 1, &error)) << error.toStdString();
    EXPECT_EQ(outputNames().size(), pages);
}

TEST_F(RenderTest, RunsThatWriteNothingFail)
{
    // Page files from an earlier run are no output of this one, and stay as they were.
    testsupport::writeFile(m_out + u"/deck_0001.png"_s, "earlier");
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
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.why);
        testsupport::writeFile(m_input, row.content);
        QString error;
        EXPECT_FALSE(render(m_input, m_out + u"/deck_%04d.png"_s, 4, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(outputNames(), QStringList{u"deck_0001.png"_s});
        EXPECT_EQ(testsupport::readFile(m_out + u"/deck_0001.png"_s), "earlier");
    }
    // A missing input file.
    QString error;
    EXPECT_FALSE(render(m_out + u"/missing.ps"_s, m_out + u"/deck_%04d.png"_s, 4, &error));
}

TEST_F(RenderTest, ExistingPageFilesAreReplaced)
{
    testsupport::writeFile(m_out + u"/deck_0002.png"_s, "earlier");
    QString error;
    ASSERT_TRUE(render(m_input, m_out + u"/deck_%04d.png"_s, 4, &error)) << error.toStdString();
    EXPECT_EQ(readImageFacts(testsupport::readFile(m_out + u"/deck_0002.png"_s)).kind, "png");
    EXPECT_EQ(outputNames().size(), pages);
}

// The office writes every semi-transparent fill as a form in a transparency group; it must come
// out in its colour, not grey. Rendered as a conversion renders, through the host.
TEST_F(RenderTest, TransparencyGroupsKeepTheColourSetBeforeThem)
{
    const QString pdf = testsupport::sandboxRoot() + u"/in/group.pdf"_s;
    testsupport::writeFile(pdf, TransparencyGroupProbePdf());
    ConversionSettings().PNGnResolution = 72;
    ConversionSettings().bSmoothEdges = 0;
    const struct
    {
        int formatCode;
        const char *name;
    } formats[] = {{4, "group.png"}, {3, "group.bmp"}};
    for (const auto &format : formats) {
        SCOPED_TRACE(format.name);
        ConversionSettings().BMPnResolution = 72;
        const QString output = m_out + u'/' + QString::fromLatin1(format.name);
        ConversionHost host;
        QString error;
        ASSERT_TRUE(host.renderPrintFile(pdf, output, format.formatCode, &error))
            << error.toStdString();
        const QImage image(output);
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
    const QString source = m_out + u"/source.ps"_s;
    testsupport::writeFile(source, interpretertest::samplePostScript(1, 400, 300) +
                                       interpretertest::samplePostScript(1, 300, 400));
    const QString pdf = testsupport::sandboxRoot() + u"/in/deck 50% #1.pdf"_s;
    QProcess gs;
    gs.start(u"gs"_s, {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s, u"-sDEVICE=pdfwrite"_s,
                       u"-sOutputFile="_s + QString(pdf).replace(u'%', u"%%"_s), source});
    ASSERT_TRUE(gs.waitForFinished(60000) && QFile::exists(pdf)) << "gs could not make the PDF";
    QFile::remove(source);

    ConversionSettings().PNGnResolution = 72;
    QString error;
    // Each page drawn is reported, with the count of the file's pages.
    QList<std::pair<int, int>> reported;
    {
        CAPI interpreter;
        ASSERT_TRUE(RenderPrintFile(pdf, interpreter, m_out + u"/page_%04d.png"_s, 4, &error,
                                    [&reported](int done, int total) {
                                        reported.append({done, total});
                                    }))
            << error.toStdString();
    }
    EXPECT_EQ(reported, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(QImage(m_out + u"/page_0001.png"_s).size(), QSize(400, 300));
    EXPECT_EQ(QImage(m_out + u"/page_0002.png"_s).size(), QSize(300, 400));

    // PostScript output: one PostScript run over the PDF, both pages in it.
    ASSERT_TRUE(render(pdf, m_out + u"/deck.ps"_s, 6, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(m_out + u"/deck.ps"_s).count("%%Page:"), 2);
}

// Smoothing gives text and lines intermediate shades; without it a page holds its flat colours
// only.
TEST_F(RenderTest, SmoothingAddsShadesAtTheEdges)
{
    testsupport::writeFile(m_input, interpretertest::samplePostScript(1));
    const auto colours = [this](bool smooth) {
        ConversionSettings().bSmoothEdges = smooth;
        const QString output = m_out + (smooth ? u"/smooth.png"_s : u"/flat.png"_s);
        QString error;
        EXPECT_TRUE(render(m_input, output, 4, &error)) << error.toStdString();
        const QImage image(output);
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

// A stop ends a run under way at once and keeps nothing of it; the next run goes ahead.
TEST_F(RenderTest, AStopEndsTheRunAndKeepsNoFile)
{
    // Far more pages than the second it runs for.
    testsupport::writeFile(m_input, interpretertest::samplePostScript(5000));
    bool rendered = true;
    QString error;
    std::unique_ptr<QThread> run(QThread::create(
        [&] { rendered = render(m_input, m_out + u"/deck_%04d.png"_s, 4, &error); }));
    run->start();
    EXPECT_FALSE(run->wait(1000));
    QElapsedTimer clock;
    clock.start();
    AbandonInterpreterRuns();
    EXPECT_TRUE(run->wait(30000));
    AllowInterpreterRuns();
    RecordProperty("stop_ms", QString::number(clock.elapsed()).toStdString());
    EXPECT_FALSE(rendered);
    EXPECT_EQ(error, u"The conversion was stopped."_s);
    EXPECT_EQ(outputNames(), QStringList());

    testsupport::writeFile(m_input, interpretertest::samplePostScript(1));
    EXPECT_TRUE(render(m_input, m_out + u"/deck.png"_s, 4, &error)) << error.toStdString();
}

} // namespace
