// Opens the About box and saves a picture of it, for the documentation. Not a test: run it under
// Xvfb, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/about_screenshot docs/screenshots/about.png

#include "ui/controls/CAboutDlg.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("about.png");

    CAboutDlg dialog;
    int result = 1;
    // Grab once the dialog has been shown and painted, then close it.
    QTimer::singleShot(500, &dialog, [&] {
        result = dialog.grab().save(output) ? 0 : 1;
        dialog.accept();
    });
    dialog.exec();
    if (result != 0)
        std::fprintf(stderr, "could not write %s\n", qPrintable(output));
    return result;
}
