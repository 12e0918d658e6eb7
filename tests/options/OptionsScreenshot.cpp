// Saves pictures of the Options dialog on its General and TIFF pages for the documentation.
// Run it under a real display server, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/options_screenshot docs/screenshots
// With --every-page after the folder it also saves every other page, for checking the layouts.

#include "settings/ConversionSettings.h"
#include "ui/main/CFolderBrowser.h"
#include "ui/options/COptionDlg.h"

#include <QApplication>
#include <QDir>
#include <QTreeWidget>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool save(COptionDlg &dialog, const QString &item, const QString &path)
{
    auto *tree = dialog.findChild<QTreeWidget *>(u"tree1000"_s);
    const auto items = tree->findItems(item, Qt::MatchRecursive);
    if (items.isEmpty())
        return false;
    tree->setCurrentItem(items.first());
    tree->setFocus();
    // Let the window manager-less server map the window and Qt paint it.
    for (int round = 0; round < 20; ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return dialog.grab().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s;
    QDir().mkpath(folder);

    SetDefaultSettings();
    ConversionSettings().nFolder = 1;
    ConversionSettings().strFolder = u"/home/user/Documents/Slides/"_s;
    ConversionSettings().bExplorer = 1;

    COptionDlg dialog;
    dialog.show();
    bool ok = save(dialog, u"Output"_s, folder + u"/options-general.png"_s);
    ok = save(dialog, u"TIFF format"_s, folder + u"/options-tiff.png"_s) && ok;
    if (argc > 2 && qstrcmp(argv[2], "--every-page") == 0) {
        for (const QString &item : {u"JPEG format"_s, u"BMP format"_s, u"PNG format"_s,
                                    u"PCX format"_s, u"EPS format"_s, u"PS format"_s}) {
            const QString name = item.section(u' ', 0, 0).toLower();
            ok = save(dialog, item, folder + u"/options-"_s + name + u".png"_s) && ok;
        }
        CFolderBrowser browser(&dialog);
        browser.show();
        browser.selectFolder(QDir::tempPath());
        for (int round = 0; round < 20; ++round)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ok = browser.grab().save(folder + u"/folder-browser.png"_s) && ok;
    }
    if (!ok)
        std::fputs("could not save the screenshots\n", stderr);
    return ok ? 0 : 1;
}
