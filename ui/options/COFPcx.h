#pragma once

#include "ui/options/COFRasterPage.h"

// The PCX page: resolution and colour choice.
class COFPcx : public COFRasterPage
{
    Q_OBJECT

public:
    explicit COFPcx(QWidget *parent = nullptr);
};
