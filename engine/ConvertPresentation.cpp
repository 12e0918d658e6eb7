/*
 * Converts one presentation in two halves around a process-wide stop. PrintPresentation checks the
 * format code and print path and has the office write the PDF. RenderPrintedPresentation draws
 * that PDF into a staging folder beside the destination and moves each page into place.
 * StartConversionRun swaps in a fresh stop, and StopConversionUnderWay requests the current one.
 */
#include "engine/ConvertPresentation.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "engine/OutputNaming.h"
#include "engine/PresentationProgress.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "engine/printing/PowerPointPrinting.h"
#include "platform/ReplacingFile.h"
#include "platform/RunTempFolder.h"
#include "platform/automation/Automation.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The stop of the run under way, until every conversion is given a stop of its own.
std::mutex runStopMutex;
// Held by shared_ptr, so a render that took the old stop keeps it alive after StartConversionRun
// replaces it.
std::shared_ptr<ConversionStop> runStop = std::make_shared<ConversionStop>();

std::shared_ptr<ConversionStop> stopOfRun()
{
    const std::lock_guard lock(runStopMutex);
    return runStop;
}

} // namespace

QString TemporaryPrintPath(int number)
{
    const QString folder = platform::runTempFolder();
    // Number 7 gives print0007.pdf: four digits, base 10, padded with zeros.
    return folder.isEmpty() ? QString()
                            : folder + u"print%1.pdf"_s.arg(number, 4, 10, QLatin1Char('0'));
}

bool PrintPresentation(const QString &sourcePath, const QString &destinationPath,
                       ConversionHost &mainWindow, int formatCode, const QString &printPath)
{
    if (formatCode <= 0 || formatCode > OutputFormatCount) {
        mainWindow.noteFailure(
            u"%1 names no known image format (use .jpg, .tif, .bmp, .png, .pcx, .ps or .eps)"_s.arg(
                destinationPath));
        return false;
    }
    // Never fall back to a fixed name in the current folder: without the private folder there is
    // no safe place for the printed file.
    if (printPath.isEmpty()) {
        mainWindow.noteFailure(u"the private temporary folder cannot be used"_s);
        return false;
    }
    // A file left by an earlier failed run must not pass as this run's output.
    QFile::remove(printPath);

    const CommandLineOptionsRecord &options = CommandLineOptions();
    if (!PrintToPdf(mainWindow, sourcePath, options.firstPage, options.lastPage, printPath)) {
        // A more specific reason noted during printing is kept.
        if (mainWindow.lastFailure().isEmpty())
            mainWindow.noteFailure(u"the office could not print the presentation"_s);
        QFile::remove(printPath);
        return false;
    }
    if (!WaitForPrintFile(printPath)) {
        mainWindow.noteFailure(u"the printed file did not arrive in time"_s);
        return false;
    }
    return true;
}

bool RenderPrintedPresentation(ConversionHost &mainWindow, const QString &printPath,
                               const QString &destinationPath, int formatCode, QString &error)
{
    // The print file is removed on every return, whether the render succeeds or fails.
    const auto removePrinted = qScopeGuard([&printPath] { QFile::remove(printPath); });
    // A destination folder that does not exist yet is made, as "-o out/deck.png" asks for.
    const QString outputFolder = QFileInfo(destinationPath).absolutePath();
    if (!QDir().mkpath(outputFolder)) {
        error = u"the folder %1 cannot be created"_s.arg(outputFolder);
        return false;
    }
    // The pages are drawn beside the destination and moved into place once they are whole.
    QTemporaryDir staging(outputFolder + u"/.slidemint-render-XXXXXX"_s);
    if (!staging.isValid()) {
        error = u"the folder %1 cannot be written"_s.arg(outputFolder);
        return false;
    }
    const std::shared_ptr<ConversionStop> stop = stopOfRun();
    RenderJob job;
    job.printFile = printPath;
    // Format codes start at 1 and the enum at 0, so code 1 becomes the first enumerator.
    job.format = static_cast<OutputFormat>(formatCode - 1);
    job.settings = ConversionSettings();
    job.stagingFolder = staging.path();
    job.pageCount = CountPdfPages(printPath);
    const bool pattern = NamesPageFiles(destinationPath);
    // Pages go to separate files when the destination is a page pattern, or when more than one
    // page goes to a format that holds one picture. For example, a three-page deck in such a
    // format gives three files.
    job.pageFiles = pattern || (job.pageCount > 1 && HoldsOnePicture(job.format));
    job.stop = stop.get();
    const QStringList staged = mainWindow.renderPrintFile(job, &error);
    if (staged.isEmpty()) {
        // The renderer's own reason is kept; the general one is only a fallback.
        if (error.isEmpty())
            error = u"the images could not be written to %1"_s.arg(destinationPath);
        return false;
    }
    const QString extension = PathExtension(destinationPath);
    for (qsizetype page = 0; page < staged.size(); ++page) {
        // Page index 0 becomes 0001, so twelve pages to deck.png without a pattern go to
        // deck_0001.png through deck_0012.png.
        const QString number = u"%1"_s.arg(page + 1, 4, 10, QLatin1Char('0'));
        QString target = destinationPath;
        if (pattern)
            target = PageFileName(destinationPath, number);
        else if (job.pageFiles)
            target = destinationPath.chopped(extension.size()) + u'_' + number + extension;
        // A failed move ends the loop; pages already moved stay, and the rest are removed with the
        // staging folder.
        if (!platform::moveFileIntoPlace(staged[page], target, &error))
            return false;
    }
    return true;
}

bool ConvertPresentation(const QString &sourcePath, const QString &destinationPath,
                         ConversionHost &mainWindow, int formatCode)
{
    PresentationProgress *progress = mainWindow.presentationProgress;
    if (progress)
        progress->printing(sourcePath);
    // The progress hears finished() on every return, including the early ones.
    const auto finished = qScopeGuard([progress] {
        if (progress)
            progress->finished();
    });
    // The default number is used each time, so every call prints to print0001.pdf.
    const QString printPath = TemporaryPrintPath();
    if (!PrintPresentation(sourcePath, destinationPath, mainWindow, formatCode, printPath))
        return false;
    QString error;
    if (RenderPrintedPresentation(mainWindow, printPath, destinationPath, formatCode, error))
        return true;
    // Only the render half reports through `error`; the print half notes its reason on the host
    // itself.
    mainWindow.noteFailure(error);
    return false;
}

void StopConversionUnderWay()
{
    stopOfRun()->request();
    // Sets the flag for the steps that watch it and abandons the office call under way.
    platform::automation::AbandonCurrentCall();
}

void StartConversionRun()
{
    const std::lock_guard lock(runStopMutex);
    // Makes a new stop rather than resetting the old one, so a render still holding the earlier
    // stop keeps its requested state.
    runStop = std::make_shared<ConversionStop>();
}
