// The command line read into a plan, without starting anything: the forms of the command line,
// the per-run options, the names every deck will write, and the progress line's text.

#include "app/CommandLine.h"
#include "app/CommandLineExitCode.h"
#include "app/CommandLinePlan.h"
#include "app/RunOptions.h"
#include "app/TerminalProgress.h"
#include "engine/interpreter/DeviceTables.h"
#include "settings/ConversionSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// ParseCommandLine is given the list with a program name first, so each case lists only what
// follows that name.
ParsedCommandLine parse(const QStringList &arguments)
{
    return ParseCommandLine(QStringList{u"slidemk"_s} + arguments);
}

// Each case gives either the names that become decks and the output, or the exact failure text.
// The cases show that a trailing image name becomes the output only when a deck comes before it
// and neither -o nor --window is given.
TEST(CommandLineParseTest, DecksOutputAndRefusedOptions)
{
    struct Case
    {
        const char *what;
        QStringList arguments;
        QStringList decks;
        QString output;
        QString failure; // empty: parsed
    } const cases[] = {
        {"positional deck and image", {u"d.pptx"_s, u"o.png"_s}, {u"d.pptx"_s}, u"o.png"_s},
        {"-i and a positional image", {u"-i"_s, u"d.ppt"_s, u"o.TIF"_s}, {u"d.ppt"_s}, u"o.TIF"_s},
        {"an image name alone is a deck", {u"o.png"_s}, {u"o.png"_s}, {}},
        {"two decks, no output", {u"a.pptx"_s, u"b.pptx"_s}, {u"a.pptx"_s, u"b.pptx"_s}, {}},
        {"-i first, then the rest in order",
         {u"b.pptx"_s, u"-i"_s, u"a.pptx"_s, u"-o"_s, u"out/"_s, u"c.pptx"_s},
         {u"a.pptx"_s, u"b.pptx"_s, u"c.pptx"_s},
         u"out/"_s},
        {"-o given: the last name is a deck",
         {u"-o"_s, u"x/"_s, u"a.pptx"_s, u"b.png"_s},
         {u"a.pptx"_s, u"b.png"_s},
         u"x/"_s},
        {"after -- names that look like options", {u"--"_s, u"-s.pptx"_s}, {u"-s.pptx"_s}, {}},
        {"a lone dash is a name", {u"-"_s}, {u"-"_s}, {}},
        {"an option's value may start with a dash", {u"-i"_s, u"-x.pptx"_s}, {u"-x.pptx"_s}, {}},
        {"--window lists, never takes an output",
         {u"--window"_s, u"a.pptx"_s, u"b.png"_s},
         {u"a.pptx"_s, u"b.png"_s},
         {}},
        {"a misspelt long option",
         {u"--resolutoin"_s, u"300"_s, u"d.pptx"_s},
         {},
         {},
         u"unknown option --resolutoin; see slidemk --help"_s},
        {"a value glued to its option",
         {u"-f5"_s},
         {},
         {},
         u"unknown option -f5; see slidemk --help"_s},
        {"a capital letter",
         {u"-I"_s, u"d.pptx"_s},
         {},
         {},
         u"unknown option -I; see slidemk --help"_s},
        {"a page number that is no number",
         {u"-f"_s, u"abc"_s},
         {},
         {},
         u"the option -f needs a whole number, not \"abc\""_s},
        {"a resolution that is no number",
         {u"--resolution"_s, u"high"_s},
         {},
         {},
         u"the option --resolution needs a whole number, not \"high\""_s},
        {"both smoothing options",
         {u"--smooth"_s, u"--no-smooth"_s},
         {},
         {},
         u"--smooth and --no-smooth cannot both be given"_s},
        {"--window with a conversion option",
         {u"--window"_s, u"-s"_s, u"a.pptx"_s},
         {},
         {},
         u"--window takes only presentations, no other option"_s},
    };
    // The failure text is compared in every case. Decks and output are compared only for the cases
    // expected to parse.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedCommandLine parsed = parse(c.arguments);
        EXPECT_EQ(parsed.failure, c.failure);
        if (!c.failure.isEmpty())
            continue;
        EXPECT_EQ(parsed.decks, c.decks);
        EXPECT_EQ(parsed.output, c.output);
    }
}

// For each raster format, every listed colour name must map to a choice that no other name of that
// format maps to. The names must give as many distinct choices as the table has.
TEST(CommandLineParseTest, EveryColourNamePicksTheChoiceWhoseDeviceGivesIt)
{
    // PS and EPS are left out here; PS is checked below to have no colour names at all.
    for (const OutputFormat format : {FormatJpg, FormatTiff, FormatBmp, FormatPng, FormatPcx}) {
        SCOPED_TRACE(format);
        QList<int> picked;
        for (const QString &name : ColourNames(format)) {
            const std::optional<int> choice = ColourChoiceFromName(format, name);
            ASSERT_TRUE(choice.has_value()) << qPrintable(name);
            EXPECT_FALSE(picked.contains(*choice)) << qPrintable(name);
            picked.append(*choice);
        }
        // Every choice of the table, the ones only a stored setting reached included.
        int choices = 0;
        // Choices are counted up from 0 until the first index whose device is empty, so the table
        // is taken to have no gaps.
        while (!ColourChoiceDevice(format, choices).isEmpty())
            ++choices;
        EXPECT_EQ(picked.size(), choices);
    }
    // Spot checks from name to device: both spellings of grey, a name in capitals, and names
    // carrying a suffix.
    const struct
    {
        OutputFormat format;
        const char16_t *name;
        const char16_t *device;
    } devices[] = {
        {FormatJpg, u"gray", u"jpeggray"}, {FormatPng, u"grey", u"pnggray"},
        {FormatPng, u"mono", u"pngmono"},  {FormatBmp, u"rgb", u"bmp16m"},
        {FormatBmp, u"cmyk", u"bmp32b"},   {FormatPcx, u"cmyk1", u"pcxcmyk"},
        {FormatTiff, u"MONO", u"tiffg4"},  {FormatTiff, u"mono-lzw", u"tifflzw"},
    };
    for (const auto &d : devices) {
        const std::optional<int> choice =
            ColourChoiceFromName(d.format, QString::fromUtf16(d.name));
        ASSERT_TRUE(choice.has_value()) << qPrintable(QString::fromUtf16(d.name));
        EXPECT_EQ(ColourChoiceDevice(d.format, *choice), QString::fromUtf16(d.device));
    }
    EXPECT_FALSE(ColourChoiceFromName(FormatBmp, u"mono"_s)); // bmpsep1 is CMYK, not mono
    EXPECT_TRUE(ColourNames(FormatPs).isEmpty());
}

class CommandLinePlanTest : public testing::Test
{
protected:
    // Starts every test from the defaults. The process-wide record is reset and copied into
    // m_stored, and the tests change that copy instead of the global record. The sandbox folder is
    // emptied and refilled with two decks at its top and one in sub, each holding the text deck.
    void SetUp() override
    {
        SetDefaultSettings();
        m_stored = ConversionSettings();
        m_folder = testsupport::sandboxRoot() + u"/plan/"_s;
        QDir(m_folder).removeRecursively();
        for (const QString &name : {u"a.pptx"_s, u"sub/a.ppt"_s, u"b.pptx"_s})
            testsupport::writeFile(m_folder + name, "deck");
    }
    // Each "%/" in an argument becomes the sandbox folder, which ends in '/', so "%/a.pptx" names
    // the file made in SetUp. The plan is built against m_stored.
    CommandLinePlan plan(const QStringList &arguments) const
    {
        QStringList inFolder;
        for (const QString &argument : arguments)
            inFolder.append(QString(argument).replace(u"%/"_s, m_folder));
        return PlanCommandLine(parse(inFolder), m_stored);
    }

    ConversionSettingsRecord m_stored;
    QString m_folder;
};

// Every case must be refused before any deck is planned, with its own exit code and text. The code
// is ExitUsage for values typed on the command line, and ExitConversionFailed for an output path
// too long for the system.
TEST_F(CommandLinePlanTest, RefusesBeforeAnythingStarts)
{
    struct Case
    {
        const char *what;
        QStringList arguments;
        int code;
        QString refusal;
    } const cases[] = {
        {"two decks into one file",
         {u"%/a.pptx"_s, u"%/b.pptx"_s, u"-o"_s, u"%/x.png"_s},
         ExitUsage,
         u"with 2 presentations, -o must name a folder (an existing one, or a name ending in /), "
         u"not %/x.png"_s},
        {"one base name twice in one folder",
         {u"-o"_s, u"%/out/"_s, u"%/a.pptx"_s, u"%/sub/a.ppt"_s},
         ExitUsage,
         u"%/a.pptx and %/sub/a.ppt would both be written as %/out/a.jpg; nothing was converted"_s},
        {"one deck twice beside itself",
         {u"%/a.pptx"_s, u"%/a.pptx"_s},
         ExitUsage,
         u"%/a.pptx and %/a.pptx would both be written as %/a.jpg; nothing was converted"_s},
        {"an unknown format",
         {u"--format"_s, u"gif"_s, u"%/a.pptx"_s},
         ExitUsage,
         u"--format gif is not a format; use png, jpg, tif, bmp, pcx, ps or eps"_s},
        {"a format against the output's extension",
         {u"--format"_s, u"png"_s, u"%/a.pptx"_s, u"%/x.jpg"_s},
         ExitUsage,
         u"--format png does not match the output %/x.jpg"_s},
        {"a resolution out of range",
         {u"--resolution"_s, u"9"_s, u"-o"_s, u"%/new/"_s, u"%/a.pptx"_s},
         ExitUsage,
         u"--resolution 9 is outside 10 to 2400 dpi"_s},
        {"a resolution for PostScript",
         {u"--resolution"_s, u"300"_s, u"%/a.pptx"_s, u"%/x.ps"_s},
         ExitUsage,
         u"--resolution does not apply to PS output, which has none"_s},
        {"a quality out of range",
         {u"--quality"_s, u"101"_s, u"%/a.pptx"_s},
         ExitUsage,
         u"--quality 101 is outside 0 to 100"_s},
        {"a quality for PNG",
         {u"--quality"_s, u"50"_s, u"%/a.pptx"_s, u"%/x.png"_s},
         ExitUsage,
         u"--quality applies to JPG output only, and this run writes PNG"_s},
        {"a colour the format lacks",
         {u"--colour"_s, u"cmyk"_s, u"%/a.pptx"_s, u"%/x.png"_s},
         ExitUsage,
         u"--colour cmyk is not a colour of PNG output; use rgb, palette, palette16, "
         u"mono or grey"_s},
        {"a colour for EPS",
         {u"--colour"_s, u"rgb"_s, u"%/a.pptx"_s, u"%/x.eps"_s},
         ExitUsage,
         u"--colour does not apply to EPS output, which has no colour choices"_s},
        {"an output over PATH_MAX",
         {u"%/a.pptx"_s, u"%/"_s + QString(5000, u'x') + u".png"_s},
         ExitConversionFailed,
         u"the path is longer than the system takes"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLinePlan planned = plan(c.arguments);
        EXPECT_EQ(planned.refusalCode, c.code);
        // The refusal only has to contain the expected text, with "%/" replaced the same way as in
        // the arguments.
        EXPECT_TRUE(planned.refusal.contains(QString(c.refusal).replace(u"%/"_s, m_folder)))
            << qPrintable(planned.refusal);
        EXPECT_TRUE(planned.decks.isEmpty());
    }
    // The resolution case names %/new/ as its output folder, and its refusal must leave that
    // folder uncreated.
    EXPECT_FALSE(QFileInfo::exists(m_folder + u"new"_s));
}

TEST_F(CommandLinePlanTest, StoredValuesAreCheckedLikeTheRunsOwn)
{
    // A stored resolution of 5 dpi is refused just like a typed 9 dpi. The code is
    // ExitConversionFailed instead of ExitUsage, and the text names the stored value.
    m_stored.PNGnResolution = 5;
    const CommandLinePlan stored = plan({u"%/a.pptx"_s, u"%/x.png"_s});
    EXPECT_EQ(stored.refusalCode, ExitConversionFailed);
    EXPECT_TRUE(stored.refusal.contains(u"5 dpi"_s)) << qPrintable(stored.refusal);
    // The run's own value stands in for the stored one.
    EXPECT_TRUE(plan({u"--resolution"_s, u"72"_s, u"%/a.pptx"_s, u"%/x.png"_s}).refusal.isEmpty());
}

// One run using every per-run option. Its four names give four planned decks in the order given:
// two carry a reason they cannot be read, and two carry a full request.
TEST_F(CommandLinePlanTest, EveryDeckGetsItsRequestOrItsReason)
{
    const CommandLinePlan planned =
        plan({u"-s"_s, u"-r"_s, u"-f"_s, u"2"_s, u"--format"_s, u"PNG"_s, u"--resolution"_s,
              u"72"_s, u"--colour"_s, u"grey"_s, u"--no-smooth"_s, u"-o"_s, u"%/out/"_s,
              u"%/a.pptx"_s, u"%/missing.pptx"_s, u"%/sub"_s, u"%/b.pptx"_s});
    ASSERT_TRUE(planned.refusal.isEmpty()) << qPrintable(planned.refusal);
    // out/ does not exist yet, so the plan reports it in folderToMake.
    EXPECT_EQ(planned.folderToMake, m_folder + u"out/"_s);
    ASSERT_EQ(planned.decks.size(), 4);
    EXPECT_EQ(planned.decks[1].unreadable, m_folder + u"missing.pptx: no such file"_s);
    EXPECT_EQ(planned.decks[2].unreadable, m_folder + u"sub is a folder, not a presentation"_s);
    for (const int i : {0, 3}) {
        ASSERT_TRUE(planned.decks[i].request.has_value());
        const ConversionRequest &request = *planned.decks[i].request;
        // Each output path is the out folder plus the source's base name with the .png extension,
        // which comes from --format PNG written in capitals.
        EXPECT_EQ(request.outputPath,
                  m_folder + u"out/"_s + QFileInfo(request.sourcePath).baseName() + u".png"_s);
        EXPECT_TRUE(request.separatePages);
        EXPECT_TRUE(request.replaceExisting);
        EXPECT_EQ(request.pages.first, 2);
        EXPECT_EQ(request.settings.nFileFormat, FormatPng);
        EXPECT_EQ(request.settings.PNGnResolution, 72);
        // The colour is kept as a choice index, and the name grey must select the index whose
        // device is pnggray.
        EXPECT_EQ(ColourChoiceDevice(FormatPng, request.settings.PNGnColors), u"pnggray"_s);
        // --no-smooth clears the flag that SetDefaultSettings sets to 1.
        EXPECT_EQ(request.settings.bSmoothEdges, 0);
        // Only the run's own values differ from the stored ones.
        EXPECT_EQ(request.settings.JPGnResolution, m_stored.JPGnResolution);
    }
}

// Control characters in a name are written out as escapes. Newline and tab become \n and \t, and
// ESC, DEL and U+0085 become \x escapes. A backslash and é pass through unchanged.
TEST(TerminalProgressTest, TheLineFitsTheTerminalAndShowsNoControlCharacter)
{
    EXPECT_EQ(EscapeControlCharacters(u"a\nb\x1b[2Jc\td\\e\x7f\u0085é"_s),
              u"a\\nb\\x1b[2Jc\\td\\e\\x7f\\x85é"_s);
    // At 40 columns the 35-character name is cut in the middle: 18 columns of prefix plus 10 + 1 +
    // 10 gives 39. In the wide case 報告 counts as 4 columns, so the line takes 18 + 4 + 1 + 5 = 28
    // of 30. At 10 columns the prefix does not fit, and only "slidemk: " remains.
    struct Case
    {
        QString name;
        int columns;
        QString line;
    } const cases[] = {
        {u"short.pptx"_s, 80, u"slidemk: printing short.pptx"_s},
        {u"quarterly-business-review-2026.pptx"_s, 40,
         u"slidemk: printing quarterly-…-2026.pptx"_s},
        // Wide letters take two columns each.
        {u"報告書報告書報告書報告書.pptx"_s, 30, u"slidemk: printing 報告….pptx"_s},
        {u"x.pptx"_s, 10, u"slidemk: "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        EXPECT_EQ(FitProgressLine(u"slidemk: printing "_s, c.name, {}, c.columns), c.line);
    }
}

} // namespace
