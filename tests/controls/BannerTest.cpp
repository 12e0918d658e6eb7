/*
 * Exercises the banner window: attaching it to a dialog, painting its gradient, and placing its
 * texts and icon. Attaching grows the dialog by a 50-pixel band at the top and moves the dialog's
 * direct children down by the same amount. Painting is checked pixel by pixel: paint renders the
 * banner to an image, and boundingBox gives the rectangle of pixels that pass a colour test.
 * Painting tests attach the banner before setting texts, colours and icon. Empty texts leave only
 * the gradient and the edge line to inspect.
 */
#include "tests/controls/WidgetPixels.h"
#include "ui/controls/CBannerWnd.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using controlstest::boundingBox;
using controlstest::paint;

namespace {

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);

// True for colours below the middle of QColor's 0 to 255 lightness scale. On the all-white banner
// used below, this picks out drawn text.
bool isDark(QColor colour)
{
    return colour.lightness() < 128;
}

// Matches only exact pure red, the fill of the test icon, so the bounding box of matching pixels
// is where the icon was drawn.
bool isRed(QColor colour)
{
    return colour == QColor(255, 0, 0);
}

TEST(BannerTest, AttachingGrowsTheDialogAndMovesEveryControlDown)
{
    QDialog dialog;
    dialog.setFixedSize(300, 200);
    auto *first = new QLabel(u"first"_s, &dialog);
    first->setGeometry(10, 20, 120, 30);
    auto *inner = new QLabel(u"inner"_s, first);
    inner->move(3, 4);
    auto *last = new QLabel(u"last"_s, &dialog);
    last->setGeometry(180, 170, 100, 25);

    CBannerWnd banner;
    EXPECT_EQ(banner.BannerTitle(), u"Banner title"_s);
    EXPECT_EQ(banner.BannerCaption(), u"Banner caption"_s);
    // A null dialog is refused with false.
    EXPECT_FALSE(banner.AttachToDialog(nullptr));
    ASSERT_TRUE(banner.AttachToDialog(&dialog));

    // The dialog was fixed at 300 by 200. It becomes 300 by 250, and its minimum still equals its
    // maximum.
    EXPECT_EQ(dialog.size(), QSize(300, 250));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a fixed-size dialog stays fixed";
    // Both direct children move down by the banner's 50 pixels: 20 becomes 70, and 170 becomes
    // 220.
    EXPECT_EQ(first->geometry(), QRect(10, 70, 120, 30));
    EXPECT_EQ(last->geometry(), QRect(180, 220, 100, 25));
    EXPECT_EQ(inner->pos(), QPoint(3, 4)) << "only the dialog's own controls move";
    EXPECT_EQ(banner.parentWidget(), &dialog);
    EXPECT_EQ(banner.geometry(), QRect(0, 0, 300, 50));
    EXPECT_EQ(banner.objectName(), u"banner65520"_s);
    EXPECT_EQ(banner.DockEdge(), CBannerWnd::DockTop);
}

// The first column shows the start colour, the last the end colour, and the bottom row is the
// edge line, whatever the width.
TEST(BannerTest, GradientRunsFromTheStartToTheEndColour)
{
    const QColor start(235, 235, 255);
    const QColor end(128, 128, 255);
    const QColor edge(0, 128, 0);
    // With width 1, the first column is also the last, so only the start colour is checked. With
    // width 2, there is no column strictly between the two ends.
    for (const int width : {1, 2, 7, 406}) {
        QDialog dialog;
        dialog.setFixedSize(width, 100);
        CBannerWnd banner;
        banner.AttachToDialog(&dialog);
        banner.SetBannerTitle(QString());
        banner.SetBannerCaption(QString());
        banner.SetBannerColours(start, end, edge);

        const QImage image = paint(&banner);
        ASSERT_EQ(image.size(), QSize(width, 50));
        // Rows 0 to 48 carry the gradient. Row 49 is the edge line, checked separately below.
        for (int y = 0; y < 49; ++y) {
            ASSERT_EQ(image.pixelColor(0, y), start) << "width " << width << " row " << y;
            if (width > 1) {
                ASSERT_EQ(image.pixelColor(width - 1, y), end) << "width " << width << " row " << y;
            }
        }
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(image.pixelColor(x, 49), edge) << "width " << width << " column " << x;
        // The middle column's red value must lie strictly between 235 and 128. For width 7, that
        // is column 3, at row 10.
        if (width > 2) {
            const QColor middle = image.pixelColor(width / 2, 10);
            EXPECT_LT(middle.red(), start.red());
            EXPECT_GT(middle.red(), end.red());
        }
    }
}

TEST(BannerTest, EqualColoursGiveASolidBanner)
{
    QDialog dialog;
    dialog.setFixedSize(200, 100);
    CBannerWnd banner;
    banner.AttachToDialog(&dialog);
    banner.SetBannerTitle(QString());
    banner.SetBannerCaption(QString());
    banner.SetBannerColours(QColor(40, 90, 160), QColor(40, 90, 160), White);

    const QImage image = paint(&banner);
    // With empty texts, the 200 by 50 banner is 200 × 49 = 9800 pixels of the fill colour plus the
    // 200 white edge pixels of row 49.
    EXPECT_EQ(controlstest::countPixels(image, QColor(40, 90, 160)), 200 * 49);
    EXPECT_EQ(controlstest::countPixels(image, White), 200);
}

// Without an icon the title starts 5 pixels from the left and the caption 4 further; an icon sits
// 5 pixels in, centred, and pushes both past it.
TEST(BannerTest, TextsAndIconArePlacedFromTheLeft)
{
    // The expected left edges follow the 5-pixel margin. Title alone starts at 5, and caption
    // alone at 5 + 4 = 9. The 32-pixel icon at 5 plus a 5-pixel gap moves the title to 42 and the
    // caption to 46.
    struct
    {
        bool withIcon;
        QString title;
        QString caption;
        int expectedLeft; // where the dark pixels of the text begin
    } const cases[] = {
        {false, u"H"_s, QString(), 5},
        {false, QString(), u"H"_s, 9},
        {true, u"H"_s, QString(), 5 + 32 + 5},
        {true, QString(), u"H"_s, 5 + 32 + 5 + 4},
    };
    for (const auto &c : cases) {
        QDialog dialog;
        dialog.setFixedSize(300, 100);
        CBannerWnd banner;
        banner.AttachToDialog(&dialog);
        // An all-white banner with a white edge line leaves the text as the only dark pixels.
        banner.SetBannerColours(White, White, White);
        banner.SetBannerTitle(c.title);
        banner.SetBannerCaption(c.caption);
        if (c.withIcon) {
            QPixmap red(32, 32);
            red.fill(Qt::red);
            EXPECT_TRUE(banner.SetBannerIcon(QIcon(red)));
        }
        const QImage image = paint(&banner);
        const QRect text = boundingBox(image, isDark);
        ASSERT_FALSE(text.isNull());
        // A glyph may start a pixel or two to the right of its origin.
        EXPECT_GE(text.left(), c.expectedLeft) << qPrintable(c.title + c.caption);
        EXPECT_LE(text.left(), c.expectedLeft + 2) << qPrintable(c.title + c.caption);
        if (!c.caption.isEmpty()) {
            // The caption starts 10 pixels below the title's character height, which starts at 3.
            EXPECT_GE(text.top(), 3 + 10 + banner.TitleFont().pixelSize());
        } else {
            EXPECT_GE(text.top(), 3);
            // A title with no caption must end within the title font's pixel size plus 4 rows
            // below its start at 3.
            EXPECT_LT(text.bottom(), 3 + banner.TitleFont().pixelSize() + 4);
        }
        if (c.withIcon) {
            // The icon sits 5 pixels in and is centred in the 50-pixel height: (50 - 32) / 2 = 9.
            EXPECT_EQ(boundingBox(image, isRed), QRect(5, 9, 32, 32));
        }
    }
}

} // namespace
