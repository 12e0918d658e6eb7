#pragma once

#include "engine/ConversionHost.h"
#include "ui/main/CTBListGuiBaseDlg.h"

#include <QStringList>

// The product's main window: the generic window plus the conversion work and the options. It
// holds the connection to the office (as the conversion host).
class CToolbarListDlg : public CTBListGuiBaseDlg, public ConversionHost
{
    Q_OBJECT

public:
    // `presentations` are added to the list when the window opens, as dropped files are: the
    // files a file manager opens with Slidemint.
    explicit CToolbarListDlg(QStringList presentations = {}, QWidget *parent = nullptr);
    ~CToolbarListDlg() override;

    // Converts the list on the progress dialog's worker thread (see engine/ListConversion.h).
    bool ConvertList(ProgressThreadData &threadData) override;
    void ShowOptions() override;
    // Gives up the office call under way, so a stopped conversion ends promptly. The one place
    // that abandons a conversion's work: the progress dialog's Stop, the end of the window from
    // outside and a signal during a command-line conversion all come here. Safe from any thread.
    void AbandonConversion() override;

    CConversionLog *conversionLog() override { return &conversionLogObject(); }

protected:
    bool OnInitDialog() override;

private:
    // Lets go of the office's application, presentations and presentation, in that order.
    void ReleaseOffice();

    QStringList m_presentations;
};
