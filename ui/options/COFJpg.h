#pragma once

#include "ui/options/COFRasterPage.h"

// The JPEG page: resolution, colour choice and quality.
class COFJpg : public COFRasterPage
{
    Q_OBJECT

public:
    explicit COFJpg(QWidget *parent = nullptr);

    // JPEG quality in percent, moved to and from edit box 203.
    qint32 quality = 0;

    QLineEdit *qualityBox() const { return m_qualityBox; }

protected:
    bool DoDataExchange(CDataExchange &dx) override;

private:
    QLineEdit *m_qualityBox;
};
