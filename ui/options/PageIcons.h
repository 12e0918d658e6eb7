#pragma once

#include <QPixmap>

// The icons of the option pages, known by their resource ids.
enum OptionPageIconId : int {
    IconJpg = 210,
    IconGeneral = 213,
    IconTiff = 214,
    IconEps = 215,
    IconPs = 216,
    IconPng = 3009,
    IconPcx = 3010,
};

// Icons are this many device-independent pixels square.
constexpr int OptionPageIconSize = 32;

// The icon `iconId`, drawn for a screen of `devicePixelRatio`; a null pixmap for an unknown id.
QPixmap OptionPageIcon(int iconId, qreal devicePixelRatio = 1.0);
