/*
 * Checks the About dialog against fixed expectations: its texts and banner settings, a layout
 * taken from its dialog template and pushed 50 pixels down under the banner, and two link labels
 * that share one look but act differently on a click. The control helper finds each widget by
 * object name. Each test builds its own dialog. The tests that click or hover first show the
 * dialog and wait until it is exposed, so that mouse input reaches real on-screen geometry.
 */
#include "settings/ProductInfo.h"
#include "shell/ShellLaunch.h"
#include "tests/controls/ControlsTestSupport.h"
#include "ui/controls/CAboutDlg.h"
#include "ui/controls/CLinkLabel.h"
#include "ui/controls/DialogUnits.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using controlstest::RecordingLauncher;

namespace {

// Blue is expected as both the normal and the visited link colour, and LightBlue only while the
// pointer is over a link.
const QColor Blue(0, 0, 255);
const QColor LightBlue(100, 100, 255);

// Looks up a child of type T by object name. A missing child records a failure that names it, and
// the lookup then returns null.
template<typename T>
T *control(const CAboutDlg &dialog, const QString &name)
{
    T *widget = dialog.findChild<T *>(name);
    EXPECT_NE(widget, nullptr) << qPrintable(name);
    return widget;
}

TEST(AboutDialogTest, ShowsTheProductTexts)
{
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), u"About Slidemint"_s);
    EXPECT_EQ(control<QLabel>(dialog, u"static1001"_s)->text(), u"About Slidemint"_s);
    EXPECT_EQ(control<QLabel>(dialog, u"static1002"_s)->text(), MakerNotice());
    EXPECT_EQ(control<QLabel>(dialog, u"static1004"_s)->text(), u"Visit HomePage"_s);
    EXPECT_EQ(control<QLabel>(dialog, u"static1005"_s)->text(), u"Open Help File"_s);
    EXPECT_EQ(control<QPushButton>(dialog, u"button1"_s)->text(), u"OK"_s);
    EXPECT_FALSE(dialog.windowIcon().isNull());

    // The banner's title, caption, gradient colours, edge line colour and icon size are all
    // compared with fixed values.
    const CBannerWnd &banner = dialog.Banner();
    EXPECT_EQ(banner.BannerTitle(), u"Slidemint V3.5"_s);
    EXPECT_EQ(banner.BannerCaption(),
              u"Convert powerpoint document into Tiff, Jpeg, Bmp, Eps, Png file..."_s);
    EXPECT_EQ(banner.StartColour(), QColor(235, 235, 255));
    EXPECT_EQ(banner.EndColour(), QColor(128, 128, 255));
    EXPECT_EQ(banner.EdgeLineColour(), QColor(0, 0, 0));
    EXPECT_EQ(banner.BannerIconSize(), QSize(32, 32));
}

// The template's layout, 50 pixels lower, under a banner across the top.
TEST(AboutDialogTest, TemplateSitsBelowTheBanner)
{
    CAboutDlg dialog;
    const DialogUnits units(dialog.font());
    // The template's 271 by 140 dialog units are turned into pixels through the dialog's own font,
    // and the 50-pixel banner height is then added to the height only.
    EXPECT_EQ(dialog.size(), units.size(271, 140) + QSize(0, 50));
    EXPECT_EQ(dialog.Banner().geometry(), QRect(0, 0, dialog.width(), 50));

    // Positions are in template dialog units. For example, button1 at (212, 117) is expected at
    // pixel (units.x(212), units.y(117) + 50).
    const struct
    {
        QString name;
        QPoint templatePosition;
    } controls[] = {
        {u"static1001"_s, {7, 11}}, {u"static1002"_s, {7, 26}}, {u"static1004"_s, {7, 70}},
        {u"static1005"_s, {7, 87}}, {u"button1"_s, {212, 117}},
    };
    for (const auto &c : controls) {
        const QWidget *widget = control<QWidget>(dialog, c.name);
        EXPECT_EQ(widget->pos(),
                  QPoint(units.x(c.templatePosition.x()), units.y(c.templatePosition.y()) + 50))
            << qPrintable(c.name);
    }
}

TEST(AboutDialogTest, LinksAreConfigured)
{
    CAboutDlg dialog;
    // The home page link opens its own address when clicked. The help link opens nothing itself
    // and only notifies its parent, which leaves the dialog to choose what to open.
    const CLinkLabel *web = dialog.HomePageLink();
    EXPECT_EQ(web->objectName(), u"static1004"_s);
    EXPECT_EQ(web->LinkUrl(), MakerWebAddress());
    EXPECT_EQ(web->toolTip(), MakerWebAddress());
    EXPECT_TRUE(web->OpensOnClick());
    EXPECT_FALSE(web->NotifiesParent());

    const CLinkLabel *help = dialog.HelpLink();
    EXPECT_EQ(help->objectName(), u"static1005"_s);
    EXPECT_TRUE(help->toolTip().isEmpty());
    EXPECT_FALSE(help->OpensOnClick());
    EXPECT_TRUE(help->NotifiesParent());

    for (const CLinkLabel *link : {web, help}) {
        EXPECT_EQ(link->UnderlineMode(), CLinkLabel::UnderlineAlways);
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->LinkColour(), Blue);
        EXPECT_EQ(link->VisitedColour(), Blue);
        EXPECT_EQ(link->HoverColour(), LightBlue);
        // With the width equal to the text's horizontal advance, a click or hover to the right of
        // the text falls outside the link.
        EXPECT_EQ(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->text()))
            << "the link is only as wide as its text";
    }
}

TEST(AboutDialogTest, LinksOpenTheWebSiteAndTheHelpPages)
{
    // After each click, the test reads launcher.urls to see which address the dialog handed on.
    RecordingLauncher launcher;
    CAboutDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // The point (2, 2) is inside the link's text. Because the help link's text is "Open Help
    // File", getting the help file's local URL shows that the dialog answered the notification
    // rather than the label opening its text.
    QTest::mouseClick(dialog.HelpLink(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(HelpFilePath())})
        << "the help link opens the help pages, never its own text";

    // Clearing the list means the next expectation sees only the home page click.
    launcher.urls.clear();
    QTest::mouseClick(dialog.HomePageLink(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl(MakerWebAddress())});
}

// Hovering turns a link light blue and leaving turns it back; both stay underlined.
TEST(AboutDialogTest, HoveringChangesOnlyTheColour)
{
    CAboutDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (CLinkLabel *link : {dialog.HomePageLink(), dialog.HelpLink()}) {
        const QPoint inside(2, 2);
        // The cursor is moved and a move event is sent straight to the link, so the hover colour
        // can be checked at once.
        QCursor::setPos(link->mapToGlobal(inside));
        QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(link->mapToGlobal(inside)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(link, &move);
        EXPECT_EQ(link->TextColour(), LightBlue) << qPrintable(link->objectName());
        EXPECT_TRUE(link->font().underline());

        // The point two pixels in from the dialog's bottom-right corner lies outside both links.
        // Leaving is not sent as an event here, so the test waits up to a second for the link to
        // stop hovering.
        QCursor::setPos(dialog.mapToGlobal(QPoint(dialog.width() - 2, dialog.height() - 2)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link->IsHovering(); }, 1000));
        EXPECT_EQ(link->TextColour(), Blue) << qPrintable(link->objectName());
        EXPECT_TRUE(link->font().underline());
    }
}

} // namespace
