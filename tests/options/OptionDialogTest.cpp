/*
 * Tests the options dialog against the global ConversionSettings record: the page tree, loading
 * settings into the pages, OK and Cancel, resetting to defaults, checking numeric boxes, and the
 * output-folder controls. Each test starts from distinctSettings, which is written into the global
 * record in SetUp. A ModalDriver answers any message box or folder browser the dialog opens.
 * Widgets are reached by object name, page first, because pages reuse names such as edit1004.
 */
#include "engine/SettingsCheck.h"
#include "settings/ConversionSettings.h"
#include "tests/options/ModalDriver.h"
#include "tests/options/OptionsTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/main/CFolderBrowser.h"
#include "ui/options/COptionDlg.h"
#include "ui/options/COptionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every field differs from its default and from the others, so a value moved to the wrong page
// or the wrong field shows.
ConversionSettingsRecord distinctSettings()
{
    ConversionSettingsRecord s;
    s.nConvertArea = 1;
    s.nFolder = 1;
    s.nFileFormat = 3;
    s.strFolder = u"/srv/slides/out"_s;
    s.bExplorer = 1;
    s.bSeparate = 0;
    s.bSmoothEdges = 0;
    // Resolutions 101 to 105 and distinct colour indices let each page's boxes show which field
    // they were loaded from.
    s.JPGnResolution = 101;
    s.JPGnColors = 1;
    s.JPGnQuanlity = 42;
    s.BMPnResolution = 102;
    s.BMPnColors = 5;
    s.PNGnResolution = 103;
    s.PNGnColors = 2;
    s.PCXnResolution = 104;
    s.PCXnColors = 4;
    s.TIFFnResolution = 105;
    s.TIFFnColors = 6;
    s.PSnLanguageLevel = 1;
    s.EPSnLanguageLevel = 3;
    return s;
}

ConversionSettingsRecord defaultSettings()
{
    // Saves the global record, lets SetDefaultSettings overwrite it, copies the defaults and then
    // restores the saved record. A test can therefore learn the defaults without changing the
    // state it is checking.
    const ConversionSettingsRecord saved = ConversionSettings();
    SetDefaultSettings();
    const ConversionSettingsRecord defaults = ConversionSettings();
    ConversionSettings() = saved;
    return defaults;
}

class OptionDialogTest : public testing::Test
{
protected:
    // The global record outlives each dialog and each test, so it is reset here before every test.
    void SetUp() override { ConversionSettings() = distinctSettings(); }

    // isVisibleTo judges visibility relative to the dialog, so this works even for a dialog that
    // was never shown.
    static QStringList visiblePages(const COptionDlg &dialog)
    {
        QStringList names;
        for (const COptionPage *page : dialog.findChildren<COptionPage *>()) {
            if (page->isVisibleTo(&dialog))
                names.append(page->objectName());
        }
        return names;
    }

    // Stops the whole run with qFatal when the text matches no item or several, rather than
    // returning a null item for the caller to dereference.
    static QTreeWidgetItem *treeItem(const COptionDlg &dialog, const QString &text)
    {
        const auto items =
            widget<QTreeWidget>(dialog, u"tree1000"_s)->findItems(text, Qt::MatchRecursive);
        if (items.size() != 1)
            qFatal("no single tree item %s", qPrintable(text));
        return items.first();
    }

    // Looks up the page first, so a widget name shared by several pages resolves to the one on the
    // named page.
    template<class T>
    static T *onPage(const COptionDlg &dialog, const QString &page, const QString &name)
    {
        return widget<T>(*widget<COptionPage>(dialog, page), name);
    }

    static void click(const COptionDlg &dialog, const QString &button)
    {
        widget<QPushButton>(dialog, button)->click();
    }

    ModalDriver modal;
};

TEST_F(OptionDialogTest, TreeListsThePagesInOrderWithBothRootsExpanded)
{
    COptionDlg dialog;
    auto *tree = widget<QTreeWidget>(dialog, u"tree1000"_s);
    QStringList shape;
    // The iterator walks the tree in preorder, and each child is prefixed with a dash, so the list
    // captures both order and nesting.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        shape.append(((*it)->parent() ? u"- "_s : QString()) + (*it)->text(0));
    EXPECT_EQ(shape,
              (QStringList{u"General"_s, u"- Output"_s, u"Image format"_s, u"- JPEG format"_s,
                           u"- TIFF format"_s, u"- BMP format"_s, u"- PNG format"_s,
                           u"- PCX format"_s, u"- EPS format"_s, u"- PS format"_s}));
    EXPECT_TRUE(treeItem(dialog, u"General"_s)->isExpanded());
    EXPECT_TRUE(treeItem(dialog, u"Image format"_s)->isExpanded());

    EXPECT_EQ(dialog.windowTitle(), u"Options..."_s);
    // The dialog opens on the Output page.
    EXPECT_EQ(visiblePages(dialog), QStringList{u"page148"_s});
    EXPECT_EQ(widget<QGroupBox>(dialog, u"frame1002"_s)->title(), u"Output Folder"_s);
}

TEST_F(OptionDialogTest, ChoosingATreeItemShowsItsPageUnderItsCaption)
{
    // Both roots show their first child's page: General shows the Output page, and Image format
    // shows the JPEG page.
    const struct
    {
        QString item, page, caption;
    } cases[] = {
        {u"Output"_s, u"page148"_s, u"Output Folder"_s},
        {u"Image format"_s, u"page130"_s, u"JPG format"_s},
        {u"JPEG format"_s, u"page130"_s, u"JPG format"_s},
        {u"TIFF format"_s, u"page133"_s, u"TIFF format"_s},
        {u"BMP format"_s, u"page131"_s, u"BMP format"_s},
        {u"PNG format"_s, u"page3007"_s, u"PNG format"_s},
        {u"PCX format"_s, u"page3008"_s, u"PCX format"_s},
        {u"EPS format"_s, u"page134"_s, u"EPS format"_s},
        {u"PS format"_s, u"page106"_s, u"PS format"_s},
        {u"General"_s, u"page148"_s, u"Output Folder"_s},
    };
    COptionDlg dialog;
    dialog.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        widget<QTreeWidget>(dialog, u"tree1000"_s)->setCurrentItem(treeItem(dialog, c.item));
        EXPECT_EQ(visiblePages(dialog), QStringList{c.page});
        EXPECT_EQ(widget<QGroupBox>(dialog, u"frame1002"_s)->title(), c.caption);
    }
}

TEST_F(OptionDialogTest, PagesShowTheSettingsAndOkStoresThemUnchanged)
{
    COptionDlg dialog;
    const struct
    {
        QString page, list;
        int index;
        // An empty resolution marks the PS and EPS pages, which have no resolution box to check.
        QString resolution;
    } pages[] = {
        {u"page130"_s, u"list1009"_s, 1, u"101"_s},  {u"page131"_s, u"list1009"_s, 5, u"102"_s},
        {u"page3007"_s, u"list3008"_s, 2, u"103"_s}, {u"page3008"_s, u"list3010"_s, 4, u"104"_s},
        {u"page133"_s, u"list1009"_s, 6, u"105"_s},  {u"page106"_s, u"list205"_s, 1, {}},
        {u"page134"_s, u"list205"_s, 3, {}},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page.toStdString());
        EXPECT_EQ(onPage<QComboBox>(dialog, p.page, p.list)->currentIndex(), p.index);
        if (!p.resolution.isEmpty()) {
            EXPECT_EQ(onPage<QLineEdit>(dialog, p.page, u"edit1004"_s)->text(), p.resolution);
        }
    }
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page130"_s, u"edit203"_s)->text(), u"42"_s);
    // With nFolder 1 the second radio button is checked. bExplorer 1 and bSeparate 0 set the two
    // check boxes, and nFileFormat 3 becomes list206 index 3.
    EXPECT_FALSE(onPage<QRadioButton>(dialog, u"page148"_s, u"radio1009"_s)->isChecked());
    EXPECT_TRUE(onPage<QRadioButton>(dialog, u"page148"_s, u"radio1010"_s)->isChecked());
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s)->text(), u"/srv/slides/out"_s);
    EXPECT_TRUE(onPage<QCheckBox>(dialog, u"page148"_s, u"check1006"_s)->isChecked());
    EXPECT_FALSE(onPage<QCheckBox>(dialog, u"page148"_s, u"check1011"_s)->isChecked());
    EXPECT_EQ(onPage<QComboBox>(dialog, u"page148"_s, u"list206"_s)->currentIndex(), 3);

    // OK with nothing edited must store the record unchanged and raise no message box.
    click(dialog, u"button1"_s);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ConversionSettings(), distinctSettings());
    EXPECT_TRUE(modal.boxes().isEmpty());
}

TEST_F(OptionDialogTest, OkCopiesEditedPagesAndCancelCopiesNothing)
{
    const auto edit = [](const COptionDlg &dialog) {
        onPage<QComboBox>(dialog, u"page133"_s, u"list1009"_s)->setCurrentIndex(2);
        onPage<QLineEdit>(dialog, u"page130"_s, u"edit203"_s)->setText(u"90"_s);
        onPage<QLineEdit>(dialog, u"page3007"_s, u"edit1004"_s)->setText(u"600"_s);
        onPage<QComboBox>(dialog, u"page106"_s, u"list205"_s)->setCurrentIndex(0);
        onPage<QRadioButton>(dialog, u"page148"_s, u"radio1009"_s)->click();
        onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s)->setText(u"/tmp/elsewhere"_s);
        onPage<QCheckBox>(dialog, u"page148"_s, u"check1011"_s)->setChecked(true);
        onPage<QCheckBox>(dialog, u"page148"_s, u"checkSmoothEdges"_s)->setChecked(true);
        onPage<QComboBox>(dialog, u"page148"_s, u"list206"_s)->setCurrentIndex(6);
    };

    {
        COptionDlg dialog;
        edit(dialog);
        click(dialog, u"button2"_s);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(ConversionSettings(), distinctSettings());
    }

    COptionDlg dialog;
    edit(dialog);
    click(dialog, u"button1"_s);
    // Each chosen combo index is stored as the value itself: TIFF index 2 gives 2, list206 index 6
    // gives 6 and list205 index 0 gives 0. Clicking radio1009 stores nFolder 0.
    ConversionSettingsRecord expected = distinctSettings();
    expected.TIFFnColors = 2; // the third TIFF choice
    expected.JPGnQuanlity = 90;
    expected.PNGnResolution = 600;
    expected.PSnLanguageLevel = 0;
    expected.nFolder = 0;
    expected.strFolder = u"/tmp/elsewhere"_s;
    expected.bSeparate = 1;
    expected.bSmoothEdges = 1;
    expected.nFileFormat = 6;
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ConversionSettings(), expected);
}

TEST_F(OptionDialogTest, SetDefaultAnsweredYesKeepsTheDefaultsEvenAfterCancel)
{
    COptionDlg dialog;
    modal.setAnswers({QMessageBox::Yes});
    // The scripted Yes answers the confirmation, which the driver records.
    click(dialog, u"button201"_s);

    ASSERT_EQ(modal.boxes().size(), 1);
    const ModalDriver::Box &box = modal.boxes().first();
    EXPECT_EQ(box.text, u"Are you sure you want to set the options to the dafault values?"_s);
    EXPECT_EQ(box.caption, u"Slidemint"_s);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);

    // The pages show the defaults at once.
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page131"_s, u"edit1004"_s)->text(), u"150"_s);
    EXPECT_EQ(onPage<QComboBox>(dialog, u"page131"_s, u"list1009"_s)->currentIndex(), 1);
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page130"_s, u"edit203"_s)->text(), u"75"_s);
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s)->text(),
              defaultSettings().strFolder);
    EXPECT_TRUE(onPage<QRadioButton>(dialog, u"page148"_s, u"radio1009"_s)->isChecked());
    EXPECT_FALSE(onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s)->isEnabled());

    // Cancel after Yes still leaves the defaults in the global record, so the reset is written
    // before OK or Cancel is pressed.
    click(dialog, u"button2"_s);
    EXPECT_EQ(ConversionSettings(), defaultSettings());
}

TEST_F(OptionDialogTest, SetDefaultAnsweredNoChangesNothing)
{
    COptionDlg dialog;
    onPage<QLineEdit>(dialog, u"page131"_s, u"edit1004"_s)->setText(u"777"_s);
    modal.setAnswers({QMessageBox::No});
    click(dialog, u"button201"_s);

    EXPECT_EQ(modal.boxes().size(), 1);
    EXPECT_EQ(ConversionSettings(), distinctSettings());
    // Answering No keeps the typed 777, and another page still shows its loaded 103.
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page131"_s, u"edit1004"_s)->text(), u"777"_s);
    EXPECT_EQ(onPage<QLineEdit>(dialog, u"page3007"_s, u"edit1004"_s)->text(), u"103"_s);
}

// One value typed into one box, then OK: either it is stored, or the box's message is shown, the
// dialog stays open with that page in view and the focus in the box, and no setting changes.
struct BoxCase
{
    QString page;
    QString box;
    QString text;
    // A pointer to the record member that the typed value should reach.
    qint32 ConversionSettingsRecord::*field;
    std::optional<qint32> stored; // nothing: refused
    QString message;
};

// Lets gtest print a case as page, box and the typed text in failure messages.
void PrintTo(const BoxCase &c, std::ostream *out)
{
    *out << c.page.toStdString() << "/" << c.box.toStdString() << " \"" << c.text.toStdString()
         << "\"";
}

class OptionBoxTest : public OptionDialogTest, public testing::WithParamInterface<BoxCase>
{
};

TEST_P(OptionBoxTest, OkStoresOrRefusesTheValue)
{
    const BoxCase &c = GetParam();
    COptionDlg dialog;
    dialog.show();
    // The dialog has to be shown and active before typing, so the later check of where focus
    // landed is meaningful.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *box = onPage<QLineEdit>(dialog, c.page, c.box);
    box->setText(c.text);
    click(dialog, u"button1"_s);

    if (c.stored) {
        EXPECT_TRUE(modal.boxes().isEmpty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(ConversionSettings().*c.field, *c.stored);
        return;
    }
    // When a value is refused there is exactly one message box. The dialog stays open, nothing is
    // stored, the box's page is in view and the box has focus.
    ASSERT_EQ(modal.boxes().size(), 1);
    EXPECT_EQ(modal.boxes().first().text, c.message);
    EXPECT_EQ(modal.boxes().first().caption, u"Slidemint"_s);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ConversionSettings(), distinctSettings());
    EXPECT_EQ(visiblePages(dialog), QStringList{c.page});
    EXPECT_EQ(dialog.focusWidget(), box);
}

// These are the exact texts of the three refusal messages that the pages show.
const QString resolutionRange = u"Enter an integer between 10 and 2400."_s;
const QString qualityRange = u"Enter an integer between 0 and 100."_s;
const QString notANumber = u"Enter an integer."_s;
using S = ConversionSettingsRecord;

// Resolutions are accepted from 10 to 2400 inclusive and quality from 0 to 100 inclusive. Leading
// digits count, so 300dpi gives 300, leading spaces are skipped so "  12a" gives 12, and a plus
// sign is allowed. Text without leading digits, including an empty box, gets the not-a-number
// message.
INSTANTIATE_TEST_SUITE_P(
    Values, OptionBoxTest,
    testing::Values(
        BoxCase{u"page131"_s, u"edit1004"_s, u"20000"_s, &S::BMPnResolution, {}, resolutionRange},
        BoxCase{u"page131"_s, u"edit1004"_s, u"2400"_s, &S::BMPnResolution, 2400},
        BoxCase{u"page131"_s, u"edit1004"_s, u"10"_s, &S::BMPnResolution, 10},
        BoxCase{u"page131"_s, u"edit1004"_s, u"2401"_s, &S::BMPnResolution, {}, resolutionRange},
        BoxCase{u"page131"_s, u"edit1004"_s, u"0"_s, &S::BMPnResolution, {}, resolutionRange},
        BoxCase{u"page131"_s, u"edit1004"_s, u"-1"_s, &S::BMPnResolution, {}, resolutionRange},
        BoxCase{u"page131"_s, u"edit1004"_s, u"dpi"_s, &S::BMPnResolution, {}, notANumber},
        BoxCase{u"page131"_s, u"edit1004"_s, u""_s, &S::BMPnResolution, {}, notANumber},
        BoxCase{u"page3007"_s, u"edit1004"_s, u"300dpi"_s, &S::PNGnResolution, 300},
        BoxCase{u"page3008"_s, u"edit1004"_s, u"  12a"_s, &S::PCXnResolution, 12},
        // 2^32 + 100 would wrap to 100 in 32 bits; it must be refused, not stored as 100.
        BoxCase{
            u"page3008"_s, u"edit1004"_s, u"4294967396"_s, &S::PCXnResolution, {}, resolutionRange},
        BoxCase{u"page133"_s, u"edit1004"_s, u"+72"_s, &S::TIFFnResolution, 72},
        BoxCase{u"page130"_s, u"edit1004"_s, u"x"_s, &S::JPGnResolution, {}, notANumber},
        BoxCase{u"page130"_s, u"edit203"_s, u"0"_s, &S::JPGnQuanlity, 0},
        BoxCase{u"page130"_s, u"edit203"_s, u"100"_s, &S::JPGnQuanlity, 100},
        BoxCase{u"page130"_s, u"edit203"_s, u"101"_s, &S::JPGnQuanlity, {}, qualityRange},
        BoxCase{u"page130"_s, u"edit203"_s, u""_s, &S::JPGnQuanlity, {}, notANumber}));

// Whatever resolution or quality the pages accept, a conversion accepts too, and what they refuse
// it would refuse: the user never saves settings that fail every conversion.
TEST_F(OptionDialogTest, PagesAcceptWhatTheConversionAccepts)
{
    const struct
    {
        QString page;
        QString box;
        OutputFormat format;
        qint32 S::*field;
    } boxes[] = {
        {u"page130"_s, u"edit1004"_s, FormatJpg, &S::JPGnResolution},
        {u"page133"_s, u"edit1004"_s, FormatTiff, &S::TIFFnResolution},
        {u"page131"_s, u"edit1004"_s, FormatBmp, &S::BMPnResolution},
        {u"page3007"_s, u"edit1004"_s, FormatPng, &S::PNGnResolution},
        {u"page3008"_s, u"edit1004"_s, FormatPcx, &S::PCXnResolution},
        {u"page130"_s, u"edit203"_s, FormatJpg, &S::JPGnQuanlity},
    };
    for (const auto &b : boxes) {
        // The values straddle both limits on each side: 9 and 10, 2400 and 2401, 100 and 101, plus
        // negative, zero and far over.
        for (const qint32 value : {-1, 0, 9, 10, 100, 101, 2400, 2401, 10000}) {
            SCOPED_TRACE(testing::Message()
                         << b.page.toStdString() << " " << b.box.toStdString() << " " << value);
            // Reset each round, because an accepted OK stores the value in the global record.
            ConversionSettings() = distinctSettings();
            S tried = distinctSettings();
            tried.*b.field = value;
            // The conversion accepts the value when FormatSettingsProblem returns an empty text
            // for a copy of the record holding it.
            const bool conversionAccepts = FormatSettingsProblem(b.format, tried).isEmpty();

            COptionDlg dialog;
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            onPage<QLineEdit>(dialog, b.page, b.box)->setText(QString::number(value));
            // The driver's list grows across rounds, so only a new entry from this click counts as
            // a refusal.
            const qsizetype boxesBefore = modal.boxes().size();
            click(dialog, u"button1"_s);
            const bool pageAccepts = modal.boxes().size() == boxesBefore;
            EXPECT_EQ(pageAccepts, conversionAccepts);
            EXPECT_EQ(dialog.result() == QDialog::Accepted, conversionAccepts);
            // A refused dialog is still open; it is closed here before it goes out of scope.
            if (dialog.isVisible())
                dialog.reject();
        }
    }
}

TEST_F(OptionDialogTest, FirstRefusedBoxStopsTheRest)
{
    COptionDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // BMP is checked before JPG, and on the JPG page the resolution before the quality.
    onPage<QLineEdit>(dialog, u"page131"_s, u"edit1004"_s)->setText(u"-5"_s);
    onPage<QLineEdit>(dialog, u"page130"_s, u"edit1004"_s)->setText(u"abc"_s);
    onPage<QLineEdit>(dialog, u"page130"_s, u"edit203"_s)->setText(u"500"_s);
    // Only the BMP refusal is reported, even though both JPG boxes are also wrong.
    click(dialog, u"button1"_s);
    ASSERT_EQ(modal.boxes().size(), 1);
    EXPECT_EQ(modal.boxes()[0].text, resolutionRange);

    // With BMP now valid, the next refusal is the JPG resolution, so the JPG quality of 500 is
    // still not reported. The JPG page comes into view with focus in that box.
    onPage<QLineEdit>(dialog, u"page131"_s, u"edit1004"_s)->setText(u"200"_s);
    click(dialog, u"button1"_s);
    ASSERT_EQ(modal.boxes().size(), 2);
    EXPECT_EQ(modal.boxes()[1].text, notANumber);
    EXPECT_EQ(dialog.focusWidget(), onPage<QLineEdit>(dialog, u"page130"_s, u"edit1004"_s));
    EXPECT_EQ(widget<QGroupBox>(dialog, u"frame1002"_s)->title(), u"JPG format"_s);
    // The corrected BMP value of 200 is not stored either, because a refusal stores nothing.
    EXPECT_EQ(ConversionSettings(), distinctSettings());
}

TEST_F(OptionDialogTest, StoredValuesOutsideTheListsSurviveOk)
{
    ConversionSettings().TIFFnColors = 9;
    ConversionSettings().PSnLanguageLevel = 7;
    ConversionSettings().BMPnColors = -3;
    ConversionSettings().nFileFormat = 12;
    const ConversionSettingsRecord before = ConversionSettings();
    COptionDlg dialog;
    // Stored values that no list entry matches load as no selection, index -1.
    EXPECT_EQ(onPage<QComboBox>(dialog, u"page133"_s, u"list1009"_s)->currentIndex(), -1);
    EXPECT_EQ(onPage<QComboBox>(dialog, u"page106"_s, u"list205"_s)->currentIndex(), -1);
    EXPECT_EQ(onPage<QComboBox>(dialog, u"page131"_s, u"list1009"_s)->currentIndex(), -1);
    EXPECT_EQ(onPage<QComboBox>(dialog, u"page148"_s, u"list206"_s)->currentIndex(), -1);
    click(dialog, u"button1"_s);
    // OK writes back the out-of-range stored values rather than the -1 shown in the lists.
    EXPECT_EQ(ConversionSettings(), before);
}

TEST_F(OptionDialogTest, FolderControlsFollowTheRadioButtons)
{
    const struct
    {
        qint32 nFolder;
        bool sameChecked, othersChecked, enabled;
    } cases[] = {
        {0, true, false, false},
        {1, false, true, true},
        // Neither button: the folder controls keep the state they were made with.
        {5, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nFolder);
        ConversionSettings().nFolder = c.nFolder;
        COptionDlg dialog;
        auto *same = onPage<QRadioButton>(dialog, u"page148"_s, u"radio1009"_s);
        auto *others = onPage<QRadioButton>(dialog, u"page148"_s, u"radio1010"_s);
        auto *folder = onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s);
        auto *browse = onPage<QPushButton>(dialog, u"page148"_s, u"button1008"_s);
        EXPECT_EQ(same->isChecked(), c.sameChecked);
        EXPECT_EQ(others->isChecked(), c.othersChecked);
        EXPECT_EQ(folder->isEnabled(), c.enabled);
        EXPECT_EQ(browse->isEnabled(), c.enabled);

        // Whatever the starting state, clicking the buttons switches the controls: the second
        // button enables them, the first disables them and unchecks the second.
        others->click();
        EXPECT_TRUE(folder->isEnabled() && browse->isEnabled());
        same->click();
        EXPECT_FALSE(folder->isEnabled() || browse->isEnabled());
        EXPECT_FALSE(others->isChecked());
    }
}

TEST_F(OptionDialogTest, FolderChoiceOutsideTheButtonsIsStoredAsNone)
{
    ConversionSettings().nFolder = 5;
    COptionDlg dialog;
    click(dialog, u"button1"_s);
    // Unlike the lists above, a folder choice that neither button matches is saved as -1, not kept
    // as 5.
    EXPECT_EQ(ConversionSettings().nFolder, -1);
}

TEST_F(OptionDialogTest, BrowseFillsTheFolderBoxWhichReachesTheSettingsOnlyThroughOk)
{
    const QString chosen = testsupport::sandboxRoot() + u"/chosen folder"_s;
    ASSERT_TRUE(QDir().mkpath(chosen));
    const auto browse = [&](const COptionDlg &dialog, bool accept) {
        // The handler runs while click() is still inside this lambda, so its references to chosen
        // and accept are still valid.
        modal.onNextFolderBrowser([&](CFolderBrowser *browser) {
            EXPECT_TRUE(browser->selectFolder(chosen));
            if (accept)
                browser->accept();
        });
        onPage<QPushButton>(dialog, u"page148"_s, u"button1008"_s)->click();
    };

    {
        COptionDlg dialog;
        // The browser is left open here, so the driver cancels it and the folder box keeps the
        // loaded path.
        browse(dialog, false);
        EXPECT_EQ(modal.browsersSeen(), 1);
        EXPECT_EQ(onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s)->text(),
                  u"/srv/slides/out"_s);
        browse(dialog, true);
        EXPECT_EQ(onPage<QLineEdit>(dialog, u"page148"_s, u"edit1025"_s)->text(), chosen);
        // Cancel discards the browsed folder, even though it already fills the box.
        click(dialog, u"button2"_s);
        EXPECT_EQ(ConversionSettings().strFolder, u"/srv/slides/out"_s);
    }

    COptionDlg dialog;
    browse(dialog, true);
    click(dialog, u"button1"_s);
    EXPECT_EQ(ConversionSettings().strFolder, chosen);
}

} // namespace
