/*
 * Checks the argument list BuildInterpreterArguments builds for the interpreter, in its order: the
 * program name and include option, the fixed options, any PDF interpreter options, the format's
 * device, quality and resolution options, smoothing, and then the output file and input path.
 * Settings records give each format its own resolution, so each expected argument shows which
 * format's field it came from. Colour or language-level indices outside a format's table, and
 * resolutions or JPEG quality outside their range, must give an empty list and an error naming the
 * value. Some tests use the global ConversionSettings after SetDefaultSettings.
 */
#include "engine/interpreter/RenderPrintFile.h"
#include "settings/ConversionSettings.h"
#include "shell/FolderHelpers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The options every run carries, in this order, right after the program name and include option;
// the tests slice the result around them by their count of five.
const QStringList fixedOptions{u"-q"_s, u"-dNOPAUSE"_s, u"-dSAFER"_s, u"-dAutoRotatePages=/All"_s,
                               u"-dBATCH"_s};

// Each raster format gets its own resolution, so a wrong field shows as a wrong -r value; for
// example, PNG's 72 appears as -r72x72. Smoothing is off, so no alpha options follow the format
// arguments.
ConversionSettingsRecord distinctResolutions()
{
    ConversionSettingsRecord settings;
    settings.JPGnResolution = 150;
    settings.JPGnQuanlity = 75;
    settings.TIFFnResolution = 300;
    settings.BMPnResolution = 96;
    settings.PNGnResolution = 72;
    settings.PCXnResolution = 200;
    settings.bSmoothEdges = 0;
    return settings;
}

// Format codes run from 1 (JPEG) to 7 (EPS), so code - 1 indexes the table: code 4 writes
// PNGnColors and code 6 writes PSnLanguageLevel. Callers pass only codes 1 to 7.
void setChoice(ConversionSettingsRecord &settings, int formatCode, int index)
{
    qint32 *fields[] = {&settings.JPGnColors,       &settings.TIFFnColors,
                        &settings.BMPnColors,       &settings.PNGnColors,
                        &settings.PCXnColors,       &settings.PSnLanguageLevel,
                        &settings.EPSnLanguageLevel};
    *fields[formatCode - 1] = index;
}

// One row of formatCases: the format code as BuildInterpreterArguments takes it, the colour or
// language-level index stored for that format, and the format arguments expected for it.
struct FormatCase
{
    int formatCode;
    int index;
    const char *formatArguments; // blank-separated; empty when the index must be refused
};

// Where each format's arguments go, for one choice of each format (what every choice's device
// gives is seen in the rendered files), and the indices just outside each table, which are
// refused. PostScript is flattened at the finest raster resolution, 300 here.
const FormatCase formatCases[] = {
    {1, 0, "-sDEVICE=jpeg -dJPEGQ=75 -r150x150"},
    {1, 2, ""},
    {1, -1, ""},
    {2, 5, "-sDEVICE=tiffg4 -r300x300"},
    {2, 8, ""},
    {3, 2, "-sDEVICE=bmp256 -r96x96"}, // shown as "Middle Color (16 bit)"
    {3, 7, ""},
    {4, 3, "-sDEVICE=pngmono -r72x72"},
    {4, 5, ""},
    {5, 1, "-sDEVICE=pcx24b -r200x200"},
    {5, 6, ""},
    {6, 0, "-sDEVICE=ps2write -dLanguageLevel=1 -r300"},
    {6, 4, ""},
    {7, 1, "-sDEVICE=eps2write -dLanguageLevel=1.5 -r300"},
    {7, -1, ""},
};

// Each row starts from fresh settings and sets only its own choice. The list is then checked in
// four slices. For {2, 5} that is 2 + 5 + 2 + 2 = 11 arguments, with -sDEVICE=tiffg4 and -r300x300
// at positions 7 and 8.
TEST(InterpreterArgumentsTest, EveryFormatColourAndLevel)
{
    for (const FormatCase &row : formatCases) {
        SCOPED_TRACE(testing::Message() << "format " << row.formatCode << " index " << row.index);
        ConversionSettingsRecord settings = distinctResolutions();
        setChoice(settings, row.formatCode, row.index);
        QString error;
        const QStringList arguments = BuildInterpreterArguments(
            u"/tmp/temp0001.ps"_s, u"/out/deck.x"_s, row.formatCode, u"/inc"_s, settings, &error);

        const QString expected = QString::fromLatin1(row.formatArguments);
        // For a refused row the list must be empty, and the error must contain the rejected index,
        // such as "8" for TIFF index 8.
        if (expected.isEmpty()) {
            EXPECT_TRUE(arguments.isEmpty()) << arguments.join(u' ').toStdString();
            EXPECT_TRUE(error.contains(QString::number(row.index))) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.isEmpty());
        const QStringList formatArguments = expected.split(u' ');
        // ASSERT rather than EXPECT, so the slices below never read past a list of the wrong
        // length.
        ASSERT_EQ(arguments.size(), 2 + fixedOptions.size() + formatArguments.size() + 2);
        EXPECT_EQ(arguments.mid(0, 2), (QStringList{u"slidemk"_s, u"-I/inc"_s}));
        EXPECT_EQ(arguments.mid(2, fixedOptions.size()), fixedOptions);
        EXPECT_EQ(arguments.mid(2 + fixedOptions.size(), formatArguments.size()), formatArguments);
        // sliced takes the last two entries: the output option, then the input path.
        EXPECT_EQ(arguments.sliced(arguments.size() - 2),
                  (QStringList{u"-sOutputFile=/out/deck.x"_s, u"/tmp/temp0001.ps"_s}));
    }
}

// Smoothing goes after the other format arguments. Which choices it reaches is seen in the
// rendered files.
TEST(InterpreterArgumentsTest, SmoothingFollowsTheFormatArguments)
{
    // With PNG's colour choice left as the record holds it, the device is png16m. The two alpha
    // options follow the resolution, which makes four format arguments and 2 + 5 + 4 + 2 = 13
    // arguments in all.
    ConversionSettingsRecord settings = distinctResolutions();
    settings.bSmoothEdges = 1;
    const QStringList arguments =
        BuildInterpreterArguments(u"/tmp/print.pdf"_s, u"/out/deck.x"_s, 4, u"/inc"_s, settings);
    const QStringList expected{u"-sDEVICE=png16m"_s, u"-r72x72"_s, u"-dTextAlphaBits=4"_s,
                               u"-dGraphicsAlphaBits=4"_s};
    EXPECT_EQ(arguments.mid(2 + fixedOptions.size(), expected.size()), expected);
    EXPECT_EQ(arguments.size(), 2 + fixedOptions.size() + expected.size() + 2);
}

// Settings the interpreter could only fail on, or exhaust memory with, are refused by name.
TEST(InterpreterArgumentsTest, ResolutionAndQualityOutsideTheirRangeAreRefused)
{
    // Each row sets the JPEG, TIFF and PNG resolutions to one value, so whichever format is built
    // sees it. The bounds 10 and 2400 are accepted and 9 is refused; JPEG quality accepts 0 and
    // 100.
    const struct
    {
        int formatCode;
        int resolution;
        int quality;
        const char *error; // empty when accepted
    } cases[] = {
        {4, 10, 75, ""},
        {4, 2400, 75, ""},
        {4, 9, 75, "The resolution of the PNG format, 9 dpi, is outside 10 to 2400 dpi"},
        {2, 100000, 75, "The resolution of the TIFF format, 100000 dpi, is outside 10 to 2400 dpi"},
        {1, 150, 0, ""},
        {1, 150, 100, ""},
        {1, 150, 1000, "The JPEG quality 1000 is outside 0 to 100"},
        {1, 150, -1, "The JPEG quality -1 is outside 0 to 100"},
        // PostScript has no resolution of its own to refuse.
        {6, 100000, 75, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.formatCode << " " << c.resolution << " " << c.quality);
        ConversionSettingsRecord settings = distinctResolutions();
        settings.JPGnResolution = settings.TIFFnResolution = settings.PNGnResolution = c.resolution;
        settings.JPGnQuanlity = c.quality;
        QString error;
        const QStringList arguments = BuildInterpreterArguments(
            u"/tmp/print.pdf"_s, u"/out/deck.x"_s, c.formatCode, u"/inc"_s, settings, &error);
        // *c.error != 0 asks whether a message is expected; a refusal and an empty list must go
        // together.
        EXPECT_EQ(arguments.isEmpty(), *c.error != 0);
        // Only the first qstrlen(c.error) characters are compared, so the real message may go on
        // after the expected wording.
        EXPECT_EQ(error.left(int(qstrlen(c.error))), QString::fromLatin1(c.error));
    }
}

// The PDF interpreter's options come after the fixed ones, before those of the format.
TEST(InterpreterArgumentsTest, PdfInterpreterOptionsPrecedeTheFormat)
{
    // The last parameter carries the PDF interpreter options. The error pointer is null because
    // these settings are accepted.
    const QStringList arguments =
        BuildInterpreterArguments(u"/tmp/print.pdf"_s, u"/out/deck.png"_s, 4, u"/inc"_s,
                                  distinctResolutions(), nullptr, {u"-dNEWPDF=false"_s});
    // The PDF option sits at index 7, directly before the device.
    EXPECT_EQ(arguments.mid(2 + fixedOptions.size(), 2),
              (QStringList{u"-dNEWPDF=false"_s, u"-sDEVICE=png16m"_s}));
}

// An empty include folder makes the include option from the system folder's lib and fonts folders
// joined by ':'. The defaults give JPEG quality 75 at 150 dpi; smoothing is turned off so nothing
// follows -r150x150.
TEST(InterpreterArgumentsTest, DefaultJpgVectorUsesTheSystemFolderForIncludes)
{
    SetDefaultSettings();
    ConversionSettings().bSmoothEdges = 0;
    const QString system = GetSystemFolder();
    ASSERT_FALSE(system.isEmpty());
    const QStringList expected{u"slidemk"_s,
                               u"-I"_s + system + u"/lib:"_s + system + u"/fonts"_s,
                               u"-q"_s,
                               u"-dNOPAUSE"_s,
                               u"-dSAFER"_s,
                               u"-dAutoRotatePages=/All"_s,
                               u"-dBATCH"_s,
                               u"-sDEVICE=jpeg"_s,
                               u"-dJPEGQ=75"_s,
                               u"-r150x150"_s,
                               u"-sOutputFile=/out/deck.jpg"_s,
                               u"/tmp/temp0001.ps"_s};
    EXPECT_EQ(BuildInterpreterArguments(u"/tmp/temp0001.ps"_s, u"/out/deck.jpg"_s, 1, QString(),
                                        ConversionSettings()),
              expected);
}

// Codes -1, 0 and 8 lie outside 1 to 7. They are not refused: the list holds nine arguments with
// no format part, and the include string passes through unchanged.
TEST(InterpreterArgumentsTest, UnknownFormatCodesAddNoFormatArguments)
{
    SetDefaultSettings();
    for (int formatCode : {-1, 0, 8}) {
        SCOPED_TRACE(formatCode);
        const QStringList arguments =
            BuildInterpreterArguments(u"/in.ps"_s, u"/out.x"_s, formatCode,
                                      u"/a/Resource/Init:/b/fonts"_s, ConversionSettings());
        const QStringList expected = QStringList{u"slidemk"_s, u"-I/a/Resource/Init:/b/fonts"_s} +
                                     fixedOptions +
                                     QStringList{u"-sOutputFile=/out.x"_s, u"/in.ps"_s};
        EXPECT_EQ(arguments, expected);
    }
}

} // namespace
