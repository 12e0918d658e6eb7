#include "ui/controls/CBannerWnd.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Icons are drawn at the desktop's large icon size.
constexpr int IconSize = 32;

// Tahoma where it is installed, else the desktop's own sans-serif, at `points` on this screen. The
// size is set in pixels so the caption can be placed below the title's character height.
QFont bannerFont(double points, bool bold, int dotsPerInch)
{
    QFont font(QFontDatabase::families().contains(u"Tahoma"_s)
                   ? u"Tahoma"_s
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qMax(1, qRound(points * dotsPerInch / 72.0)));
    font.setBold(bold);
    return font;
}

} // namespace

CBannerWnd::CBannerWnd(QWidget *parent)
    : QWidget(parent)
    , m_titleText(u"Banner title"_s)
    , m_captionText(u"Banner caption"_s)
{
    m_titleFont = bannerFont(11.0, true, logicalDpiY());
    m_captionFont = bannerFont(8.5, false, logicalDpiY());
    // The paint covers every pixel, so nothing needs to be erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The icon is shared with its owner and released with it.
CBannerWnd::~CBannerWnd() = default;

bool CBannerWnd::AttachToDialog(QWidget *dialog)
{
    if (!dialog)
        return false;
    m_ownerWindow = dialog;

    // A dialog of fixed size keeps being one, only taller.
    const QSize grown(dialog->width(), dialog->height() + m_bannerSize);
    if (dialog->minimumSize() == dialog->maximumSize())
        dialog->setFixedSize(grown);
    else
        dialog->resize(grown);
    m_dockEdge = DockTop;

    const QObjectList children = dialog->children();
    for (QObject *child : children) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control == this || control->isWindow())
            continue;
        control->move(control->x(), control->y() + m_bannerSize);
    }

    setParent(dialog);
    setObjectName(u"banner"_s + QString::number(BannerControlId));
    setGeometry(0, 0, dialog->width(), m_bannerSize);
    show();
    return true;
}

bool CBannerWnd::SetBannerIcon(const QIcon &icon)
{
    m_iconPlacement = IconAtLeftCentred;
    m_icon = icon;
    bool sizeRead = false;
    if (!icon.isNull()) {
        const QSize size = icon.actualSize(QSize(IconSize, IconSize));
        if (!size.isEmpty()) {
            m_iconWidth = size.width();
            m_iconHeight = size.height();
            sizeRead = true;
        }
        if (m_ownerWindow)
            update();
    }
    return sizeRead;
}

void CBannerWnd::SetBannerTitle(const QString &text)
{
    m_titleText = text;
    if (m_ownerWindow)
        update();
}

void CBannerWnd::SetBannerCaption(const QString &text)
{
    m_captionText = text;
    if (m_ownerWindow)
        update();
}

void CBannerWnd::SetBannerColours(const QColor &startColour, const QColor &endColour,
                                  const QColor &edgeLineColour)
{
    m_startColour = startColour;
    m_endColour = endColour;
    m_edgeLineColour = edgeLineColour;
}

void CBannerWnd::paintEvent(QPaintEvent * /*event*/)
{
    const QRect client = rect();
    if (client.isEmpty())
        return;
    // Drawn off screen and copied in one go, so the banner never flickers through its layers.
    const qreal ratio = devicePixelRatioF();
    QPixmap buffer(client.size() * ratio);
    buffer.setDevicePixelRatio(ratio);
    {
        QPainter painter(&buffer);
        DrawBackground(painter, client);
        DrawTitleAndCaption(painter, client);
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CBannerWnd::DrawBackground(QPainter &painter, const QRect &rect)
{
    if (m_startColour == m_endColour || rect.width() <= 1) {
        painter.fillRect(rect, m_startColour);
    } else {
        // The gradient runs between the centres of the first and the last column, so those two
        // columns show the start and the end colour exactly.
        QLinearGradient gradient(rect.left() + 0.5, 0, rect.right() + 0.5, 0);
        gradient.setColorAt(0, m_startColour);
        gradient.setColorAt(1, m_endColour);
        painter.fillRect(rect, gradient);
    }
    DrawEdgeLine(painter, rect);
}

void CBannerWnd::DrawEdgeLine(QPainter &painter, const QRect &rect)
{
    // The bottom row of pixels, where the banner meets the dialog's content.
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), m_edgeLineColour);
}

void CBannerWnd::DrawTitleAndCaption(QPainter &painter, const QRect &rect)
{
    QRect area = rect;
    if (!m_icon.isNull())
        DrawBannerIcon(painter, area);

    const QPoint title(area.left() + m_textMarginX, area.top() + m_textMarginY);
    // The caption starts captionGap pixels below the title's character height.
    const QPoint caption(title.x() + m_captionIndent,
                         title.y() + m_captionGap + m_titleFont.pixelSize());
    // The texts are neither clipped nor wrapped.
    constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    constexpr int unbounded = 1 << 16;

    painter.save();
    painter.setFont(m_titleFont);
    painter.setPen(m_titleColour);
    painter.drawText(QRect(title, QSize(unbounded, unbounded)), flags, m_titleText);
    painter.setFont(m_captionFont);
    painter.setPen(m_captionColour);
    painter.drawText(QRect(caption, QSize(unbounded, unbounded)), flags, m_captionText);
    painter.restore();
}

void CBannerWnd::DrawBannerIcon(QPainter &painter, QRect &rect)
{
    if (m_iconPlacement != IconAtLeftCentred)
        return;
    const int x = rect.left() + m_textMarginX;
    rect.setLeft(x + m_iconWidth);
    // The vertical centre of the rectangle, counting its bottom edge as the first row outside.
    const int y = (rect.top() + rect.top() + rect.height()) / 2 - m_iconHeight / 2;
    m_icon.paint(&painter, QRect(x, y, IconSize, IconSize));
}
