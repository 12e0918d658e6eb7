// The presentations a file manager opens with Slidemint ("slidemk --window %F") land in the
// window's list, as dropped files do.

#include "tests/support/TestSupport.h"
#include "ui/main/CToolbarListDlg.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class OpenedWindow : public CToolbarListDlg
{
public:
    explicit OpenedWindow(const QStringList &presentations)
        : CToolbarListDlg(presentations)
    {
        OnInitDialog();
    }
};

TEST(WindowFilesTest, PresentationsGivenToTheWindowAreListedOnceAndTheRestPassedOver)
{
    const QString folder = testsupport::sandboxRoot() + u"/opened/"_s;
    for (const QString &name : {u"a.pptx"_s, u"B.PPS"_s, u"notes.txt"_s})
        testsupport::writeFile(folder + name, "x");
    QDir::setCurrent(folder);
    OpenedWindow window(
        {folder + u"a.pptx"_s, u"B.PPS"_s, folder + u"notes.txt"_s, folder + u"a.pptx"_s});
    QStringList listed;
    for (const auto &entry : window.entries())
        listed.append(entry->filePath);
    EXPECT_EQ(listed, (QStringList{folder + u"a.pptx"_s, folder + u"B.PPS"_s}));
}

} // namespace
