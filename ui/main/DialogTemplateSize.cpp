#include "ui/main/DialogTemplateSize.h"

#include <QFontMetrics>

using namespace Qt::StringLiterals;

QSize DialogTemplateSize(const QFont &font, int widthUnits, int heightUnits)
{
    const QFontMetrics metrics(font);
    // The average over the 52 Latin letters, rounded, as the dialog manager measures it.
    const int letters =
        metrics.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s);
    const int baseX = qMax(1, (letters / 26 + 1) / 2);
    const int baseY = qMax(1, metrics.height());
    return {widthUnits * baseX / 4, heightUnits * baseY / 8};
}
