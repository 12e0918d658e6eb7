#pragma once

#include "ui/controls/DialogUnits.h"
#include "ui/options/COptionPage.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The common shape of the format pages: an icon and a heading on top, then a column of labelled
// fields, each a right-aligned label, the field and an optional unit after it.
class COFormatPage : public COptionPage
{
    Q_OBJECT

public:
    // The page's drop-down list; its selection index is the setting's value.
    QComboBox *list() const { return m_list; }

protected:
    // `iconId` 0 shows no icon but keeps its room, so the headings of all pages line up.
    // `labelWidth` is the width of the field labels in dialog units.
    COFormatPage(int templateId, int iconId, const QString &heading, int labelWidth,
                 QWidget *parent);

    void addFieldRow(const QString &label, QWidget *field, const QString &unit = {});
    // Makes the page's drop-down list `width` dialog units wide, holding `items` at indexes 0, 1,
    // 2, ...; list() returns it.
    QComboBox *makeList(int listId, const QStringList &items, int width);
    // An edit box for a number, `width` dialog units wide.
    QLineEdit *makeNumberBox(int editId, int width);

private:
    DialogUnits m_units;
    QGridLayout *m_fields;
    QComboBox *m_list = nullptr;
    int m_labelWidth;
};
