#include "ui/main/CToolbarListDlg.h"

#include "app/CCommandUsage.h"
#include "engine/ConversionStop.h"
#include "engine/ListConversion.h"
#include "ui/main/CWorkProgressDlg.h"
#include "ui/main/ProgressThreadReporter.h"
#include "ui/options/COptionDlg.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

CToolbarListDlg::CToolbarListDlg(QStringList arguments, QWidget *parent)
    : CTBListGuiBaseDlg(parent)
    , m_arguments(std::move(arguments))
{}

CToolbarListDlg::~CToolbarListDlg()
{
    ReleaseOffice();
}

void CToolbarListDlg::ReleaseOffice()
{
    m_pptApplication.releaseDispatch();
    m_pptPresentations.releaseDispatch();
    m_pptPresentation.releaseDispatch();
}

bool CToolbarListDlg::OnInitDialog()
{
    CTBListGuiBaseDlg::OnInitDialog();
    if (m_arguments.size() < 2)
        return true;
    const int code = RunCommandLineMode(m_arguments, *this, *this);
    // The command line ends the process here: the window's end, and with it the writing back of
    // the options, never comes.
    std::fflush(nullptr);
    std::exit(code);
}

bool CToolbarListDlg::ConvertList(ProgressThreadData &threadData)
{
    ProgressThreadReporter progress(threadData);
    ConversionStop stop;
    const bool ran = ::ConvertList(*this, entries(), progress, stop);
    // A presentation that a stop or a failure left open would keep the office's session, and
    // with it the office's work folder, until the window closes; the run lets go of all of it.
    ReleaseOffice();
    return ran;
}

void CToolbarListDlg::ShowOptions()
{
    COptionDlg dialog(this);
    dialog.exec();
}

void CToolbarListDlg::AbandonConversion()
{
    stopWorkUnderWay();
}

void CToolbarListDlg::showUsageDialog(const QString &text, bool isError)
{
    // Without a display nothing could answer the box: its text is printed instead.
    if (QGuiApplication::platformName() == u"offscreen"_s) {
        QString plain = text;
        plain.remove(u'\r');
        std::fputs(plain.toUtf8().constData(), isError ? stderr : stdout);
        std::fflush(isError ? stderr : stdout);
        return;
    }
    CCommandUsage usage(this);
    usage.setText(text);
    usage.exec();
}

void CToolbarListDlg::showMinimizedWindow()
{
    showMinimized();
}
