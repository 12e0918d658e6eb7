// Every window's caption, as the desktop shows it.

#include "app/CCommandUsage.h"
#include "tests/mainwindow/WindowTestSupport.h"
#include "ui/main/ApplicationIdentity.h"
#include "ui/main/CToolbarListDlg.h"
#include "ui/main/CWorkProgressDlg.h"
#include "ui/main/MainWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace mainwindowtest;

namespace {

// The product's window with a conversion that runs until it is stopped.
class CaptionWindow : public CToolbarListDlg
{
public:
    CaptionWindow()
        : CToolbarListDlg({u"slidemk"_s})
    {
        // The window's own setup runs here, before any test looks up its actions by name.
        OnInitDialog();
    }

    // Sleeps in 5 ms steps until terminateRequested is set, then reports failure, so the progress
    // dialog stays open until captureCaption terminates it.
    bool ConvertList(ProgressThreadData &run) override
    {
        while (!run.terminateRequested)
            QThread::msleep(5);
        return false;
    }
};

// The caption of the next modal window, which is then closed.
void captureCaption(QString &caption)
{
    // The hook covers only the next modal window. A progress dialog is ended through Terminate and
    // any other dialog is rejected, so the command that opened it can return.
    whenModal([&caption](QWidget *modal) {
        caption = modal->windowTitle();
        if (auto *progress = qobject_cast<CWorkProgressDlg *>(modal))
            progress->Terminate();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
    });
}

} // namespace

TEST(Captions, EveryWindowShowsItsCaptionExactly)
{
    // The platform appends a display name, when one is set, to every title it shows.
    SetApplicationIdentity();
    // The exact captions checked below depend on SetApplicationIdentity leaving the display name
    // equal to the application name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

    CaptionWindow window;
    // Builds a closure that triggers the action named "command" plus the number: for example, 106
    // looks up "command106".
    const auto run = [&window](int command) {
        return [&window, command] {
            window.findChild<QAction *>(u"command"_s + QString::number(command))->trigger();
        };
    };
    struct Case
    {
        const char *window;
        std::function<void()> open;
        QString caption;
    };
    const Case cases[] = {
        {"file dialog of + Files", run(CommandAddFiles), u"Open"_s},
        {"folder browser of + Folder", run(CommandAddFolder), u"Browse For Folder"_s},
        {"nothing to convert", run(CommandConvert), u"Slidemint"_s},
        {"progress dialog",
         [&] {
             // With an entry in the list, Convert opens the progress dialog rather than the
             // message of the case before.
             window.entries().AddFileEntry(u"/nowhere/deck.ppt"_s);
             run(CommandConvert)();
         },
         u"Converting .."_s},
        {"options", run(CommandOptions), u"Options..."_s},
        {"About box", run(CommandAbout), u"About Slidemint"_s},
        {"exit question", run(CommandExit), u"Slidemint"_s},
    };
    // Each case arms a fresh capture before opening its window, since one hook catches only one
    // modal window.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        QString caption;
        captureCaption(caption);
        c.open();
        EXPECT_EQ(caption, c.caption);
    }
    EXPECT_EQ(window.windowTitle(), u"Slidemint"_s);
    // The usage window is built directly, with no command.
    EXPECT_EQ(CCommandUsage().windowTitle(), u"Command line usage"_s);
}
