#include "ui/options/COFLevelPage.h"

#include "engine/interpreter/DeviceTables.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

COFLevelPage::COFLevelPage(int templateId, int iconId, const QString &heading, QWidget *parent)
    : COFormatPage(templateId, iconId, heading, 66, parent)
{
    // The stored level is kept and shown, but the Ghostscript the program uses writes level 2
    // whatever is chosen; the note says so where the choice is made.
    addFieldRow(u"Language level:"_s, makeList(205, LanguageLevels(), 43),
                u"Ghostscript writes level 2 whatever is chosen"_s);
}

bool COFLevelPage::DoDataExchange(CDataExchange &)
{
    // The list's selection is moved by the dialog itself.
    return true;
}
