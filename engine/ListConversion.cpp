#include "engine/ListConversion.h"

#include "engine/ConversionHost.h"
#include "engine/ConvertPresentation.h"
#include "engine/OutputNaming.h"
#include "engine/printing/PowerPointPrinting.h"
#include "log/CConversionLog.h"
#include "platform/DesktopLauncher.h"
#include "settings/ConversionSettings.h"
#include "ui/main/ListParams.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QString ConvertingStatusText(const QString &fileName)
{
    return QString(u"Current Converting .."_s + fileName).left(127);
}

QString ConversionLogLine(const QString &sourcePath, const QString &destinationPath, bool converted)
{
    return (converted ? u"%1 was converted into %2 successfully"_s
                      : u"%1 was converted into %2, failed"_s)
        .arg(sourcePath, FirstPageFileName(destinationPath));
}

bool ConvertList(ConversionHost &mainWindow, ConversionList &list, ListProgress &progress)
{
    if (!PrepareConversion(mainWindow))
        return false;
    const qsizetype count = list.size();
    qsizetype index = 0;
    for (const auto &entry : list) {
        if (progress.stopRequested())
            break;
        ++index;
        const QString text = ConvertingStatusText(entry->fileName);
        if (progress.canReport())
            progress.setPercent(static_cast<int>(index * 100 / count));
        if (progress.canReport())
            progress.setText(text);
        if (entry->status == Completed)
            continue;
        const QString source = entry->filePath;
        QString destination;
        mainWindow.clearFailure();
        if (!MakeOutputPath(destination, source, mainWindow))
            continue;
        const bool converted = ConvertPresentation(source, destination, mainWindow,
                                                   ConversionSettings().nFileFormat + 1);
        entry->status = converted ? Completed : Failed;
        if (CConversionLog *log = mainWindow.conversionLog())
            log->WriteLogLine(ConversionLogLine(source, destination, converted));
    }
    const ConversionSettingsRecord &settings = ConversionSettings();
    if (settings.bExplorer && !progress.stopRequested())
        platform::desktopLauncher().openUrl(QUrl::fromLocalFile(settings.strFolder));
    QuitPowerPoint(mainWindow);
    return true;
}
