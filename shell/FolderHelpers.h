#pragma once

#include <QString>

// Folder and file helpers. Stateless; failures give an empty text or false, never a message.
// Paths use '/', and folder results come without a trailing separator unless stated.

// The folder of the running executable; the root gives an empty text.
QString GetModuleFolder();

// `path` ending in exactly one added '/' unless it already ends in one (an empty path gives "/").
QString AppendPathSeparator(const QString &path);

// True when `path` names a file that can be opened for reading; folders give false.
bool FileExists(const QString &path);

// The user's private temporary folder, ending in '/', or an empty text.
QString GetTempFolder();

// The program's system folder (inkvane.ini, the printer registrations, system.reg).
QString GetSystemFolder();

// The shell folder identifiers that the program asks for.
constexpr int CSIDL_PERSONAL = 5;

// The path of a special folder; only CSIDL_PERSONAL (the documents folder) is known here, any
// other identifier gives an empty text.
QString GetSpecialFolderPath(int folderId);
