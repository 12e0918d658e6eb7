// Times printing presentations to PostScript through the office bridge, as a conversion does:
// once with a freshly started office (cold) and again with the same office (warm).
//
//   print_bridge_bench [--resolution DPI] [--pdf-only] DECK...
//
// Prints one line per measurement: "<cold|warm> <seconds> <pages> <deck>". --pdf-only replaces
// the PostScript conversion by a copy of the office's PDF, to time the office alone.

#include "engine/ConversionHost.h"
#include "engine/interpreter/PdfToPostScript.h"
#include "engine/printing/PowerPointPrinting.h"
#include "platform/office/OfficeBridge.h"
#include "shell/FolderHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

int countPages(const QString &postScriptPath, bool pdf)
{
    QFile file(postScriptPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray content = file.readAll();
    if (pdf)
        return int(content.count("/Type/Page\n") + content.count("/Type /Page\n") +
                   content.count("/Type/Page/") + content.count("/Type /Page/"));
    static const QRegularExpression pages(u"^%%Pages: (\\d+)"_s,
                                          QRegularExpression::MultilineOption);
    int count = -1;
    const QString text = QString::fromLatin1(content.left(4096) + content.right(4096));
    QRegularExpressionMatchIterator it = pages.globalMatch(text);
    while (it.hasNext())
        count = it.next().captured(1).toInt();
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int resolution = 150;
    bool pdfOnly = false;
    QStringList decks;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--resolution"_s && !arguments.isEmpty())
            resolution = arguments.takeFirst().toInt();
        else if (argument == u"--pdf-only"_s)
            pdfOnly = true;
        else
            decks.append(QFileInfo(argument).absoluteFilePath());
    }
    if (decks.isEmpty()) {
        std::fputs("usage: print_bridge_bench [--resolution DPI] [--pdf-only] DECK...\n", stderr);
        return 2;
    }

    if (pdfOnly) {
        RegisterOfficeBridge([](const QString &pdf, const QString &postScript, QString *) {
            QFile::remove(postScript);
            return QFile::copy(pdf, postScript);
        });
    } else {
        RegisterOfficeBridge(
            [resolution](const QString &pdf, const QString &postScript, QString *error) {
                return ConvertPdfToPostScript(pdf, postScript, error, resolution);
            });
    }

    const QString output = GetTempFolder() + u"bench0001.ps"_s;
    int failures = 0;
    for (const QString &deck : decks) {
        ConversionHost host;
        QElapsedTimer clock;
        clock.start();
        if (!PrepareConversion(host)) {
            std::fprintf(stderr, "the office did not start\n");
            return 1;
        }
        for (const char *kind : {"cold", "warm"}) {
            if (std::string_view(kind) == "warm")
                clock.restart();
            QFile::remove(output);
            host.clearFailure();
            const bool printed = PrintToPostScript(host, deck, 0, 100000, output) &&
                                 WaitForPostScriptFile(output, 1000);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            if (!printed) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(deck), qPrintable(host.lastFailure()));
                ++failures;
                break;
            }
            std::printf("%s %.3f %d %s\n", kind, seconds, countPages(output, pdfOnly),
                        qPrintable(deck));
            std::fflush(stdout);
        }
        QuitPowerPoint(host);
    }
    QFile::remove(output);
    return failures == 0 ? 0 : 1;
}
