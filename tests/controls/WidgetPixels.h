#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>

class QWidget;

namespace controlstest {

// The widget as it paints itself, one image pixel per widget pixel.
QImage paint(QWidget *widget);

// How many pixels of `image` have exactly `colour`.
int countPixels(const QImage &image, const QColor &colour);

// The smallest rectangle holding every pixel for which `wanted` holds; null when none does.
QRect boundingBox(const QImage &image, const std::function<bool(QColor)> &wanted);

} // namespace controlstest
