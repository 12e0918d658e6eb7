#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/RenderPostScript.h"
#include "settings/ConversionSettings.h"
#include "tests/interpreter/ImageFacts.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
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
        return RenderPostScript(input, interpreter, output, formatCode, error);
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
            // An EPS file is bounded by what is drawn: from the box at 10,10 up to the text.
            EXPECT_TRUE(bytes.contains("%%BoundingBox: 10 10 110 ")) << bytes.left(400).data();
            continue;
        }
        EXPECT_EQ(facts.width, pageWidth);
        EXPECT_EQ(facts.height, pageHeight);
        // The filled box at the lower left is darker than the empty upper right corner.
        // bmp32b holds CMYK, which image readers take for RGB.
        const QImage image(path);
        if (!image.isNull() && qstrcmp(device.name, "bmp32b") != 0) {
            EXPECT_LT(meanGrey(image, 40, 240) + 40, meanGrey(image, 370, 10));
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

} // namespace
