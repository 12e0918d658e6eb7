#include "ui/controls/CLinkLabel.h"

#include "platform/DesktopLauncher.h"
#include "shell/ShellLaunch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

using namespace Qt::StringLiterals;

QEvent::Type WM_LINKLABEL_CLICKED()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

CLinkLabel::CLinkLabel(QWidget *parent)
    : QLabel(parent)
{
    m_hoverTimer.setInterval(HoverInterval);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CLinkLabel::CheckPointerLeft);
}

// The timer is a member and stops with the label.
CLinkLabel::~CLinkLabel() = default;

void CLinkLabel::Attach(int controlId)
{
    if (m_attached)
        return;
    m_controlId = controlId;
    m_attached = true;
    PreSubclassWindow();
}

void CLinkLabel::PreSubclassWindow()
{
    // Mouse moves without a button pressed are what start the hovering.
    setMouseTracking(true);

    // The fonts come first so that every measurement below already uses them.
    m_plainFont = font();
    m_plainFont.setUnderline(false);
    m_underlinedFont = m_plainFont;
    m_underlinedFont.setUnderline(true);

    if (m_url.isEmpty())
        m_url = text();
    if (text().isEmpty())
        SetLinkText(m_url);

    FitToText();
    setCursor(Qt::PointingHandCursor);

    // A mode set before attaching does not survive it; owners set the mode afterwards.
    if (m_underlineMode != UnderlineOnHover) {
        setFont(m_plainFont);
        Repaint();
        m_underlineMode = UnderlineOnHover;
    }

    m_toolTipCreated = m_showToolTip;
    UpdateToolTip();
}

void CLinkLabel::SetLinkUrl(const QString &url)
{
    m_url = url;
    if (m_attached) {
        FitToText();
        UpdateToolTip();
    }
}

void CLinkLabel::SetLinkColours(const QColor &linkColour, const QColor &visitedColour,
                                const QColor &hoverColour)
{
    m_linkColour = linkColour;
    m_visitedColour = visitedColour;
    m_hoverColour = hoverColour;
    Repaint();
}

void CLinkLabel::SetVisitedState(bool isVisited)
{
    m_isVisited = isVisited;
    Repaint();
}

void CLinkLabel::SetFitToText(bool fit)
{
    m_fitToText = fit;
    FitToText();
}

void CLinkLabel::SetUnderlineMode(int mode)
{
    if (mode != m_underlineMode && m_attached) {
        setFont(mode == UnderlineAlways ? m_underlinedFont : m_plainFont);
        Repaint();
    }
    m_underlineMode = mode;
}

void CLinkLabel::EnableLinkToolTip(bool enable)
{
    m_showToolTip = enable;
    UpdateToolTip();
}

void CLinkLabel::EnableLinkOpening(bool enable)
{
    m_openOnClick = enable;
}

void CLinkLabel::SetParentNotification(bool notify)
{
    m_notifyParent = notify;
}

void CLinkLabel::SetLinkText(const QString &text)
{
    // Clear and paint at once first, so no trace of a longer old text stays behind.
    setText(QString());
    if (isVisible())
        repaint();
    setText(text);
    FitToText();
}

void CLinkLabel::FitToText()
{
    if (!m_attached || !m_fitToText)
        return;
    const QRect window = geometry();
    const QRect client = contentsRect();
    const QFontMetrics metrics(m_underlinedFont);
    const int newWidth = metrics.horizontalAdvance(text()) + (window.width() - client.width());
    const int newHeight = metrics.height() + (window.height() - client.height());

    // Keep the centre or the edge that the alignment anchors. The centre moves by half the
    // difference, truncated toward zero, and the size is exactly the text's.
    const Qt::Alignment align = alignment();
    int top = window.top();
    if (align & Qt::AlignVCenter)
        top -= (newHeight - window.height()) / 2;
    int left = window.left();
    if (align & Qt::AlignHCenter)
        left -= (newWidth - window.width()) / 2;
    else if (align & Qt::AlignRight)
        left = window.left() + window.width() - newWidth;
    setGeometry(left, top, newWidth, newHeight);
}

QColor CLinkLabel::TextColour() const
{
    if (m_isHovering)
        return m_hoverColour;
    return m_isVisited ? m_visitedColour : m_linkColour;
}

int CLinkLabel::OpenLink(const QString &address, bool /*newWindow*/)
{
    if (address.isEmpty())
        return EmptyAddress;
    // The address the way a browser's address bar reads it, so "www.example.org" opens too.
    const QUrl target = QUrl::fromUserInput(address);
    if (!target.isValid() || target.isEmpty())
        return NoAssociation;
    if (platform::desktopLauncher().openUrl(target))
        return OpenedByDesktop;
    // xdg-open gets the parsed address as its one argument: it begins with its scheme, so no
    // address can be taken for an option, and no shell ever sees it.
    return LaunchCommandLine(u"xdg-open "_s +
                             QuoteCommandArgument(target.toString(QUrl::FullyEncoded)));
}

void CLinkLabel::OnClicked()
{
    m_isHovering = false;
    const int result = m_openOnClick ? OpenLink(m_url, m_openInNewWindow) : NotOpening;
    // LaunchCommandLine reports a started program as 32, so success is 32 and above: the
    // fallback's opening counts as one.
    if (result >= LaunchStarted)
        m_isVisited = true;
    else
        WarnOpenFailed();
    Repaint();
    if (m_notifyParent && parentWidget()) {
        LinkLabelClickedEvent notification(m_controlId);
        QCoreApplication::sendEvent(parentWidget(), &notification);
    }
}

void CLinkLabel::WarnOpenFailed()
{
    QApplication::beep();
}

void CLinkLabel::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(TextColour());
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

void CLinkLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_attached)
        StartHovering();
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release come here too.
    if (m_attached && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_attached && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        OnClicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CLinkLabel::leaveEvent(QEvent *event)
{
    // The timer would notice within HoverInterval anyway; the leave event only makes it sooner.
    if (m_isHovering)
        CheckPointerLeft();
    QLabel::leaveEvent(event);
}

void CLinkLabel::StartHovering()
{
    if (m_isHovering)
        return;
    m_isHovering = true;
    if (m_underlineMode == UnderlineOnHover)
        setFont(m_underlinedFont);
    Repaint();
    m_hoverTimer.start();
}

void CLinkLabel::CheckPointerLeft()
{
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    m_isHovering = false;
    m_hoverTimer.stop();
    if (m_underlineMode != UnderlineAlways)
        setFont(m_plainFont);
    Repaint();
}

void CLinkLabel::UpdateToolTip()
{
    setToolTip(m_toolTipCreated && m_showToolTip ? m_url : QString());
}

void CLinkLabel::Repaint()
{
    update();
}
