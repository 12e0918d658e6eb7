#include "ui/main/CToolbarListDlg.h"

#include "engine/ConversionStop.h"
#include "engine/ListConversion.h"
#include "ui/main/CWorkProgressDlg.h"
#include "ui/main/ProgressThreadReporter.h"
#include "ui/options/COptionDlg.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

CToolbarListDlg::CToolbarListDlg(QStringList presentations, QWidget *parent)
    : CTBListGuiBaseDlg(parent)
    , m_presentations(std::move(presentations))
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
    if (!m_presentations.isEmpty()) {
        QList<QUrl> files;
        for (const QString &path : std::as_const(m_presentations))
            files.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        OnDropFiles(files);
    }
    return true;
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
