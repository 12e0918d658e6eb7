#include "ui/options/DialogUnits.h"

#include <QFontMetrics>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The average width of the Latin letters, rounded, as the platform computed its base unit.
int baseUnitX(const QWidget *widget)
{
    static const QString letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;
    const int width = widget->fontMetrics().horizontalAdvance(letters);
    return (width / 26 + 1) / 2;
}

} // namespace

int dluToPixelsX(const QWidget *widget, int units)
{
    return units * baseUnitX(widget) / 4;
}

int dluToPixelsY(const QWidget *widget, int units)
{
    return units * widget->fontMetrics().height() / 8;
}

QSize dluToPixels(const QWidget *widget, QSize units)
{
    return {dluToPixelsX(widget, units.width()), dluToPixelsY(widget, units.height())};
}
