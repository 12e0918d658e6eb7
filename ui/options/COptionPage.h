#pragma once

#include <QFrame>

class CDataExchange;

// One page of the options dialog: a child panel inside the dialog's frame. A page holds its
// values in plain members; the dialog puts the settings into them, and UpdateData moves them into
// the controls or reads them back.
class COptionPage : public QFrame
{
    Q_OBJECT

public:
    // Members to controls (false), or controls to members with validation (true). A failed
    // validation has shown its message and put the focus in the box; it reports false.
    bool UpdateData(bool saveAndValidate = true);

Q_SIGNALS:
    // A value of this page failed validation and is about to be reported: whoever shows the page
    // should bring it into view, so that the box that gets the focus can be seen.
    void revealRequested(COptionPage *page);

protected:
    // `templateId` names the page in its object name ("page130"), as the tests know it.
    COptionPage(int templateId, QWidget *parent);

    // The page's exchange steps, in order, stopping at the first that fails.
    virtual bool DoDataExchange(CDataExchange &dx) = 0;
};
