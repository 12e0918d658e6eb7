/*
 * Checks how LocateInterpreter picks the interpreter library and include list from the driver's
 * inkvane.ini and from GS_DLL/GS_LIB values under product and version keys in the machine and user
 * hives. It also checks how RegisteredVersionNumber turns key names into numbers. Each test writes
 * only the hive files and configuration it needs, then calls locate(), which seeds the outputs
 * with marker text so a failed lookup can be seen to leave them untouched. The last test checks
 * that a CAPI built without a usable library prompts the user once.
 */
#include "engine/interpreter/LocateInterpreter.h"

#include "engine/interpreter/CAPI.h"
#include "platform/ghostscript/GhostscriptDiscovery.h"
#include "shell/FolderHelpers.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace interpretertest;
using platform::registry::RegistryHive;

namespace {

const QString machine = u"HKEY_LOCAL_MACHINE"_s;
const QString user = u"HKEY_CURRENT_USER"_s;
const QString gpl = u"GPL Ghostscript"_s;
const QString afpl = u"AFPL Ghostscript"_s;
const QString aladdin = u"Aladdin Ghostscript"_s;

// The registry holds only what each test writes: no library of this machine is presented.
class LocateInterpreterTest : public testing::Test
{
protected:
    void SetUp() override { platform::ghostscript::overrideSearchFolders({}); }

    struct Found
    {
        bool ok;
        QString include;
        QString library;
        QString note;
    };
    static Found locate()
    {
        // The "kept" markers show whether LocateInterpreter wrote an output or left it alone.
        Found found{false, u"kept include"_s, u"kept library"_s, u"kept note"_s};
        found.ok = LocateInterpreter(found.include, found.library, &found.note);
        return found;
    }
};

TEST_F(LocateInterpreterTest, DriverConfigurationWinsOverTheRegistry)
{
    const QString library = testsupport::sandboxRoot() + u"/driver/libgs.so.10"_s;
    testsupport::writeFile(library, "not read");
    RegistryHive hive;
    registerVersion(hive, machine, gpl, u"9.05"_s, u"/registered/libgs.so"_s, u"/registered"_s);
    writeMachineHive(hive);

    // The registered 9.05 values are ignored: the include comes back empty rather than
    // /registered, and no note is written.
    useDriverConfiguration(library); // no LIB key
    Found found = locate();
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.library, library);
    EXPECT_EQ(found.include, QString());
    EXPECT_EQ(found.note, QString());

    // Rewrites inkvane.ini, so the second lookup sees the LIB= list.
    useDriverConfiguration(library, u"/drv/Resource/Init:/drv/fonts"_s);
    found = locate();
    EXPECT_EQ(found.library, library);
    EXPECT_EQ(found.include, u"/drv/Resource/Init:/drv/fonts"_s);
}

TEST_F(LocateInterpreterTest, UnusableDriverEntryFallsThroughToTheNewestRegistered)
{
    RegistryHive machineHive;
    registerVersion(machineHive, machine, gpl, u"8.54"_s, u"/gs854/libgs.so"_s, u"/gs854/lib"_s);
    registerVersion(machineHive, machine, gpl, u"9.05"_s, u"/gs905/libgs.so"_s, u"/gs905/lib"_s);
    writeMachineHive(machineHive);
    // The user's hive overrides one value of the chosen version only.
    RegistryHive userHive;
    // The user's 9.05 key has a library but no include, so the result mixes the user's library
    // with the machine's /gs905/lib. The user's 8.54 values lose because 9.05 is the newer
    // version.
    registerVersion(userHive, user, gpl, u"9.05"_s, u"/home/me/libgs.so"_s, QString());
    registerVersion(userHive, user, gpl, u"8.54"_s, u"/home/me/old.so"_s, u"/home/me/old"_s);
    writeUserHive(userHive);

    // A library named in the driver's file that cannot be used is named for the log.
    const QString folder = testsupport::sandboxRoot() + u"/driver-folder"_s;
    QDir().mkpath(folder);
    const struct
    {
        QString driverLibrary;
        QString note;
    } cases[] = {
        {QString(), QString()},
        {u"/nowhere/libgs.so.10"_s, u"the interpreter library /nowhere/libgs.so.10 named by DLL= "
                                    u"in %1 does not exist; the installed Ghostscript is used "
                                    u"instead"_s},
        {folder, u"the interpreter library "_s + folder +
                     u" named by DLL= in %1 is a folder; "
                     u"the installed Ghostscript is used "
                     u"instead"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.driverLibrary.toStdString());
        // Every case names LIB=/driver/lib, yet the include comes from the registry: an unusable
        // DLL= entry drops the driver's include list as well.
        useDriverConfiguration(c.driverLibrary, u"/driver/lib"_s);
        const Found found = locate();
        EXPECT_TRUE(found.ok);
        EXPECT_EQ(found.library, u"/home/me/libgs.so"_s);
        EXPECT_EQ(found.include, u"/gs905/lib"_s);
        EXPECT_EQ(found.note,
                  c.note.isEmpty() ? QString() : c.note.arg(GetSystemFolder() + u"/inkvane.ini"_s));
    }
}

TEST_F(LocateInterpreterTest, NewestVersionAcrossAllProductNames)
{
    RegistryHive hive;
    registerVersion(hive, machine, afpl, u"8.54"_s, u"/afpl/libgs.so"_s, u"/afpl/lib"_s);
    // A version key without values under an earlier product name does not stop the lookup.
    registerVersion(hive, machine, aladdin, u"9.05"_s, QString(), QString());
    registerVersion(hive, machine, gpl, u"9.05"_s, u"/gpl/libgs.so"_s, u"/gpl/lib"_s);
    writeMachineHive(hive);
    Found found = locate();
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.library, u"/gpl/libgs.so"_s);
    EXPECT_EQ(found.include, u"/gpl/lib"_s);

    // Two-digit majors count by their digits: 10.01 is newer than 9.05.
    registerVersion(hive, machine, aladdin, u"10.01"_s, u"/ten/libgs.so"_s, u"/ten/lib"_s);
    // The hive file is rewritten, since the earlier write holds the hive without 10.01.
    writeMachineHive(hive);
    found = locate();
    EXPECT_EQ(found.library, u"/ten/libgs.so"_s);
}

TEST_F(LocateInterpreterTest, VersionNumbersFromKeyNames)
{
    const struct
    {
        const char16_t *name;
        int number;
    } cases[] = {{u"8.54", 854},   {u"10.01", 1001}, {u"8.5", 850},   {u"5.50", 550},
                 {u"10.00", 1000}, {u"9", 900},      {u"9.053", 905}, {u"", 0}};
    for (const auto &row : cases)
        EXPECT_EQ(RegisteredVersionNumber(QString::fromUtf16(row.name)), row.number)
            << QString::fromUtf16(row.name).toStdString();
}

TEST_F(LocateInterpreterTest, SearchFailsAndLeavesTheOutputsAlone)
{
    const struct
    {
        const char *why;
        QString version;
        QString library;
        QString include;
    } cases[] = {
        {"nothing registered", QString(), QString(), QString()},
        {"older than 5.50", u"5.10"_s, u"/old/libgs.so"_s, u"/old/lib"_s},
        {"no GS_LIB", u"9.05"_s, u"/gs/libgs.so"_s, QString()},
        {"no GS_DLL", u"9.05"_s, QString(), u"/gs/lib"_s},
        {"GS_DLL too long for its 256 bytes", u"9.05"_s, u'/' + QString(255, u'a'), u"/gs/lib"_s},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.why);
        // A fresh hive per case, so no earlier registration can satisfy the lookup. 5.10 gives
        // 510, below the 550 that "5.50" gives, and "/" plus 255 characters makes 256.
        RegistryHive hive;
        if (!row.version.isNull())
            registerVersion(hive, machine, gpl, row.version, row.library, row.include);
        writeMachineHive(hive);
        const Found found = locate();
        EXPECT_FALSE(found.ok);
        EXPECT_EQ(found.include, u"kept include"_s);
        EXPECT_EQ(found.library, u"kept library"_s);
    }
}

TEST_F(LocateInterpreterTest, LongIncludeListIsCutTo255Characters)
{
    // "/fonts:" is 7 characters, so 60 repeats give 420.
    const QString include = u"/fonts:"_s.repeated(60); // 420 characters
    RegistryHive hive;
    // A 255-character library is accepted, one below the 256 that fails in the test above.
    registerVersion(hive, machine, gpl, u"9.05"_s, u'/' + QString(254, u'a'), include);
    writeMachineHive(hive);
    const Found found = locate();
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.library.size(), 255);
    EXPECT_EQ(found.include, include.left(255));
}

TEST_F(LocateInterpreterTest, ConstructionWithoutAnyLibraryTellsTheUser)
{
    RegistryHive hive;
    // The only entry is 5.10, which the lookup rejects, so CAPI has no library to load.
    registerVersion(hive, machine, gpl, u"5.10"_s, u"/old/libgs.so"_s, u"/old/lib"_s);
    writeMachineHive(hive);
    testsupport::RecordingPrompt prompt;
    {
        // The inner scope destroys the CAPI before the prompts are checked.
        CAPI interpreter;
        EXPECT_FALSE(interpreter.hasInstance());
        EXPECT_FALSE(interpreter.moduleHandle.isLoaded());
    }
    // Exactly one prompt is expected.
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_EQ(prompt.requests()[0].text, u"LoadModule failed."_s);
    EXPECT_EQ(prompt.requests()[0].caption, u"Slidemint"_s);
    EXPECT_EQ(prompt.requests()[0].buttons, platform::PromptButtons::Ok);
}

} // namespace
