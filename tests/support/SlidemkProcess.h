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
SlidemkRun runSlidemk(const QStringList &arguments, int timeoutSeconds = 300,
                      const QProcessEnvironment &extra = {});

// The project's own three-slide sample deck.
QString sampleDeck();
// A fresh, empty folder <sandbox>/out-<name>/ (with its trailing '/').
QString freshOutputFolder(const QString &name);

// Facts about an image file that the tests check.
struct ImageFacts
{
    QByteArray format; // "png", "jpeg", "tiff", "bmp", "pcx", "ps", "eps", or empty
    int width = 0;     // pixels, where the format says so cheaply (PNG, BMP, PCX, TIFF)
    int height = 0;
    int pages = 0; // TIFF directories; 1 for the others
};
ImageFacts readImageFacts(const QString &path);
