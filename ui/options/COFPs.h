#pragma once

#include "ui/options/COFLevelPage.h"

// The PostScript page: the language level.
class COFPs : public COFLevelPage
{
    Q_OBJECT

public:
    explicit COFPs(QWidget *parent = nullptr);
};
