/*
 * Builds the About box in two steps that must run in this order. The constructor lays out the
 * template's controls in dialog units taken from the dialog's own font. OnInitDialog then attaches
 * the two links, docks the banner, and fills in the texts and link settings. A click on the help
 * link arrives as a link-clicked event, and event() turns it into OnHyperlinkClicked. The home
 * page link opens its own address and never reaches the dialog.
 */
#include "ui/controls/CAboutDlg.h"

#include "settings/ProductInfo.h"
#include "shell/ShellLaunch.h"
#include "ui/controls/ApplicationIcon.h"
#include "ui/controls/CLinkLabel.h"
#include "ui/controls/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The template's static texts are left-aligned and sit at the top of their boxes.
constexpr Qt::Alignment StaticAlignment = Qt::AlignLeft | Qt::AlignTop;

// The links' colours: blue, blue once visited (so a visited link looks unchanged), light blue
// while hovered.
const QColor LinkBlue(0, 0, 255);
const QColor LinkHoverBlue(100, 100, 255);

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent)
{
    CreateTemplateControls();
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::CreateTemplateControls()
{
    // Template 100: 271 x 140 dialog units, a fixed frame with a caption.
    setObjectName(u"dialog100"_s);
    const DialogUnits units(font());
    // A fixed size matters to the banner: AttachToDialog keeps a fixed dialog fixed, only taller
    // by the banner's height.
    setFixedSize(units.size(271, 140));

    auto placeStatic = [&](QLabel *label, int id, const QRect &rect, const QString &text) {
        label->setObjectName(u"static"_s + QString::number(id));
        label->setAlignment(StaticAlignment);
        label->setGeometry(rect);
        label->setText(text);
    };
    m_title = new QLabel(this);
    placeStatic(m_title, IdTitle, units.rect(7, 11, 259, 8), QString());
    m_notice = new QLabel(this);
    placeStatic(m_notice, IdNotice, units.rect(7, 26, 259, 8), QString());
    m_homePageLink = new CLinkLabel(this);
    placeStatic(m_homePageLink, IdHomePageLink, units.rect(7, 70, 259, 8), u"Visit HomePage"_s);
    m_helpLink = new CLinkLabel(this);
    placeStatic(m_helpLink, IdHelpLink, units.rect(7, 87, 259, 8), u"Open Help File"_s);

    m_ok = new QPushButton(u"OK"_s, this);
    m_ok->setObjectName(u"button1"_s);
    m_ok->setGeometry(units.rect(212, 117, 54, 16));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool CAboutDlg::OnInitDialog()
{
    // Attach comes before every link setter because it resets the underline mode to on-hover. The
    // UnderlineAlways settings below would be lost if they ran first.
    m_homePageLink->Attach(IdHomePageLink);
    m_helpLink->Attach(IdHelpLink);

    m_icon = ApplicationIcon();
    // Docking moves every child control down by the banner's height (50 pixels by default) and
    // grows the dialog by as much. It therefore has to follow CreateTemplateControls, or the
    // controls would end up under the banner.
    m_banner.AttachToDialog(this);
    m_banner.SetBannerColours(QColor(235, 235, 255), QColor(128, 128, 255), QColor(0, 0, 0));
    m_banner.SetBannerIcon(m_icon);
    m_banner.SetBannerTitle(ProductName() + u" V3.5"_s);
    m_banner.SetBannerCaption(
        u"Convert powerpoint document into Tiff, Jpeg, Bmp, Eps, Png file..."_s);
    setWindowIcon(m_icon);

    const QString caption = u"About %1"_s.arg(ProductName());
    setWindowTitle(caption);
    m_title->setText(caption);
    m_notice->setText(MakerNotice());

    m_homePageLink->SetVisitedState(false);
    m_homePageLink->SetFitToText(true);
    m_homePageLink->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    m_homePageLink->SetLinkColours(LinkBlue, LinkBlue, LinkHoverBlue);
    m_homePageLink->SetLinkUrl(MakerWebAddress());

    // The help link opens nothing itself: its address would be its own text. It tells the dialog,
    // which opens the help pages.
    m_helpLink->EnableLinkToolTip(false);
    // With opening off and notification on, a click reaches only this dialog, through a
    // LinkLabelClickedEvent carrying IdHelpLink.
    m_helpLink->SetParentNotification(true);
    m_helpLink->EnableLinkOpening(false);
    m_helpLink->SetUnderlineMode(CLinkLabel::UnderlineAlways);
    m_helpLink->SetLinkColours(LinkBlue, LinkBlue, LinkHoverBlue);
    return true;
}

bool CAboutDlg::event(QEvent *event)
{
    // The event type is registered once per process, and here only LinkLabelClickedEvent is built
    // with it, so the cast holds.
    if (event->type() == WM_LINKLABEL_CLICKED()) {
        OnHyperlinkClicked(static_cast<LinkLabelClickedEvent *>(event)->controlId(), 0);
        return true;
    }
    return QDialog::event(event);
}

// Only the help link's id does anything. Any other id, including the home page link's, falls
// through and still returns 0.
int CAboutDlg::OnHyperlinkClicked(int controlId, int /*lParam*/)
{
    if (controlId == IdHelpLink)
        OpenHelpFile();
    return 0;
}
