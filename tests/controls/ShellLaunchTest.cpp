/*
 * Tests the shell launch helpers: the result codes of LaunchCommandLine and how it splits a
 * command into arguments without a shell, the QuoteCommandArgument round trip through
 * QProcess::splitCommand, the help file path and opening, opening a file's folder, and the chain
 * in OpenUrl. That chain goes from the desktop launcher to a browser program and then to a prompt
 * asking the user to type the address. PrivatePath limits which programs can be found,
 * RecordingLauncher captures or refuses desktop opens, and RecordingPrompt captures questions
 * instead of showing them.
 */
#include "shell/ShellLaunch.h"

#include "tests/controls/ControlsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using controlstest::PrivatePath;
using controlstest::recordedArguments;
using controlstest::RecordingLauncher;

namespace {

TEST(LaunchCommandLineTest, NoCommandGivesThree)
{
    // Null, empty and whitespace-only commands all count as no command.
    for (const QString &command : {QString(), u""_s, u" \t  "_s})
        EXPECT_EQ(LaunchCommandLine(command), LaunchNoCommand) << qPrintable(command);
}

TEST(LaunchCommandLineTest, MissingProgramGivesTwo)
{
    // PATH holds only the empty private folder, so both a program name that is not there and an
    // absolute path to a missing file report not found.
    PrivatePath path;
    EXPECT_EQ(LaunchCommandLine(u"xdg-open https://example.org/"_s), LaunchFileNotFound);
    EXPECT_EQ(LaunchCommandLine(path.folder() + u"/absent"_s), LaunchFileNotFound);
}

// Text that a shell would expand, split or redirect reaches the program as it was written.
TEST(LaunchCommandLineTest, ArgumentsReachTheProgramWithoutAShell)
{
    PrivatePath path;
    const QString record = path.addRecordingProgram(u"recorder"_s);
    // The witness file would appear only if a shell ran the $(…) or ; parts; its absence shows
    // none ran.
    const QString witness = testsupport::sandboxRoot() + u"/witness"_s;
    const QStringList arguments{u"$(touch "_s + witness + u')', u"a b"_s, u"say \"hi\""_s,
                                u"; touch "_s + witness,        u"*"_s,   u"~"_s};
    QString command = u"recorder"_s;
    // Each argument is quoted on its own, so the recorder must get back the same six arguments in
    // order.
    for (const QString &argument : arguments)
        command += u' ' + QuoteCommandArgument(argument);

    EXPECT_EQ(LaunchCommandLine(command), LaunchStarted);
    EXPECT_EQ(recordedArguments(record), arguments);
    EXPECT_FALSE(QFile::exists(witness));
}

TEST(QuoteCommandArgumentTest, SplitGivesTheArgumentBack)
{
    for (const QString &argument :
         {u"plain"_s, u"two words"_s, u"\""_s, u"\"\""_s, u"\"quoted\""_s, u"end\""_s, u"\" lead"_s,
          u"tab\there"_s, u"https://example.org/a%20b?q=\"x\"&y=1#frag"_s, u"Übersicht — 日本"_s}) {
        // Exactly one argument equal to the input must come back, covering spaces, tabs, leading
        // or trailing quotes and non-ASCII text.
        EXPECT_EQ(QProcess::splitCommand(QuoteCommandArgument(argument)), QStringList{argument})
            << qPrintable(argument);
    }
}

TEST(OpenHelpFileTest, OpensTheOverviewBesideTheProgram)
{
    // The test programs sit in the build tree's bin folder, like slidemk.
    const QString expected = QDir::cleanPath(QStringLiteral(SLIDEMINT_BUILD_BIN_DIR) +
                                             u"/../share/slidemint/help/overview.htm"_s);
    // The path is the overview page in share/slidemint/help beside the bin folder, normalised by
    // cleanPath.
    EXPECT_EQ(HelpFilePath(), expected);
    EXPECT_TRUE(QFile::exists(expected)) << "the build copies the help pages beside the program";

    RecordingLauncher launcher;
    OpenHelpFile();
    // The help page is opened as a file URL through the desktop launcher.
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
}

TEST(OpenHelpFileTest, FollowsTheHelpFolderSetting)
{
    // A trailing slash in the setting does not double in the result, and the space in the folder
    // name is kept.
    qputenv("SLIDEMINT_HELP_DIR", "/opt/slidemint help/");
    EXPECT_EQ(HelpFilePath(), u"/opt/slidemint help/overview.htm"_s);
    // Unset again so later tests see the build-tree default.
    qunsetenv("SLIDEMINT_HELP_DIR");
}

TEST(OpenContainingFolderTest, OpensTheFolderThatHoldsTheFile)
{
    const struct
    {
        QString path;
        QList<QUrl> opened;
    } cases[] = {
        {u"/tmp/slidemint-1000/mintslide/log/log_20240315.txt"_s,
         {QUrl::fromLocalFile(u"/tmp/slidemint-1000/mintslide/log"_s)}},
        {u"/log.txt"_s, {QUrl::fromLocalFile(u"/"_s)}},
        // Without a separator the empty folder text is passed on, which opens nothing.
        {u"log.txt"_s, {QUrl()}},
        {QString(), {}},
    };
    // A launcher per case so URLs do not carry over; the null path opens nothing at all.
    for (const auto &c : cases) {
        RecordingLauncher launcher;
        OpenContainingFolder(c.path);
        EXPECT_EQ(launcher.urls, c.opened) << qPrintable(c.path);
    }
}

TEST(OpenUrlTest, DesktopOpensTheAddress)
{
    RecordingLauncher launcher;
    testsupport::RecordingPrompt prompt;
    OpenUrl(u"https://slidemint.example.org/download.htm#ps"_s);
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl(u"https://slidemint.example.org/download.htm#ps"_s)});
    // When the desktop opens the address, no prompt is raised.
    EXPECT_TRUE(prompt.requests().isEmpty());
}

// The system browser gets the parsed address as its one argument; text that is no address, such
// as a browser option, is never handed to it.
TEST(OpenUrlTest, BrowserFallbackGetsTheAddressAsOneArgument)
{
    RecordingLauncher launcher(false);
    testsupport::RecordingPrompt prompt;
    PrivatePath path;
    const QString record = path.addRecordingProgram(u"x-www-browser"_s);

    OpenUrl(u"https://example.org/a b\"c"_s);
    EXPECT_EQ(recordedArguments(record), QStringList{u"https://example.org/a%20b%22c"_s});
    EXPECT_TRUE(prompt.requests().isEmpty());

    // With the record removed, its absence afterwards shows the browser was not run for the
    // option-like text.
    QFile::remove(record);
    OpenUrl(u"--kiosk https://example.org/x"_s);
    ASSERT_EQ(prompt.requests().size(), 1);
    // The prompt quotes the text exactly as given.
    EXPECT_TRUE(prompt.requests().first().text.contains(u"\"--kiosk https://example.org/x\""_s));
    EXPECT_FALSE(QFile::exists(record));
}

TEST(OpenUrlTest, NothingToOpenWithAsksToTypeTheAddress)
{
    RecordingLauncher launcher(false);
    testsupport::RecordingPrompt prompt;
    PrivatePath path;

    // The desktop refuses and PATH holds no browser, so the only outcome is one OK-only question
    // prompt.
    OpenUrl(u"https://slidemint.example.org/download.htm#ps"_s);
    ASSERT_EQ(prompt.requests().size(), 1);
    const platform::PromptRequest request = prompt.requests().first();
    EXPECT_EQ(
        request.text,
        u"The url can't be opened, Please type \"https://slidemint.example.org/download.htm#ps\" in the browser address bar and press Enter key to continue."_s);
    EXPECT_EQ(request.caption, u"Slidemint"_s);
    EXPECT_EQ(request.icon, platform::PromptIcon::Question);
    EXPECT_EQ(request.buttons, platform::PromptButtons::Ok);
}

} // namespace
