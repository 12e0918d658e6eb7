/*
 * Names and frames each option page; UpdateData hands DoDataExchange a CDataExchange whose
 * callback emits revealRequested for this page.
 */
#include "ui/options/COptionPage.h"

#include "ui/options/CDataExchange.h"

using namespace Qt::StringLiterals;

COptionPage::COptionPage(int templateId, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"page%1"_s.arg(templateId));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
}

bool COptionPage::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate, [this] { Q_EMIT revealRequested(this); });
    return DoDataExchange(dx);
}
