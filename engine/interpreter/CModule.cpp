/*
 * Finds the interpreter library's paths, loads it on demand, and unloads it when the module is
 * destroyed.
 */
#include "engine/interpreter/CModule.h"

#include "engine/interpreter/LocateInterpreter.h"
#include "platform/UserPrompt.h"

using namespace Qt::StringLiterals;

CModule::~CModule()
{
    moduleHandle.unload();
}

bool CModule::LoadModule()
{
    if (!LocateInterpreter(includePath, libraryPath)) {
        platform::showMessage(u"LoadModule failed."_s, u"Slidemint"_s);
        return false;
    }
    // libraryPath stays filled even when this load fails.
    return moduleHandle.load(libraryPath);
}
