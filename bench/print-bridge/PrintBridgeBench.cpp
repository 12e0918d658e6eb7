// Times printing presentations through the office bridge, as a conversion does: once with a
// freshly started office (cold) and again with the same office (warm).
//
//   print_bridge_bench [--pages FIRST-LAST] DECK...
//
// Prints one line per measurement: "<cold|warm> <seconds> <pages> <deck>". With --pages only
// those slides are printed; the deck is opened and closed all the same, so a print of one slide
// against the whole deck tells the office's loading from its export.

#include "engine/ConversionHost.h"
#include "engine/printing/PowerPointPrinting.h"
#include "platform/office/OfficeBridge.h"
#include "shell/FolderHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The pages of the printed PDF, as the office writes them.
int countPages(const QString &pdfPath)
{
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray content = file.readAll();
    return int(content.count("/Type/Page\n") + content.count("/Type /Page\n") +
               content.count("/Type/Page/") + content.count("/Type /Page/"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList decks;
    int firstPage = 0;
    int lastPage = 0;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        if (arguments[at] == u"--pages"_s && at + 1 < arguments.size()) {
            const QStringList range = arguments[++at].split(u'-');
            firstPage = range.value(0).toInt();
            lastPage = range.value(1).toInt();
        } else {
            decks.append(QFileInfo(arguments[at]).absoluteFilePath());
        }
    }
    if (decks.isEmpty()) {
        std::fputs("usage: print_bridge_bench [--pages FIRST-LAST] DECK...\n", stderr);
        return 2;
    }
    RegisterOfficeBridge();

    const QString output = GetTempFolder() + u"bench0001.pdf"_s;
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
            const bool printed = PrintToPdf(host, deck, firstPage, lastPage, output) &&
                                 WaitForPrintFile(output, 1000);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            if (!printed) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(deck), qPrintable(host.lastFailure()));
                ++failures;
                break;
            }
            std::printf("%s %.3f %d %s\n", kind, seconds, countPages(output), qPrintable(deck));
            std::fflush(stdout);
        }
        QuitPowerPoint(host);
    }
    QFile::remove(output);
    return failures == 0 ? 0 : 1;
}
