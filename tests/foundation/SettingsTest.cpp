#include "platform/PlatformPaths.h"
#include "platform/registry/Registry.h"
#include "settings/ConversionSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace platform::registry;

namespace {

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(hiveFilePath(Hive::CurrentUser));
        QDir(hiveFilePath(Hive::CurrentUser)).removeRecursively();
        ConversionSettings() = ConversionSettingsRecord();
    }

    static void store(const QString &name, const Value &value)
    {
        auto key = RegistryKey::create(Hive::CurrentUser, QString::fromUtf16(SettingsKeyPath));
        ASSERT_TRUE(key);
        key->setValue(name, value);
    }

    static Value stored(const QString &name)
    {
        auto key =
            RegistryKey::open(Hive::CurrentUser, QString::fromUtf16(SettingsKeyPath), Access::Read);
        Value value;
        if (key)
            key->queryValue(name, &value, 4096);
        return value;
    }

    static QString documentsWithSlash() { return platform::documentsFolder() + u'/'; }
};

TEST_F(SettingsTest, FirstRunStoresTheDefaults)
{
    LoadSettings();
    EXPECT_EQ(stored(u"bNotFirstRun"_s).toText(), u"TRUE"_s);
    EXPECT_EQ(stored(u"bNotFirstRun"_s).type, RegSz);
    for (const QString &name : {u"nConvertArea"_s, u"bExplorer"_s, u"bSeparate"_s})
        EXPECT_EQ(stored(name).toText(), u"FALSE"_s) << qPrintable(name);
    const Value folder = stored(u"strFolder"_s);
    EXPECT_EQ(folder.toText(), documentsWithSlash());
    EXPECT_EQ(folder.data.size(), (documentsWithSlash().size() + 1) * 2); // the zero counts
    const struct
    {
        const char16_t *name;
        quint32 value;
    } dwords[] = {{u"nFolder", 0},           {u"nFileFormat", 0},       {u"JPGnQuanlity", 75},
                  {u"BMPnColors", 1},        {u"JPGnColors", 0},        {u"PSnLanguageLevel", 2},
                  {u"EPSnLanguageLevel", 2}, {u"TIFFnResolution", 150}, {u"JPGnResolution", 150},
                  {u"BMPnResolution", 150},  {u"PNGnResolution", 150},  {u"PCXnResolution", 150}};
    for (const auto &d : dwords) {
        const Value v = stored(QString::fromUtf16(d.name));
        EXPECT_EQ(v.type, RegDword) << qPrintable(QString::fromUtf16(d.name));
        EXPECT_EQ(v.data, Value::fromDword(d.value).data) << qPrintable(QString::fromUtf16(d.name));
    }
    EXPECT_EQ(stored(u"bSmoothEdges"_s).toText(), u"TRUE"_s);
    EXPECT_EQ(ConversionSettings().strFolder, documentsWithSlash());
}

// Settings written before smoothing existed have no value for it: those users get it on too.
// Once stored, "FALSE" keeps it off.
TEST_F(SettingsTest, SmoothingIsOnUnlessStoredOff)
{
    LoadSettings();
    QByteArray hive = testsupport::readFile(hiveFilePath(Hive::CurrentUser));
    ASSERT_TRUE(hive.contains("\"bSmoothEdges\"=\"TRUE\"\n"));
    hive.replace("\"bSmoothEdges\"=\"TRUE\"\n", "");
    testsupport::writeFile(hiveFilePath(Hive::CurrentUser), hive);
    ConversionSettings().bSmoothEdges = 0;
    LoadSettings();
    EXPECT_EQ(ConversionSettings().bSmoothEdges, 1);

    store(u"bSmoothEdges"_s, Value::fromString(u"FALSE"_s));
    LoadSettings();
    EXPECT_EQ(ConversionSettings().bSmoothEdges, 0);
}

TEST_F(SettingsTest, MarkerIsComparedCaseSensitivelyAfterTrimming)
{
    LoadSettings();
    ConversionSettings().nFileFormat = 3;
    SaveSettings();

    store(u"bNotFirstRun"_s, Value::fromString(u"true"_s)); // lower case: a first run again
    LoadSettings();
    EXPECT_EQ(ConversionSettings().nFileFormat, 0);

    store(u"bExplorer"_s, Value::fromString(u"  TRUE \t"_s));
    store(u"bSeparate"_s, Value::fromString(u"1"_s));
    LoadSettings();
    EXPECT_EQ(ConversionSettings().bExplorer, 1);
    EXPECT_EQ(ConversionSettings().bSeparate, 0);
}

// A value deleted by hand, or stored in a form that cannot be read as one, takes its default;
// the values present keep theirs.
TEST_F(SettingsTest, MissingOrUnreadableValuesTakeTheirDefaults)
{
    LoadSettings();
    ConversionSettings().PNGnResolution = 48;
    ConversionSettings().bExplorer = 1;
    SaveSettings();
    {
        auto key = RegistryKey::create(Hive::CurrentUser, QString::fromUtf16(SettingsKeyPath));
        key->setValue(u"nFileFormat"_s, Value::fromString(u"PNG format"_s)); // longer than 4 bytes
    }
    QByteArray hive = testsupport::readFile(hiveFilePath(Hive::CurrentUser));
    for (const char *line : {"\"JPGnResolution\"=dword:00000096\n",
                             "\"strFolder\"=", "\"JPGnQuanlity\"=dword:0000004b\n",
                             "\"BMPnColors\"=dword:00000001\n"}) {
        const qsizetype at = hive.indexOf(line);
        ASSERT_GE(at, 0) << line;
        hive.remove(at, hive.indexOf('\n', at) - at + 1);
    }
    testsupport::writeFile(hiveFilePath(Hive::CurrentUser), hive);

    ConversionSettings() = ConversionSettingsRecord();
    LoadSettings();
    EXPECT_TRUE(SettingsLoadProblem().isEmpty()) << qPrintable(SettingsLoadProblem());
    const ConversionSettingsRecord &s = ConversionSettings();
    EXPECT_EQ(s.JPGnResolution, 150);
    EXPECT_EQ(s.JPGnQuanlity, 75);
    EXPECT_EQ(s.BMPnColors, 1);
    EXPECT_EQ(s.strFolder, documentsWithSlash());
    EXPECT_EQ(s.nFileFormat, 0);
    EXPECT_EQ(s.PNGnResolution, 48);
    EXPECT_EQ(s.bExplorer, 1);
}

// The first run stores the marker and the values in one replacement of the file, so another run
// that reads it meanwhile finds no file or all of it, never the marker alone.
TEST_F(SettingsTest, FirstRunWritesTheFileOnce)
{
    const QString folder = QFileInfo(hiveFilePath(Hive::CurrentUser)).absolutePath();
    QDir().mkpath(folder);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(folder).constData(),
                                IN_MOVED_TO | IN_CLOSE_WRITE),
              0);
    LoadSettings();
    int replacements = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t size; (size = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 &&
                QByteArray(event->name) == "user.reg")
                ++replacements;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(stored(u"bNotFirstRun"_s).toText(), u"TRUE"_s);
    EXPECT_EQ(stored(u"JPGnResolution"_s).data, Value::fromDword(150).data);
}

// A settings file that is there but cannot be read (here a folder stands in its place, which
// even root cannot read as a file) leaves the defaults in use, says why, and is never written:
// not by the first run's defaults, and not by the save at exit, even once it can be read again.
TEST_F(SettingsTest, UnreadableFileIsNeverWrittenOver)
{
    const QString path = hiveFilePath(Hive::CurrentUser);
    ASSERT_TRUE(QDir().mkpath(path));
    ConversionSettings().PNGnResolution = 48;
    LoadSettings();
    EXPECT_EQ(ConversionSettings().PNGnResolution, 150);
    EXPECT_TRUE(SettingsLoadProblem().startsWith(u"the settings file %1 is not used: it cannot be "
                                                 u"read: Is a directory"_s.arg(path)))
        << qPrintable(SettingsLoadProblem());
    EXPECT_TRUE(QFileInfo(path).isDir());

    ASSERT_TRUE(QDir(path).removeRecursively());
    const QByteArray usersOwn = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\Quorvane\\mintslide\\Option]\n"
                                "\"bNotFirstRun\"=\"TRUE\"\n\"PNGnResolution\"=dword:00000030\n";
    testsupport::writeFile(path, usersOwn);
    SaveSettings();
    EXPECT_EQ(testsupport::readFile(path), usersOwn);

    LoadSettings();
    EXPECT_TRUE(SettingsLoadProblem().isEmpty());
    EXPECT_EQ(ConversionSettings().PNGnResolution, 48);
}

// A window saves while command-line runs load: every load sees one whole file, old or new, and
// never takes a half-written one for a damaged file.
TEST_F(SettingsTest, LoadsDuringSavesOfAnotherProcessSeeWholeFiles)
{
    LoadSettings();
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        for (int i = 0;; ++i) {
            // Long folders make each file many pages, so a reader of a half file would notice.
            ConversionSettings().strFolder = QString(20000, QChar(u'a' + i % 2));
            ConversionSettings().PNGnResolution = i % 2 ? 72 : 96;
            SaveSettings();
        }
    }
    for (int i = 0; i < 300; ++i) {
        LoadSettings();
        ASSERT_TRUE(SettingsLoadProblem().isEmpty()) << qPrintable(SettingsLoadProblem());
        const ConversionSettingsRecord &s = ConversionSettings();
        if (s.strFolder.size() != 20000)
            continue; // the first run's file, before the saver's first save
        const bool first = s.strFolder.startsWith(u'a');
        EXPECT_EQ(s.strFolder.count(first ? u'a' : u'b'), 20000);
        EXPECT_EQ(s.PNGnResolution, first ? 96 : 72);
    }
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
}

TEST_F(SettingsTest, LongFoldersAreReadWhole)
{
    LoadSettings();
    for (int length : {199, 300}) {
        const QString folder = u'/' + QString(length - 1, u'f');
        store(u"strFolder"_s, Value::fromString(folder));
        ConversionSettings().strFolder.clear();
        LoadSettings();
        EXPECT_EQ(ConversionSettings().strFolder, folder) << length;
    }
}

TEST_F(SettingsTest, SaveWritesEveryFieldAndLoadReadsItBack)
{
    LoadSettings();
    ConversionSettingsRecord changed = ConversionSettings();
    changed.nConvertArea = 1;
    changed.bExplorer = 1;
    changed.bSmoothEdges = 0;
    changed.nFolder = 1;
    changed.strFolder = u"/srv/out ü/"_s;
    changed.TIFFnColors = 5;
    changed.JPGnQuanlity = 90;
    changed.PCXnResolution = -1;
    ConversionSettings() = changed;
    SaveSettings();
    ConversionSettings() = ConversionSettingsRecord();
    LoadSettings();
    EXPECT_EQ(ConversionSettings(), changed);
}

} // namespace
