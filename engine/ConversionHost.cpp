#include "engine/ConversionHost.h"

#include "engine/PresentationProgress.h"
#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderPrintFile.h"

bool ConversionHost::renderPrintFile(const QString &printFilePath, const QString &destinationPath,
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
    return RenderPrintFile(printFilePath, interpreter, destinationPath, formatCode, error,
                           progress);
}
