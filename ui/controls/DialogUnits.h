#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog templates are laid out in dialog units: a quarter of the dialog font's average character
// width across, an eighth of its height down. Converting with the font the dialog really uses
// keeps every text inside its control, whatever font the desktop gives.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont &font);

    int x(int units) const;
    int y(int units) const;
    QRect rect(int left, int top, int width, int height) const;
    QSize size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};
