#include "ui/main/CTBListGuiBaseDlg.h"

#include "shell/FolderHelpers.h"

#include <QDate>

using namespace Qt::StringLiterals;

CTBListGuiBaseDlg::CTBListGuiBaseDlg(QWidget *parent)
    : QDialog(parent)
{
}

CTBListGuiBaseDlg::~CTBListGuiBaseDlg()
{
    m_entries.DeleteAllEntries();
}

int CTBListGuiBaseDlg::DoModal()
{
    if (!OnInitDialog())
        return QDialog::Rejected;
    return exec();
}

bool CTBListGuiBaseDlg::OnInitDialog()
{
    // The daily log, dated once at start: a run past midnight keeps its day's file.
    m_log.SwitchLog(CConversionLog::DailyLogPath(GetTempFolder(), QDate::currentDate()));
    setWindowTitle(u"Slidemint"_s);
    return true;
}

bool CTBListGuiBaseDlg::ConvertList(ProgressThreadData &)
{
    return true;
}

void CTBListGuiBaseDlg::ShowOptions()
{
}
