/*
 * Tests how an output path is derived from a request and its settings, and what MakeOutputPath
 * checks before a conversion. ComposeOutputPath and FormatCodeFromPath are checked as plain
 * functions. The fixture resets commandLineMode and the settings and gives each test a fresh
 * sandbox folder, then runs MakeOutputPath with its own request and ConversionHost, whose
 * lastFailure holds the reason for a refusal. In the window an existing output raises a replace
 * question through RecordingPrompt; on the command line it is refused without -r and nothing is
 * asked. NamesPageFiles and OutputPlan then show which file the first page gets.
 */
#include "engine/OutputNaming.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionRequest.h"
#include "engine/OutputPlan.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using platform::PromptAnswer;

namespace {

class OutputNamingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // commandLineMode is global, so both SetUp and TearDown reset it and one test's mode
        // cannot leak into the next.
        commandLineMode = false;
        SetDefaultSettings();
        m_request.settings = ConversionSettings();
        // The folder ends in a slash, so tests append file names to it directly.
        m_folder = testsupport::freshFolder(testsupport::sandboxRoot() + u"/naming/"_s);
    }
    void TearDown() override { commandLineMode = false; }

    // MakeOutputPath for a request of `source` with the fixture's options and settings.
    bool makeOutputPath(QString &destination, const QString &source)
    {
        // Only the source changes between calls; options a test set earlier on m_request stay in
        // effect.
        m_request.sourcePath = source;
        return MakeOutputPath(destination, m_request, m_host);
    }

    QString m_folder;
    ConversionHost m_host;
    ConversionRequest m_request;
};

TEST(OutputNamingRulesTest, ComposeExtensionsAndFirstPage)
{
    // Only the last extension is replaced, so deck.final.pptx keeps .final.
    EXPECT_EQ(ComposeOutputPath({}, u"/talks/deck.final.pptx"_s, {}, u".jpg"_s),
              u"/talks/deck.final.jpg"_s);
    // The pattern goes after the base name, before the new extension.
    EXPECT_EQ(ComposeOutputPath(u"_%04d"_s, u"/talks/deck.final.pptx"_s, {}, u".jpg"_s),
              u"/talks/deck.final_%04d.jpg"_s);
    EXPECT_EQ(ComposeOutputPath({}, u"/talks/deck.pptx"_s, u"/out"_s, u".png"_s),
              u"/out/deck.png"_s);
    // A folder with or without a trailing slash yields one separator.
    EXPECT_EQ(ComposeOutputPath({}, u"/talks/deck.pptx"_s, u"/out/"_s, u".png"_s),
              u"/out/deck.png"_s);
    // An empty extension gives an empty path rather than a name without an extension.
    EXPECT_EQ(ComposeOutputPath({}, u"/talks/deck.pptx"_s, u"/out"_s, {}), QString());
    EXPECT_EQ(ComposeOutputPath({}, u"deck"_s, {}, u".tif"_s), u"deck.tif"_s);
    // 300 characters are kept whole, so no length limit applies here.
    const QString longName = QString(300, u'n');
    EXPECT_EQ(ComposeOutputPath(u"_%04d"_s, u"/a/"_s + longName + u".ppt"_s, {}, u".bmp"_s),
              u"/a/"_s + longName + u"_%04d.bmp"_s);

    // Codes 1 to 7 follow the seven three-letter extensions regardless of case; the jpeg and tiff
    // spellings, a name without an extension, a dot only in a folder name and the empty path all
    // give -1.
    const struct
    {
        const char16_t *path;
        int code;
    } codes[] = {{u"/a/x.jpg", 1},   {u"/a/x.TIF", 2},   {u"/a/x.bmp", 3},       {u"/a/x.Png", 4},
                 {u"/a/x.pcx", 5},   {u"/a/x.ps", 6},    {u"/a/x.eps", 7},       {u"/a/x.jpeg", -1},
                 {u"/a/x.tiff", -1}, {u"/a/result", -1}, {u"/a.jpg/result", -1}, {u"", -1}};
    for (const auto &c : codes)
        EXPECT_EQ(FormatCodeFromPath(QString::fromUtf16(c.path)), c.code)
            << qPrintable(QString::fromUtf16(c.path));
}

// Only the last "_%04d" of the file name numbers pages, and only when pages get files of their
// own; anything else is part of the name.
TEST_F(OutputNamingTest, PageNumberOnlyInTheFileName)
{
    const struct
    {
        bool separate;
        const char16_t *output;
        const char16_t *destination;
        const char16_t *firstFile;
    } cases[] = {
        {true, u"/o/a.jpg", u"/o/a_%04d.jpg", u"/o/a_0001.jpg"},
        {false, u"/o/a.jpg", u"/o/a.jpg", u"/o/a.jpg"},
        {true, u"/o/dir_%04d/x.png", u"/o/dir_%04d/x_%04d.png", u"/o/dir_%04d/x_0001.png"},
        {false, u"/o/keep_%04d.png", u"/o/keep_%04d.png", u"/o/keep_%04d.png"},
        {true, u"/o/keep_%04d.png", u"/o/keep_%04d_%04d.png", u"/o/keep_%04d_0001.png"},
        {false, u"/o/one.eps", u"/o/one_%04d.eps", u"/o/one_0001.eps"},
    };
    // On the command line the destination text is the user's output name and is used as given.
    commandLineMode = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.output).toStdString());
        m_request.separatePages = c.separate;
        QString destination = QString::fromUtf16(c.output);
        EXPECT_TRUE(makeOutputPath(destination, u"/s/deck.pptx"_s));
        EXPECT_EQ(destination, QString::fromUtf16(c.destination));
        // Page files are named when pages are separate or the output is EPS, which gets one page
        // per file even with separate off.
        const bool pageFiles = NamesPageFiles(destination, m_request);
        EXPECT_EQ(pageFiles, c.separate || destination.endsWith(u".eps"_s));
        const OutputPlan plan(
            destination, static_cast<OutputFormat>(FormatCodeFromPath(destination) - 1), pageFiles);
        // With page files, finalNames(1) replaces the last _%04d with 0001; otherwise the name
        // stays unchanged.
        EXPECT_EQ(plan.finalNames(1).constFirst(), QString::fromUtf16(c.firstFile));
    }
}

TEST_F(OutputNamingTest, PathsFromTheSettings)
{
    // Choice 1 with a folder writes there; an empty folder, or choices 0, 5 and -1, write beside
    // the source; separate pages or EPS add _%04d.
    ConversionSettingsRecord &s = m_request.settings;
    const QString source = u"/talks/deck.final.pptx"_s;
    const struct
    {
        int folderChoice;
        const char16_t *folder;
        int format;
        int separate;
        const char16_t *expected;
    } cases[] = {
        {0, u"/out", FormatJpg, 0, u"/talks/deck.final.jpg"},
        {0, u"/out", FormatJpg, 1, u"/talks/deck.final_%04d.jpg"},
        {1, u"/out", FormatTiff, 0, u"/out/deck.final.tif"},
        {1, u"/out/", FormatTiff, 0, u"/out/deck.final.tif"},
        {1, u"", FormatPng, 0, u"/talks/deck.final.png"},
        {5, u"/out", FormatPcx, 0, u"/talks/deck.final.pcx"},
        {-1, u"/out", FormatPs, 0, u"/talks/deck.final.ps"},
        {0, u"/out", FormatEps, 0, u"/talks/deck.final_%04d.eps"}, // one page per EPS file
    };
    for (const auto &c : cases) {
        s.nFolder = c.folderChoice;
        s.strFolder = QString::fromUtf16(c.folder);
        s.nFileFormat = c.format;
        s.bSeparate = c.separate;
        QString destination;
        EXPECT_TRUE(makeOutputPath(destination, source));
        EXPECT_EQ(destination, QString::fromUtf16(c.expected));
    }
    // Format numbers -1 and 7 are refused and no path is made.
    for (int badFormat : {-1, 7}) {
        s.nFileFormat = badFormat;
        QString destination;
        EXPECT_FALSE(makeOutputPath(destination, source)) << badFormat;
    }
}

// Given names are kept, _%04d goes before the extension or at the end when there is none, and a
// dot in a folder name is not taken as one.
TEST_F(OutputNamingTest, PathsFromTheCommandLine)
{
    commandLineMode = true;
    const struct
    {
        bool separate;
        const char16_t *output;
        const char16_t *expected;
    } cases[] = {
        {true, u"/o/a.jpg", u"/o/a_%04d.jpg"},   {false, u"/o/result", u"/o/result"},
        {true, u"/o/result", u"/o/result_%04d"}, {false, u"/o/one.eps", u"/o/one_%04d.eps"},
        {false, u"/o.d/x.png", u"/o.d/x.png"},
    };
    for (const auto &c : cases) {
        m_request.separatePages = c.separate;
        QString destination = QString::fromUtf16(c.output);
        EXPECT_TRUE(makeOutputPath(destination, u"/s/deck.pptx"_s));
        EXPECT_EQ(destination, QString::fromUtf16(c.expected));
    }
}

TEST_F(OutputNamingTest, ExistingOutputOnTheCommandLine)
{
    testsupport::RecordingPrompt prompt;
    commandLineMode = true;
    const QString existing = m_folder + u"a.tif"_s;
    testsupport::writeFile(existing, "old");

    QString destination = existing;
    // Refused without -r; the old file is left as it was and the reason mentions -r.
    EXPECT_FALSE(makeOutputPath(destination, u"/s/deck.pptx"_s)); // no -r: refused
    EXPECT_TRUE(QFile::exists(existing));
    EXPECT_TRUE(m_host.lastFailure().contains(u"-r"_s));

    // With -r the old file stays until the conversion renames a whole new one over it.
    m_request.replaceExisting = true;
    EXPECT_TRUE(makeOutputPath(destination, u"/s/deck.pptx"_s));
    EXPECT_EQ(testsupport::readFile(existing), "old");

    // An output that is the presentation itself, by its name or through a link, is refused.
    const QString deck = m_folder + u"talk.tif"_s;
    testsupport::writeFile(deck, "slides");
    // A symlink to the deck tests that the check resolves links, not just compares names.
    QFile::link(deck, m_folder + u"link.tif"_s);
    for (const QString &output : QStringList{deck, m_folder + u"link.tif"_s}) {
        destination = output;
        EXPECT_FALSE(makeOutputPath(destination, deck)) << qPrintable(output);
        EXPECT_TRUE(m_host.lastFailure().contains(u"the presentation itself"_s));
    }
    EXPECT_EQ(testsupport::readFile(deck), "slides");

    // Page files are checked once the number of pages is known.
    m_request.separatePages = true;
    m_request.replaceExisting = false;
    // a_0001.tif exists, yet the pattern path passes, since page names are checked later by
    // OutputPlan once the page count is known.
    testsupport::writeFile(m_folder + u"a_0001.tif"_s, "old");
    destination = existing;
    EXPECT_TRUE(makeOutputPath(destination, u"/s/deck.pptx"_s));
    EXPECT_TRUE(prompt.requests().isEmpty()); // silent throughout
}

TEST_F(OutputNamingTest, ReplaceQuestionInTheWindow)
{
    testsupport::RecordingPrompt prompt;
    // Answers are used in order: the first question gets No, the second Yes.
    prompt.setAnswers({PromptAnswer::No, PromptAnswer::Yes});
    m_request.settings.nFileFormat = FormatTiff;
    const QString source = m_folder + u"deck.pptx"_s;
    testsupport::writeFile(m_folder + u"deck.tif"_s, "old");

    QString destination;
    // With no destination, the window composes deck.tif beside the source, finds it, asks, and the
    // No answer refuses.
    EXPECT_FALSE(makeOutputPath(destination, source));
    EXPECT_TRUE(QFile::exists(m_folder + u"deck.tif"_s));
    destination.clear();
    EXPECT_TRUE(makeOutputPath(destination, source)); // "Yes" keeps it until replaced
    EXPECT_EQ(testsupport::readFile(m_folder + u"deck.tif"_s), "old");

    const auto asked = prompt.requests();
    ASSERT_EQ(asked.size(), 2);
    // The question names the full path, offers Yes and No, and shows no icon.
    EXPECT_EQ(asked[0].text, u"Do you want to replace the file: "_s + m_folder + u"deck.tif"_s);
    EXPECT_EQ(asked[0].caption, u"Slidemint"_s);
    EXPECT_EQ(asked[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(asked[0].icon, platform::PromptIcon::None);
}

TEST_F(OutputNamingTest, OutputThatCannotBeWrittenIsInUse)
{
    testsupport::RecordingPrompt prompt;
    m_request.settings.nFileFormat = FormatTiff;
    // A folder in the output's place cannot be opened for appending, whoever runs the test.
    const QString output = m_folder + u"deck.tif"_s;
    // A folder at the output path stands for an output that cannot be opened for writing.
    QDir().mkpath(output);
    testsupport::writeFile(output + u"/keep"_s, "old");
    QString destination;
    // In the window the refusal shows the in-use message once, captioned slidemk.exe.
    EXPECT_FALSE(makeOutputPath(destination, m_folder + u"deck.ppt"_s));
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_EQ(prompt.requests()[0].text,
              u"The file you are converting into is currently in use. Please try again later."_s);
    EXPECT_EQ(prompt.requests()[0].caption, u"slidemk.exe"_s);
    EXPECT_EQ(testsupport::readFile(output + u"/keep"_s), "old");

    commandLineMode = true; // silent on the command line, refused all the same
    destination = output;
    EXPECT_FALSE(makeOutputPath(destination, m_folder + u"deck.ppt"_s));
    // The count stays at 1: no new prompt on the command line.
    EXPECT_EQ(prompt.requests().size(), 1);
    // The reason the command line prints says what is in the way.
    EXPECT_EQ(m_host.lastFailure(), output + u" is a folder, not a file"_s);

    const QString dangling = m_folder + u"dangling.tif"_s;
    // The link target's folder never exists, so the link dangles, and the failure names both the
    // link and its target.
    ASSERT_TRUE(QFile::link(m_folder + u"gone/deck.tif"_s, dangling));
    destination = dangling;
    EXPECT_FALSE(makeOutputPath(destination, m_folder + u"deck.ppt"_s));
    EXPECT_EQ(m_host.lastFailure(),
              dangling + u" is a link to "_s + m_folder + u"gone/deck.tif, which does not exist"_s);
}

} // namespace
