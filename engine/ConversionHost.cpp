#include "engine/ConversionHost.h"

#include "engine/PresentationProgress.h"
#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderPostScript.h"

bool ConversionHost::renderPostScript(const QString &postScriptPath, const QString &destinationPath,
                                      int formatCode, QString *error)
{
    const auto turn = TakeInterpreterTurn();
    ChoosePdfInterpreter();
    CAPI interpreter;
    RenderProgress progress;
    if (presentationProgress) {
        progress = [observer = presentationProgress](int done, int total) {
            observer->pagesRendered(done, total);
        };
    }
    return RenderPostScript(postScriptPath, interpreter, destinationPath, formatCode, error,
                            progress);
}
