#include "engine/printing/PowerPointPrinting.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "engine/interpreter/LocateInterpreter.h"
#include "log/CConversionLog.h"
#include "platform/IniFile.h"
#include "platform/PlatformPaths.h"
#include "platform/UserPrompt.h"
#include "platform/office/PowerPointAutomation.h"
#include "settings/ProductInfo.h"
#include "shell/FolderHelpers.h"
#include "shell/ShellLaunch.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::StringLiterals;
using platform::automation::AutomationError;
using platform::automation::DispatchDriver;
using platform::automation::InvokeKind;
using platform::automation::Variant;
namespace dispid = powerpoint::dispid;

namespace {

// What a COM apartment is to the platform's automation: on Linux the layer needs nothing per
// thread, so this cannot fail.
bool InitializeAutomationForThread()
{
    return true;
}

// The presentations collection must be an object: without it every print would fail later.
std::shared_ptr<platform::automation::DispatchObject> requireObject(const Variant &result)
{
    if (result.type != Variant::Type::Dispatch || !result.dispatch)
        throw platform::automation::AutomationFailure("the server gave no object");
    return result.dispatch;
}

QString AutomationErrorText(const AutomationError &error)
{
    QString text;
    if (!error.source().isEmpty())
        text = error.source() + u" - "_s;
    return text + (error.description().isEmpty() ? u"unknown error"_s : error.description());
}

// What the user reads of a server's failure: its own words, with where it came from only when
// it gave no words.
QString UserErrorText(const AutomationError &error)
{
    return error.description().isEmpty() ? AutomationErrorText(error) : error.description();
}

// The presentation program could not be started: the reason goes to the caller (the command
// line prints it) and to the log.
void recordStartFailure(ConversionHost &mainWindow, const QString &text)
{
    mainWindow.noteFailure(text);
    if (CConversionLog *log = mainWindow.conversionLog())
        log->WriteLogLine(text);
}

} // namespace

bool PrepareConversion(ConversionHost &mainWindow)
{
    QString includePath;
    QString libraryPath;
    QString note;
    const bool located = LocateInterpreter(includePath, libraryPath, &note);
    // What the search passed over (a DLL= that names no library) and where the temporary files
    // went instead of the usual place go to the log, so that a user who wonders can read it.
    for (const QString &text : {note, platform::privateTempFolderNote()}) {
        if (CConversionLog *log = mainWindow.conversionLog(); log && !text.isEmpty())
            log->WriteLogLine(text);
    }
    if (!located) {
        const QString text =
            u"In order to complete the conversion, please install the Free Inkvane Driver. If you have not download it, you can download it free from "_s +
            MakerWebAddress() + u". Do you want to download it now?"_s;
        if (platform::askYesNo(text, u"No Free Inkvane Driver found"_s,
                               platform::PromptIcon::Information))
            OpenUrl(DriverDownloadAddress());
        return false;
    }
    if (!IsPrinterInstalled(powerpoint::VirtualPrinterName)) {
        platform::showMessage(
            u"You still have not installed a virtual printer, you need reinstall the program!"_s,
            ProductName(), platform::PromptIcon::Information);
        return false;
    }
    if (!commandLineMode && !InitializeAutomationForThread()) {
        platform::showMessage(u"Cannot initialize COM dll"_s, ProductName());
        return false;
    }
    try {
        mainWindow.m_pptApplication.createDispatch(powerpoint::ProgrammaticId);
        mainWindow.m_pptApplication.setProperty(dispid::Visible,
                                                Variant::fromInt(powerpoint::True));
        mainWindow.m_pptApplication.setProperty(dispid::WindowState,
                                                Variant::fromInt(powerpoint::WindowMinimized));
        mainWindow.m_pptPresentations.attachDispatch(
            requireObject(mainWindow.m_pptApplication.getProperty(dispid::Presentations)));
    } catch (const AutomationError &error) {
        recordStartFailure(mainWindow, UserErrorText(error));
        if (!commandLineMode)
            platform::showMessage(AutomationErrorText(error), ProductName());
        return false;
    } catch (const std::exception &error) {
        // A failure of the automation layer itself, such as no server registered: no box, as
        // there is nothing the user could do about it, but the reason is kept.
        recordStartFailure(mainWindow, u"the presentation program cannot be used: "_s +
                                           QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

bool PrintToPdf(ConversionHost &mainWindow, const QString &presentationPath, int firstPage,
                int lastPage, const QString &printFilePath)
{
    try {
        mainWindow.m_pptPresentation.attachDispatch(
            mainWindow.m_pptPresentations
                .invokeHelper(
                    dispid::Open, InvokeKind::Method,
                    {Variant::fromString(presentationPath), Variant::fromInt(powerpoint::True),
                     Variant::fromInt(powerpoint::False), Variant::fromInt(powerpoint::True)})
                .dispatch);
        DispatchDriver &presentation = mainWindow.m_pptPresentation;

        DispatchDriver printOptions;
        printOptions.attachDispatch(presentation.getProperty(dispid::PrintOptions).dispatch);
        const QString savedPrinter = printOptions.getProperty(dispid::ActivePrinter).bstr;
        const bool switchPrinter =
            savedPrinter.compare(powerpoint::VirtualPrinterName, Qt::CaseInsensitive) != 0;
        if (switchPrinter)
            printOptions.setProperty(dispid::ActivePrinter,
                                     Variant::fromString(powerpoint::VirtualPrinterName));

        DispatchDriver slides;
        slides.attachDispatch(presentation.getProperty(dispid::Slides).dispatch);

        // A valid range is passed on as it is, even past the end; anything else prints all.
        int first = firstPage;
        int last = lastPage;
        if (!(firstPage >= 1 && lastPage >= 1 && lastPage >= firstPage)) {
            first = 1;
            last = slides.getProperty(dispid::Count).i4;
        }
        presentation.invokeHelper(dispid::PrintOut, InvokeKind::Method,
                                  {Variant::fromInt(first), Variant::fromInt(last),
                                   Variant::fromString(printFilePath), Variant::fromInt(1),
                                   Variant::fromInt(powerpoint::True)});

        if (switchPrinter)
            printOptions.setProperty(dispid::ActivePrinter, Variant::fromString(savedPrinter));
        presentation.setProperty(dispid::Saved, Variant::fromInt(powerpoint::True));
        presentation.invokeHelper(dispid::Close, InvokeKind::Method);
        return true;
    } catch (const AutomationError &error) {
        mainWindow.noteFailure(UserErrorText(error));
        return false;
    } catch (const std::exception &error) {
        mainWindow.noteFailure(u"the presentation program failed: "_s +
                               QString::fromUtf8(error.what()));
        return false;
    }
}

bool WaitForPrintFile(const QString &printFilePath)
{
    return WaitForPrintFile(printFilePath, powerpoint::printJobLimitSeconds());
}

bool WaitForPrintFile(const QString &printFilePath, int limitSeconds)
{
    // The printer writes under another name and renames the file into place when it is
    // complete, so its existence is the whole test.
    const auto complete = [&printFilePath] { return QFileInfo(printFilePath).isFile(); };
    if (complete())
        return true;

    enum { FileComplete = 1, TimedOut = 2 };
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (complete())
            loop.exit(FileComplete);
        else if (QDateTime::currentSecsSinceEpoch() - start >= limitSeconds)
            loop.exit(TimedOut);
    });
    timer.start();
    // Leaving for any other reason, such as the thread being told to quit, counts as done.
    return loop.exec() != TimedOut;
}

bool QuitPowerPoint(ConversionHost &mainWindow)
{
    mainWindow.m_pptPresentations.releaseDispatch();
    try {
        mainWindow.m_pptApplication.invokeHelper(dispid::Quit, InvokeKind::Method);
    } catch (const std::exception &) {
        // Quitting a program that is gone or never started leaves nothing to do, and the reason
        // of the failure before it is already kept.
    }
    mainWindow.m_pptApplication.releaseDispatch();
    return true;
}

bool IsPrinterInstalled(const QString &printerName)
{
    const QString folder = GetSystemFolder();
    if (folder.isEmpty())
        return false;
    const QDir printers(folder + u"/printers"_s);
    for (const QString &file : printers.entryList({u"*.printer"_s}, QDir::Files | QDir::Readable)) {
        const QString name =
            platform::readIniString(printers.filePath(file), u"Printer"_s, u"Name"_s, QString());
        if (!name.isEmpty() && name.compare(printerName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
