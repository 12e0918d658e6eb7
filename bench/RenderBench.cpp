// Draws one PDF the way a conversion draws it (every core busy, see PlanRender), and says what it
// cost. The interpreter choice is probed first and not counted.
//
//   render_bench [--format jpg|tif|bmp|png|pcx|ps|eps] [--resolution DPI] [--flat] [--one-file]
//                [--out FOLDER] PDF
//
// --flat turns smoothing off; --one-file writes every page into one file (TIFF, PS). The pages
// stay in FOLDER (default: a temporary folder, removed at the end). Standard output, one line:
//   pages <n> wall <seconds> cpu <seconds> peak-rss-kb <this process> <largest drawing process>
// Exit code 0 when the pages were drawn, 1 when not, 2 for a wrong call.

#include "engine/OutputNaming.h"
#include "engine/interpreter/PdfInterpreterChoice.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peakKilobytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    SetDefaultSettings();
    ConversionSettingsRecord settings = ConversionSettings();
    OutputFormat format = FormatPng;
    int resolution = 150;
    bool pageFiles = true;
    QString out;
    QString pdf;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--format"_s && !arguments.isEmpty()) {
            const int code = FormatCodeFromPath(u"x."_s + arguments.takeFirst());
            if (code < 1)
                return 2;
            format = static_cast<OutputFormat>(code - 1);
        } else if (argument == u"--resolution"_s && !arguments.isEmpty()) {
            resolution = arguments.takeFirst().toInt();
        } else if (argument == u"--flat"_s) {
            settings.bSmoothEdges = 0;
        } else if (argument == u"--one-file"_s) {
            pageFiles = false;
        } else if (argument == u"--out"_s && !arguments.isEmpty()) {
            out = arguments.takeFirst();
        } else {
            pdf = argument;
        }
    }
    if (pdf.isEmpty()) {
        std::fprintf(stderr, "usage: render_bench [options] PDF\n");
        return 2;
    }
    settings.JPGnResolution = settings.TIFFnResolution = settings.BMPnResolution =
        settings.PNGnResolution = settings.PCXnResolution = resolution;

    QTemporaryDir temporary;
    if (out.isEmpty())
        out = temporary.path();
    QDir().mkpath(out);
    RenderJob job;
    job.printFile = pdf;
    job.format = format;
    job.settings = settings;
    job.stagingFolder = out;
    job.pageFiles = pageFiles;
    job.pageCount = CountPdfPages(pdf);
    job.pdfInterpreterOptions =
        PdfInterpreterChoice::processChoice().choose(nullptr).value_or(QStringList());

    const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QString error;
    const QStringList pages = RenderPrintFile(job, &error);
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    if (pages.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("pages %lld wall %.2f cpu %.2f peak-rss-kb %ld %ld\n",
                static_cast<long long>(pages.size()), wall, cpu, peakKilobytes(RUSAGE_SELF),
                peakKilobytes(RUSAGE_CHILDREN));
    return 0;
}
