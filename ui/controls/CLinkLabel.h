#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>

// The process-wide event type of "WM_LINKLABEL_CLICKED", registered on first use. A link sends it
// to its parent when clicked, if asked to, carrying the link's control id.
QEvent::Type WM_LINKLABEL_CLICKED();

class LinkLabelClickedEvent : public QEvent
{
public:
    explicit LinkLabelClickedEvent(int controlId)
        : QEvent(WM_LINKLABEL_CLICKED())
        , m_controlId(controlId)
    {}
    int controlId() const { return m_controlId; }

private:
    int m_controlId;
};

// A dialog's static text turned into a web-style link: coloured text, an underline (always, never,
// or while the pointer is over it), a hand cursor, a tooltip with the address, a click that opens
// the address, a visited colour after a successful opening, an optional notification of the
// parent, and a size that follows the text.
//
// The dialog creates the label with its template text, font, alignment and geometry, then calls
// Attach(): that is where the link takes over the text, the way a dialog's static control is
// subclassed. Until then the setters only store their values.
class CLinkLabel : public QLabel
{
    Q_OBJECT

public:
    // Launch results, shell-style: 32 and above is success.
    static constexpr int OpenedByDesktop = 42;
    static constexpr int EmptyAddress = 36;
    static constexpr int NotOpening = 33;
    static constexpr int NoAssociation = 31;

    static constexpr int UnderlineOnHover = -1;
    static constexpr int UnderlineNever = 0;
    static constexpr int UnderlineAlways = 1;

    static constexpr int HoverInterval = 100; // ms between checks that the pointer is still over

    explicit CLinkLabel(QWidget *parent = nullptr);
    ~CLinkLabel() override;

    // Takes over the label with the control id `controlId` (see above).
    void Attach(int controlId);
    bool IsAttached() const { return m_attached; }
    int ControlId() const { return m_controlId; }

    void SetLinkUrl(const QString &url);
    void SetLinkColours(const QColor &linkColour, const QColor &visitedColour,
                        const QColor &hoverColour);
    void SetVisitedState(bool isVisited);
    void SetFitToText(bool fit);
    void SetUnderlineMode(int mode);
    void EnableLinkToolTip(bool enable);
    void EnableLinkOpening(bool enable);
    void SetParentNotification(bool notify);
    void SetLinkText(const QString &text);

    // Resizes the label to its text, keeping the left edge, the centre or the right edge as its
    // alignment says; only once attached and while fit-to-text is on.
    void FitToText();

    // Opens `address` through the desktop, falling back to xdg-open. Returns a launch result:
    // EmptyAddress for an empty address, OpenedByDesktop, or LaunchCommandLine's result.
    static int OpenLink(const QString &address, bool newWindow);

    QString LinkUrl() const { return m_url; }
    QColor LinkColour() const { return m_linkColour; }
    QColor VisitedColour() const { return m_visitedColour; }
    QColor HoverColour() const { return m_hoverColour; }
    bool IsHovering() const { return m_isHovering; }
    bool IsVisited() const { return m_isVisited; }
    int UnderlineMode() const { return m_underlineMode; }
    bool FitsToText() const { return m_fitToText; }
    bool OpensOnClick() const { return m_openOnClick; }
    bool NotifiesParent() const { return m_notifyParent; }
    bool ShowsToolTip() const { return m_showToolTip; }
    // The colour the text is painted in now.
    QColor TextColour() const;

protected:
    // The click: opens the address (unless opening is off), marks the link visited on success,
    // beeps on failure, and notifies the parent when asked to.
    virtual void OnClicked();
    // Tells the user that the address could not be opened.
    virtual void WarnOpenFailed();

    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void PreSubclassWindow();
    void StartHovering();
    void CheckPointerLeft();
    void UpdateToolTip();
    void Repaint();

    QColor m_linkColour{0, 0, 238};
    QColor m_visitedColour{85, 26, 139};
    QColor m_hoverColour{255, 0, 0};
    bool m_isHovering = false;
    bool m_isVisited = false;
    int m_underlineMode = UnderlineOnHover;
    bool m_fitToText = true;
    QString m_url;
    QFont m_underlinedFont;
    QFont m_plainFont;
    QTimer m_hoverTimer;
    bool m_openOnClick = true;
    bool m_notifyParent = false;
    bool m_showToolTip = true;
    // Kept for the desktop's "new window" verb; the desktop services here have a single way to
    // open.
    bool m_openInNewWindow = false;

    bool m_attached = false;
    bool m_toolTipCreated = false;
    int m_controlId = 0;
};
