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
#include <thread>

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

namespace {

// Sets an attempted entry's status and writes its log line.
void RecordResult(ConversionHost &mainWindow, ListParams &entry, const QString &destination,
                  bool converted)
{
    entry.status = converted ? Completed : Failed;
    if (CConversionLog *log = mainWindow.conversionLog())
        log->WriteLogLine(ConversionLogLine(entry.filePath, destination, converted));
}

// Renders one printed entry on a thread of its own while the office prints the next entry: the
// office works in a process of its own, so the two stages run side by side.
class BackgroundRender
{
public:
    explicit BackgroundRender(ConversionHost &mainWindow)
        : m_mainWindow(mainWindow)
    {}
    ~BackgroundRender() { finish(); }
    BackgroundRender(const BackgroundRender &) = delete;
    BackgroundRender &operator=(const BackgroundRender &) = delete;

    // Starts rendering `entry`'s printed file; the one before must have finished.
    void start(ListParams &entry, const QString &printPath, const QString &destination,
               int formatCode)
    {
        m_entry = &entry;
        m_destination = destination;
        m_thread = std::thread([this, printPath, formatCode] {
            QString error;
            m_rendered = RenderPrintedPresentation(m_mainWindow, printPath, m_destination,
                                                   formatCode, error);
        });
    }

    // Whether the render under way writes `destination`.
    bool writes(const QString &destination) const
    {
        return m_thread.joinable() && destination == m_destination;
    }

    // Waits for the render under way, if any, and records its entry's result.
    void finish()
    {
        if (!m_thread.joinable())
            return;
        m_thread.join();
        RecordResult(m_mainWindow, *m_entry, m_destination, m_rendered);
        m_entry = nullptr;
    }

private:
    ConversionHost &m_mainWindow;
    ListParams *m_entry = nullptr;
    QString m_destination;
    bool m_rendered = false;
    std::thread m_thread;
};

} // namespace

bool ConvertList(ConversionHost &mainWindow, ConversionList &list, ListProgress &progress)
{
    StartConversionRun();
    if (!PrepareConversion(mainWindow))
        return false;
    const qsizetype count = list.size();
    const int formatCode = ConversionSettings().nFileFormat + 1;
    BackgroundRender render(mainWindow);
    // The entry being printed and the one being rendered use two temporary files in turn.
    int printFile = 1;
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
        // An entry named like the one still rendering waits for it, so that the question whether
        // to replace the file sees that entry's output.
        if (render.writes(SettingsOutputPath(entry->filePath)))
            render.finish();
        QString destination;
        mainWindow.clearFailure();
        if (!MakeOutputPath(destination, entry->filePath, mainWindow))
            continue;
        const QString printPath = TemporaryPrintPath(printFile);
        const bool printed =
            PrintPresentation(entry->filePath, destination, mainWindow, formatCode, printPath);
        // Results are recorded in list order: the entry before first.
        render.finish();
        if (!printed) {
            RecordResult(mainWindow, *entry, destination, false);
            continue;
        }
        render.start(*entry, printPath, destination, formatCode);
        printFile = 3 - printFile;
    }
    // The office quits while the last entry renders.
    QuitPowerPoint(mainWindow);
    render.finish();
    const ConversionSettingsRecord &settings = ConversionSettings();
    if (settings.bExplorer && !progress.stopRequested())
        platform::desktopLauncher().openUrl(QUrl::fromLocalFile(settings.strFolder));
    return true;
}
