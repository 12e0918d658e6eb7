#pragma once

#include "ui/options/COFRasterPage.h"

// The PNG page: resolution and colour choice.
class COFPng : public COFRasterPage
{
    Q_OBJECT

public:
    explicit COFPng(QWidget *parent = nullptr);
};
