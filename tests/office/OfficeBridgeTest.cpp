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
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// What this process has sent its office that the office has not read yet, in bytes of kernel
// memory: the sockets of ours whose other end is an office's pipe, and what waits on each of them.
// While the office is stopped, a call to it stays there.
int unreadByTheOffice()
{
    int unread = 0;
    const QByteArray mark = ownMark().toUtf8();
    for (const QString &entry :
         QDir(u"/proc/self/fd"_s)
             .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = entry.toInt(&number);
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (!number || ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX)
            continue;
        const QByteArray path(peer.sun_path,
                              qsizetype(::strnlen(peer.sun_path, sizeof peer.sun_path)));
        int waiting = 0;
        if (path.contains(mark) && ::ioctl(fd, SIOCOUTQ, &waiting) == 0)
            unread += waiting;
    }
    return unread;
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

// The project's own small deck of three slides, there in every checkout.
QString sampleDeck()
{
    return QStringLiteral(SLIDEMINT_SOURCE_DIR) + u"/examples/sample.pptx"_s;
}

// The office processes of ours, waited for until the kernel has ended them all.
void waitUntilNoOffice(qint64 pid = ::getpid())
{
    while (!officeProcesses(pid).isEmpty())
        QThread::msleep(20);
}

// Puts a stand-in for the office program where SLIDEMINT_OFFICE_PROGRAM finds it: a script,
// `script`. Returns its path.
QString useFakeOffice(const QByteArray &script)
{
    static int count = 0;
    const QString path = testsupport::sandboxRoot() + u"/fake-office/%1/soffice.bin"_s.arg(++count);
    testsupport::writeFile(path, script);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("SLIDEMINT_OFFICE_PROGRAM", QFile::encodeName(path));
    return path;
}

// Runs a Python program given as text, with its arguments; nothing of it is left when this goes.
class PythonHelper
{
public:
    PythonHelper(const QByteArray &program, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(u"/usr/bin/python3"_s,
                        QStringList{u"-c"_s, QString::fromUtf8(program)} + arguments);
    }
    ~PythonHelper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The first line it prints.
    QString firstLine()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(-1)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
};

class OfficeBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
    SLIDEMINT_REQUIRE_CORPUS();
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
    SLIDEMINT_REQUIRE_CORPUS();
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
        QString reason;
        EXPECT_FALSE(print(c.path, c.first, c.last, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(QFile::exists(output));
    }
    // None of them harmed the office.
    EXPECT_EQ(office(), firstOffice);
    EXPECT_TRUE(print(testsupport::corpusFile(u"basic-2slides-notes-4x3.pptx"_s), 0, 100000));
}

TEST_F(OfficeBridgeTest, AnOfficeThatDiesOrIsAbandonedFailsItsJobAndTheNextJobSucceeds)
{
    const QString deck = sampleDeck();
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
        const int before = unreadByTheOffice();
        bool printed = true;
        QString reason;
        std::unique_ptr<QThread> worker = printInBackground(deck, &printed, &reason);
        // The office is ended only once the job's first call waits unread at its pipe: earlier,
        // an abandon would find no job under way and a killed office would simply be started
        // again. CTest's limit bounds the wait.
        while (unreadByTheOffice() <= before)
            QThread::msleep(5);
        EXPECT_FALSE(worker->isFinished());
        c.end(stuck);
        worker->wait();
        EXPECT_FALSE(printed);
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(officeProcesses().isEmpty());
        // Nothing of the killed office is left: its pipe went with it.
        EXPECT_EQ(QDir(u"/tmp"_s).entryList({u"OSL_PIPE_*"_s + ownMark() + u'*'},
                                            QDir::System | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList());

        // The next job starts a fresh office.
        EXPECT_TRUE(print(deck, 0, 100000));
        EXPECT_EQ(readPrintFile(output).pages, 3);
        EXPECT_NE(office(), stuck);
    }
}

TEST_F(OfficeBridgeTest, AHangingOfficeIsKilledAtThePrintJobLimit)
{
    // The limit is set small; CTest's own limit would end the test if the watchdog did not.
    qputenv("SLIDEMINT_PRINT_TIMEOUT", "3");
    const QString deck = sampleDeck();
    const qint64 stuck = office();
    ::kill(static_cast<pid_t>(stuck), SIGSTOP);
    QString reason;
    EXPECT_FALSE(print(deck, 0, 100000, &reason));
    EXPECT_EQ(reason, u"the office stopped responding and was ended"_s);

    EXPECT_TRUE(print(deck, 1, 1));
    EXPECT_EQ(readPrintFile(output).pages, 1);
    // Quitting an office that hangs ends too, at the limit, and leaves nothing (TearDown).
    ::kill(static_cast<pid_t>(office()), SIGSTOP);
    EXPECT_TRUE(QuitPowerPoint(*host));
    host.reset();
    qunsetenv("SLIDEMINT_PRINT_TIMEOUT");
}

// The server's own rules, called directly: members it does not have, wrong arguments, printing
// anywhere but to a file on Vellumjet, and calls after Quit.
TEST_F(OfficeBridgeTest, TheObjectModelRefusesWhatItCannotDo)
{
    SLIDEMINT_REQUIRE_CORPUS();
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
    const auto waitForOfficesOf = [](qint64 program) { waitUntilNoOffice(program); };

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
    const QString groupFile = testsupport::sandboxRoot() + u"/group"_s;
    useFakeOffice("#!/bin/sh\necho $$ > '" + groupFile.toUtf8() + "'\nsleep 600 &\nwait\n");
    qputenv("SLIDEMINT_PRINT_TIMEOUT", "2");
    testsupport::RecordingPrompt prompt;
    RegisterOfficeBridge();

    ConversionHost host;
    EXPECT_FALSE(PrepareConversion(host));
    // The window says why, in a box and in what the caller reports.
    EXPECT_EQ(host.lastFailure(),
              u"the office could not be started: it did not answer within 2 seconds"_s);
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_TRUE(prompt.requests()[0].text.endsWith(host.lastFailure()));
    const pid_t group = testsupport::readFile(groupFile).trimmed().toInt();
    ASSERT_GT(group, 0);
    // The helper was killed with the group; it may take a moment to be gone.
    while (::kill(-group, 0) == 0)
        QThread::msleep(20);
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

// The office's restart after a number of documents: the next document is loaded by a fresh
// office, and no document is lost on the way.
TEST_F(OfficeBridgeTest, TheOfficeIsReplacedAfterItsNumberOfDocuments)
{
    qputenv("SLIDEMINT_DOCUMENTS_PER_OFFICE", "2");
    const qint64 first = office();
    for (const int expected : {0, 0, 1, 1}) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(print(sampleDeck(), 1, 1));
        EXPECT_EQ(readPrintFile(output).pages, 1);
        EXPECT_EQ(office() != first, expected == 1);
    }
    qunsetenv("SLIDEMINT_DOCUMENTS_PER_OFFICE");
}

// A deck that has one slide converts, whatever the slide shows, when the office's own blank
// slide (which it adds to a file without slides) does not.
TEST_F(OfficeBridgeTest, NoSlidesOnlyWhenTheFileHoldsNone)
{
    const QString folder = testsupport::fixturesDir() + u"/office/"_s;
    const QString noPages = testsupport::sandboxRoot() + u"/no-pages.fodp"_s;
    testsupport::writeFile(noPages, R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation/></office:body></office:document>
)");
    const QString noSlides = u"the presentation has no slides"_s;
    struct Case
    {
        QString path;
        QString reason;
    };
    QList<Case> cases{
        {folder + u"one-blank-slide.odp"_s, QString()},
        {folder + u"red-background.odp"_s, QString()},
        // A PowerPoint 97 deck whose one slide shows only its master's text.
        {folder + u"master-text-only.ppt"_s, QString()},
        {noPages, noSlides},
    };
    if (!testsupport::corpusDir().isEmpty())
        cases.append({testsupport::corpusFile(u"portrait-letter-no-slides.pptx"_s), noSlides});
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        QString reason;
        EXPECT_EQ(print(c.path, 0, 100000, &reason), c.reason.isEmpty());
        EXPECT_EQ(reason, c.reason);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(readPrintFile(output).pages, 1);
        }
    }
}

// What a document links to is never fetched: a listening server on the loopback sees no
// connection while decks that link to it are printed.
TEST_F(OfficeBridgeTest, LinkedObjectsAreNeverFetched)
{
    const QString requests = testsupport::sandboxRoot() + u"/requests"_s;
    PythonHelper server(R"(
import socket, sys
listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    with open(sys.argv[1], 'a') as log:
        log.write('request\n')
    connection.close()
)",
                        {requests});
    const QString address = u"http://127.0.0.1:%1"_s.arg(server.firstLine());
    ASSERT_NE(address, u"http://127.0.0.1:"_s);

    // The sample deck with a linked OLE object, updated automatically, on its first slide.
    const QString linkedOle = testsupport::sandboxRoot() + u"/linked-ole.pptx"_s;
    PythonHelper makeDeck(R"(
import sys, zipfile
source, target, url = sys.argv[1:]
frame = ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="100" name="Object 1"/>'
         '<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x="1000000" '
         'y="1000000"/><a:ext cx="3000000" cy="2000000"/></p:xfrm><a:graphic><a:graphicData '
         'uri="http://schemas.openxmlformats.org/presentationml/2006/ole"><p:oleObj '
         'name="Worksheet" r:id="rIdLinked" imgW="3000000" imgH="2000000" '
         'progId="Excel.Sheet.12"><p:link updateAutomatic="1"/></p:oleObj></a:graphicData>'
         '</a:graphic></p:graphicFrame>')
relation = ('<Relationship Id="rIdLinked" Type="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships/oleObject" Target="' + url + '/x.xlsx" '
            'TargetMode="External"/>')
with zipfile.ZipFile(source) as deck, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as out:
    for item in deck.infolist():
        data = deck.read(item.filename).decode('utf-8', 'surrogateescape')
        if item.filename == 'ppt/slides/slide1.xml':
            data = data.replace('</p:spTree>', frame + '</p:spTree>')
        if item.filename == 'ppt/slides/_rels/slide1.xml.rels':
            data = data.replace('</Relationships>', relation + '</Relationships>')
        out.writestr(item, data.encode('utf-8', 'surrogateescape'))
print('made', flush=True)
)",
                          {sampleDeck(), linkedOle, address});
    ASSERT_EQ(makeDeck.firstLine(), u"made"_s);

    const QString linkedDrawObject = testsupport::sandboxRoot() + u"/linked-object.fodp"_s;
    testsupport::writeFile(
        linkedDrawObject,
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation><draw:page draw:name="page1">
<draw:frame svg:x="2cm" svg:y="2cm" svg:width="10cm" svg:height="6cm"><draw:object xlink:href=")" +
            address.toUtf8() +
            R"(/linked.odp" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/></draw:frame>
</draw:page></office:presentation></office:body></office:document>
)");

    for (const QString &deck : {linkedOle, linkedDrawObject}) {
        SCOPED_TRACE(qPrintable(deck));
        QString reason;
        EXPECT_TRUE(print(deck, 0, 100000, &reason)) << qPrintable(reason);
    }
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(requests)), QString());
}

// A full disk while the office exports is said in words, without the office's codes.
TEST(OfficeDiskTest, AFullDiskDuringTheExportIsSaidAsSuch)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "skipped: mounting a small file system needs root";
    const QString small = testsupport::sandboxRoot() + u"/small"_s;
    QDir().mkpath(small);
    if (QProcess::execute(u"mount"_s,
                          {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=24m"_s, u"tmpfs"_s, small}) != 0)
        GTEST_SKIP() << "skipped: a tmpfs cannot be mounted here";
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(small));
    {
        RegisterOfficeBridge();
        ConversionHost host;
        ASSERT_TRUE(PrepareConversion(host));
        // Everything but a little room is taken once the office runs.
        QFile filler(small + u"/filler"_s);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const QString output = GetTempFolder() + u"print0001.pdf"_s;
        EXPECT_FALSE(PrintToPdf(host, sampleDeck(), 0, 100000, output));
        EXPECT_EQ(host.lastFailure(), u"the disk is full"_s);
        EXPECT_FALSE(QFile::exists(output));
        QFile::remove(small + u"/filler"_s);
        EXPECT_TRUE(QuitPowerPoint(host));
    }
    EXPECT_EQ(leftovers(), QStringList());
    qputenv("TMPDIR", oldTemp);
    QProcess::execute(u"umount"_s, {u"-l"_s, small});
}

// Offices side by side, each with its own profile. The first start sets up a fresh profile
// (the office ends once with status 81 and is started again) and makes it the seed; every later
// office starts at once from a copy of the seed.
TEST(OfficeStartTest, EveryOfficeHasItsOwnProfileCopiedFromTheSeedMadeOnce)
{
    const QString starts = testsupport::sandboxRoot() + u"/starts"_s;
    const QString program =
        useFakeOffice("#!/bin/sh\necho start >> '" + starts.toUtf8() +
                      "'\nexec " SLIDEMINT_OFFICE_PROGRAM_DIR "/soffice.bin \"$@\"\n");
    const QString seed = platform::office::OfficeWorkspace::seedFolder(program);
    ASSERT_FALSE(QFileInfo::exists(seed));
    const auto startCount = [&] { return testsupport::readFile(starts).count("start"); };
    RegisterOfficeBridge();

    ConversionHost first;
    ASSERT_TRUE(PrepareConversion(first)) << qPrintable(first.lastFailure());
    EXPECT_EQ(startCount(), 2);
    EXPECT_TRUE(QFileInfo(seed).isDir());
    ConversionHost second;
    ASSERT_TRUE(PrepareConversion(second)) << qPrintable(second.lastFailure());
    EXPECT_EQ(startCount(), 3);
    EXPECT_EQ(officeProcesses().size(), 2);
    EXPECT_EQ(QDir(platform::office::OfficeWorkspace::rootFolder())
                  .entryList({u"profile-*"_s}, QDir::Dirs)
                  .size(),
              2);
    // Both print, each in its own office.
    for (ConversionHost *host : {&first, &second}) {
        const QString output = GetTempFolder() + u"print0001.pdf"_s;
        QFile::remove(output);
        EXPECT_TRUE(PrintToPdf(*host, sampleDeck(), 1, 2, output) && WaitForPrintFile(output, 5))
            << qPrintable(host->lastFailure());
        EXPECT_EQ(readPrintFile(output).pages, 2);
    }
    EXPECT_TRUE(QuitPowerPoint(first));
    EXPECT_TRUE(QuitPowerPoint(second));
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_TRUE(QFileInfo(seed).isDir());
    // Nothing of the seed's making is left beside it.
    EXPECT_EQ(QDir(QFileInfo(seed).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(seed).fileName()});
    qunsetenv("SLIDEMINT_OFFICE_PROGRAM");
}

// An office that ends before it answers: its status or signal and the first line of what it
// said, never "did not answer".
TEST(OfficeStartTest, AnOfficeThatEndsAtStartSaysHowAndWhy)
{
    const struct
    {
        QByteArray script;
        QString failure;
    } cases[] = {
        {"#!/bin/sh\necho >&2\necho 'libfoo missing' >&2\necho 'and more' >&2\nexit 1\n",
         u"the office ended at start with status 1: libfoo missing"_s},
        {"#!/bin/sh\nkill -SEGV $$\n",
         u"the office ended at start by signal 11 (Segmentation fault)"_s},
        // A fresh profile's status, again and again: the start is tried three times.
        {"#!/bin/sh\nexit 81\n", u"the office ended at start with status 81"_s},
    };
    RegisterOfficeBridge();
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.failure));
        useFakeOffice(c.script);
        ConversionHost host;
        EXPECT_FALSE(PrepareConversion(host));
        EXPECT_EQ(host.lastFailure(), c.failure);
        EXPECT_EQ(leftovers(), QStringList());
    }
    qunsetenv("SLIDEMINT_OFFICE_PROGRAM");
}

// The office's pipe is connected to only when it is this user's own socket. A stand-in office
// puts something else in its place and waits for a connection that must never come.
void expectPipeRefused(const char *mode, const QString &problem)
{
    const QString connected = testsupport::sandboxRoot() + u"/connected"_s;
    useFakeOffice(R"(#!/usr/bin/python3
import os, socket, sys, time
name = next(a for a in sys.argv if a.startswith('--accept=')).split('name=')[1].split(';')[0]
path = '/tmp/OSL_PIPE_%d_%s' % (os.getuid(), name)
listener = socket.socket(socket.AF_UNIX)
if ')" + QByteArray(mode) +
                  R"(' == 'link':
    listener.bind(path + '-target')
    os.symlink(path + '-target', path)
else:
    listener.bind(path)
    os.chown(path, 65534, 65534)
listener.listen(1)
listener.accept()
open(')" + connected.toUtf8() +
                  R"(', 'w').write('connected')
time.sleep(600)
)");
    RegisterOfficeBridge();
    ConversionHost host;
    EXPECT_FALSE(PrepareConversion(host));
    static const QRegularExpression refused(u"^the office could not be started: the office's "
                                            u"pipe /tmp/OSL_PIPE_\\d+_slidemint_\\S+/s "_s +
                                            problem + u'$');
    EXPECT_TRUE(refused.match(host.lastFailure()).hasMatch()) << qPrintable(host.lastFailure());
    EXPECT_FALSE(QFile::exists(connected));
    EXPECT_EQ(leftovers(), QStringList());
    qunsetenv("SLIDEMINT_OFFICE_PROGRAM");
}

TEST(OfficePipeTest, ALinkInPlaceOfThePipeIsNeverConnectedTo)
{
    expectPipeRefused("link", u"is a symbolic link"_s);
}

TEST(OfficePipeTest, AnotherUsersSocketInPlaceOfThePipeIsNeverConnectedTo)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "skipped: giving a socket to another user needs root";
    expectPipeRefused("another user", u"belongs to another user"_s);
}

} // namespace
