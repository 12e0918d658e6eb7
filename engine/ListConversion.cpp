#include "engine/ListConversion.h"

#include "engine/Conversion.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionRun.h"
#include "engine/ConversionStop.h"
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

namespace {

ListStatus statusOf(const Conversion &conversion)
{
    if (conversion.converted())
        return Completed;
    return conversion.stopped() ? Stopped : Failed;
}

} // namespace

bool ConvertList(ConversionHost &mainWindow, ConversionList &list, ListProgress &progress,
                 ConversionStop &stop)
{
    ConversionRun run(mainWindow, stop);
    if (!run.prepare())
        return false;
    const qsizetype count = list.size();
    // The settings do not change while the list converts: the progress dialog is modal.
    ConversionRequest request;
    request.settings = ConversionSettings();
    const auto record = [&mainWindow, &progress](ListParams &entry, Conversion &conversion) {
        // A refusal (the user declined to replace a file) leaves the entry as it was.
        if (!conversion.attempted() && !conversion.stopped())
            return;
        entry.status = statusOf(conversion);
        if (CConversionLog *log = mainWindow.conversionLog(); log && conversion.attempted())
            log->WriteLogLine(conversion.logLine());
        progress.statusChanged();
    };
    qsizetype index = 0;
    for (const auto &entry : list) {
        if (stop.isRequested() || progress.stopRequested())
            break;
        ++index;
        const QString text = ConvertingStatusText(entry->fileName);
        if (progress.canReport())
            progress.setPercent(static_cast<int>(index * 100 / count));
        if (progress.canReport())
            progress.setText(text);
        if (entry->status == Completed)
            continue;
        request.sourcePath = entry->filePath;
        std::unique_ptr<Conversion> conversion = run.newConversion(request);
        // An entry named like the one still being drawn waits for it, so that the question
        // whether to replace the file sees that entry's output.
        if (run.queue().drawing(conversion->plannedDestination()))
            run.queue().finish();
        // A refusal (the user declined to replace a file, the file is in use) leaves the entry
        // as it was, without a log line.
        if (!conversion->plan(mainWindow))
            continue;
        ListParams &target = *entry;
        run.queue().print(std::move(conversion),
                          [&record, &target](Conversion &done) { record(target, done); });
    }
    run.end();
    const ConversionSettingsRecord &settings = ConversionSettings();
    if (settings.bExplorer && !stop.isRequested() && !progress.stopRequested())
        platform::desktopLauncher().openUrl(QUrl::fromLocalFile(settings.strFolder));
    return true;
}
