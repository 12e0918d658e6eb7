/*
 * Draws a 2-pixel highlight-coloured frame over the table's own painting while the list has focus;
 * each focus change repaints the viewport so the frame appears and goes.
 */
#include "ui/main/ConversionListView.h"

#include <QPainter>

void ConversionListView::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    constexpr int penWidth = 2;
    painter.setPen(QPen(palette().color(QPalette::Highlight), penWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the whole stroke lies inside the viewport.
    painter.drawRect(
        viewport()->rect().adjusted(penWidth / 2, penWidth / 2, -penWidth / 2, -penWidth / 2));
}

void ConversionListView::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    viewport()->update();
}

void ConversionListView::focusOutEvent(QFocusEvent *event)
{
    QTableWidget::focusOutEvent(event);
    viewport()->update();
}
