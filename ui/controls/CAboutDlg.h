#pragma once

#include "ui/controls/CBannerWnd.h"

#include <QDialog>
#include <QIcon>

class CLinkLabel;
class QLabel;
class QPushButton;

// The About box: a banner with the program's icon, name, version and description, the title line,
// the maker's notice, a link to the maker's web site, a link that opens the help pages, and OK.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    // The controls of the dialog template, by id; each widget's object name carries its id too
    // (static1001, ..., button1).
    static constexpr int IdTitle = 1001;
    static constexpr int IdNotice = 1002;
    static constexpr int IdHomePageLink = 1004;
    static constexpr int IdHelpLink = 1005;

    explicit CAboutDlg(QWidget *parent = nullptr);
    ~CAboutDlg() override;

    CLinkLabel *HomePageLink() const { return m_homePageLink; }
    CLinkLabel *HelpLink() const { return m_helpLink; }
    const CBannerWnd &Banner() const { return m_banner; }

protected:
    bool event(QEvent *event) override;
    // A link was clicked: the help link (1005) opens the help pages. Always 0.
    virtual int OnHyperlinkClicked(int controlId, int lParam);

private:
    void CreateTemplateControls();
    bool OnInitDialog();

    CLinkLabel *m_homePageLink = nullptr;
    CLinkLabel *m_helpLink = nullptr;
    CBannerWnd m_banner;
    QIcon m_icon;
    QLabel *m_title = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_ok = nullptr;
};
