// Saves pictures of the main window with a few presentations and of the progress dialog for the
// documentation. Run it under a real display server, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/mainwindow_screenshot docs/screenshots

#include "ui/main/CTBListGuiBaseDlg.h"
#include "ui/main/CWorkProgressDlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace {

class ShownWindow : public CTBListGuiBaseDlg
{
public:
    using CTBListGuiBaseDlg::OnInitDialog;
};

struct Row
{
    QString path;
    QString size;
    ListStatus status;
};

void settle()
{
    // Let the server map the windows and Qt paint them.
    for (int round = 0; round < 20; ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"."_s;
    QDir().mkpath(folder);

    ShownWindow window;
    window.OnInitDialog();
    const Row rows[] = {
        {u"/home/alex/Documents/Talks/Quarterly review.pptx"_s, u"2.41M"_s, Completed},
        {u"/home/alex/Documents/Talks/Product roadmap 2027.pptx"_s, u"874K"_s, Completed},
        {u"/home/alex/Documents/Talks/archive/Kick-off.ppt"_s, u"1.16M"_s, Failed},
        {u"/home/alex/Documents/Training/Onboarding - day 1.ppsx"_s, u"5.03M"_s, Ready},
        {u"/home/alex/Documents/Training/Safety basics.pps"_s, u"312K"_s, Ready},
        {u"/home/alex/Templates/Company template.potx"_s, u"96K"_s, Ready},
    };
    for (const Row &row : rows) {
        window.entries().AddFileEntry(row.path);
        ListParams *entry = std::prev(window.entries().end())->get();
        entry->sizeText = row.size;
        entry->status = row.status;
    }
    window.RefreshList();
    window.show();
    window.listControl()->selectRow(3);
    window.listControl()->setFocus();
    settle();
    bool ok = window.grab().save(folder + u"/main-window.png"_s);

    CWorkProgressDlg progress(&window, window);
    progress.setWindowTitle(u"Converting .."_s);
    progress.progressBar()->setValue(66);
    progress.statusText()->setText(u"Current Converting ..Onboarding - day 1.ppsx"_s);
    progress.show();
    settle();
    ok = progress.grab().save(folder + u"/progress.png"_s) && ok;
    return ok ? 0 : 1;
}
