/*
 * Lets tests run the built slidemk executable as a child process and inspect what it wrote.
 * runSlidemk starts it with the test process's environment minus display variables, plus any extra
 * ones, with no standard input and a timeout, and gathers exit code and both output streams;
 * sampleDeck, freshOutputFolder and filesUnder supply input and list results inside the sandbox.
 */
#include "tests/support/SlidemkProcess.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace Qt::StringLiterals;

QString slidemkPath()
{
    return QStringLiteral(SLIDEMINT_BUILD_BIN_DIR) + u"/slidemk"_s;
}

QProcessEnvironment slidemkEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these slidemk has no display unless a test adds one back through extra.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    return environment;
}

SlidemkRun runSlidemk(const QStringList &arguments, int timeoutSeconds,
                      const QProcessEnvironment &extra)
{
    QProcess process;
    QProcessEnvironment environment = slidemkEnvironment();
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    process.setProcessEnvironment(environment);
    // Standard input reads as empty, so anything reading it ends at once instead of waiting out
    // the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(slidemkPath(), arguments);
    SlidemkRun run;
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        process.kill();
        // Waiting again after the kill lets the exit status and output be read from a finished
        // process.
        process.waitForFinished();
        run.crashed = true;
    }
    run.crashed = run.crashed || process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QString sampleDeck()
{
    return QStringLiteral(SLIDEMINT_SOURCE_DIR) + u"/examples/sample.pptx"_s;
}

QString freshOutputFolder(const QString &name)
{
    return testsupport::freshFolder(testsupport::sandboxRoot() + u"/out-"_s + name + u'/');
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}
