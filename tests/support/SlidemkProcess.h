#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the real slidemk of the build tree the way a user's shell would, with no display unless
// asked for, in the test process's own sandbox (settings, temporary and runtime folders).
struct SlidemkRun
{
    int exitCode = -1; // as the shell sees it: 0 to 255
    bool crashed = false;
    QByteArray standardOutput;
    QByteArray standardError;
};

QString slidemkPath();
QProcessEnvironment slidemkEnvironment();
// `extra` adds to the environment. A run that crashes or outlives `timeoutSeconds` is `crashed`.
SlidemkRun runSlidemk(const QStringList &arguments, int timeoutSeconds = 300,
                      const QProcessEnvironment &extra = {});

// The project's own three-slide sample deck.
QString sampleDeck();
// A fresh, empty folder <sandbox>/out-<name>/ (with its trailing '/').
QString freshOutputFolder(const QString &name);
// Every file under `folder`, hidden ones included, as paths relative to it, sorted.
QStringList filesUnder(const QString &folder);
