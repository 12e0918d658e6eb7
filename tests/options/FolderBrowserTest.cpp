/*
 * Checks the folder chooser dialog and the helper that shortens its status line. CompactStatusText
 * is tested on its own against a table of inputs. The other tests run the browser modally: a
 * ModalDriver hands the open dialog to a lambda, which highlights a folder and then either accepts
 * it or leaves it open for the driver to cancel. DoModal is expected to return 1 when an existing
 * folder was chosen and 2 otherwise, and GetFolderPath gives the chosen path.
 */
#include "tests/options/ModalDriver.h"
#include "tests/options/OptionsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/main/CFolderBrowser.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FolderBrowserTest, StatusTextKeepsThirtyFiveCharacters)
{
    // Built to exactly 40 characters, as the next line asserts, so the cases can cut it at 35 and
    // at 36.
    const QString forty = u"/home/someone/Documents/slides/out-2024"_s + u"x"_s;
    ASSERT_EQ(forty.size(), 40);
    const struct
    {
        QString text, shown;
    } cases[] = {
        {{}, {}},
        {forty.left(35), forty.left(35)},
        {forty.left(36), forty.left(35) + u"..."_s},
        {forty, forty.left(35) + u"..."_s},
        // A character outside the basic plane straddling the cut is kept whole or dropped whole.
        {QString(34, u'a') + u"\U0001F4C1tail"_s, QString(34, u'a') + u"..."_s},
    };
    // Traced: empty input stays empty, and 35 characters are kept as they are. Inputs of 36 or 40
    // characters become the first 35 plus three dots. In the last case the character outside the
    // basic plane takes UTF-16 units 35 and 36, so cutting after 35 drops it whole and leaves 34
    // letters.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CompactStatusText(c.text), c.shown);
    }
}

class FolderBrowserRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A folder path well over 35 characters, so the status line has to shorten it.
        folder = testsupport::sandboxRoot() + u"/a folder with a rather long name/inner"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    static QString status(const CFolderBrowser &browser)
    {
        return widget<QLabel>(browser, u"status"_s)->text();
    }

    QString folder;
    // Its timer starts when the fixture is built, so it is already polling by the time a test's
    // DoModal enters its event loop.
    ModalDriver modal;
};

TEST_F(FolderBrowserRunTest, ChosenFolderGivesOneAndItsPath)
{
    CFolderBrowser browser;
    QString shown;
    modal.onNextFolderBrowser([&](CFolderBrowser *running) {
        EXPECT_EQ(running->windowTitle(), u"Browse For Folder"_s);
        EXPECT_EQ(widget<QLabel>(*running, u"title"_s)->text(), u"Current Selected:"_s);
        EXPECT_FALSE(widget<QPushButton>(*running, u"button1"_s)->isEnabled());
        // A trailing slash is accepted here, yet the stored path, checked after DoModal, is the
        // folder without it.
        EXPECT_TRUE(running->selectFolder(folder + u"/"_s));
        EXPECT_TRUE(widget<QPushButton>(*running, u"button1"_s)->isEnabled());
        shown = status(*running);
        running->accept();
    });
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_EQ(browser.GetFolderPath(), folder);
    EXPECT_EQ(shown, CompactStatusText(folder));
    EXPECT_TRUE(shown.endsWith(u"..."_s));
}

TEST_F(FolderBrowserRunTest, CancelOrNothingChosenGivesTwo)
{
    CFolderBrowser browser;
    // The folder is highlighted but never accepted, so the driver rejects the still-open browser
    // and the result is 2.
    modal.onNextFolderBrowser([&](CFolderBrowser *running) { running->selectFolder(folder); });
    EXPECT_EQ(browser.DoModal(), 2);

    // OK with nothing highlighted (the button is disabled then, but Enter still accepts).
    modal.onNextFolderBrowser([](CFolderBrowser *running) { running->accept(); });
    CFolderBrowser untouched;
    EXPECT_EQ(untouched.DoModal(), 2);
}

TEST_F(FolderBrowserRunTest, FolderGoneBeforeOkGivesTwo)
{
    CFolderBrowser browser;
    modal.onNextFolderBrowser([&](CFolderBrowser *running) {
        ASSERT_TRUE(running->selectFolder(folder));
        // Removing the folder after it was highlighted shows that the folder's existence is judged
        // again after selection.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        running->accept();
    });
    EXPECT_EQ(browser.DoModal(), 2);
}

TEST_F(FolderBrowserRunTest, OnlyExistingFoldersCanBeHighlighted)
{
    CFolderBrowser browser;
    const QString file = folder + u"/deck.ppt"_s;
    testsupport::writeFile(file, "x");
    EXPECT_FALSE(browser.selectFolder(file));
    EXPECT_FALSE(browser.selectFolder(folder + u"/missing"_s));
    EXPECT_FALSE(browser.selectFolder(QString()));
    // Only an existing directory can be highlighted: a file, a missing path and an empty string
    // are refused, while the root is accepted.
    EXPECT_TRUE(browser.selectFolder(u"/"_s));
}

TEST_F(FolderBrowserRunTest, InitialFolderIsHighlightedWhenItOpens)
{
    CFolderBrowser browser;
    // Set before DoModal. The handler accepts without calling selectFolder, yet the result is
    // still 1 and this path.
    browser.setInitialFolder(folder);
    QString shown;
    modal.onNextFolderBrowser([&](CFolderBrowser *running) {
        shown = status(*running);
        running->accept();
    });
    EXPECT_EQ(browser.DoModal(), 1);
    EXPECT_EQ(browser.GetFolderPath(), folder);
    EXPECT_EQ(shown, CompactStatusText(folder));
}

} // namespace
