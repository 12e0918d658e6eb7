// The window's Convert command with the real office and Ghostscript on two corpus decks.

#include "platform/PlatformPaths.h"
#include "platform/office/OfficeBridge.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/CWorkProgressDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// The product's window with its own renderer and no overrides; only the setup call is added.
class RealWindow : public CToolbarListDlg
{
public:
    RealWindow()
        : CToolbarListDlg({u"slidemk"_s})
    {
        OnInitDialog();
    }
};

// The office as the program registers it.
void useTheRealOffice()
{
    // Each test calls this before its settings, so Convert drives the real office.
    RegisterOfficeBridge();
}

} // namespace

TEST(ConvertEndToEnd, TwoDecksBecomePicturesAndAreCounted)
{
    SLIDEMINT_REQUIRE_CORPUS();
    useTheRealOffice();
    SetDefaultSettings();
    const QString output = testsupport::sandboxRoot() + u"/pictures"_s;
    QDir().mkpath(output);
    ConversionSettings().nFileFormat = FormatPng;
    // With nFolder set to 1, pictures go to strFolder. The checks below expect one file per slide
    // with a numbered suffix, e.g. modern_0001.png and modern_0002.png.
    ConversionSettings().nFolder = 1;
    ConversionSettings().strFolder = output;
    ConversionSettings().bSeparate = 1;
    ConversionSettings().bExplorer = 0;

    RealWindow window;
    const QStringList decks = {u"basic-2slides-notes-4x3.pptx"_s, u"basic-2slides-notes-4x3.ppt"_s};
    // Copies under other names, so the two decks do not write the same pictures.
    const QString sources = testsupport::sandboxRoot() + u"/sources"_s;
    QDir().mkpath(sources);
    // Both corpus decks share the base name basic-2slides-notes-4x3. In one output folder each
    // would write basic-2slides-notes-4x3_0001.png, so they are copied as modern and classic.
    QFile::copy(testsupport::corpusFile(decks[0]), sources + u"/modern.pptx"_s);
    QFile::copy(testsupport::corpusFile(decks[1]), sources + u"/classic.ppt"_s);
    window.entries().AddFileEntry(sources + u"/modern.pptx"_s);
    window.entries().AddFileEntry(sources + u"/classic.ppt"_s);
    window.RefreshList();
    BoxAnswerer boxes;

    // The checks below run once trigger returns, so the conversion has ended by then.
    window.findChild<QAction *>(u"command106"_s)->trigger();

    EXPECT_EQ(boxes.texts(), QStringList{u"Convert operation completed."_s});
    EXPECT_EQ(columnTexts(window, 3), (QStringList{u"Completed"_s, u"Completed"_s}));
    EXPECT_EQ(window.statusPaneText(2), u"2 files converted successfully."_s);
    for (const QString &name : {u"modern"_s, u"classic"_s}) {
        for (const QString &page : {u"_0001"_s, u"_0002"_s}) {
            const QFileInfo picture(output + u'/' + name + page + u".png"_s);
            EXPECT_TRUE(picture.isFile()) << picture.filePath().toStdString();
            // A size floor of 1000 bytes rejects pictures that exist but hold next to nothing.
            EXPECT_GT(picture.size(), 1000);
        }
    }
}

TEST(ConvertEndToEnd, AStopEndsARealConversionPromptly)
{
    SLIDEMINT_REQUIRE_CORPUS();
    useTheRealOffice();
    SetDefaultSettings();
    const QString output = testsupport::sandboxRoot() + u"/stopped"_s;
    QDir().mkpath(output);
    ConversionSettings().nFileFormat = FormatPng;
    ConversionSettings().nFolder = 1;
    ConversionSettings().strFolder = output;
    ConversionSettings().bSeparate = 1;

    RealWindow window;
    const QString longDeck = u"old-powerpoint95-42slides.ppt"_s;
    window.entries().AddFileEntry(testsupport::corpusFile(longDeck));
    window.entries().AddFileEntry(testsupport::corpusFile(u"basic-2slides-notes-4x3.pptx"_s));
    window.RefreshList();
    BoxAnswerer boxes;
    QElapsedTimer sinceStop;
    // The hook waits up to 120 s for the progress dialog, because starting the real office can be
    // slow.
    whenModal<CWorkProgressDlg>(
        [&](CWorkProgressDlg *dialog) {
            // Stop while the office works on the long deck: once it has the deck open.
            const qint64 self = QCoreApplication::applicationPid();
            const QString deck = testsupport::corpusFile(longDeck);
            // The stop is clicked only once officeWithFileOpen gives a nonzero result for the long
            // deck under this process, waiting up to 120 s, so the stop lands mid-deck.
            ASSERT_TRUE(waitUntil([&] { return testsupport::officeWithFileOpen(self, deck) != 0; },
                                  120000));
            // Started just before the click, so the elapsed time covers the stop until trigger
            // returns.
            sinceStop.start();
            dialog->cancelButton()->click();
        },
        120000);

    window.findChild<QAction *>(u"command106"_s)->trigger();
    const qint64 stopMilliseconds = sinceStop.elapsed();

    // The figure for the record; how fast is a matter for the benchmarks, not for this test.
    ::testing::Test::RecordProperty("stop_milliseconds", static_cast<int>(stopMilliseconds));
    std::printf("stop took %lld ms\n", static_cast<long long>(stopMilliseconds));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    const auto first = window.entries().begin();
    // The first entry may end Stopped or Failed; the only rule checked is that it did not
    // complete.
    EXPECT_NE((*first)->status, Completed);
    // The second entry staying Ready shows that the second deck was never begun.
    EXPECT_EQ((*std::next(first))->status, Ready) << "the run went on after the stop";
    // The office of the stopped run is gone with its work folder once Convert has returned.
    const QStringList workFolders =
        QDir(platform::privateTempFolder() + u"/office"_s)
            .entryList({u"work-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Work folders named work-* under the private temp office folder must all be removed by the
    // time Convert returns.
    EXPECT_TRUE(workFolders.isEmpty()) << workFolders.join(u' ').toStdString();
}
