#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// What a test needs to know about a file the program wrote: its kind, its pixel size, how many
// bits a pixel takes in the file, and its pixels, so that a test sees what the user would see.
// Every raster format we write is read back: PNG, JPEG and BMP through Qt, TIFF through libtiff,
// PCX by a reader of our own (Qt reads neither).
struct ImageFacts
{
    QByteArray kind; // "jpeg", "tiff", "bmp", "png", "pcx", "ps", "eps", or empty
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // as stored: 24 for 8-bit RGB, 12 for 4-bit RGB, 1 for bilevel
    int pages = 0;        // TIFF directories, PostScript pages; 1 for the other kinds
    QImage image;         // the first page's pixels as RGB; null for PostScript and EPS
};

ImageFacts readImageFacts(const QByteArray &bytes);
ImageFacts readImageFactsOf(const QString &path);

// What the pixels of a page hold. Flat is one colour only: a blank page.
enum class Tones { Flat, BlackAndWhite, Grey, Colour };
Tones tonesOf(const QImage &image);
const char *tonesName(Tones tones);

// Whether anything was drawn: the page is not one flat colour.
inline bool drawn(const ImageFacts &facts)
{
    return !facts.image.isNull() && tonesOf(facts.image) != Tones::Flat;
}
