#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "platform/DynamicLibrary.h"
#include "platform/ghostscript/GhostscriptDiscovery.h"
#include "settings/ConversionSettings.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace interpretertest;

namespace {

const QString fakeLibrary = QStringLiteral(FAKEGS_FULL_PATH);
const QString fakeWithoutRunFile = QStringLiteral(FAKEGS_WITHOUT_RUN_FILE_PATH);

// Drives CAPI against the stand-in library named in the driver configuration. The test keeps
// its own handle on the library so that the record of calls outlives each CAPI.
class ModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::ghostscript::overrideSearchFolders({});
        useLibrary(fakeLibrary);
    }

    void useLibrary(const QString &path)
    {
        useDriverConfiguration(path, u"/inc:/fonts"_s);
        ASSERT_TRUE(m_observer.load(path)) << m_observer.errorString().toStdString();
    }

    // Renders `input` into a fresh staging folder as a conversion does, with the settings of the
    // process; gives the staged files.
    static QStringList render(const QString &input, int formatCode, QString *error = nullptr,
                              const QString &stagingFolder = {})
    {
        RenderJob job;
        job.printFile = input;
        job.format = static_cast<OutputFormat>(formatCode - 1);
        job.settings = ConversionSettings();
        job.stagingFolder =
            stagingFolder.isEmpty() ? testsupport::sandboxRoot() + u"/staging"_s : stagingFolder;
        QDir(job.stagingFolder).removeRecursively();
        QDir().mkpath(job.stagingFolder);
        job.pageFiles = true;
        QString ignored;
        return RenderPrintFile(job, error ? error : &ignored);
    }

    QString calls() const
    {
        using CallsFunction = const char *(*)();
        auto function = reinterpret_cast<CallsFunction>(m_observer.resolve("fakegs_calls"));
        return function ? QString::fromUtf8(function()) : QString();
    }

    platform::DynamicLibrary m_observer;
    testsupport::RecordingPrompt m_prompt;
};

TEST_F(ModuleTest, ConstructsSilencesAndTearsDownInOrder)
{
    {
        CAPI interpreter;
        EXPECT_TRUE(interpreter.hasInstance());
        EXPECT_TRUE(interpreter.isReady());
        EXPECT_TRUE(interpreterInstanceLive);
        EXPECT_EQ(interpreter.libraryPath, fakeLibrary);
        EXPECT_EQ(interpreter.includePath, u"/inc:/fonts"_s);
        EXPECT_TRUE(interpreter.entryPoints().runFile && interpreter.entryPoints().exit);
        // Input is at its end at once; output and errors are swallowed whole.
        EXPECT_EQ(calls(), u"new_instance caller=null\n"
                           u"set_stdio in=0 out=5 err=6\n"
                           u"set_arg_encoding 1\n"_s);
    }
    EXPECT_TRUE(calls().endsWith(u"set_arg_encoding 1\nexit\ndelete_instance\n"_s));
    EXPECT_FALSE(interpreterInstanceLive);
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

TEST_F(ModuleTest, MissingEntryPointStopsBindingThere)
{
    useLibrary(fakeWithoutRunFile);
    CAPI interpreter;
    const InterpreterEntryPoints &bound = interpreter.entryPoints();
    EXPECT_TRUE(bound.newInstance && bound.deleteInstance && bound.setStdio && bound.setPoll &&
                bound.setDisplayCallback && bound.initWithArgs && bound.runStringBegin &&
                bound.runStringContinue && bound.runStringEnd && bound.runStringWithLength &&
                bound.runString);
    EXPECT_FALSE(bound.runFile);
    EXPECT_FALSE(bound.exit);
    EXPECT_FALSE(interpreter.hasInstance());
    EXPECT_FALSE(interpreterInstanceLive);
    EXPECT_EQ(calls(), QString());
    EXPECT_TRUE(m_prompt.requests().isEmpty());
}

TEST_F(ModuleTest, OneInstanceAtATime)
{
    auto first = std::make_unique<CAPI>();
    ASSERT_TRUE(first->hasInstance());
    const QString callsOfFirst = calls();
    {
        CAPI second;
        EXPECT_FALSE(second.hasInstance());
        EXPECT_FALSE(second.moduleHandle.isLoaded());
        EXPECT_TRUE(second.libraryPath.isEmpty());
        EXPECT_TRUE(render(u"/in.ps"_s, 4).isEmpty());
    }
    EXPECT_EQ(calls(), callsOfFirst);
    // The refused object does not clear the flag of the one that lives.
    EXPECT_TRUE(interpreterInstanceLive);
    CAPI third;
    EXPECT_FALSE(third.hasInstance());

    first.reset();
    EXPECT_FALSE(interpreterInstanceLive);
    CAPI fourth;
    EXPECT_TRUE(fourth.hasInstance());
}

TEST_F(ModuleTest, FailedInstanceOrStreams)
{
    qputenv("FAKEGS_NO_INSTANCE", "1");
    {
        CAPI interpreter;
        EXPECT_FALSE(interpreter.hasInstance());
        EXPECT_FALSE(interpreterInstanceLive);
    }
    EXPECT_EQ(calls(), u"new_instance caller=null\n"_s);
    qunsetenv("FAKEGS_NO_INSTANCE");

    qputenv("FAKEGS_STDIO_FAILS", "1");
    const qsizetype before = calls().size();
    {
        CAPI interpreter;
        EXPECT_TRUE(interpreter.hasInstance());
        EXPECT_FALSE(interpreter.isReady());
        // Unsilenced, the interpreter would print to the terminal: it is not run.
        interpreter.arguments = {"slidemk"};
        EXPECT_LT(interpreter.runArguments(), 0);
    }
    EXPECT_EQ(calls().mid(before), u"new_instance caller=null\n"
                                   u"set_stdio in=0 out=5 err=6\n"
                                   u"delete_instance\n"_s);
    EXPECT_FALSE(interpreterInstanceLive);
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

TEST_F(ModuleTest, RenderHandsOverOneVectorAndRefusesAnEmptyRun)
{
    // A '%', blanks and non-Latin letters in the temporary folder, as TMPDIR may give them.
    const QString temp = testsupport::sandboxRoot() + u"/tmp 100% Ü"_s;
    QDir().mkpath(temp);
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString input = temp + u"/Übersicht #1.ps"_s;
    testsupport::writeFile(input, "%!PS\n");
    SetDefaultSettings();
    ConversionSettings().bSeparate = 1;
    ConversionSettings().PNGnColors = 3;

    QString error;
    const QString stagingFolder = temp + u"/.slidemint-1-2-staging"_s;
    QDir().mkpath(stagingFolder);
    // The stand-in accepts the run (result 0) and writes nothing: that is no success.
    EXPECT_TRUE(render(input, 4, &error, stagingFolder).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    const QString run = calls().section(u'\n', 3, 3);
    EXPECT_TRUE(run.startsWith(u"init_with_args [slidemk] [-I/inc:/fonts] [-q] [-dNOPAUSE] "
                               u"[-dSAFER] [-dAutoRotatePages=/All] [-dBATCH] "
                               u"[-sDEVICE=pngmono] [-r150x150] "_s))
        << run.toStdString();
    const QString output = run.section(u"[-sOutputFile="_s, 1).section(u']', 0, 0);
    EXPECT_TRUE(output.startsWith(QString(stagingFolder).replace(u"%"_s, u"%%"_s)))
        << output.toStdString();
    EXPECT_TRUE(output.endsWith(u"/page_%04d.png"_s)) << output.toStdString();
    EXPECT_TRUE(run.endsWith(u" ["_s + input + u']')) << run.toStdString();
    // The run ends the interpreter at once; destruction then only deletes the instance.
    EXPECT_EQ(calls().section(u'\n', 4), u"exit\ndelete_instance\n"_s);
}

TEST_F(ModuleTest, ResultOfTheRunAndOfItsEnd)
{
    SetDefaultSettings();
    ConversionSettings().bSeparate = 1;
    const QString input = testsupport::sandboxRoot() + u"/in.ps"_s;
    testsupport::writeFile(input, "%!PS\n");
    const QString out = testsupport::sandboxRoot() + u"/out"_s;
    QDir().mkpath(out);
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
        // What a failed run wrote is never given out as its pages.
        EXPECT_EQ(render(input, 4, nullptr, out + u"/staging 100%"_s).size(), row.success ? 1 : 0);
    }
}

TEST_F(ModuleTest, RunsThatAreRefusedBeforeTheInterpreter)
{
    SetDefaultSettings();
    const QString input = testsupport::sandboxRoot() + u"/in.ps"_s;
    testsupport::writeFile(input, "%!PS\n");
    const struct
    {
        const char *why;
        QString input;
        QString output;
        int formatCode;
        int pngColours;
    } cases[] = {
        {"no input", QString(), {}, 4, 0},
        {"hand-edited colour choice", input, {}, 4, 7},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.why);
        ConversionSettings().PNGnColors = row.pngColours;
        QString error;
        EXPECT_TRUE(render(row.input, row.formatCode, &error, row.output).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(calls().contains(u"init_with_args"_s));
}

} // namespace
