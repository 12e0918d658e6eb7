/*
 * Checks the option pages: each format page and the general page are built, and their choice lists
 * are compared item by item and in order with the expected texts, along with their heading labels.
 * Further tests cover which level a list index selects, a note on the PostScript pages, which
 * keystrokes the JPEG page's two text boxes accept, and how ScanDecimalInteger reads integer text.
 * Each test builds its own pages, so no state is shared between them.
 */
#include "tests/options/OptionsTestSupport.h"
#include "ui/options/CDataExchange.h"
#include "ui/options/COFBmp.h"
#include "ui/options/COFEps.h"
#include "ui/options/COFJpg.h"
#include "ui/options/COFPcx.h"
#include "ui/options/COFPng.h"
#include "ui/options/COFPs.h"
#include "ui/options/COFTiff.h"
#include "ui/options/COGGeneral.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Collects the item texts in index order, so comparing the result checks both the entries and
// their order.
QStringList listTexts(const QComboBox *list)
{
    QStringList texts;
    for (int index = 0; index < list->count(); ++index)
        texts.append(list->itemText(index));
    return texts;
}

TEST(OptionPagesTest, EachPageListsItsChoicesInStoredOrder)
{
    // The PostScript and EPS pages offer the same four levels, so both rows share this list.
    const QStringList levels{u"1"_s, u"1.5"_s, u"2"_s, u"3"_s};
    // One row per page: how to build it, the object name of its choice list, its heading text and
    // its expected items.
    const struct
    {
        // Returns a new page; the loop takes ownership in a unique_ptr, which deletes it at the
        // end of each pass.
        std::function<QWidget *()> make;
        QString list;
        // Left empty for the general page, which skips the heading check.
        QString heading;
        QStringList items;
    } pages[] = {
        {[] { return new COFJpg; },
         u"list1009"_s,
         u"Jpeg Format, please use only for the single page."_s,
         {u"High Color (24 bit)"_s, u"Greyscale (8 Bit)"_s}},
        {[] { return new COFTiff; },
         u"list1009"_s,
         u"Tiff Format. For multipages use the tiff-format."_s,
         {u"High Color  (24 Bit)"_s, u"Middle Color  (12 Bit)"_s,
          u"2 colors (Black/White) G3 fax encoding with no EOLs"_s,
          u"2 colors (Black/White) G3 fax encoding with EOLs"_s,
          u"2 colors (Black/White) 2-D G3 fax encoding"_s,
          u"2 colors (Black/White) G4 fax encoding"_s, u"2 colors (Black/White) LZW-compatible"_s,
          u"2 colors (Black/White) PackBits"_s}},
        {[] { return new COFBmp; },
         u"list1009"_s,
         u"Bmp Format, please use only for the single page."_s,
         {u"True Color (32 bit)"_s, u"High Color (24 bit)"_s, u"Middle Color (16 bit)"_s,
          u"256 colors (8 Bit)"_s, u"16 colors (4 Bit)"_s, u"2 colors (Black/White)"_s,
          u"Greyscale (8 Bit)"_s}},
        {[] { return new COFPng; },
         u"list3008"_s,
         u"PNG Format, please use only for the single page."_s,
         {u"High Color (24 bit)"_s, u"256 colors (8 Bit)"_s, u"16 colors (4 Bit)"_s,
          u"2 colors (Black/White)"_s}},
        {[] { return new COFPcx; },
         u"list3010"_s,
         u"PCX Format, please use only for the single page."_s,
         {u"True Color (32 bit)"_s, u"High Color (24 bit)"_s, u"256 colors (8 Bit)"_s,
          u"16 colors (4 Bit)"_s, u"2 colors (Black/White)"_s, u"Greyscale (8 Bit)"_s}},
        {[] { return new COFPs; }, u"list205"_s, u"PostScript Format"_s, levels},
        {[] { return new COFEps; }, u"list205"_s, u"Encapsulated Postscript Fomat"_s, levels},
        {[] { return new COGGeneral; },
         u"list206"_s,
         {},
         {u"JPG format"_s, u"TIFF format"_s, u"BMP format"_s, u"PNG format"_s, u"PCX format"_s,
          u"PS format"_s, u"EPS format"_s}},
    };
    for (const auto &p : pages) {
        const std::unique_ptr<QWidget> page(p.make());
        // Names the page's class in every failure message, so a mismatch shows which page it came
        // from.
        SCOPED_TRACE(page->metaObject()->className());
        EXPECT_EQ(listTexts(widget<QComboBox>(*page, p.list)), p.items);
        if (!p.heading.isEmpty()) {
            EXPECT_EQ(widget<QLabel>(*page, u"heading"_s)->text(), p.heading);
        }
    }
}

TEST(OptionPagesTest, LevelIndexTwoSelectsLevelTwo)
{
    COFPs page;
    // The items are "1", "1.5", "2" and "3", so index 2 picks "2". This is the same text as the
    // index only because "1.5" sits before it.
    page.list()->setCurrentIndex(2);
    EXPECT_EQ(page.list()->currentText(), u"2"_s);
}

TEST(OptionPagesTest, LevelPagesSayGhostscriptWritesLevelTwo)
{
    COFPs ps;
    COFEps eps;
    // The casts give the initializer list a single element type, QWidget pointer.
    for (QWidget *page : {static_cast<QWidget *>(&ps), static_cast<QWidget *>(&eps)}) {
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        // Passes if any label on the page contains the phrase, wherever it stands in the text.
        EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel *label) {
            return label->text().contains(u"writes level 2"_s);
        })) << page->metaObject()->className();
    }
}

TEST(OptionPagesTest, QualityBoxTakesOnlyDigitsAsTypedResolutionBoxTakesAnything)
{
    COFJpg page;
    page.show();
    // From "9x-5" the quality box keeps only the digits, giving "95". The resolution box keeps
    // "300dpi" exactly as typed.
    QTest::keyClicks(page.qualityBox(), u"9x-5"_s);
    EXPECT_EQ(page.qualityBox()->text(), u"95"_s);
    QTest::keyClicks(page.resolutionBox(), u"300dpi"_s);
    EXPECT_EQ(page.resolutionBox()->text(), u"300dpi"_s);
}

// Text is read as the %d conversion reads it. Leading whitespace is skipped, an optional sign may
// follow, and reading stops at the first non-digit. Text with no digit gives no value, and numbers
// outside the 32-bit range stop at the nearest limit.
TEST(OptionPagesTest, IntegerTextIsReadLikePercentD)
{
    const QString blanks62(62, u' ');
    const struct
    {
        QString text;
        // std::nullopt means that no number could be read from the text.
        std::optional<qint32> value;
    } cases[] = {
        {u"300"_s, 300},
        {u"12a"_s, 12},
        {u"300dpi"_s, 300},
        {u" \t\n42"_s, 42},
        {u"+7"_s, 7},
        {u"-1"_s, -1},
        {u"007"_s, 7},
        {u"dpi"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u"- 5"_s, std::nullopt},
        {u"1.5"_s, 1},
        // Only the first 63 characters are read.
        {blanks62 + u"12345"_s, 1},
        {QString(63, u' ') + u"5"_s, std::nullopt},
        // Beyond the 32-bit range: held at its end, never wrapped.
        {u"2147483647"_s, 2147483647},
        {u"2147483648"_s, 2147483647},
        {u"4294967396"_s, 2147483647},
        {u"-2147483648"_s, -2147483647 - 1},
        {u"-99999999999999999999999"_s, -2147483647 - 1},
        // Digits of other scripts are not "%d" digits.
        {u"\u0663"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        // The trace shows which input failed, since several cases share the same expected value.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ScanDecimalInteger(c.text), c.value);
    }
}

} // namespace
