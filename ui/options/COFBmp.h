#pragma once

#include "ui/options/COFRasterPage.h"

// The BMP page: resolution and colour choice.
class COFBmp : public COFRasterPage
{
    Q_OBJECT

public:
    explicit COFBmp(QWidget *parent = nullptr);
};
