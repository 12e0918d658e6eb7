#pragma once

#include <QKeyCombination>
#include <array>

// The main window's command numbers. The toolbar, the context menu and the tests name commands
// by these numbers (each action's object name is "command<number>").
enum MainWindowCommand : int {
    CommandAddFiles = 105,
    CommandConvert = 106,
    CommandOptions = 107,
    CommandHelp = 108,
    CommandAbout = 109,
    CommandExit = 112,
    CommandAddFolder = 113,
    CommandLog = 115,
    CommandListAddFile = 32795,
    CommandListRemoveFile = 32796,
};

// One slot of the toolbar, left to right; a command of 0 is a separator.
struct ToolbarSlot
{
    int command;
    const char16_t *text;
    int image; // index into the toolbar's picture strip
    const char16_t *toolTip;
    // The command's key in the window: the desktop's usual one where there is one.
    QKeyCombination key;
};

inline constexpr std::array<ToolbarSlot, 11> ToolbarSlots{{
    {CommandAddFiles, u"+ Files", 44, u"Add files to the convert list", Qt::CTRL | Qt::Key_O},
    {CommandAddFolder, u"+ Folder", 49, u"Add the whole files in the folder to the convert list",
     Qt::CTRL | Qt::SHIFT | Qt::Key_O},
    {CommandConvert, u"Convert", 24, u"Convert the files now", Qt::CTRL | Qt::Key_R},
    {0, nullptr, -1, nullptr, {}},
    {CommandOptions, u"Options", 34, u"Settings for converting", Qt::CTRL | Qt::Key_Comma},
    {CommandLog, u"Log", 57, u"Open the log folder", Qt::CTRL | Qt::Key_L},
    {0, nullptr, -1, nullptr, {}},
    {CommandHelp, u"Help", 5, u"Get help", QKeyCombination(Qt::Key_F1)},
    {CommandAbout, u"About", 61, u"Who make this program", Qt::SHIFT | Qt::Key_F1},
    {0, nullptr, -1, nullptr, {}},
    {CommandExit, u"Exit", 45, u"Exits application", Qt::CTRL | Qt::Key_Q},
}};
