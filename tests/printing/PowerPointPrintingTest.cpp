// The printing stage against a fake "PowerPoint.Application" that records every call: the calls
// and their order, the page-range rules, the prerequisite questions and the wait for the file.

#include "engine/printing/PowerPointPrinting.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "platform/DesktopLauncher.h"
#include "platform/ghostscript/GhostscriptDiscovery.h"
#include "platform/office/PowerPointAutomation.h"
#include "settings/ProductInfo.h"
#include "shell/FolderHelpers.h"
#include "tests/support/FakePowerPoint.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace platform::automation;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// Failures show texts as texts.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << qPrintable(text) << '"';
}

namespace {

// Short names for the invoke kinds, so the expected call lists below fit on one line each.
const InvokeKind Get = InvokeKind::PropertyGet;
const InvokeKind Put = InvokeKind::PropertyPut;
const InvokeKind Method = InvokeKind::Method;

using testsupport::FakePowerPoint;
using Call = FakePowerPoint::Call;

// I4 and Str build the argument variants of expected calls; the tests compare whole Call values,
// arguments included.
Variant I4(qint32 value)
{
    return Variant::fromInt(value);
}
Variant Str(const QString &value)
{
    return Variant::fromString(value);
}

using testsupport::RecordingLauncher;

// Each test gets its own fake program, a fresh prints folder under the sandbox root, a host and a
// recording prompt.
class PrintingTest : public ::testing::Test
{
protected:
    // The shared commandLineMode flag is reset on both sides of each test, so a test that switches
    // to line mode cannot pass that mode on to the next one.
    void SetUp() override { commandLineMode = false; }
    void TearDown() override { commandLineMode = false; }

    // Prepares and forgets the start-up calls, for tests about printing.
    void prepare()
    {
        // ASSERT inside a void helper returns only from prepare, not from the test, so the caller
        // carries on after a failed start.
        ASSERT_TRUE(PrepareConversion(host));
        // Forgetting the start calls leaves only the calls of the print that follows for
        // comparison.
        program.clearCalls();
    }

    FakePowerPoint program;
    // Where the prints go: the stand-in writes each one.
    const QString prints = testsupport::freshFolder(testsupport::sandboxRoot() + u"/prints"_s);
    ConversionHost host;
    testsupport::RecordingPrompt prompt;
};

// The three calls PrepareConversion must make, in this order, with these arguments.
const QList<Call> StartCalls{{u"application"_s, 2030, Put, {I4(-1)}},
                             {u"application"_s, 2029, Put, {I4(2)}},
                             {u"application"_s, 2001, Get, {}}};

// A prepared host holds the application and the presentations collection, but no presentation yet,
// and nothing was asked.
TEST_F(PrintingTest, PrepareStartsTheProgramWithItsThreeCalls)
{
    EXPECT_TRUE(PrepareConversion(host));
    EXPECT_EQ(program.calls(), StartCalls);
    EXPECT_FALSE(host.m_pptApplication.isNull());
    EXPECT_FALSE(host.m_pptPresentations.isNull());
    EXPECT_TRUE(host.m_pptPresentation.isNull());
    EXPECT_TRUE(prompt.requests().isEmpty());
}

// The calls of one print, with the range PrintOut is expected to receive.
QList<Call> printCalls(const QString &path, const QString &target, bool switchPrinter,
                       bool countsSlides, int first, int last, const QString &savedPrinter)
{
    // Opening the deck by its path on the presentations collection always comes first, followed by
    // two reads.
    QList<Call> calls{{u"presentations"_s, 2004, Method, {Str(path), I4(-1), I4(0), I4(-1)}},
                      {u"presentation"_s, 2033, Get, {}},
                      {u"print options"_s, 2015, Get, {}}};
    // The printer is switched only when the active one differs; the cases show the comparison
    // ignores case.
    if (switchPrinter)
        calls.append({u"print options"_s, 2015, Put, {Str(u"Vellumjet"_s)}});
    calls.append({u"presentation"_s, 2011, Get, {}});
    // The slide count is read only when the range falls back to the whole deck; the cases then
    // expect pages 1 to 7.
    if (countsSlides)
        calls.append({u"slides"_s, 11, Get, {}});
    calls.append(
        {u"presentation"_s, 2034, Method, {I4(first), I4(last), Str(target), I4(1), I4(-1)}});
    // The saved printer is put back right after the print call, before the presentation is closed.
    if (switchPrinter)
        calls.append({u"print options"_s, 2015, Put, {Str(savedPrinter)}});
    calls.append({u"presentation"_s, 2027, Put, {I4(-1)}});
    calls.append({u"presentation"_s, 2039, Method, {}});
    return calls;
}

TEST_F(PrintingTest, PrintMakesTheTableCallsWithTheRangeRules)
{
    // firstPage and lastPage are what the test passes; first and last are what the print call must
    // receive.
    struct Case
    {
        const char *name;
        QString activePrinter;
        int firstPage;
        int lastPage;
        bool switchPrinter;
        bool countsSlides;
        int first;
        int last;
    };
    const QString other = u"Office Laser on LPT1:"_s;
    // Traced rules: 2..4 passes unchanged, and so does 2..100000 because no cap is applied; 3..2
    // (first after last), -1..5 and 1..0 each become 1..7. An empty printer name is switched, and
    // the empty name is restored afterwards.
    const Case cases[] = {
        {"window mode: whole deck", other, 0, 100000, true, true, 1, 7},
        {"a valid range passes unchanged", other, 2, 4, true, false, 2, 4},
        {"one page", other, 3, 3, true, false, 3, 3},
        {"last page past the end passes unchanged", other, 2, 100000, true, false, 2, 100000},
        {"first after last: whole deck", other, 3, 2, true, true, 1, 7},
        {"negative first: whole deck", other, -1, 5, true, true, 1, 7},
        {"last page 0: whole deck", other, 1, 0, true, true, 1, 7},
        {"printer already Vellumjet", u"Vellumjet"_s, 0, 100000, false, true, 1, 7},
        {"printer name in other case", u"vELLUMJET"_s, 2, 3, false, false, 2, 3},
        {"empty printer name is switched", QString(), 1, 1, true, false, 1, 1},
    };
    const QString path = u"/decks/talk one.pptx"_s;
    const QString target = prints + u"/temp0001.ps"_s;
    // One host serves every case, and prepare is called again each time, so each comparison sees
    // only that case's calls.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        program.setActivePrinter(c.activePrinter);
        prepare();
        EXPECT_TRUE(PrintToPdf(host, path, c.firstPage, c.lastPage, target));
        EXPECT_EQ(program.calls(), printCalls(path, target, c.switchPrinter, c.countsSlides,
                                              c.first, c.last, c.activePrinter));
        // After printing, the host keeps the opened presentation.
        EXPECT_FALSE(host.m_pptPresentation.isNull());
    }
    EXPECT_TRUE(prompt.requests().isEmpty());
}

TEST_F(PrintingTest, AFailingCallEndsThePrintAtOnceWithoutAMessage)
{
    const QString path = u"/decks/a.ppt"_s;
    const QString target = prints + u"/out.ps"_s;
    // The longest print sequence: whole deck with a printer switch, so every optional call is
    // present.
    const QList<Call> all = printCalls(path, target, true, true, 1, 7, program.activePrinter());
    // Each round makes one call fail; the recorded calls must stop at it. Example: failing = 4
    // makes the slide count fail, so only calls 0 to 4 appear, with no printer restore and no
    // close.
    for (qsizetype failing = 0; failing < all.size(); ++failing) {
        SCOPED_TRACE(failing);
        prepare();
        // Cleared so that lastFailure reflects only this round.
        host.clearFailure();
        // failing is copied into the lambda; all is read by reference and outlives the loop.
        program.setFault([&, failing](const Call &call) {
            if (call == all[failing])
                throw AutomationError(u"LibreOffice"_s,
                                      u"the file is damaged or not a presentation"_s);
        });
        EXPECT_FALSE(PrintToPdf(host, path, 0, 100000, target));
        EXPECT_EQ(program.calls(), all.mid(0, failing + 1));
        EXPECT_EQ(host.lastFailure(), u"the file is damaged or not a presentation"_s);
        // The fault is removed so the fake behaves normally between rounds and in the checks after
        // the loop.
        program.setFault({});
    }

    // A failure without a description, and a call on a reference that is missing.
    prepare();
    // A failure carrying only a text, with no source or description.
    program.setFault([](const Call &call) {
        if (call.dispatchId == 2034)
            throw AutomationFailure("gone");
    });
    EXPECT_FALSE(PrintToPdf(host, path, 1, 2, target));
    // A host that was never prepared holds no references, and printing with it returns false.
    ConversionHost unprepared;
    EXPECT_FALSE(PrintToPdf(unprepared, path, 1, 2, target));
    // None of these print failures asks the user anything.
    EXPECT_TRUE(prompt.requests().isEmpty());
}

TEST_F(PrintingTest, MissingInterpreterAsksToDownloadTheDriver)
{
    // With no folders to search, no interpreter is found.
    platform::ghostscript::overrideSearchFolders({});
    RecordingLauncher launcher;
    const QString text =
        u"In order to complete the conversion, please install the Free Inkvane Driver. If you have not download it, you can download it free from "_s +
        MakerWebAddress() + u". Do you want to download it now?"_s;

    for (const bool lineMode : {false, true}) {
        commandLineMode = lineMode;
        // The answers are used in order: No opens nothing, Yes opens the download address once,
        // and the preparation fails both times. Across the two modes this asks four questions, so
        // command-line mode asks as well.
        prompt.setAnswers({PromptAnswer::No, PromptAnswer::Yes});
        EXPECT_FALSE(PrepareConversion(host));
        EXPECT_TRUE(launcher.urls.isEmpty());
        EXPECT_FALSE(PrepareConversion(host));
        ASSERT_EQ(launcher.urls.size(), 1);
        EXPECT_EQ(launcher.urls[0], QUrl(DriverDownloadAddress()));
        EXPECT_TRUE(launcher.urls[0].toString().endsWith(u"/download.htm#ps"_s));
        launcher.urls.clear();
    }
    const auto requests = prompt.requests();
    ASSERT_EQ(requests.size(), 4);
    for (const auto &request : requests) {
        EXPECT_EQ(request.text, text);
        EXPECT_EQ(request.caption, u"No Free Inkvane Driver found"_s);
        EXPECT_EQ(request.icon, PromptIcon::Information);
        EXPECT_EQ(request.buttons, PromptButtons::YesNo);
    }
    // No program call and no application: the interpreter check comes before the start.
    EXPECT_TRUE(program.calls().isEmpty());
    EXPECT_TRUE(host.m_pptApplication.isNull());
}

TEST_F(PrintingTest, MissingPrinterIsReportedInBothModes)
{
    // The assertion needs the registration file to exist beforehand; once it is gone, the printer
    // counts as missing.
    ASSERT_TRUE(QFile::remove(GetSystemFolder() + u"/printers/Vellumjet.printer"_s));
    for (const bool lineMode : {false, true}) {
        commandLineMode = lineMode;
        EXPECT_FALSE(PrepareConversion(host));
    }
    const auto requests = prompt.requests();
    // One message for each mode, so this one is shown on the command line too.
    ASSERT_EQ(requests.size(), 2);
    for (const auto &request : requests) {
        EXPECT_EQ(
            request.text,
            u"You still have not installed a virtual printer, you need reinstall the program!"_s);
        EXPECT_EQ(request.caption, u"Slidemint"_s);
        EXPECT_EQ(request.icon, PromptIcon::Information);
        EXPECT_EQ(request.buttons, PromptButtons::Ok);
    }
    // The printer check also comes before starting the program.
    EXPECT_TRUE(program.calls().isEmpty());
}

TEST_F(PrintingTest, AMissingProgramShowsNoBoxButKeepsTheReason)
{
    for (const bool lineMode : {false, true}) {
        commandLineMode = lineMode;
        // Unregistering at the top of each round also removes the factory registered in the round
        // before.
        ServerRegistry::unregisterServer(u"PowerPoint.Application"_s);
        host.clearFailure();
        EXPECT_FALSE(PrepareConversion(host));
        EXPECT_TRUE(host.lastFailure().contains(u"cannot be created"_s))
            << qPrintable(host.lastFailure());
        // A factory that makes nothing: the program could not be started.
        ServerRegistry::registerServer(u"PowerPoint.Application"_s, [] { return nullptr; });
        host.clearFailure();
        EXPECT_FALSE(PrepareConversion(host));
        EXPECT_FALSE(host.lastFailure().isEmpty());
    }
    // Neither failure shows a box in either mode; only the reason is kept.
    EXPECT_TRUE(prompt.requests().isEmpty());
    EXPECT_TRUE(host.m_pptApplication.isNull());
}

TEST_F(PrintingTest, StartErrorsBecomeAMessageInWindowModeOnly)
{
    struct Case
    {
        int failingCall;
        QString source;
        QString description;
        QString message;
    };
    // Message rule from the cases: source and description are joined by " - "; an empty source
    // leaves the description alone; an empty description becomes "unknown error" after the source.
    const Case cases[] = {
        {2030, u"LibreOffice"_s, u"the office could not be started: no soffice"_s,
         u"LibreOffice - the office could not be started: no soffice"_s},
        {2029, QString(), u"no window"_s, u"no window"_s},
        {2001, u"LibreOffice"_s, QString(), u"LibreOffice - unknown error"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failingCall);
        // c is captured by reference, which stays valid for as long as this iteration uses the
        // fault.
        program.setFault([&c](const Call &call) {
            if (call.dispatchId == c.failingCall)
                throw AutomationError(c.source, c.description);
        });
        for (const bool lineMode : {false, true}) {
            commandLineMode = lineMode;
            // Counting first lets each mode check only the requests it added.
            const qsizetype before = prompt.requests().size();
            EXPECT_FALSE(PrepareConversion(host));
            // The command line prints the server's own words.
            EXPECT_EQ(host.lastFailure(), c.description.isEmpty() ? c.message : c.description);
            const auto requests = prompt.requests();
            if (lineMode) {
                EXPECT_EQ(requests.size(), before);
            } else {
                ASSERT_EQ(requests.size(), before + 1);
                EXPECT_EQ(requests.last().text, c.message);
                EXPECT_EQ(requests.last().caption, u"Slidemint"_s);
                EXPECT_EQ(requests.last().icon, PromptIcon::None);
                EXPECT_EQ(requests.last().buttons, PromptButtons::Ok);
            }
        }
    }
}

TEST_F(PrintingTest, StartFailuresWithoutDescriptionOrObjectShowNoBox)
{
    // A failure with no description leaves a reason that ends with the failure's text and shows no
    // box.
    program.setFault([](const Call &call) {
        if (call.dispatchId == 2029)
            throw AutomationFailure("broken");
    });
    EXPECT_FALSE(PrepareConversion(host));
    EXPECT_TRUE(host.lastFailure().endsWith(u"broken"_s)) << qPrintable(host.lastFailure());
    // A presentations collection that is no object would make every print fail.
    program.setFault({});
    // Without a collection object, preparation fails silently instead of letting every print fail
    // later.
    program.setPresentationsIsObject(false);
    EXPECT_FALSE(PrepareConversion(host));
    EXPECT_TRUE(prompt.requests().isEmpty());
}

TEST_F(PrintingTest, QuitReleasesTheProgramButKeepsTheLastPresentation)
{
    prepare();
    ASSERT_TRUE(PrintToPdf(host, u"/decks/a.pptx"_s, 0, 100000, prints + u"/a.ps"_s));
    program.clearCalls();
    EXPECT_TRUE(QuitPowerPoint(host));
    // Quitting makes exactly one call and drops the application and the collection, but keeps the
    // last presentation.
    EXPECT_EQ(program.calls(), (QList<Call>{{u"application"_s, 2021, Method, {}}}));
    EXPECT_TRUE(host.m_pptApplication.isNull());
    EXPECT_TRUE(host.m_pptPresentations.isNull());
    EXPECT_FALSE(host.m_pptPresentation.isNull());

    // Quitting a program that fails to quit, or was never started, is still done.
    prepare();
    // Every call throws, yet the quit still reports true and drops the application.
    program.setFault([](const Call &) { throw AutomationError(u"x"_s, u"y"_s); });
    EXPECT_TRUE(QuitPowerPoint(host));
    EXPECT_TRUE(host.m_pptApplication.isNull());
    ConversionHost unprepared;
    EXPECT_TRUE(QuitPowerPoint(unprepared));
}

// A printer counts as installed when a .printer file in the system folder's printers folder has a
// Name in its [Printer] section, compared ignoring case and with spaces around '=' allowed. A
// prefix such as "Vellum" does not match.
TEST(PrinterRegistrationTest, FindsRegisteredPrintersByNameInAnyCase)
{
    const QString printers = GetSystemFolder() + u"/printers/"_s;
    EXPECT_TRUE(IsPrinterInstalled(u"Vellumjet"_s));
    EXPECT_TRUE(IsPrinterInstalled(u"VELLUMJET"_s));
    EXPECT_FALSE(IsPrinterInstalled(u"Vellum"_s));
    EXPECT_FALSE(IsPrinterInstalled(QString()));

    testsupport::writeFile(printers + u"Other.printer"_s, "[Printer]\nName = Office Laser\n");
    testsupport::writeFile(printers + u"Nameless.printer"_s, "[Printer]\nDriver=x\n");
    testsupport::writeFile(printers + u"WrongSection.printer"_s, "[Driver]\nName=Ghost\n");
    testsupport::writeFile(printers + u"Ghost.txt"_s, "[Printer]\nName=Ghost\n");
    EXPECT_TRUE(IsPrinterInstalled(u"office laser"_s));
    // Ghost appears only under a wrong section and in a file with another extension, so neither
    // counts.
    EXPECT_FALSE(IsPrinterInstalled(u"Ghost"_s));

    // Without the folder, no printer is installed.
    ASSERT_TRUE(QDir(printers).removeRecursively());
    EXPECT_FALSE(IsPrinterInstalled(u"Vellumjet"_s));
}

TEST(PrintJobLimitTest, TheEnvironmentOnlyLowersTheLimit)
{
    const struct
    {
        const char *value;
        int limit;
    } cases[] = {{nullptr, 1000}, {"", 1000}, {"0", 1000},  {"-5", 1000},
                 {"ten", 1000},   {"30", 30}, {"999", 999}, {"5000", 1000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            qputenv("SLIDEMINT_PRINT_TIMEOUT", c.value);
        else
            qunsetenv("SLIDEMINT_PRINT_TIMEOUT");
        EXPECT_EQ(powerpoint::printJobLimitSeconds(), c.limit);
    }
    // Unset afterwards, so later tests see the default limit.
    qunsetenv("SLIDEMINT_PRINT_TIMEOUT");
}

class WaitTest : public ::testing::Test
{
protected:
    // Each wait test watches this one path in the temporary folder.
    const QString path = GetTempFolder() + u"temp0001.ps"_s;
};

// The limits here are far above CTest's time limit for the test: a wait that does not end when
// it should fails the test there.
constexpr int beyondTheTestsLimit = 1000;

// A file that already exists returns true without waiting.
TEST_F(WaitTest, AFileThatIsThereEndsTheWaitAtOnce)
{
    testsupport::writeFile(path, "%!PS\n");
    EXPECT_TRUE(WaitForPrintFile(path, beyondTheTestsLimit));
}

TEST_F(WaitTest, AFileThatArrivesLaterIsFoundWhileEventsRun)
{
    bool eventRan = false;
    // A zero-delay timer on the application fires only while events are processed, so a true
    // result with eventRan set shows that the wait runs the event loop and notices the file
    // written there.
    QTimer::singleShot(0, qApp, [&] {
        eventRan = true;
        testsupport::writeFile(path, "%!PS\n");
    });
    EXPECT_TRUE(WaitForPrintFile(path, beyondTheTestsLimit));
    EXPECT_TRUE(eventRan);
}

// The limit is set small, through the argument and through the environment.
TEST_F(WaitTest, GivesUpAtTheLimitAndAFolderIsNoFile)
{
    // The path is made a folder: something exists there, yet the wait still gives up after a limit
    // of 1 and returns false.
    QDir().mkpath(path);
    EXPECT_FALSE(WaitForPrintFile(path, 1));

    // With no limit passed, the environment value of 1 sets it.
    qputenv("SLIDEMINT_PRINT_TIMEOUT", "1");
    EXPECT_FALSE(WaitForPrintFile(path));
    qunsetenv("SLIDEMINT_PRINT_TIMEOUT");
}

TEST_F(WaitTest, AQuitOfTheWaitingThreadEndsTheWaitWithTrue)
{
    bool result = false;
    bool quitFromTheWait = false;
    // The wait itself runs in the worker thread, and the lambda starts no event loop of its own.
    std::unique_ptr<QThread> worker(
        QThread::create([&] { result = WaitForPrintFile(path, beyondTheTestsLimit); }));
    // An event for the worker thread runs only inside the wait's own event loop: the quit
    // reaches the thread while it waits.
    QObject inWorker;
    // Moved before start, so the queued lambda below can run only inside the wait's event loop in
    // the worker.
    inWorker.moveToThread(worker.get());
    QMetaObject::invokeMethod(
        &inWorker,
        [&] {
            quitFromTheWait = true;
            worker->quit();
        },
        Qt::QueuedConnection);
    // Starting after posting the event guarantees the event is waiting when the wait begins.
    worker->start();
    worker->wait();
    // This flag shows that the quit came from inside the wait, so the true result is the wait's
    // answer to a quit.
    EXPECT_TRUE(quitFromTheWait);
    EXPECT_TRUE(result);
}

} // namespace
