// The office bridge with the real LibreOffice and Ghostscript, driven through the printing stage
// as a conversion drives it: real presentations of every kind, files that must be refused, and
// offices that die or hang. Every test checks that nothing of the office outlives it.

#include "platform/office/OfficeBridge.h"

#include "engine/ConversionHost.h"
#include "engine/printing/PowerPointPrinting.h"
#include "platform/office/OfficeConnection.h"
#include "platform/office/OfficeWorkspace.h"
#include "shell/FolderHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Failures show texts as texts.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << qPrintable(text) << '"';
}

namespace {

// The office's own source locations never reach the user; the rest of its words do.
TEST(OfficeMessagesTest, SourceLocationsAreLeftOut)
{
    using platform::office::OfficeCallError;
    using platform::office::OfficeFailure;
    const struct
    {
        QString office;
        QString shown;
    } cases[] = {
        {u"Unsupported URL <file:///d/a.pptx>: \"type detection failed\" at "
         u"/build/libreoffice-7.4.7/framework/source/loadenv/loadenv.cxx:183"_s,
         u"Unsupported URL <file:///d/a.pptx>: \"type detection failed\""_s},
        {u"SfxBaseModel::impl_store <file:///d/a.pdf> failed: 0x81a(Error Area:Io Class:Parameter "
         u"Code:26) at ./sfx2/source/doc/sfxbasemodel.cxx:3192 at ./sfx2/source/doc/"
         u"sfxbasemodel.cxx:1788"_s,
         u"SfxBaseModel::impl_store <file:///d/a.pdf> failed: 0x81a(Error Area:Io Class:Parameter "
         u"Code:26)"_s},
        {u"the deck at 10:30"_s, u"the deck at 10:30"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OfficeCallError(OfficeFailure::Other, c.office).detail(), c.shown);
}

// The pipe names of our offices carry our process id; so do their sockets and work folders.
QString ownMark(qint64 pid = ::getpid())
{
    return u"slidemint_"_s + QString::number(pid) + u'_';
}

// The office processes whose command line names a pipe of process `pid`.
QList<qint64> officeProcesses(qint64 pid = ::getpid())
{
    QList<qint64> found;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray commandLine = testsupport::readFile(u"/proc/%1/cmdline"_s.arg(entry));
        if (commandLine.contains("soffice.bin") && commandLine.contains(ownMark(pid).toUtf8()))
            found.append(candidate);
    }
    return found;
}

// What an office started by process `pid` could leave behind: processes, sockets, folders.
QStringList leftovers(qint64 pid = ::getpid())
{
    QStringList found;
    for (const qint64 office : officeProcesses(pid))
        found.append(u"process "_s + QString::number(office));
    for (const QString &pipe :
         QDir(u"/tmp"_s).entryList({u"OSL_PIPE_*"_s + ownMark(pid) + u'*'},
                                   QDir::System | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot))
        found.append(u"pipe "_s + pipe);
    const QString pattern = u"*-"_s + QString::number(pid) + u"-*"_s;
    for (const QString &folder :
         QDir(platform::office::OfficeWorkspace::rootFolder()).entryList({pattern}, QDir::Dirs))
        found.append(u"folder "_s + folder);
    return found;
}

// What poppler's pdfinfo tells of a printed file: whether it is a whole PDF, its pages and the
// size of its first page in whole points ("720 x 540").
struct PrintFacts
{
    bool valid = false;
    int pages = -1;
    QString pageSize;
};

PrintFacts readPrintFile(const QString &path)
{
    PrintFacts facts;
    const QByteArray content = testsupport::readFile(path);
    facts.valid = content.startsWith("%PDF") && content.trimmed().endsWith("%%EOF");
    QProcess pdfinfo;
    pdfinfo.start(u"pdfinfo"_s, {path});
    if (!pdfinfo.waitForFinished(30000))
        return facts;
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    static const QRegularExpression pages(u"^Pages:\\s+(\\d+)"_s,
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression size(u"^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s,
                                         QRegularExpression::MultilineOption);
    if (const QRegularExpressionMatch match = pages.match(info); match.hasMatch())
        facts.pages = match.captured(1).toInt();
    if (const QRegularExpressionMatch match = size.match(info); match.hasMatch())
        facts.pageSize = u"%1 x %2"_s.arg(qRound(match.captured(1).toDouble()))
                             .arg(qRound(match.captured(2).toDouble()));
    return facts;
}

class OfficeBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SLIDEMINT_REQUIRE_CORPUS();
        RegisterOfficeBridge();
        host = std::make_unique<ConversionHost>();
        ASSERT_TRUE(PrepareConversion(*host));
        ASSERT_EQ(officeProcesses().size(), 1);
    }

    void TearDown() override
    {
        if (host) {
            EXPECT_TRUE(QuitPowerPoint(*host));
            host.reset();
        }
        EXPECT_EQ(leftovers(), QStringList());
    }

    // Prints a range of a presentation as a conversion does; the reason of a failure in `reason`.
    bool print(const QString &path, int first, int last, QString *reason = nullptr)
    {
        QFile::remove(output);
        host->clearFailure();
        const bool printed =
            PrintToPdf(*host, path, first, last, output) && WaitForPrintFile(output, 5);
        if (reason)
            *reason = host->lastFailure();
        return printed;
    }

    qint64 office() const
    {
        const QList<qint64> offices = officeProcesses();
        return offices.size() == 1 ? offices.first() : -1;
    }

    // Runs a print on a thread of its own, as the progress dialog's worker does.
    std::unique_ptr<QThread> printInBackground(const QString &path, bool *printed, QString *reason)
    {
        std::unique_ptr<QThread> worker(QThread::create([=, this] {
            *printed = PrintToPdf(*host, path, 0, 100000, output);
            *reason = host->lastFailure();
        }));
        worker->start();
        return worker;
    }

    const QString output = GetTempFolder() + u"print0001.pdf"_s;
    std::unique_ptr<ConversionHost> host;
};

TEST_F(OfficeBridgeTest, GoodDecksOfEveryKindPrintTheirPages)
{
    // The binary deck under a name with blanks, '#', '%', quotes and a non-Latin letter, and as
    // a slide show (.pps).
    const QString oddName = testsupport::sandboxRoot() + u"/decks/deck #1 100% 'ü' \"q\".pps"_s;
    QDir().mkpath(QFileInfo(oddName).absolutePath());
    ASSERT_TRUE(QFile::copy(testsupport::corpusFile(u"basic-2slides-notes-4x3.ppt"_s), oddName));

    struct Case
    {
        QString file;
        int first;
        int last;
        int pages;
        const char *pageSize;
    };
    const Case cases[] = {
        {oddName, 0, 100000, 2, "720 x 540"},
        {u"basic-2slides-notes-4x3.pptx"_s, 0, 100000, 2, "720 x 540"},
        {u"basic-2slides-notes-4x3.pptx"_s, 2, 2, 1, "720 x 540"},
        {u"slideshow-3slides.ppsx"_s, 0, 100000, 3, nullptr},
        // A last page past the end prints to the end.
        {u"slideshow-3slides.ppsx"_s, 2, 100000, 2, nullptr},
        {u"template-2008-calendar.potx"_s, 3, 5, 3, nullptr},
        {u"template-grey-elegant-9slides.pot"_s, 8, 9, 2, "794 x 446"},
        {u"mac-ppt2001-16slides-a4-paper-setting.ppt"_s, 0, 100000, 16, "780 x 540"},
        {u"chinese-text-16x9.pptx"_s, 0, 100000, 1, "960 x 540"},
    };
    const qint64 firstOffice = office();
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        const QString path = c.file.startsWith(u'/') ? c.file : testsupport::corpusFile(c.file);
        QString reason;
        ASSERT_TRUE(print(path, c.first, c.last, &reason)) << qPrintable(reason);
        const PrintFacts facts = readPrintFile(output);
        EXPECT_TRUE(facts.valid);
        EXPECT_EQ(facts.pages, c.pages);
        if (c.pageSize) {
            EXPECT_EQ(facts.pageSize, QString::fromLatin1(c.pageSize));
        }
        // Nothing is left beside the presentation (no lock file), only the finished file beside
        // the output, and the office still serves.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                      .entryList({u".~lock.*"_s}, QDir::Files | QDir::Hidden),
                  QStringList());
        EXPECT_EQ(QDir(GetTempFolder()).entryList({u"*print0001*"_s}, QDir::Files | QDir::Hidden),
                  QStringList{u"print0001.pdf"_s});
        EXPECT_EQ(office(), firstOffice);
    }
}

TEST_F(OfficeBridgeTest, FilesThatAreNoPresentationFailFastWithTheirReason)
{
    const QString folder = testsupport::sandboxRoot() + u"/bad/"_s;
    testsupport::writeFile(folder + u"text.pptx"_s, "This is a letter, not a presentation.\n");
    QDir().mkpath(folder + u"folder.pptx"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + u"pipe.ppt"_s).constData(), 0600), 0);

    const QString damaged = u"the file is damaged or not a presentation"_s;
    const QString encrypted = u"the presentation is password-protected"_s;
    const struct
    {
        QString path;
        int first;
        int last;
        QString reason;
    } cases[] = {
        {testsupport::corpusFile(u"damaged-truncated-zip-real-world.pptx"_s), 0, 100000, damaged},
        {testsupport::corpusFile(u"fuzzed-bad-central-directory.pptx"_s), 0, 100000, damaged},
        {testsupport::corpusFile(u"fuzzed-records.ppt"_s), 0, 100000, damaged},
        {testsupport::corpusFile(u"encrypted-agile-ooxml.pptx"_s), 0, 100000, encrypted},
        {testsupport::corpusFile(u"encrypted-rc4-password-hello.ppt"_s), 0, 100000, encrypted},
        {testsupport::corpusFile(u"zero-length.pptx"_s), 0, 100000, u"the file is empty"_s},
        {folder + u"text.pptx"_s, 0, 100000, damaged},
        {folder + u"folder.pptx"_s, 0, 100000, damaged},
        {folder + u"pipe.ppt"_s, 0, 100000, damaged},
        {folder + u"missing.pptx"_s, 0, 100000, u"the file does not exist"_s},
        // The office cannot print a range that starts past the end.
        {testsupport::corpusFile(u"chinese-text-16x9.pptx"_s), 2, 100000,
         u"page 2 does not exist: the presentation ends with slide 1"_s},
    };
    const qint64 firstOffice = office();
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        QElapsedTimer clock;
        clock.start();
        QString reason;
        EXPECT_FALSE(print(c.path, c.first, c.last, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_FALSE(QFile::exists(output));
    }
    // None of them harmed the office.
    EXPECT_EQ(office(), firstOffice);
    EXPECT_TRUE(print(testsupport::corpusFile(u"basic-2slides-notes-4x3.pptx"_s), 0, 100000));
}

TEST_F(OfficeBridgeTest, AnOfficeThatDiesOrIsAbandonedFailsItsJobAndTheNextJobSucceeds)
{
    const QString deck = testsupport::corpusFile(u"basic-2slides-notes-4x3.pptx"_s);
    const struct
    {
        const char *name;
        std::function<void(qint64 office)> end;
        QString reason;
    } cases[] = {
        {"killed", [](qint64 office) { ::kill(static_cast<pid_t>(office), SIGKILL); },
         u"the office stopped unexpectedly"_s},
        {"abandoned", [](qint64) { AbandonOfficeJob(); }, u"the conversion was stopped"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 stuck = office();
        ASSERT_GT(stuck, 0);
        // A stopped office holds the job in its first call until something ends it.
        ::kill(static_cast<pid_t>(stuck), SIGSTOP);
        bool printed = true;
        QString reason;
        std::unique_ptr<QThread> worker = printInBackground(deck, &printed, &reason);
        EXPECT_FALSE(worker->wait(500));
        QElapsedTimer clock;
        clock.start();
        c.end(stuck);
        ASSERT_TRUE(worker->wait(10000));
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_FALSE(printed);
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(officeProcesses().isEmpty());

        // The next job starts a fresh office.
        EXPECT_TRUE(print(deck, 0, 100000));
        EXPECT_EQ(readPrintFile(output).pages, 2);
        EXPECT_NE(office(), stuck);
    }
}

TEST_F(OfficeBridgeTest, AHangingOfficeIsKilledAtThePrintJobLimit)
{
    qputenv("SLIDEMINT_PRINT_TIMEOUT", "3");
    const QString deck = testsupport::corpusFile(u"basic-2slides-notes-4x3.ppt"_s);
    const qint64 stuck = office();
    ::kill(static_cast<pid_t>(stuck), SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    QString reason;
    EXPECT_FALSE(print(deck, 0, 100000, &reason));
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(reason, u"the office stopped responding and was ended"_s);

    EXPECT_TRUE(print(deck, 1, 1));
    EXPECT_EQ(readPrintFile(output).pages, 1);
    // Quitting an office that hangs ends too, at the limit.
    ::kill(static_cast<pid_t>(office()), SIGSTOP);
    clock.restart();
    EXPECT_TRUE(QuitPowerPoint(*host));
    EXPECT_LT(clock.elapsed(), 10000);
    qunsetenv("SLIDEMINT_PRINT_TIMEOUT");
}

// The server's own rules, called directly: members it does not have, wrong arguments, printing
// anywhere but to a file on Vellumjet, and calls after Quit.
TEST_F(OfficeBridgeTest, TheObjectModelRefusesWhatItCannotDo)
{
    using namespace platform::automation;
    const auto I4 = [](qint32 value) { return Variant::fromInt(value); };
    const auto Str = [](const QString &value) { return Variant::fromString(value); };
    DispatchDriver &application = host->m_pptApplication;
    DispatchDriver presentation;
    presentation.attachDispatch(
        host->m_pptPresentations
            .invokeHelper(2004, InvokeKind::Method,
                          {Str(testsupport::corpusFile(u"basic-2slides-notes-4x3.pptx"_s))})
            .dispatch);
    DispatchDriver printOptions;
    printOptions.attachDispatch(presentation.getProperty(2033).dispatch);
    DispatchDriver slides;
    slides.attachDispatch(presentation.getProperty(2011).dispatch);
    EXPECT_EQ(slides.getProperty(11).i4, 2);
    application.setProperty(2030, I4(-1));
    EXPECT_EQ(application.getProperty(2030).i4, -1);

    const auto failure = [](const std::function<void()> &call) -> QString {
        try {
            call();
        } catch (const AutomationError &error) {
            EXPECT_EQ(error.source(), u"LibreOffice"_s);
            return error.description();
        }
        return u"(no error)"_s;
    };
    const auto printOut = [&](QList<Variant> arguments) {
        return failure([&] { presentation.invokeHelper(2034, InvokeKind::Method, arguments); });
    };
    const QString target = GetTempFolder() + u"model.pdf"_s;

    EXPECT_EQ(failure([&] { application.getProperty(9999); }),
              u"the office bridge has no member 9999 for this call"_s);
    EXPECT_EQ(failure([&] { slides.setProperty(11, I4(3)); }),
              u"the office bridge has no member 11 for this call"_s);
    EXPECT_EQ(failure([&] { printOptions.setProperty(2015, I4(1)); }),
              u"type mismatch in argument 1 of member 2015"_s);
    EXPECT_EQ(failure([&] { application.invokeHelper(2030, InvokeKind::PropertyPut, {}); }),
              u"wrong number of arguments for member 2030"_s);
    // The office's own printer cannot print to a file; Vellumjet can, in any letter case.
    EXPECT_EQ(printOut({I4(1), I4(2), Str(target), I4(1), I4(-1)}),
              u"the printer \"\" cannot print to a file; only Vellumjet can"_s);
    printOptions.setProperty(2015, Str(u"VELLUMJET"_s));
    EXPECT_EQ(printOut({I4(1), I4(2), Str(QString()), I4(1), I4(-1)}),
              u"Vellumjet prints only to a file, and no file was named"_s);
    EXPECT_EQ(printOut({I4(2), I4(1), Str(target), I4(1), I4(-1)}),
              u"the page range 2-1 is not valid"_s);
    EXPECT_EQ(printOut({I4(0), I4(1), Str(target), I4(1), I4(-1)}),
              u"the page range 0-1 is not valid"_s);
    EXPECT_EQ(printOut({I4(1), I4(2), Str(u"/nonexistent/folder/out.pdf"_s)}),
              u"the print file /nonexistent/folder/out.pdf cannot be written in its folder"_s);
    EXPECT_EQ(printOut({I4(2), I4(100000), Str(target), I4(1), I4(-1)}), u"(no error)"_s);
    EXPECT_EQ(readPrintFile(target).pages, 1);

    presentation.invokeHelper(2039, InvokeKind::Method);
    EXPECT_EQ(failure([&] { slides.getProperty(11); }), u"the presentation is closed"_s);
    application.invokeHelper(2021, InvokeKind::Method);
    EXPECT_EQ(failure([&] {
                  host->m_pptPresentations.invokeHelper(
                      2004, InvokeKind::Method,
                      {Str(testsupport::corpusFile(u"basic-2slides-notes-4x3.pptx"_s))});
              }),
              u"the office has been quit"_s);
    EXPECT_TRUE(officeProcesses().isEmpty());
}

// The program ending without quitting the office, normally or by a crash, leaves nothing running
// and, at the latest with its next start, nothing on disk.
TEST(OfficeLifetimeTest, NothingOutlivesTheProgram)
{
    SLIDEMINT_REQUIRE_CORPUS();
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString pidFile = testsupport::sandboxRoot() + u"/child.pid"_s;
    enum class End { Quit, Exit, Crash };
    const auto startOfficeAndEnd = [&pidFile](End end) {
        RegisterOfficeBridge();
        ConversionHost *leaked = new ConversionHost;
        if (!PrepareConversion(*leaked))
            std::_Exit(3);
        testsupport::writeFile(pidFile, QByteArray::number(::getpid()));
        if (end == End::Crash)
            std::abort();
        // The command line quits the office and ends at once.
        if (end == End::Quit)
            QuitPowerPoint(*leaked);
        std::exit(0);
    };

    // The office dies with the program, a moment after it.
    const auto waitForOfficesOf = [](qint64 program) {
        QElapsedTimer clock;
        clock.start();
        while (!officeProcesses(program).isEmpty() && clock.elapsed() < 5000)
            QThread::msleep(50);
    };

    for (const End end : {End::Quit, End::Exit}) {
        EXPECT_EXIT(startOfficeAndEnd(end), ::testing::ExitedWithCode(0), "");
        const qint64 ended = testsupport::readFile(pidFile).toLongLong();
        ASSERT_GT(ended, 0);
        waitForOfficesOf(ended);
        EXPECT_EQ(leftovers(ended), QStringList());
    }
    const qint64 normalEnd = testsupport::readFile(pidFile).toLongLong();

    EXPECT_EXIT(startOfficeAndEnd(End::Crash), ::testing::KilledBySignal(SIGABRT), "");
    const qint64 crashed = testsupport::readFile(pidFile).toLongLong();
    ASSERT_GT(crashed, 0);
    ASSERT_NE(crashed, normalEnd);
    waitForOfficesOf(crashed);
    EXPECT_TRUE(officeProcesses(crashed).isEmpty());

    // The next office of the user clears what the crashed one left.
    RegisterOfficeBridge();
    ConversionHost host;
    ASSERT_TRUE(PrepareConversion(host));
    EXPECT_EQ(leftovers(crashed), QStringList());
    QuitPowerPoint(host);
}

TEST(OfficeLifetimeTest, AnOfficeThatNeverAnswersIsEndedWithItsHelpers)
{
    // A stand-in office that starts a helper and never opens its pipe.
    const QString folder = testsupport::sandboxRoot() + u"/fake-office/"_s;
    const QString groupFile = folder + u"group"_s;
    testsupport::writeFile(folder + u"soffice.bin"_s, "#!/bin/sh\necho $$ > '" +
                                                          groupFile.toUtf8() +
                                                          "'\nsleep 600 &\nwait\n");
    QFile::setPermissions(folder + u"soffice.bin"_s,
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("SLIDEMINT_OFFICE_PROGRAM", QFile::encodeName(folder + u"soffice.bin"_s));
    qputenv("SLIDEMINT_PRINT_TIMEOUT", "2");
    testsupport::RecordingPrompt prompt;
    RegisterOfficeBridge();

    ConversionHost host;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(PrepareConversion(host));
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_LT(clock.elapsed(), 10000);
    // The window says why, in a box and in what the caller reports.
    EXPECT_TRUE(host.lastFailure().startsWith(u"the office could not be started: "_s))
        << qPrintable(host.lastFailure());
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_TRUE(prompt.requests()[0].text.endsWith(host.lastFailure()));
    const pid_t group = testsupport::readFile(groupFile).trimmed().toInt();
    ASSERT_GT(group, 0);
    // The helper was killed with the group; it may take a moment to be gone.
    QElapsedTimer gone;
    gone.start();
    while (::kill(-group, 0) == 0 && gone.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_EQ(::kill(-group, 0), -1);
    EXPECT_EQ(leftovers(), QStringList());

    // No office at all: the program is missing, and the box says so.
    qputenv("SLIDEMINT_OFFICE_PROGRAM", "/nonexistent/soffice.bin");
    EXPECT_FALSE(PrepareConversion(host));
    EXPECT_EQ(host.lastFailure(), u"the office could not be started: the office program "
                                  u"/nonexistent/soffice.bin cannot be run"_s);
    ASSERT_EQ(prompt.requests().size(), 2);
    EXPECT_TRUE(prompt.requests()[1].text.endsWith(host.lastFailure()));
    EXPECT_TRUE(host.m_pptApplication.isNull());
}

} // namespace
