#pragma once

#include "log/CConversionLog.h"
#include "ui/main/ListParams.h"

#include <QDialog>

struct ProgressThreadData;

// The generic main window: a fixed-size dialog with the list of presentations and the conversion
// log. The product's window derives from it and supplies the conversion work and the options.
class CTBListGuiBaseDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTBListGuiBaseDlg(QWidget *parent = nullptr);
    ~CTBListGuiBaseDlg() override;

    // Initialises the window, then runs it modally; gives the dialog result.
    int DoModal();

    // The list conversion, run on the progress dialog's worker thread; here it does nothing.
    virtual bool ConvertList(ProgressThreadData &threadData);
    // Opens the options; here it does nothing.
    virtual void ShowOptions();

    CConversionLog &conversionLogObject() { return m_log; }
    ConversionList &entries() { return m_entries; }

protected:
    virtual bool OnInitDialog();

private:
    CConversionLog m_log;
    ConversionList m_entries;
};
