#pragma once

#include <QIcon>

// The program's icon (a slide turning into a picture), at every size the resources hold, for the
// window frames, the banner of the About box and the desktop.
QIcon ApplicationIcon();
