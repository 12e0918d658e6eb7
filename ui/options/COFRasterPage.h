#pragma once

#include "settings/OutputFormat.h"
#include "ui/options/COFormatPage.h"

class QLineEdit;

// A page of a raster format: the resolution box (edit 1004) and the list of the format's colour
// choices.
class COFRasterPage : public COFormatPage
{
    Q_OBJECT

public:
    // Dots per inch, moved to and from edit box 1004.
    qint32 resolution = 0;

    QLineEdit *resolutionBox() const { return m_resolutionBox; }

protected:
    COFRasterPage(int templateId, int iconId, const QString &heading, OutputFormat format,
                  int listId, QWidget *parent);

    bool DoDataExchange(CDataExchange &dx) override;

private:
    QLineEdit *m_resolutionBox;
};
