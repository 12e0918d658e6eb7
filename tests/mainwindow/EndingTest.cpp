// The program ended from outside (a logout's SIGTERM, Ctrl+C, a closed terminal) while dialogs,
// boxes or menus are open over the window: they all close and the window ends.

#include "platform/TerminationSignals.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "ui/controls/CAboutDlg.h"
#include "ui/main/CFolderBrowser.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/MainWindowCommands.h"
#include "ui/options/COptionDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// Builds the toolbar list dialog with a one-entry list of u"slidemk"_s, so each case gets a window
// it can construct directly.
class ProductWindow : public CToolbarListDlg
{
public:
    ProductWindow()
        : CToolbarListDlg({u"slidemk"_s})
    {}
};

// Finds the action whose object name is "command" followed by the number (command 5 gives
// "command5") and triggers it, as the toolbar or its key would.
void trigger(CTBListGuiBaseDlg &window, int command)
{
    window.findChild<QAction *>(u"command"_s + QString::number(command))->trigger();
}

// A failed ASSERT_NE returns only from this helper and prints the missing name; the click then
// does not happen.
void click(QWidget *dialog, const QString &name)
{
    auto *button = dialog->findChild<QAbstractButton *>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
}

} // namespace

TEST(EndedFromOutside, EveryDialogBoxAndMenuClosesAndTheWindowEnds)
{
    // One way of leaving something open over the window, plus the signal that then ends the
    // program.
    struct Case
    {
        const char *name;
        int signalNumber;
        // Opens something over the window from inside its modal loop, then sends the signal.
        std::function<void(CTBListGuiBaseDlg &, int)> openThenSignal;
    };
    // The cases use SIGTERM, SIGINT and SIGHUP between them, and include two dialogs stacked over
    // the window as well as a popup menu that is not modal.
    const Case cases[] = {
        {"the folder browser over the options", SIGTERM,
         [](CTBListGuiBaseDlg &window, int signalNumber) {
             whenModal<COptionDlg>([signalNumber](COptionDlg *options) {
                 // This is registered inside the options callback, before the clicks, so it is in
                 // place when the folder browser opens over the options dialog.
                 whenModal<CFolderBrowser>(
                     [signalNumber](CFolderBrowser *) { std::raise(signalNumber); });
                 // The radio button is chosen first, then button1008 is clicked; the case expects
                 // that click to open a CFolderBrowser.
                 click(options, u"radio1010"_s);
                 click(options, u"button1008"_s);
             });
             // The command runs last, so that both callbacks are registered before the options
             // dialog appears.
             trigger(window, CommandOptions);
         }},
        {"the exit question", SIGINT,
         [](CTBListGuiBaseDlg &window, int signalNumber) {
             whenModal<QMessageBox>([signalNumber](QMessageBox *) { std::raise(signalNumber); });
             trigger(window, CommandExit);
         }},
        {"the About box", SIGHUP,
         [](CTBListGuiBaseDlg &window, int signalNumber) {
             whenModal<CAboutDlg>([signalNumber](CAboutDlg *) { std::raise(signalNumber); });
             trigger(window, CommandAbout);
         }},
        {"the list's context menu", SIGTERM,
         [](CTBListGuiBaseDlg &window, int signalNumber) {
             // A mouse context-menu event at (5, 5) in viewport coordinates, with its global
             // position mapped from the same point, opens the list's popup menu.
             QWidget *viewport = window.listControl()->viewport();
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                     viewport->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(viewport, &event);
             // The popup must really be open before the signal is raised; if it is not, the lambda
             // returns and raises nothing.
             ASSERT_NE(qobject_cast<QMenu *>(QApplication::activePopupWidget()), nullptr);
             std::raise(signalNumber);
         }},
    };
    // Each case gets a new window and a new TerminationSignals, so one case's ending cannot carry
    // over into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProductWindow window;
        TerminationSignals termination;
        // This connection turns a received signal into the window's EndFromOutside call. It is
        // made before DoModal, so it is already in place when the raise happens inside the modal
        // loop.
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                         &CTBListGuiBaseDlg::EndFromOutside);
        // A zero timer runs the opener only once DoModal's loop is handling events, so everything
        // opens from inside that loop.
        QTimer::singleShot(0, &window, [&] { c.openThenSignal(window, c.signalNumber); });

        // The checks run only once DoModal has returned.
        window.DoModal();
        EXPECT_FALSE(window.isVisible());
        // On failure, this prints the names of whatever windows are still visible, separated by
        // spaces.
        EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(u' ').toStdString();
    }
}
