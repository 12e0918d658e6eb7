#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;

// A banner docked along the top of a dialog: a horizontal colour gradient with an icon, a bold
// title and a one-line caption. Attaching it makes the dialog taller by the banner's height and
// moves every control down by as much, so a dialog laid out without a banner gains one unchanged.
class CBannerWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BannerControlId = 0xFFF0;
    static constexpr int DockTop = 2;
    static constexpr int IconAtLeftCentred = 5;

    explicit CBannerWnd(QWidget *parent = nullptr);
    ~CBannerWnd() override;

    // Docks the banner at the top of `dialog` and shows it there; false without a dialog.
    bool AttachToDialog(QWidget *dialog);
    // Sets the icon drawn at the left end; true when its size could be read.
    bool SetBannerIcon(const QIcon &icon);
    void SetBannerTitle(const QString &text);
    void SetBannerCaption(const QString &text);
    // The gradient's colours at the left and right ends, and the line along the bottom edge. They
    // show at the next paint.
    void SetBannerColours(const QColor &startColour, const QColor &endColour,
                          const QColor &edgeLineColour);

    QWidget *OwnerWindow() const { return m_ownerWindow; }
    int BannerSize() const { return m_bannerSize; }
    int DockEdge() const { return m_dockEdge; }
    QString BannerTitle() const { return m_titleText; }
    QString BannerCaption() const { return m_captionText; }
    QColor StartColour() const { return m_startColour; }
    QColor EndColour() const { return m_endColour; }
    QColor EdgeLineColour() const { return m_edgeLineColour; }
    QSize BannerIconSize() const { return {m_iconWidth, m_iconHeight}; }
    QFont TitleFont() const { return m_titleFont; }
    QFont CaptionFont() const { return m_captionFont; }

protected:
    virtual void DrawBackground(QPainter &painter, const QRect &rect);
    virtual void DrawTitleAndCaption(QPainter &painter, const QRect &rect);
    virtual void DrawEdgeLine(QPainter &painter, const QRect &rect);
    // Draws the icon and moves the rectangle's left edge past it.
    virtual void DrawBannerIcon(QPainter &painter, QRect &rect);

    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_ownerWindow;
    int m_bannerSize = 50;
    int m_dockEdge = 0;
    int m_iconPlacement = 2;
    QString m_titleText;
    QString m_captionText;
    QIcon m_icon;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    int m_textMarginX = 5;
    int m_textMarginY = 3;
    int m_captionIndent = 4;
    int m_captionGap = 10;
    QFont m_titleFont;
    QFont m_captionFont;
    QColor m_startColour{255, 255, 255};
    QColor m_endColour{128, 128, 192};
    QColor m_edgeLineColour{0, 0, 0};
    QColor m_titleColour{0, 0, 0};
    QColor m_captionColour{0, 0, 0};
};
