#include "ui/options/COFLevelPage.h"

#include "engine/interpreter/DeviceTables.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

COFLevelPage::COFLevelPage(int templateId, int iconId, const QString &heading, QWidget *parent)
    : COFormatPage(templateId, iconId, heading, 66, parent)
{
    addFieldRow(u"Language level:"_s, makeList(205, LanguageLevels(), 43));
}

bool COFLevelPage::DoDataExchange(CDataExchange &)
{
    // The list's selection is moved by the dialog itself.
    return true;
}
