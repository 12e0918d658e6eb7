#include "engine/ConversionHost.h"

#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/RenderPostScript.h"

bool ConversionHost::renderPostScript(const QString &postScriptPath, const QString &destinationPath,
                                      int formatCode)
{
    CAPI interpreter;
    QString error;
    const bool rendered =
        RenderPostScript(postScriptPath, interpreter, destinationPath, formatCode, &error);
    if (!rendered && !error.isEmpty())
        noteFailure(error);
    return rendered;
}
