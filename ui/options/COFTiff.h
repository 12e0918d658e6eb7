#pragma once

#include "ui/options/COFRasterPage.h"

// The TIFF page: resolution and colour choice.
class COFTiff : public COFRasterPage
{
    Q_OBJECT

public:
    explicit COFTiff(QWidget *parent = nullptr);
};
