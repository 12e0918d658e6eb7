#include "ui/controls/ApplicationIcon.h"

using namespace Qt::StringLiterals;

// Resources compiled into a static library register only when something names them.
static void registerResources()
{
    Q_INIT_RESOURCE(slidemint);
}

QIcon ApplicationIcon()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
    // Rendered pictures rather than the drawing itself, so no SVG support is needed at run time.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/slidemint-%1.png"_s.arg(size), QSize(size, size));
    return icon;
}
