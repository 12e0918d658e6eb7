#pragma once

#include "platform/DynamicLibrary.h"

#include <QString>

// The interpreter library loaded at run time, and the paths found for it.
class CModule
{
public:
    CModule() = default;
    virtual ~CModule();
    CModule(const CModule &) = delete;
    CModule &operator=(const CModule &) = delete;

    // Fills includePath and libraryPath through LocateInterpreter and loads the library. When no
    // library can be found the user is told "LoadModule failed."; a library that is found but
    // does not load fails without a message. True when the library is loaded.
    bool LoadModule();

    platform::DynamicLibrary moduleHandle;
    QString libraryPath;
    // The interpreter's include folders, separated by ':'; may be empty.
    QString includePath;
};
