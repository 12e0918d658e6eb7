/*
 * Checks the link label control through a parent widget that records its click notification events
 * and a subclass that counts failed-open warnings instead of sounding them. Each test gets a fresh
 * label on a 400×120 parent from SetUp, sets its text, address and options, then calls Attach. The
 * tests show that Attach fills in a missing text or address, sets the tooltip, resets the
 * underline mode and resizes the label to its text. Hovering is driven by moving the real cursor
 * and sending a mouse move, while leaving is seen only by the label's hover timer, so tests poll
 * IsHovering. Opening goes through a RecordingLauncher and, when that refuses, through programs
 * placed in a PrivatePath.
 */
#include "tests/controls/ControlsTestSupport.h"
#include "tests/controls/WidgetPixels.h"
#include "ui/controls/CLinkLabel.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using controlstest::PrivatePath;
using controlstest::recordedArguments;
using controlstest::RecordingLauncher;

namespace {

// A dialog stand-in that records the link notifications it receives.
class Parent : public QWidget
{
public:
    // Control ids from received link notifications, in arrival order; the click tests compare the
    // whole list.
    QList<int> notifiedIds;

protected:
    bool event(QEvent *event) override
    {
        // Only the link-label notification type is consumed here; every other event goes on to
        // QWidget so showing, resizing and painting still work.
        if (event->type() == WM_LINKLABEL_CLICKED()) {
            // The cast is valid only because the type check above matched.
            notifiedIds.append(static_cast<LinkLabelClickedEvent *>(event)->controlId());
            return true;
        }
        return QWidget::event(event);
    }
};

// Counts the warning beeps instead of sounding them.
class Link : public CLinkLabel
{
public:
    using CLinkLabel::CLinkLabel;
    int beeps = 0;

protected:
    // Tests read failures through this count: a click that cannot open raises it to 1, while a
    // successful or non-opening click leaves it at 0.
    void WarnOpenFailed() override { ++beeps; }
};

// Expected text colours, compared exactly against painted pixels; a blended edge pixel of another
// shade does not count towards any of them.
const QColor Blue(0, 0, 238);
const QColor Purple(85, 26, 139);
const QColor Red(255, 0, 0);

class LinkLabelTest : public ::testing::Test
{
protected:
    // A new Link per test, owned by the parent, top-left aligned in a 300×20 box; the fit-to-text
    // test builds its own labels instead.
    void SetUp() override
    {
        parent.resize(400, 120);
        link = new Link(&parent);
        link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        link->setGeometry(10, 10, 300, 20);
    }

    // Waiting for exposure makes the cursor positions used by hover() map to real screen points;
    // an ASSERT failure inside a helper only returns from the helper, not from the calling test.
    void show()
    {
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    // The pointer enters the link, as the desktop reports it.
    void hover()
    {
        // (2, 2) lies inside the 300×20 label, so both the cursor and the event point are over it.
        const QPoint inside(2, 2);
        // The real cursor is moved as well, because leaving is detected only by the hover timer
        // checking where the cursor is; without this the timer could end the hover at once.
        QCursor::setPos(link->mapToGlobal(inside));
        QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(link->mapToGlobal(inside)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(link, &move);
    }

    // The pointer goes elsewhere; only the hover timer notices.
    void moveAway() { QCursor::setPos(parent.mapToGlobal(QPoint(390, 110))); }

    // Clicks at the same (2, 2) point that hover() uses, with the left button and no modifiers.
    void click() { QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2)); }

    Parent parent;
    Link *link = nullptr;
};

// Underlining is forced on so only the colour varies between the four cases; each case ends
// hovered-off before the next begins.
TEST_F(LinkLabelTest, ColourFollowsHoverAndVisitedStates)
{
    link->setText(u"https://example.org/"_s);
    link->Attach(1004);
    link->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    show();

    struct
    {
        bool visited;
        bool hovered;
        QColor expected;
    } const cases[] = {
        {false, false, Blue},
        {true, false, Purple},
        {false, true, Red},
        {true, true, Red},
    };
    for (const auto &c : cases) {
        link->SetVisitedState(c.visited);
        if (c.hovered)
            hover();
        // TextColour reports the state; the pixel check below proves the painting uses it too.
        EXPECT_EQ(link->TextColour(), c.expected) << c.visited << c.hovered;
        const QImage painted = controlstest::paint(link);
        // Exactly one of the three colours may appear: the expected one present and the other two
        // absent.
        for (const QColor &colour : {Blue, Purple, Red})
            EXPECT_EQ(controlstest::countPixels(painted, colour) > 0, colour == c.expected)
                << qPrintable(colour.name()) << " visited " << c.visited << " hovered "
                << c.hovered;
        moveAway();
        // Without this wait an unhovered case following a hovered one would still see Red.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link->IsHovering(); }, 1000));
    }
}

// Attach copies the text into the address when none was set; a later address changes the tooltip
// but not the text, and disabling link tooltips clears it.
TEST_F(LinkLabelTest, AddressComesFromTheTextWhenUnset)
{
    link->setText(u"www.example.org"_s);
    link->Attach(1004);
    EXPECT_EQ(link->LinkUrl(), u"www.example.org"_s);
    EXPECT_EQ(link->toolTip(), u"www.example.org"_s);

    link->SetLinkUrl(u"https://example.org/other"_s);
    EXPECT_EQ(link->toolTip(), u"https://example.org/other"_s);
    EXPECT_EQ(link->text(), u"www.example.org"_s);

    link->EnableLinkToolTip(false);
    EXPECT_TRUE(link->toolTip().isEmpty());
}

// Before Attach the address is only stored; Attach then fills the empty text from it and sizes the
// label to exactly the text's advance width.
TEST_F(LinkLabelTest, TextComesFromTheAddressWhenEmpty)
{
    link->SetLinkUrl(u"https://example.org/a/rather/long/address"_s);
    EXPECT_TRUE(link->text().isEmpty()) << "only stored until the label is attached";
    link->Attach(1004);
    EXPECT_EQ(link->text(), u"https://example.org/a/rather/long/address"_s);
    EXPECT_EQ(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->text()));
}

// OnHover underlines only while hovered, Always in both states, Never in neither.
TEST_F(LinkLabelTest, UnderlineFollowsModeAndPointer)
{
    struct
    {
        int mode;
        bool whileHovering;
        bool afterLeaving;
    } const cases[] = {
        {CLinkLabel::UnderlineOnHover, true, false},
        {CLinkLabel::UnderlineAlways, true, true},
        {CLinkLabel::UnderlineNever, false, false},
    };
    link->setText(u"Visit HomePage"_s);
    link->Attach(1004);
    show();
    for (const auto &c : cases) {
        link->SetUnderlineMode(c.mode);
        hover();
        EXPECT_TRUE(link->IsHovering());
        EXPECT_EQ(link->font().underline(), c.whileHovering) << "mode " << c.mode;
        moveAway();
        // The timer checks every 100 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !link->IsHovering(); }, 1000))
            << "mode " << c.mode;
        EXPECT_EQ(link->font().underline(), c.afterLeaving) << "mode " << c.mode;
    }
}

// Attach resets the mode to UnderlineOnHover, so the other tests set the mode only after
// attaching.
TEST_F(LinkLabelTest, UnderlineModeSetBeforeAttachingDoesNotSurvive)
{
    link->setText(u"Visit HomePage"_s);
    link->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    link->Attach(1004);
    EXPECT_EQ(link->UnderlineMode(), CLinkLabel::UnderlineOnHover);
    EXPECT_FALSE(link->font().underline());
}

// With opening disabled a click still marks the link visited and notifies the parent with id 1005,
// while the launcher stays empty and nothing beeps.
TEST_F(LinkLabelTest, ClickWithoutOpeningCountsAsSuccessAndNotifies)
{
    RecordingLauncher launcher;
    link->setText(u"Open Help File"_s);
    link->Attach(1005);
    link->EnableLinkOpening(false);
    link->SetParentNotification(true);
    show();

    click();
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(parent.notifiedIds, QList<int>{1005});
    EXPECT_TRUE(launcher.urls.isEmpty()) << "the text is never opened as an address";
    EXPECT_EQ(link->beeps, 0);
}

// The launcher receives the address from SetLinkUrl, not the label text; parent notification is
// off by default, so no id is recorded.
TEST_F(LinkLabelTest, ClickOpensTheAddressThroughTheDesktop)
{
    RecordingLauncher launcher;
    link->setText(u"Visit HomePage"_s);
    link->Attach(1004);
    link->SetLinkUrl(u"https://slidemint.example.org/"_s);
    show();

    click();
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl(u"https://slidemint.example.org/"_s)});
    EXPECT_TRUE(link->IsVisited());
    EXPECT_TRUE(parent.notifiedIds.isEmpty());
}

// When the desktop cannot open the address, xdg-open gets it as one argument.
TEST_F(LinkLabelTest, FallsBackToXdgOpen)
{
    // The launcher is built to refuse, so the label falls back to the xdg-open found through the
    // private PATH.
    RecordingLauncher launcher(false);
    PrivatePath path;
    const QString record = path.addRecordingProgram(u"xdg-open"_s);
    link->setText(u"Visit HomePage"_s);
    link->Attach(1004);
    link->SetLinkUrl(u"https://example.org/a b\"c"_s);
    show();

    click();
    // The space and double quote arrive percent-encoded as %20 and %22 in one argument, showing
    // the address is parsed before it is handed over.
    EXPECT_EQ(recordedArguments(record), QStringList{u"https://example.org/a%20b%22c"_s});
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->beeps, 0);
}

// A failed open beeps once, leaves the link unvisited and Blue, yet the parent is still notified.
TEST_F(LinkLabelTest, AddressThatCannotBeOpenedBeeps)
{
    RecordingLauncher launcher(false);
    PrivatePath path; // no xdg-open either
    link->setText(u"Visit HomePage"_s);
    link->Attach(1004);
    link->SetLinkUrl(u"https://slidemint.example.org/"_s);
    link->SetParentNotification(true);
    show();

    click();
    EXPECT_EQ(link->beeps, 1);
    EXPECT_FALSE(link->IsVisited());
    EXPECT_EQ(link->TextColour(), Blue);
    EXPECT_EQ(parent.notifiedIds, QList<int>{1004}) << "the parent hears of failed clicks too";
}

// Attach resizes the label to text width by font height while keeping the edge that its alignment
// anchors.
TEST_F(LinkLabelTest, FitToTextKeepsTheAnchoredEdge)
{
    struct
    {
        Qt::Alignment alignment;
        const char *keeps;
    } const cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, "left"},
        {Qt::AlignHCenter | Qt::AlignTop, "centre"},
        {Qt::AlignRight | Qt::AlignTop, "right"},
        {Qt::AlignLeft | Qt::AlignVCenter, "vertical centre"},
    };
    // By QRect's rule this box's centre is ((100+159)/2, (40+79)/2) = (129, 59); a centred result
    // of another width can land one pixel off, hence the tolerance of 1.
    const QRect before(100, 40, 60, 40);
    for (const auto &c : cases) {
        // A stack label per case, destroyed at the end of each iteration, so the cases do not see
        // one another.
        Link label(&parent);
        label.setAlignment(c.alignment);
        label.setGeometry(before);
        label.setText(u"A considerably longer link text"_s);
        label.Attach(1004);

        const QFontMetrics metrics(label.font());
        const QRect after = label.geometry();
        EXPECT_EQ(after.size(), QSize(metrics.horizontalAdvance(label.text()), metrics.height()))
            << c.keeps;
        // HCenter is tested before Right because they are separate flag bits; left is the
        // remaining case.
        if (c.alignment & Qt::AlignHCenter) {
            EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1) << c.keeps;
        } else if (c.alignment & Qt::AlignRight) {
            EXPECT_EQ(after.right(), before.right()) << c.keeps;
        } else {
            EXPECT_EQ(after.left(), before.left()) << c.keeps;
        }
        if (c.alignment & Qt::AlignVCenter) {
            EXPECT_LE(std::abs(after.center().y() - before.center().y()), 1) << c.keeps;
        } else {
            EXPECT_EQ(after.top(), before.top()) << c.keeps;
        }
    }
}

} // namespace
