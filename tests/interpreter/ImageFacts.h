#pragma once

#include <QByteArray>

// What a test needs to know about a rendered file, read from its header: the kind of file and
// the pixel size. Kind is "jpeg", "tiff", "bmp", "png", "pcx", "ps", "eps" or empty.
struct ImageFacts
{
    QByteArray kind;
    int width = 0;
    int height = 0;
};

ImageFacts readImageFacts(const QByteArray &bytes);
