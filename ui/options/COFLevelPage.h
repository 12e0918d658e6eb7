#pragma once

#include "ui/options/COFormatPage.h"

// A PostScript page: the list of language levels (list 205) with a note that Ghostscript writes
// level 2, nothing else to exchange.
class COFLevelPage : public COFormatPage
{
    Q_OBJECT

protected:
    COFLevelPage(int templateId, int iconId, const QString &heading, QWidget *parent);

    bool DoDataExchange(CDataExchange &dx) override;
};
