#pragma once

#include <QTableWidget>

// The main window's list. It runs from edge to edge of the window without a frame of its own, so
// the style's focus frame has nothing to draw on; while the list has the keyboard focus it draws
// a frame in the highlight colour along the edges of its rows area, also when it has no rows.
class ConversionListView : public QTableWidget
{
    Q_OBJECT

public:
    using QTableWidget::QTableWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
