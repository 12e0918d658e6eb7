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
#ifdef SLIDEMINT_GUI_TESTS
    // CTest sets the offscreen platform for the tests, but not when it lists them first; without
    // a display the default platform would abort the listing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
