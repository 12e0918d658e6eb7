#include "engine/ConversionHost.h"
#include "engine/ConversionStop.h"
#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/InterpreterProcess.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "platform/DynamicLibrary.h"
#include "platform/ghostscript/GhostscriptDiscovery.h"
#include "settings/ConversionSettings.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace interpretertest;

namespace {

const QString fakeLibrary = QStringLiteral(FAKEGS_FULL_PATH);
const QString fakeWithoutRunFile = QStringLiteral(FAKEGS_WITHOUT_RUN_FILE_PATH);

// Drives CAPI and the render against the stand-in library named in the driver configuration.
// The stand-in records its calls, in this process and in the render's child processes, in one
// file.
class ModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::ghostscript::overrideSearchFolders({});
        useDriverConfiguration(fakeLibrary, u"/inc:/fonts"_s);
        m_log = testsupport::sandboxRoot() + u"/fakegs.log"_s;
        qputenv("FAKEGS_LOG", QFile::encodeName(m_log));
        SetDefaultSettings();
        m_input = testsupport::sandboxRoot() + u"/in.ps"_s;
        testsupport::writeFile(m_input, "%!PS\n");
        m_staging = testsupport::sandboxRoot() + u"/out/.staging 100%"_s;
        QDir().mkpath(m_staging);
    }

    QString calls() const { return QString::fromUtf8(testsupport::readFile(m_log)); }

    // A job over the stand-in's input into the empty staging folder.
    RenderJob job(OutputFormat format = FormatPng, bool pageFiles = true) const
    {
        RenderJob job;
        job.printFile = m_input;
        job.format = format;
        job.settings = ConversionSettings();
        job.stagingFolder = m_staging;
        job.pageFiles = pageFiles;
        return job;
    }

    QStringList staged() const { return QDir(m_staging).entryList(QDir::Files | QDir::Hidden); }

    QString m_log;
    QString m_input;
    QString m_staging;
    testsupport::RecordingPrompt m_prompt;
};

// Waits until `path` exists, or `thread` has ended without making it.
void waitForFile(const QString &path, const QThread &thread)
{
    while (!QFile::exists(path) && !thread.isFinished())
        QThread::msleep(5);
}

// A render on a thread of its own whose interpreter draws until the stop ends it; the stand-in
// writes the drawing process's id into `drawing` once it has started.
struct HangingRender
{
    explicit HangingRender(RenderJob job)
        : drawing(testsupport::sandboxRoot() + u"/drawing"_s)
    {
        qputenv("FAKEGS_HANG", QFile::encodeName(drawing));
        job.stop = &stop;
        thread.reset(QThread::create([this, job] { files = RenderPrintFile(job, &error); }));
        thread->start();
    }

    QString drawing;
    ConversionStop stop;
    QString error;
    QStringList files{u"unset"_s};
    std::unique_ptr<QThread> thread;
};

TEST_F(ModuleTest, ConstructsSilencesAndTearsDownInOrder)
{
    {
        CAPI interpreter;
        EXPECT_TRUE(interpreter.hasInstance());
        EXPECT_TRUE(interpreter.isReady());
        EXPECT_EQ(interpreter.libraryPath, fakeLibrary);
        EXPECT_EQ(interpreter.includePath, u"/inc:/fonts"_s);
        EXPECT_TRUE(interpreter.entryPoints().runFile && interpreter.entryPoints().exit);
        // Input is at its end at once; output and errors are swallowed whole.
        EXPECT_EQ(calls(), u"new_instance caller=null\n"
                           u"set_stdio in=0 out=5 err=6\n"
                           u"set_arg_encoding 1\n"_s);
    }
    EXPECT_TRUE(calls().endsWith(u"set_arg_encoding 1\nexit\ndelete_instance\n"_s));
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

TEST_F(ModuleTest, MissingEntryPointStopsBindingThere)
{
    useDriverConfiguration(fakeWithoutRunFile);
    CAPI interpreter;
    const InterpreterEntryPoints &bound = interpreter.entryPoints();
    EXPECT_TRUE(bound.newInstance && bound.deleteInstance && bound.setStdio && bound.setPoll &&
                bound.setDisplayCallback && bound.initWithArgs && bound.runStringBegin &&
                bound.runStringContinue && bound.runStringEnd && bound.runStringWithLength &&
                bound.runString);
    EXPECT_FALSE(bound.runFile);
    EXPECT_FALSE(bound.exit);
    EXPECT_FALSE(interpreter.hasInstance());
    EXPECT_EQ(calls(), QString());
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

// Every conversion draws on instances of its own, so instances on several threads live at once.
TEST_F(ModuleTest, InstancesLiveSideBySide)
{
    auto first = std::make_unique<CAPI>();
    CAPI second;
    EXPECT_TRUE(first->hasInstance());
    EXPECT_TRUE(second.hasInstance());
    first.reset();
    CAPI third;
    EXPECT_TRUE(third.hasInstance());
}

TEST_F(ModuleTest, FailedInstanceOrStreams)
{
    qputenv("FAKEGS_NO_INSTANCE", "1");
    {
        CAPI interpreter;
        EXPECT_FALSE(interpreter.hasInstance());
    }
    EXPECT_EQ(calls(), u"new_instance caller=null\n"_s);
    qunsetenv("FAKEGS_NO_INSTANCE");

    qputenv("FAKEGS_STDIO_FAILS", "1");
    const qsizetype before = calls().size();
    {
        CAPI interpreter;
        EXPECT_TRUE(interpreter.hasInstance());
        EXPECT_FALSE(interpreter.isReady());
    }
    // Unsilenced, the interpreter would print to the terminal: it is not run.
    QString error;
    EXPECT_TRUE(RenderPrintFile(job(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(calls().contains(u"init_with_args"_s));
    EXPECT_EQ(calls().mid(before).section(u'\n', 0, 2), u"new_instance caller=null\n"
                                                        u"set_stdio in=0 out=5 err=6\n"
                                                        u"delete_instance"_s);
}

TEST_F(ModuleTest, LibraryThatDoesNotLoadFailsSilently)
{
    const QString notALibrary = testsupport::sandboxRoot() + u"/libgs.so.10"_s;
    testsupport::writeFile(notALibrary, "plain text");
    useDriverConfiguration(notALibrary);
    CAPI interpreter;
    EXPECT_EQ(interpreter.libraryPath, notALibrary);
    EXPECT_FALSE(interpreter.moduleHandle.isLoaded());
    EXPECT_FALSE(interpreter.hasInstance());
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

TEST_F(ModuleTest, RenderHandsOverOneVectorPerRunInAChildProcess)
{
    ConversionSettings().PNGnColors = 3;
    QString error;
    // The stand-in accepts the run (result 0) and writes nothing: that is no success.
    EXPECT_TRUE(RenderPrintFile(job(), &error).isEmpty());
    EXPECT_EQ(error, u"Ghostscript finished without writing an image."_s);

    const QString run = calls().section(u"init_with_args "_s, 1).section(u'\n', 0, 0);
    EXPECT_TRUE(run.startsWith(u"[slidemk] [-I/inc:/fonts] [-q] [-dNOPAUSE] [-dSAFER] "
                               u"[-dAutoRotatePages=/All] [-dBATCH] [-sDEVICE=pngmono] "
                               u"[-r150x150] "_s))
        << run.toStdString();
    // A plain name of ours, in the staging folder that the run works in.
    EXPECT_TRUE(run.contains(u"[-sOutputFile=part0_%04d.png]"_s)) << run.toStdString();
    EXPECT_TRUE(run.contains(u"[-dNumRenderingThreads="_s)) << run.toStdString();
    // The input by its descriptor, which no character of its name can turn into an option.
    EXPECT_TRUE(run.contains(u"setpagedevice] [-f] [/proc/self/fd/"_s)) << run.toStdString();
    // The drawing program makes an instance of its own, reading arguments as this process's
    // does, silences it, runs it and ends it; this process only made and deletes its instance.
    EXPECT_TRUE(calls().contains(u"new_instance caller=null\nset_arg_encoding 1\n"
                                 u"set_stdio in=0 out=5 err=6\ninit_with_args"_s))
        << calls().toStdString();
    EXPECT_TRUE(calls().endsWith(u"exit\nexit\ndelete_instance\n"_s)) << calls().toStdString();
}

TEST_F(ModuleTest, ResultOfTheRunAndOfItsEnd)
{
    qputenv("FAKEGS_WRITE", "1");
    const struct
    {
        const char *initResult;
        const char *exitResult;
        bool success;
    } cases[] = {
        {"0", "0", true},    {"-101", "0", true}, // a quit is no error
        {"0", "-12", false},                      // the end of the file could not be written
        {"-15", "0", false}, {"1", "0", true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << row.initResult << " " << row.exitResult);
        qputenv("FAKEGS_INIT_RESULT", row.initResult);
        qputenv("FAKEGS_EXIT_RESULT", row.exitResult);
        QDir(m_staging).removeRecursively();
        QDir().mkpath(m_staging);
        QString error;
        const QStringList files = RenderPrintFile(job(), &error);
        EXPECT_EQ(files,
                  row.success ? QStringList{m_staging + u"/page_0001.png"_s} : QStringList());
        if (!row.success) {
            EXPECT_TRUE(
                error.startsWith(u"Ghostscript could not render the printed file: error "_s))
                << error.toStdString();
        }
    }
}

TEST_F(ModuleTest, RunsThatAreRefusedBeforeTheInterpreter)
{
    const struct
    {
        const char *why;
        QString input;
        QString staging;
        int format;
        int pngColours;
        int pageCount;
        bool pageFiles;
    } cases[] = {
        {"no input", QString(), m_staging, FormatPng, 0, 1, true},
        {"no staging folder", m_input, QString(), FormatPng, 0, 1, true},
        {"format past the last", m_input, m_staging, OutputFormatCount, 0, 1, true},
        {"hand-edited colour choice", m_input, m_staging, FormatPng, 7, 1, true},
        {"pages of a PNG in one file", m_input, m_staging, FormatPng, 0, 3, false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.why);
        ConversionSettings().PNGnColors = row.pngColours;
        RenderJob refused = job(static_cast<OutputFormat>(row.format), row.pageFiles);
        refused.printFile = row.input;
        refused.stagingFolder = row.staging;
        refused.pageCount = row.pageCount;
        QString error;
        EXPECT_TRUE(RenderPrintFile(refused, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(calls().contains(u"init_with_args"_s));
}

TEST(RenderPlanTest, PagesAreSharedOutOverTheCores)
{
    using Spans = QList<std::pair<int, int>>;
    const struct
    {
        int pages;
        bool pageFiles;
        int cores;
        Spans spans;
        int threads;
    } cases[] = {
        {28, true, 2, {{1, 14}, {15, 28}}, 1},
        {7, true, 3, {{1, 3}, {4, 5}, {6, 7}}, 1},
        {1, true, 4, {{1, 1}}, 4}, // one long page: band threads on every core
        {3, true, 8, {{1, 1}, {2, 2}, {3, 3}}, 2},
        {5, true, 1, {{1, 5}}, 1},
        {0, true, 2, {{0, 0}}, 2},   // pages not counted: one process draws them all
        {30, false, 4, {{0, 0}}, 4}, // one file of every page cannot be written in parts
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(testing::Message() << row.pages << " pages on " << row.cores << " cores");
        const RenderPlan plan = PlanRender(row.pages, row.pageFiles, row.cores);
        EXPECT_EQ(plan.spans, row.spans);
        EXPECT_EQ(plan.threadsPerProcess, row.threads);
    }
}

// Each process draws its span of pages into names of its own; they come back renumbered to the
// pages they are, and every page drawn is reported once.
TEST_F(ModuleTest, SpansComeBackAsPagesInOrder)
{
    qputenv("FAKEGS_WRITE", "1");
    RenderJob spread = job();
    spread.pageCount = 5;
    QList<int> reported;
    spread.progress = [&reported](int done, int total) {
        EXPECT_EQ(total, 5);
        reported.append(done);
    };
    QString error;
    QStringList expected;
    for (int page = 1; page <= 5; ++page)
        expected << m_staging + u"/page_000%1.png"_s.arg(page);
    EXPECT_EQ(RenderPrintFile(spread, &error), expected) << error.toStdString();
    EXPECT_EQ(staged().size(), 5);
    EXPECT_EQ(reported, (QList<int>{1, 2, 3, 4, 5}));

    // Pages not counted: whatever the one process drew, in order.
    QDir(m_staging).removeRecursively();
    QDir().mkpath(m_staging);
    qputenv("FAKEGS_PAGES", "2");
    spread.pageCount = 0;
    spread.progress = {};
    EXPECT_EQ(RenderPrintFile(spread, &error),
              (QStringList{m_staging + u"/page_0001.png"_s, m_staging + u"/page_0002.png"_s}));
}

// A crash of the library on a hostile file ends its child process only.
TEST_F(ModuleTest, ACrashOfTheInterpreterIsAFailedRun)
{
    qputenv("FAKEGS_CRASH", "1");
    QString error;
    EXPECT_TRUE(RenderPrintFile(job(), &error).isEmpty());
    EXPECT_EQ(error, u"Ghostscript ended unexpectedly while drawing the pages."_s);
}

// A stop ends the run under way at once, whatever it is drawing, and leaves no process behind.
TEST_F(ModuleTest, AStopEndsTheDrawingProcess)
{
    HangingRender render(job());
    waitForFile(render.drawing, *render.thread);
    render.stop.request();
    ASSERT_TRUE(render.thread->wait());
    EXPECT_EQ(render.files, QStringList());
    EXPECT_EQ(render.error, u"The conversion was stopped."_s);

    // A stop requested before the render starts draws nothing.
    qunsetenv("FAKEGS_HANG");
    QFile::remove(m_log);
    RenderJob stopped = job();
    stopped.stop = &render.stop;
    QString error;
    EXPECT_TRUE(RenderPrintFile(stopped, &error).isEmpty());
    EXPECT_EQ(error, u"The conversion was stopped."_s);
    EXPECT_FALSE(calls().contains(u"init_with_args"_s));
}

// The process id that a hanging run wrote into `path`, once it has.
pid_t drawingProcess(const QString &path, const QThread &thread)
{
    waitForFile(path, thread);
    QByteArray written;
    while ((written = testsupport::readFile(path)).isEmpty() && !thread.isFinished())
        QThread::msleep(5);
    return written.toInt();
}

// A Ctrl-C or a hang-up reaches the terminal's whole process group. This process decides what it
// means: the run goes on until it is stopped.
TEST_F(ModuleTest, TheTerminalsSignalsDoNotEndARun)
{
    HangingRender render(job());
    const pid_t process = drawingProcess(render.drawing, *render.thread);
    ASSERT_GT(process, 0);
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
        ::kill(process, signal);
    // A run that ended would be seen at once: its pipe closes.
    EXPECT_FALSE(render.thread->wait(300));
    render.stop.request();
    ASSERT_TRUE(render.thread->wait());
    EXPECT_EQ(render.error, u"The conversion was stopped."_s);
}

// The run's process holds standard input, output and error, its pipe and the file it draws, and
// nothing else of this process, even what was opened here without close-on-exec.
TEST_F(ModuleTest, TheRunHoldsNoDescriptorOfThisProcessButItsOwn)
{
    const int leakedFile = ::open("/dev/null", O_RDONLY);
    int leakedPipe[2];
    ASSERT_GE(leakedFile, 0);
    ASSERT_EQ(::pipe(leakedPipe), 0);
    qputenv("FAKEGS_DESCRIPTORS", "1");
    qputenv("FAKEGS_WRITE", "1");
    QString error;
    EXPECT_EQ(RenderPrintFile(job(), &error).size(), 1) << error.toStdString();
    for (const int fd : {leakedFile, leakedPipe[0], leakedPipe[1]})
        ::close(fd);

    const QString input = calls().section(u"[/proc/self/fd/"_s, 1).section(u']', 0, 0);
    QStringList held = calls().section(u"descriptors "_s, 1).section(u'\n', 0, 0).split(u' ');
    held.removeAll(u"0"_s);
    held.removeAll(u"1"_s);
    held.removeAll(u"2"_s);
    // The input, which the interpreter opens by its number, and the pipe.
    EXPECT_EQ(held.size(), 2) << calls().toStdString();
    EXPECT_TRUE(held.contains(input)) << calls().toStdString();
    for (const int fd : {leakedFile, leakedPipe[0], leakedPipe[1]})
        EXPECT_FALSE(held.contains(QString::number(fd))) << fd;
}

// A drawing program that is not there or cannot be run is an error that says so, at once.
TEST_F(ModuleTest, ADrawingProgramThatCannotRunIsAClearError)
{
    const QString notRunnable = testsupport::sandboxRoot() + u"/not-runnable"_s;
    testsupport::writeFile(notRunnable, "#!/bin/sh\n");
    const QString notAProgram = testsupport::sandboxRoot() + u"/not-a-program"_s;
    testsupport::writeFile(notAProgram, "plain text");
    QFile::setPermissions(notAProgram, QFile::ReadOwner | QFile::ExeOwner);
    const QString missing = testsupport::sandboxRoot() + u"/missing"_s;
    CAPI interpreter;
    ASSERT_TRUE(interpreter.isReady());
    const InterpreterRun run{{"slidemk"}, m_input, m_staging};
    for (const QString &program : {missing, notRunnable, notAProgram}) {
        SCOPED_TRACE(program.toStdString());
        QString error;
        EXPECT_TRUE(RunInterpreterProcesses(program, interpreter, {run, run}, nullptr, {}, &error)
                        .isEmpty());
        EXPECT_TRUE(error.startsWith(u"Ghostscript could not be started: "_s + program + u": "_s))
            << error.toStdString();
    }
    EXPECT_FALSE(calls().contains(u"init_with_args"_s));
}

// Beside the program in the build tree; below ../libexec once installed.
TEST(DrawProgramTest, FoundBesideTheProgramOrWhereItIsInstalled)
{
    const QString root = testsupport::sandboxRoot();
    const QString bin = root + u"/usr/bin"_s;
    const QString beside = bin + u"/slidemint-draw"_s;
    const QString installed = root + u"/usr/libexec/slidemint/slidemint-draw"_s;
    QDir().mkpath(bin);
    EXPECT_EQ(FindDrawProgram(bin + u"/slidemk"_s), QString());
    testsupport::writeFile(installed, "");
    EXPECT_EQ(FindDrawProgram(bin + u"/slidemk"_s), installed);
    testsupport::writeFile(beside, "");
    EXPECT_EQ(FindDrawProgram(bin + u"/slidemk"_s), beside);
}

// Which PDF interpreter draws the office's PDF right, by the probe's colour.
TEST_F(ModuleTest, TheProbeChoosesTheInterpreterThatDrawsRight)
{
    const struct
    {
        const char *drawsRight;
        QStringList options;
        bool noted;
    } cases[] = {
        {"default", {}, false},
        {"legacy", {u"-dNEWPDF=false"_s}, false},
        {"neither", {}, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.drawsRight);
        qputenv("FAKEGS_PROBE", row.drawsRight);
        PdfInterpreterChoice choice;
        EXPECT_EQ(choice.choose(nullptr), row.options);
        EXPECT_EQ(choice.takeNote().isEmpty(), !row.noted);
        EXPECT_TRUE(choice.takeNote().isEmpty()); // given once
        // The answer is kept: the probe is not drawn again.
        QFile::remove(m_log);
        qputenv("FAKEGS_PROBE", "neither");
        EXPECT_EQ(choice.choose(nullptr), row.options);
        EXPECT_FALSE(calls().contains(u"init_with_args"_s));
    }
}

// A probe ended by a stop proves nothing: the next conversion probes again and draws right.
TEST_F(ModuleTest, AStopDuringTheProbeKeepsNoChoice)
{
    const QString drawing = testsupport::sandboxRoot() + u"/drawing"_s;
    qputenv("FAKEGS_HANG", QFile::encodeName(drawing));
    PdfInterpreterChoice choice;
    ConversionStop stop;
    std::optional<QStringList> stopped{QStringList{u"unset"_s}};
    std::unique_ptr<QThread> probe(QThread::create([&] { stopped = choice.choose(&stop); }));
    probe->start();
    waitForFile(drawing, *probe);
    stop.request();
    ASSERT_TRUE(probe->wait());
    EXPECT_FALSE(stopped.has_value());

    qunsetenv("FAKEGS_HANG");
    qputenv("FAKEGS_PROBE", "legacy");
    EXPECT_EQ(choice.choose(nullptr), QStringList{u"-dNEWPDF=false"_s});
    EXPECT_TRUE(choice.takeNote().isEmpty());
}

} // namespace
