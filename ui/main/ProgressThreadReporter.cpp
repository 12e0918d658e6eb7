#include "ui/main/ProgressThreadReporter.h"

#include "ui/main/CTBListGuiBaseDlg.h"
#include "ui/main/CWorkProgressDlg.h"

bool ProgressThreadReporter::canReport() const
{
    return CWorkProgressDlg::CanReport(m_data);
}

bool ProgressThreadReporter::stopRequested() const
{
    return m_data.terminateRequested;
}

void ProgressThreadReporter::setPercent(int percent)
{
    CWorkProgressDlg::SendProgressMessage(m_data, WM_PROGRESS_SETPERCENT, percent);
}

void ProgressThreadReporter::setText(const QString &text)
{
    // The text is copied into the message, so it stays valid until the dialog has shown it.
    CWorkProgressDlg::SendProgressMessage(m_data, WM_PROGRESS_SETTEXT, 0, text);
}

void ProgressThreadReporter::statusChanged()
{
    // Not waited for: the list is redrawn whenever the GUI thread comes to it.
    QMetaObject::invokeMethod(m_data.ownerDialog, &CTBListGuiBaseDlg::RefreshList,
                              Qt::QueuedConnection);
}
