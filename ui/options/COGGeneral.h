#pragma once

#include "ui/options/COptionPage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The General page: where the output goes (beside the presentation, or into a chosen folder),
// whether that folder is opened afterwards, the format the list converts to, one file per page,
// and whether text and lines are smoothed.
class COGGeneral : public COptionPage
{
    Q_OBJECT

public:
    explicit COGGeneral(QWidget *parent = nullptr);

    // The checked radio button: 0 "Same folder as the original.", 1 "Others", −1 for none.
    qint32 folderChoice = -1;
    // The folder box (edit 1025).
    QString folderText;
    // The check boxes 1006 and 1011, as 0 or 1.
    qint32 openFolderAfter = 0;
    qint32 separateFiles = 0;
    // The check box "Smooth text and lines", as 0 or 1.
    qint32 smoothEdges = 0;

    // List 206 of the seven format names; its selection index is the output format.
    QComboBox *formatList() const { return m_formatList; }

    // Enables the folder box and Browse for folderChoice 1, disables them for 0, and leaves them
    // as they are for any other value.
    void UpdateFolderControls();

protected:
    bool DoDataExchange(CDataExchange &dx) override;

private:
    void OnBrowse();
    void setFolderControlsEnabled(bool enabled);

    QComboBox *m_formatList;
    QRadioButton *m_sameFolder;
    QRadioButton *m_others;
    QLineEdit *m_folderBox;
    QPushButton *m_browse;
    QCheckBox *m_openFolder;
    QCheckBox *m_separateFiles;
    QCheckBox *m_smoothEdges;
};
