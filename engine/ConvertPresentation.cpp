#include "engine/ConvertPresentation.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "engine/interpreter/PdfToPostScript.h"
#include "engine/printing/PowerPointPrinting.h"
#include "settings/OutputFormat.h"
#include "shell/FolderHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

QString TemporaryPostScriptPath(int number)
{
    const QString folder = GetTempFolder();
    return folder.isEmpty() ? QString()
                            : folder + u"temp%1.ps"_s.arg(number, 4, 10, QLatin1Char('0'));
}

bool PrintPresentation(const QString &sourcePath, const QString &destinationPath,
                       ConversionHost &mainWindow, int formatCode, const QString &postScriptPath)
{
    if (formatCode <= 0 || formatCode > OutputFormatCount) {
        mainWindow.noteFailure(
            u"%1 names no known image format (use .jpg, .tif, .bmp, .png, .pcx, .ps or .eps)"_s.arg(
                destinationPath));
        return false;
    }
    // Never fall back to a fixed name in the current folder: without the private folder there is
    // no safe place for the printed file.
    if (postScriptPath.isEmpty()) {
        mainWindow.noteFailure(u"the private temporary folder cannot be used"_s);
        return false;
    }
    // A file left by an earlier failed run must not pass as this run's output.
    QFile::remove(postScriptPath);

    const CommandLineOptionsRecord &options = CommandLineOptions();
    const PrintJobFormat printJob(formatCode);
    if (!PrintToPostScript(mainWindow, sourcePath, options.firstPage, options.lastPage,
                           postScriptPath)) {
        if (mainWindow.lastFailure().isEmpty())
            mainWindow.noteFailure(u"the office could not print the presentation"_s);
        QFile::remove(postScriptPath);
        return false;
    }
    if (!WaitForPostScriptFile(postScriptPath)) {
        mainWindow.noteFailure(u"the printed PostScript did not arrive in time"_s);
        return false;
    }
    return true;
}

bool RenderPrintedPresentation(ConversionHost &mainWindow, const QString &postScriptPath,
                               const QString &destinationPath, int formatCode, QString &error)
{
    const auto removePrinted = qScopeGuard([&postScriptPath] { QFile::remove(postScriptPath); });
    // A destination folder that does not exist yet is made, as "-o out/deck.png" asks for.
    const QString outputFolder = QFileInfo(destinationPath).absolutePath();
    if (!QDir().mkpath(outputFolder)) {
        error = u"the folder %1 cannot be created"_s.arg(outputFolder);
        return false;
    }
    if (mainWindow.renderPostScript(postScriptPath, destinationPath, formatCode, &error))
        return true;
    if (error.isEmpty())
        error = u"the images could not be written to %1"_s.arg(destinationPath);
    return false;
}

bool ConvertPresentation(const QString &sourcePath, const QString &destinationPath,
                         ConversionHost &mainWindow, int formatCode)
{
    const QString postScriptPath = TemporaryPostScriptPath();
    if (!PrintPresentation(sourcePath, destinationPath, mainWindow, formatCode, postScriptPath))
        return false;
    QString error;
    if (RenderPrintedPresentation(mainWindow, postScriptPath, destinationPath, formatCode, error))
        return true;
    mainWindow.noteFailure(error);
    return false;
}
