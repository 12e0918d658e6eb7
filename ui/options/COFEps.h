#pragma once

#include "ui/options/COFLevelPage.h"

// The Encapsulated PostScript page: the language level.
class COFEps : public COFLevelPage
{
    Q_OBJECT

public:
    explicit COFEps(QWidget *parent = nullptr);
};
