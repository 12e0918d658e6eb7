#pragma once

#include <QIcon>

// The toolbar's pictures by their index in the program's 65-picture strip. Where the desktop's
// icon theme has a fitting icon it is used, so the toolbar matches the rest of the desktop; our
// own 16x16 drawings stand in everywhere else. An index without a drawing gives a null icon.
QIcon ToolbarPicture(int imageIndex);

// Our own drawing at `imageIndex`, without the theme: a null icon when there is none.
QIcon DrawnToolbarPicture(int imageIndex);
