// The one GoogleTest main of the project. Before Qt starts, it gives the process its own
// configuration, temporary and system folders, so tests never touch the user's files and can run
// side by side. GUI test programs are built with SLIDEMINT_GUI_TESTS and get a QApplication.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef SLIDEMINT_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/slidemint-test-XXXXXX"));
    if (!sandbox.isValid())
        return 2;
    testsupport::prepareSandbox(sandbox.path());
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
