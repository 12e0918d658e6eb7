/*
 * Turns dialog-unit layouts into pixels for one font. The constructor measures the font once, and
 * every conversion scales by those bases with truncating integer division.
 */
#include "ui/controls/DialogUnits.h"

#include <QFontMetrics>

using namespace Qt::StringLiterals;

DialogUnits::DialogUnits(const QFont &font)
{
    // The average width over the 52 Latin letters, rounded, as the dialog manager measures it.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s);
    // For example, letters 364 pixels wide give 364 / 26 = 14, then (14 + 1) / 2 = 7, which is
    // their average width rounded.
    m_baseX = qMax(1, (letters / 26 + 1) / 2);
    m_baseY = qMax(1, metrics.height());
}

int DialogUnits::x(int units) const
{
    return units * m_baseX / 4;
}

int DialogUnits::y(int units) const
{
    return units * m_baseY / 8;
}

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return {x(left), y(top), x(width), y(height)};
}

QSize DialogUnits::size(int width, int height) const
{
    return {x(width), y(height)};
}
