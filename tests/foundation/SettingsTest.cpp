#include "platform/PlatformPaths.h"
#include "platform/registry/Registry.h"
#include "settings/ConversionSettings.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace platform::registry;

namespace {

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(hiveFilePath(Hive::CurrentUser));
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

TEST_F(SettingsTest, UnreadableNumbersKeepTheFieldAndAreWrittenBack)
{
    LoadSettings();
    ConversionSettings() = ConversionSettingsRecord();
    {
        auto key = RegistryKey::create(Hive::CurrentUser, QString::fromUtf16(SettingsKeyPath));
        key->setValue(u"nFileFormat"_s, Value::fromString(u"PNG format"_s)); // longer than 4 bytes
    }
    QByteArray hive = testsupport::readFile(hiveFilePath(Hive::CurrentUser));
    hive.replace("\"JPGnResolution\"=dword:00000096\n", ""); // deleted by hand
    testsupport::writeFile(hiveFilePath(Hive::CurrentUser), hive);

    LoadSettings();
    EXPECT_EQ(ConversionSettings().nFileFormat, 0);
    EXPECT_EQ(ConversionSettings().JPGnResolution, 0);
    EXPECT_EQ(ConversionSettings().PNGnResolution, 150);
    SaveSettings();
    EXPECT_EQ(stored(u"JPGnResolution"_s).data, Value::fromDword(0).data);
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
