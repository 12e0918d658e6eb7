// Every colour choice of every raster format, rendered the way a conversion renders and read back:
// the file must hold what the choice's label promises (its bits a pixel, and colour, grey or
// black and white), and something must be drawn on it.

#include "engine/ConversionHost.h"
#include "engine/interpreter/DeviceTables.h"
#include "engine/interpreter/RenderJob.h"
#include "settings/ConversionSettings.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/ImageFacts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One page of 4 x 3 inches with a blue box and black text, at 100 dots per inch.
constexpr int resolution = 100;

struct Promise
{
    int bitsPerPixel = 0;
    Tones tones = Tones::Flat;
};

// What a label tells the user: "(24 bit)" is 24 bits a pixel, "2 colors (Black/White)" one bit,
// "Greyscale" grey, anything else colour.
Promise promiseOf(const QString &label)
{
    if (label.startsWith(u"2 colors (Black/White)"_s))
        return {1, Tones::BlackAndWhite};
    const QRegularExpressionMatch bits = QRegularExpression(u"\\((\\d+) [Bb]it\\)"_s).match(label);
    return {bits.hasMatch() ? bits.captured(1).toInt() : -1,
            label.startsWith(u"Greyscale"_s) ? Tones::Grey : Tones::Colour};
}

void setColourChoice(OutputFormat format, int index)
{
    ConversionSettingsRecord &s = ConversionSettings();
    qint32 *fields[] = {&s.JPGnColors, &s.TIFFnColors, &s.BMPnColors, &s.PNGnColors, &s.PCXnColors};
    *fields[format] = index;
}

const char *const kinds[] = {"jpeg", "tiff", "bmp", "png", "pcx"};

class ColourChoiceTest : public testing::Test
{
protected:
    ColourChoiceTest()
    {
        SetDefaultSettings();
        ConversionSettingsRecord &s = ConversionSettings();
        s.JPGnResolution = s.TIFFnResolution = s.BMPnResolution = s.PNGnResolution =
            s.PCXnResolution = resolution;
        m_input = testsupport::sandboxRoot() + u"/in/page.ps"_s;
        testsupport::writeFile(m_input, interpretertest::samplePostScript(1));
        m_out = testsupport::sandboxRoot() + u"/colours/"_s;
        QDir().mkpath(m_out);
    }

    // Renders colour choice `index` of `format` as a conversion does and reads the file back.
    ImageFacts render(OutputFormat format, int index, const QString &name)
    {
        setColourChoice(format, index);
        RenderJob job;
        job.printFile = m_input;
        job.format = format;
        job.settings = ConversionSettings();
        job.stagingFolder = m_out + name;
        QDir().mkpath(job.stagingFolder);
        ConversionHost host;
        QString error;
        const QStringList staged = host.renderPrintFile(job, &error);
        EXPECT_EQ(staged.size(), 1) << error.toStdString();
        return readImageFactsOf(staged.value(0));
    }

    // Renders colour choice `index` of `format` and checks the file against `promise`.
    void expectRendered(OutputFormat format, int index, const Promise &promise)
    {
        const ImageFacts facts = render(format, index, u"%1-%2"_s.arg(int(format)).arg(index));
        EXPECT_EQ(facts.kind, kinds[format]);
        EXPECT_EQ(facts.width, 400);
        EXPECT_EQ(facts.height, 300);
        EXPECT_EQ(facts.bitsPerPixel, promise.bitsPerPixel);
        ASSERT_FALSE(facts.image.isNull()) << "the file cannot be read back";
        EXPECT_EQ(facts.image.size(), QSize(400, 300));
        const Tones tones = tonesOf(facts.image);
        EXPECT_STREQ(tonesName(tones), tonesName(promise.tones));
    }

    QString m_input;
    QString m_out;
};

// Choices whose device gives another picture than the label says. They are kept as they are
// because stored settings mean these devices: the BMP choices go strictly by position, and the
// PCX "True Color (32 bit)" device has one bit for each of C, M, Y and K.
struct PositionalChoice
{
    OutputFormat format;
    int index;
    const char *label;
    Promise gives;
};
const PositionalChoice positionalChoices[] = {
    {FormatBmp, 2, "Middle Color (16 bit)", {8, Tones::Colour}}, // bmp256
    {FormatBmp, 3, "256 colors (8 Bit)", {4, Tones::Colour}},    // bmp16
    {FormatBmp, 4, "16 colors (4 Bit)", {8, Tones::Grey}},       // bmpsep8
    {FormatPcx, 0, "True Color (32 bit)", {4, Tones::Colour}},   // pcxcmyk
};

bool positional(OutputFormat format, int index)
{
    for (const PositionalChoice &choice : positionalChoices) {
        if (choice.format == format && choice.index == index)
            return true;
    }
    return false;
}

TEST_F(ColourChoiceTest, EveryChoiceGivesTheDepthAndTonesItsLabelPromises)
{
    for (const OutputFormat format : {FormatJpg, FormatTiff, FormatBmp, FormatPng, FormatPcx}) {
        const QStringList labels = ColourChoiceLabels(format);
        ASSERT_FALSE(labels.isEmpty());
        for (int index = 0; index < labels.size(); ++index) {
            if (positional(format, index))
                continue;
            SCOPED_TRACE(testing::Message()
                         << FormatNames()[format].toStdString() << " choice " << index << " \""
                         << labels[index].toStdString() << '"');
            expectRendered(format, index, promiseOf(labels[index]));
        }
    }
}

TEST_F(ColourChoiceTest, BmpAndPcxChoicesGoByPositionNotByTheirLabels)
{
    for (const PositionalChoice &choice : positionalChoices) {
        SCOPED_TRACE(testing::Message()
                     << FormatNames()[choice.format].toStdString() << " \"" << choice.label << '"');
        ASSERT_EQ(ColourChoiceLabels(choice.format).value(choice.index),
                  QString::fromLatin1(choice.label));
        expectRendered(choice.format, choice.index, choice.gives);
    }
}

// PNG offers four choices; a stored choice of 4, which no list shows, is greyscale.
TEST_F(ColourChoiceTest, StoredPngChoiceBeyondTheListIsGreyscale)
{
    ASSERT_EQ(ColourChoiceLabels(FormatPng).size(), 4);
    expectRendered(FormatPng, 4, {8, Tones::Grey});
}

// Smoothing gives edges intermediate shades where the file keeps shades (8-bit grey, or 12 bits
// of colour and more); bilevel and palette files are left as they are, where the shades would
// turn into dither.
TEST_F(ColourChoiceTest, SmoothingReachesOnlyFilesThatKeepShades)
{
    for (const OutputFormat format : {FormatJpg, FormatTiff, FormatBmp, FormatPng, FormatPcx}) {
        // PNG's greyscale choice beyond the list is smoothed like the others.
        const qsizetype choices = ColourChoiceLabels(format).size() + (format == FormatPng);
        for (int index = 0; index < choices; ++index) {
            SCOPED_TRACE(testing::Message()
                         << FormatNames()[format].toStdString() << " choice " << index);
            ConversionSettings().bSmoothEdges = 0;
            const ImageFacts flat = render(format, index, u"flat"_s);
            ConversionSettings().bSmoothEdges = 1;
            const ImageFacts smooth = render(format, index, u"smooth"_s);
            ASSERT_FALSE(flat.image.isNull());
            const bool keepsShades = flat.bitsPerPixel >= 12 ||
                                     (flat.bitsPerPixel == 8 && tonesOf(flat.image) == Tones::Grey);
            if (keepsShades)
                EXPECT_NE(smooth.image, flat.image);
            else
                EXPECT_EQ(smooth.image, flat.image);
        }
    }
}

} // namespace
