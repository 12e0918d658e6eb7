/*
 * Tests how the Ghostscript library and its resource folders are found. It covers
 * findInstalledGhostscripts scanning given folders for library sonames, versionKeyForRevision,
 * linkerSearchFolders reading a path variable and ld.so.conf, the linker's own lookup by name, and
 * LocateInterpreter, which reads the result through the registry after overrideSearchFolders.
 * FakeInstallation lays out a sandbox prefix holding library copies and the share folders its
 * revision expects. Several tests also rely on a Ghostscript library installed on this machine and
 * fail when none is present.
 */
#include "engine/interpreter/LocateInterpreter.h"
#include "platform/ghostscript/GhostscriptDiscovery.h"
#include "platform/registry/Registry.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace platform::ghostscript;

namespace {

// The path comes from the build; copies of this library are what the scans below find and read a
// revision from.
const QString fakeLibrary = QStringLiteral(FAKEGS_FULL_PATH); // answers revision 9540

// A prefix laid out like a Ghostscript installation: <prefix>/lib/<triplet>/libgs.so.9 and
// <prefix>/share/ghostscript/9.54.0/..., plus names that are not a library's soname.
struct FakeInstallation
{
    // Members are initialised in declaration order, and each path builds on the one above, so this
    // order must stay.
    QString prefix = testsupport::sandboxRoot() + u"/opt/gs"_s;
    QString libraryFolder = prefix + u"/lib/x86_64-linux-gnu"_s;
    QString library = libraryFolder + u"/libgs.so.9"_s;
    QString share = prefix + u"/share/ghostscript"_s;

    // libgs.so.9 is the soname the scan must return. libgs.so.9.54 and the unversioned libgs.so
    // link exist so the test shows they are skipped, since only one result is expected. The share
    // folders sit under 9.54.0 to match revision 9540.
    FakeInstallation()
    {
        QDir().mkpath(libraryFolder);
        QFile::copy(fakeLibrary, library);
        QFile::copy(fakeLibrary, libraryFolder + u"/libgs.so.9.54"_s);
        QFile::link(library, libraryFolder + u"/libgs.so"_s);
        for (const QString &folder : {u"/9.54.0/Resource/Init"_s, u"/9.54.0/lib"_s, u"/fonts"_s})
            QDir().mkpath(share + folder);
    }
    // The order in which the scan is expected to report the folders: Resource/Init, lib, then
    // fonts.
    QStringList resourceFolders() const
    {
        return {share + u"/9.54.0/Resource/Init"_s, share + u"/9.54.0/lib"_s, share + u"/fonts"_s};
    }
};

// Revisions of 1000 and above split as major = r / 1000 and minor = (r % 1000) / 10, so 10021
// gives 10 and 2, which is "10.02". Smaller ones split by 100, so 905 gives "9.05".
TEST(GhostscriptDiscoveryTest, VersionKeys)
{
    EXPECT_EQ(versionKeyForRevision(10000), u"10.00"_s);
    EXPECT_EQ(versionKeyForRevision(10021), u"10.02"_s);
    EXPECT_EQ(versionKeyForRevision(9540), u"9.54"_s);
    EXPECT_EQ(versionKeyForRevision(905), u"9.05"_s);
    EXPECT_EQ(versionKeyForRevision(550), u"5.50"_s);
}

TEST(GhostscriptDiscoveryTest, InstallationIsRegisteredWithItsResourceFolders)
{
    const FakeInstallation installation;
    const QList<InstalledGhostscript> found =
        findInstalledGhostscripts({installation.libraryFolder});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].libraryPath, installation.library);
    EXPECT_EQ(found[0].revision, 9540);
    EXPECT_EQ(found[0].resourceFolders, installation.resourceFolders());

    // Through the registry, as the search code reads it.
    overrideSearchFolders({installation.libraryFolder});
    QString include;
    QString library;
    ASSERT_TRUE(LocateInterpreter(include, library));
    EXPECT_EQ(library, installation.library);
    // The include string is the resource folders joined by ':'.
    EXPECT_EQ(include, installation.resourceFolders().join(u':'));
}

// A machine hive entry for "GPL Ghostscript" 9.54 takes precedence over the scanned installation.
// LocateInterpreter returns its library and include values exactly as stored, even though those
// paths do not exist.
TEST(GhostscriptDiscoveryTest, MachineHiveFileKeepsItsOwnValues)
{
    const FakeInstallation installation;
    platform::registry::RegistryHive hive;
    interpretertest::registerVersion(hive, u"HKEY_LOCAL_MACHINE"_s, u"GPL Ghostscript"_s, u"9.54"_s,
                                     u"/chosen/libgs.so"_s, u"/chosen/lib"_s);
    interpretertest::writeMachineHive(hive);
    overrideSearchFolders({installation.libraryFolder});
    QString include;
    QString library;
    ASSERT_TRUE(LocateInterpreter(include, library));
    EXPECT_EQ(library, u"/chosen/libgs.so"_s);
    EXPECT_EQ(include, u"/chosen/lib"_s);
}

// Both folders hold libgs.so.9, and only the earlier folder's copy is kept. The later folder's
// libgs.so.10 points at this machine's library, which has a higher revision, so LocateInterpreter
// picks it.
TEST(GhostscriptDiscoveryTest, EarlierFolderHidesTheSameNameAndTheNewestWins)
{
    const FakeInstallation installation;
    const QString later = testsupport::sandboxRoot() + u"/later"_s;
    QDir().mkpath(later);
    QFile::copy(fakeLibrary, later + u"/libgs.so.9"_s);
    // The real library of this machine, under its soname.
    const QList<InstalledGhostscript> system = findInstalledGhostscripts(linkerSearchFolders());
    ASSERT_FALSE(system.isEmpty()) << "no libgs.so.N found on this machine";
    ASSERT_TRUE(QFile::link(system[0].libraryPath, later + u"/libgs.so.10"_s));

    const QList<InstalledGhostscript> found =
        findInstalledGhostscripts({installation.libraryFolder, later});
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].libraryPath, installation.library);
    EXPECT_EQ(found[1].libraryPath, later + u"/libgs.so.10"_s);

    overrideSearchFolders({installation.libraryFolder, later});
    QString include;
    QString library;
    ASSERT_TRUE(LocateInterpreter(include, library));
    EXPECT_EQ(library, later + u"/libgs.so.10"_s);
}

// Variable entries come first, split on ':' and ';', with empty entries dropped and "/env/one/"
// taken as a repeat of "/env/one". Then ld.so.conf follows in file order, with its include
// expanded in place: only .conf files are read, in name order, and comments are stripped. The
// later "/opt/first" line adds nothing, and system folders such as /usr/lib follow.
TEST(GhostscriptDiscoveryTest, LinkerFoldersInTheLinkersOrder)
{
    const QString etc = testsupport::sandboxRoot() + u"/etc"_s;
    testsupport::writeFile(etc + u"/ld.so.conf"_s,
                           "# comment\ninclude ld.so.conf.d/*.conf\n/opt/first\n");
    testsupport::writeFile(etc + u"/ld.so.conf.d/b.conf"_s, "/opt/b # trailing comment\n");
    testsupport::writeFile(etc + u"/ld.so.conf.d/a.conf"_s, "\n/opt/a\n/opt/first\n");
    testsupport::writeFile(etc + u"/ld.so.conf.d/ignored.txt"_s, "/opt/ignored\n");

    const QStringList folders =
        linkerSearchFolders("/env/one:/env/two;;/env/one/", etc + u"/ld.so.conf"_s);
    ASSERT_GE(folders.size(), 5);
    EXPECT_EQ(folders.mid(0, 5), (QStringList{u"/env/one"_s, u"/env/two"_s, u"/opt/a"_s,
                                              u"/opt/first"_s, u"/opt/b"_s}));
    EXPECT_FALSE(folders.contains(u"/opt/ignored"_s));
    EXPECT_TRUE(folders.contains(u"/usr/lib"_s));
}

// Needs Ghostscript 10 or newer installed here, with its resource folders present.
TEST(GhostscriptDiscoveryTest, ThisMachinesLibraryIsFound)
{
    QString include;
    QString library;
    ASSERT_TRUE(LocateInterpreter(include, library));
    const QList<InstalledGhostscript> found = findInstalledGhostscripts(linkerSearchFolders());
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(library.contains(u"/libgs.so."_s)) << library.toStdString();
    EXPECT_GE(found[0].revision, 10000);
    ASSERT_FALSE(found[0].resourceFolders.isEmpty());
    for (const QString &folder : found[0].resourceFolders)
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    EXPECT_FALSE(include.isEmpty());
}

// The linker's own search, through its cache, finds the library the folder scan finds, under the
// file it really loaded; a name it cannot load is passed over.
TEST(GhostscriptDiscoveryTest, TheLinkerFindsTheLibraryByItsName)
{
    const QList<InstalledGhostscript> scanned = findInstalledGhostscripts(linkerSearchFolders());
    ASSERT_FALSE(scanned.isEmpty());
    const QString name = QFileInfo(scanned[0].libraryPath).fileName();
    // The scanned name must be one of knownLibraryNames, so the linker lookup below is given a
    // name it tries.
    ASSERT_TRUE(knownLibraryNames().contains(name)) << name.toStdString();

    // libgs.so.999 cannot be loaded and is passed over, so exactly one result must come back.
    const QList<InstalledGhostscript> linked =
        findGhostscriptsThroughLinker({u"libgs.so.999"_s, name});
    ASSERT_EQ(linked.size(), 1);
    EXPECT_TRUE(QDir::isAbsolutePath(linked[0].libraryPath)) << linked[0].libraryPath.toStdString();
    EXPECT_EQ(QFileInfo(linked[0].libraryPath).canonicalFilePath(),
              QFileInfo(scanned[0].libraryPath).canonicalFilePath());
    EXPECT_EQ(linked[0].revision, scanned[0].revision);
    EXPECT_EQ(linked[0].resourceFolders, scanned[0].resourceFolders);
}

} // namespace
