#pragma once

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
};

inline constexpr std::array<ToolbarSlot, 11> ToolbarSlots{{
    {CommandAddFiles, u"+ Files", 44, u"Add files to the convert list"},
    {CommandAddFolder, u"+ Folder", 49, u"Add the whole files in the folder to the convert list"},
    {CommandConvert, u"Convert", 24, u"Convert the files now"},
    {0, nullptr, -1, nullptr},
    {CommandOptions, u"Options", 34, u"Settings for converting"},
    {CommandLog, u"Log", 57, u"Open the log folder"},
    {0, nullptr, -1, nullptr},
    {CommandHelp, u"Help", 5, u"Get help"},
    {CommandAbout, u"About", 61, u"Who make this program"},
    {0, nullptr, -1, nullptr},
    {CommandExit, u"Exit", 45, u"Exits application"},
}};
