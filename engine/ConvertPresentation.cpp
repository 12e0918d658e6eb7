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

using namespace Qt::StringLiterals;

QString TemporaryPostScriptPath()
{
    const QString folder = GetTempFolder();
    return folder.isEmpty() ? QString() : folder + u"temp0001.ps"_s;
}

bool ConvertPresentation(const QString &sourcePath, const QString &destinationPath,
                         ConversionHost &mainWindow, int formatCode)
{
    if (formatCode <= 0 || formatCode > OutputFormatCount) {
        mainWindow.noteFailure(
            u"%1 names no known image format (use .jpg, .tif, .bmp, .png, .pcx, .ps or .eps)"_s.arg(
                destinationPath));
        return false;
    }
    // Never fall back to a fixed name in the current folder: without the private folder there is
    // no safe place for the printed file.
    const QString postScriptPath = TemporaryPostScriptPath();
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
    // A destination folder that does not exist yet is made, as "-o out/deck.png" asks for.
    const QString outputFolder = QFileInfo(destinationPath).absolutePath();
    if (!QDir().mkpath(outputFolder)) {
        mainWindow.noteFailure(u"the folder %1 cannot be created"_s.arg(outputFolder));
        QFile::remove(postScriptPath);
        return false;
    }
    const bool rendered = mainWindow.renderPostScript(postScriptPath, destinationPath, formatCode);
    if (!rendered && mainWindow.lastFailure().isEmpty())
        mainWindow.noteFailure(u"the images could not be written to %1"_s.arg(destinationPath));
    QFile::remove(postScriptPath);
    return rendered;
}
