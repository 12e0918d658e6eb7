/*
 * Paints the option page icons with QPainter on a 32 × 32 grid of device-independent pixels.
 * OptionPageIcon looks the id up in a table of band colours and letters. General has no entry and
 * gets a folder. Every id in the table gets a folded sheet, a mark for its kind, and a coloured
 * band naming the format. Unknown ids return a null pixmap before any painting.
 */
#include "ui/options/PageIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// A sheet of paper with a folded top-right corner, on the 32 × 32 grid.
void drawSheet(QPainter &p, QPointF offset = {})
{
    QPainterPath sheet;
    // Coordinates end in .5 so that 1-pixel strokes fall on pixel centres and stay sharp at ratio
    // 1.
    sheet.moveTo(QPointF(6.5, 2.5) + offset);
    sheet.lineTo(QPointF(20.5, 2.5) + offset);
    sheet.lineTo(QPointF(26.5, 8.5) + offset);
    sheet.lineTo(QPointF(26.5, 29.5) + offset);
    sheet.lineTo(QPointF(6.5, 29.5) + offset);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    // The fold path is left open: the fill still closes it as a triangle, while the pen draws only
    // its two inner edges.
    QPainterPath fold;
    fold.moveTo(QPointF(20.5, 2.5) + offset);
    fold.lineTo(QPointF(20.5, 8.5) + offset);
    fold.lineTo(QPointF(26.5, 8.5) + offset);
    p.setBrush(QColor(0xdd, 0xdd, 0xdd));
    p.drawPath(fold);
}

// A small landscape, the mark of the picture formats.
void drawPicture(QPainter &p)
{
    // The picture fills y 9 to 18, above the band that is drawn later from y 19.
    const QRectF frame(9, 9, 15, 9);
    // No outline: the sky, sun and hill are fills only.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9c, 0xd3, 0xf5));
    p.drawRect(frame);
    p.setBrush(QColor(0xf7, 0xc9, 0x3e));
    p.drawEllipse(QPointF(20, 11.5), 1.8, 1.8);
    QPainterPath hill;
    hill.moveTo(9, 18);
    hill.lineTo(13.5, 12.5);
    hill.lineTo(17, 15.5);
    hill.lineTo(19, 14);
    hill.lineTo(24, 18);
    hill.closeSubpath();
    p.setBrush(QColor(0x4c, 0xa6, 0x4c));
    p.drawPath(hill);
}

// Lines of text, the mark of the PostScript formats.
void drawTextLines(QPainter &p)
{
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // Lines at y 10, 13 and 16; the last one is shorter, ending at x 18 instead of 23.
    for (int y : {10, 13, 16})
        p.drawLine(QPointF(10, y + 0.5), QPointF(y == 16 ? 18 : 23, y + 0.5));
}

// A curve with its control handles, the mark of the vector drawing in an EPS file.
void drawCurve(QPainter &p)
{
    // The handles are drawn first in a thin grey pen, so the darker curve covers their ends.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 0.8));
    p.drawLine(QPointF(10, 17), QPointF(13, 9));
    p.drawLine(QPointF(23, 17), QPointF(20, 9));
    QPainterPath curve;
    curve.moveTo(10, 17);
    // The control points are the handle ends, so the curve is tangent to each handle where it
    // meets it.
    curve.cubicTo(13, 9, 20, 9, 23, 17);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4));
    // No fill; drawSheet left the brush grey, which would otherwise fill the curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

// The band across the sheet naming the format.
void drawBand(QPainter &p, const QColor &colour, const QString &letters)
{
    const QRectF band(3, 19, 26, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(band, 1.5, 1.5);
    QFont font(u"DejaVu Sans"_s);
    // Four letters (TIFF) get a 7-pixel font and three or fewer an 8-pixel one, so the word fits
    // the band, which is 26 wide.
    font.setPixelSize(letters.size() > 3 ? 7 : 8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, letters);
}

void drawFolder(QPainter &p)
{
    // Painted back to front: the back panel, then a sheet sticking out of it, then the front flap
    // over the lower part of the sheet.
    const QColor edge(0xb0, 0x80, 0x10);
    QPainterPath back;
    back.moveTo(2.5, 8.5);
    back.lineTo(11.5, 8.5);
    back.lineTo(14.5, 11.5);
    back.lineTo(29.5, 11.5);
    back.lineTo(29.5, 27.5);
    back.lineTo(2.5, 27.5);
    back.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(0xe8, 0xa8, 0x20));
    p.drawPath(back);
    // A sheet standing in the folder: the output that goes there.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.drawRect(QRectF(7.5, 5.5, 15, 12));
    // A vertical gradient over the flap's height, lighter at the top.
    QLinearGradient front(0, 14, 0, 28);
    front.setColorAt(0, QColor(0xff, 0xd8, 0x60));
    front.setColorAt(1, QColor(0xf0, 0xb4, 0x29));
    p.setPen(QPen(edge, 1));
    p.setBrush(front);
    QPainterPath flap;
    flap.moveTo(2.5, 27.5);
    flap.lineTo(5.5, 14.5);
    // The top edge reaches x 31, past the back's right edge at 29.5, so the flap leans outward.
    flap.lineTo(31.0, 14.5);
    flap.lineTo(29.5, 27.5);
    flap.closeSubpath();
    p.drawPath(flap);
}

} // namespace

QPixmap OptionPageIcon(int iconId, qreal devicePixelRatio)
{
    struct Look
    {
        int id;
        QColor band;
        const char16_t *letters;
    };
    static const Look looks[] = {
        {IconJpg, QColor(0xc0, 0x39, 0x2b), u"JPG"}, {IconTiff, QColor(0x7d, 0x3c, 0x98), u"TIFF"},
        {IconPng, QColor(0x21, 0x6f, 0xb8), u"PNG"}, {IconPcx, QColor(0x13, 0x8d, 0x75), u"PCX"},
        {IconPs, QColor(0x2c, 0x3e, 0x50), u"PS"},   {IconEps, QColor(0xd3, 0x5b, 0x00), u"EPS"},
    };
    // Linear search of the six entries; an id that is not in the table leaves look null.
    const Look *look = nullptr;
    for (const Look &candidate : looks) {
        if (candidate.id == iconId)
            look = &candidate;
    }
    // Unknown ids stop here, before any pixmap is allocated.
    if (!look && iconId != IconGeneral)
        return {};

    // Example: at ratio 2 the pixmap is 64 × 64 device pixels. setDevicePixelRatio makes it lay
    // out as 32 × 32 while the painter keeps the 32-unit grid.
    QPixmap pixmap(QSize(OptionPageIconSize, OptionPageIconSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // Transparent, so only the painted shapes cover whatever lies behind the icon.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (!look) {
        drawFolder(p);
        return pixmap;
    }
    // Drawn first, shifted 2 right and 1 up, so the front sheet covers most of it.
    if (iconId == IconTiff)
        drawSheet(p, QPointF(2, -1)); // a second page behind: TIFF holds many pages
    drawSheet(p);
    if (iconId == IconPs)
        drawTextLines(p);
    else if (iconId == IconEps)
        drawCurve(p);
    else
        drawPicture(p);
    // Painted last so that the band lies over the lower part of the sheet.
    drawBand(p, look->band, QString::fromUtf16(look->letters));
    return pixmap;
}
