/*
 * Pixel helpers for widget tests: grab a widget as an RGB32 image, then count exact colour matches
 * or find the box enclosing matching pixels.
 */
#include "tests/controls/WidgetPixels.h"

#include <QPixmap>
#include <QWidget>

namespace controlstest {

QImage paint(QWidget *widget)
{
    QPixmap pixmap = widget->grab();
    pixmap.setDevicePixelRatio(1);
    // RGB32 stores every pixel opaque, so pixelColor compares equal to opaque QColor values.
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

int countPixels(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

QRect boundingBox(const QImage &image, const std::function<bool(QColor)> &wanted)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Uniting 1×1 boxes into a null QRect makes the first match the start of the box.
            if (wanted(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace controlstest
