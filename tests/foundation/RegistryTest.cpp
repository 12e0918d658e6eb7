/*
 * Tests the file-backed registry: keys made through RegistryKey land in the current-user hive file
 * and are read back with their types and byte sizes. Names match whatever their case. SetUp
 * deletes that file before each fixture test, so every case starts with no saved keys. The tests
 * also cover the machine hive, which refuses writes and is filled by contributors, and an
 * unparsable file that is set aside and reported once. Further cases sweep what killed saves left,
 * keep another key's writes when one key closes, and feed broken and hand-edited text straight to
 * the RegistryHive parser.
 */
#include "platform/registry/Registry.h"

#include "platform/SideFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace platform::registry;

namespace {

class RegistryTest : public testing::Test
{
protected:
    // Each fixture test sees only what it writes itself, because the hive file left by an earlier
    // test is gone.
    void SetUp() override { QFile::remove(hiveFilePath(Hive::CurrentUser)); }
};

TEST_F(RegistryTest, ValuesSurviveTheFileWithTheirTypesAndSizes)
{
    // A backslash, quotes and non-ASCII letters all have to pass through the text format's
    // escaping unchanged.
    const QString tricky = u"C:\\path with \"quotes\" ü 漢字"_s;
    {
        // This key is destroyed at the end of the inner block, and the read-only open below finds
        // its values, so they reach the hive when the key ends.
        auto key = RegistryKey::create(Hive::CurrentUser, u"Software\\Test"_s);
        ASSERT_TRUE(key);
        key->setValue(u"text"_s, Value::fromString(tricky));
        key->setValue(u"lines"_s, Value::fromString(u"a\nb"_s));
        key->setValue(u"number"_s, Value::fromDword(0xDEADBEEF));
        // An empty name sets the key's default value.
        key->setValue(QString(), Value::fromString(u"default"_s));
    }
    // The path differs in case from the one created, and so does the name queried below: lookups
    // ignore case.
    auto key = RegistryKey::open(Hive::CurrentUser, u"software\\TEST"_s, Access::Read);
    ASSERT_TRUE(key);
    Value value;
    ASSERT_EQ(key->queryValue(u"TEXT"_s, &value, 400), Status::Success);
    EXPECT_EQ(value.toText(), tricky);
    // A string is stored as UTF-16 with its terminating zero, so "default" (7 characters) takes (7
    // + 1) * 2 = 16 bytes.
    EXPECT_EQ(value.data.size(), (tricky.size() + 1) * 2);
    ASSERT_EQ(key->queryValue(u"lines"_s, &value, 400), Status::Success);
    EXPECT_EQ(value.toText(), u"a\nb"_s);
    ASSERT_EQ(key->queryValue(u"number"_s, &value, 4), Status::Success);
    EXPECT_EQ(value.data, Value::fromDword(0xDEADBEEF).data);
    ASSERT_EQ(key->queryValue(QString(), &value, 400), Status::Success);
    EXPECT_EQ(value.toText(), u"default"_s);

    EXPECT_EQ(key->queryValue(u"text"_s, &value, 4), Status::MoreData);
    EXPECT_EQ(key->queryValue(u"missing"_s, &value, 4), Status::NotFound);
    // A key opened with Access::Read refuses writes with AccessDenied.
    EXPECT_EQ(key->setValue(u"x"_s, Value::fromDword(1)), Status::AccessDenied);

    // The saved file keeps the key path as it was created, names the full hive root and writes a
    // dword as eight lower-case hex digits.
    const QByteArray file = testsupport::readFile(hiveFilePath(Hive::CurrentUser));
    EXPECT_TRUE(file.startsWith("Windows Registry Editor Version 5.00\n"));
    EXPECT_TRUE(file.contains("[HKEY_CURRENT_USER\\Software\\Test]\n"));
    EXPECT_TRUE(file.contains("\"number\"=dword:deadbeef\n"));
}

TEST_F(RegistryTest, MissingKeysAndTheMachineHive)
{
    Status status = Status::Success;
    // A missing key gives no object, and its reason comes back through the optional status
    // pointer.
    EXPECT_FALSE(
        RegistryKey::open(Hive::CurrentUser, u"Software\\Nothing"_s, Access::Read, &status));
    EXPECT_EQ(status, Status::NotFound);
    // The machine hive cannot be written through RegistryKey.
    EXPECT_FALSE(RegistryKey::create(Hive::LocalMachine, u"Software\\X"_s, &status));
    EXPECT_EQ(status, Status::AccessDenied);

    // Contributors fill the machine hive; inside a RegistryHive a key path starts with the full
    // root name.
    addLocalMachineContributor([](RegistryHive &hive) {
        Key &key = hive.ensureKey(u"HKEY_LOCAL_MACHINE\\Software\\Vendor\\1.00"_s);
        setValue(key, u"Path"_s, Value::fromString(u"/x"_s));
        // A key with no values still counts as a subkey when enumerating.
        hive.ensureKey(u"HKEY_LOCAL_MACHINE\\Software\\Vendor\\2.00"_s);
    });
    auto vendor = RegistryKey::open(Hive::LocalMachine, u"Software\\Vendor"_s, Access::Read);
    ASSERT_TRUE(vendor);
    QString name;
    // Index 0 and 1 give 1.00 and 2.00; index 2, one past the last, gives NotFound.
    EXPECT_EQ(vendor->enumSubKey(0, &name), Status::Success);
    EXPECT_EQ(name, u"1.00"_s);
    EXPECT_EQ(vendor->enumSubKey(1, &name), Status::Success);
    EXPECT_EQ(name, u"2.00"_s);
    EXPECT_EQ(vendor->enumSubKey(2, &name), Status::NotFound);
}

TEST_F(RegistryTest, UnparsableFileIsSetAsideNeverOverwritten)
{
    const QString path = hiveFilePath(Hive::CurrentUser);
    const QByteArray garbage = "this is not a registry file\n[broken";
    testsupport::writeFile(path, garbage);
    EXPECT_FALSE(RegistryKey::open(Hive::CurrentUser, u"Software\\Test"_s, Access::Read));
    // The unparsable file is renamed beside the original as user.reg.corrupt-something, with its
    // bytes untouched.
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({u"user.reg.corrupt-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(testsupport::readFile(QFileInfo(path).absolutePath() + u'/' + aside[0]), garbage);
    EXPECT_FALSE(QFile::exists(path));
    // The user is told once, with the file that keeps the old text.
    const std::optional<HiveProblem> told = takeHiveProblem();
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->path, path);
    EXPECT_EQ(QFileInfo(told->keptAs).fileName(), aside[0]);
    // The reason begins with the line where parsing failed, here the first.
    EXPECT_TRUE(told->reason.startsWith(u"line 1:"_s)) << qPrintable(told->reason);
    // The problem is handed out once; a second take is empty.
    EXPECT_FALSE(takeHiveProblem().has_value());

    // Once the old text is set aside, a new key saves a fresh file at the usual path.
    auto key = RegistryKey::create(Hive::CurrentUser, u"Software\\Test"_s);
    key->setValue(u"v"_s, Value::fromDword(1));
    EXPECT_EQ(key->close(), Status::Success);
    EXPECT_TRUE(QFile::exists(path));
}

// A save killed before its rename leaves its new file beside user.reg; the next save removes it,
// and leaves the file of a save still under way.
TEST_F(RegistryTest, SavingRemovesWhatKilledSavesLeft)
{
    const QString folder = QFileInfo(hiveFilePath(Hive::CurrentUser)).absolutePath();
    // The pid field holds INT_MAX - 1, and the save is expected to remove this file, so it plays a
    // save whose process is gone; underWay belongs to this live process and must stay.
    const QString killed = folder + u"/.slidemint-%1-5-0123456789"_s.arg(INT_MAX - 1);
    const QString underWay = folder + u'/' + platform::newSideName();
    testsupport::writeFile(killed, "half");
    testsupport::writeFile(underWay, "being written");
    auto key = RegistryKey::create(Hive::CurrentUser, u"Software\\Test"_s);
    key->setValue(u"v"_s, Value::fromDword(1));
    EXPECT_EQ(key->close(), Status::Success);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(underWay));
    // SetUp removes only user.reg, so this file is deleted here.
    QFile::remove(underWay);
}

TEST_F(RegistryTest, ClosingMergesWithWritesOfOthers)
{
    auto first = RegistryKey::create(Hive::CurrentUser, u"Software\\A"_s);
    {
        auto second = RegistryKey::create(Hive::CurrentUser, u"Software\\B"_s);
        second->setValue(u"b"_s, Value::fromDword(2));
    }
    first->setValue(u"a"_s, Value::fromDword(1));
    // B is found after this close, so saving first keeps what second wrote after first was
    // created.
    first->close();
    Value value;
    EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, u"Software\\B"_s, Access::Read)
                  ->queryValue(u"b"_s, &value, 4),
              Status::Success);
}

TEST(RegistryHiveTest, ParserRejectsBrokenLines)
{
    // The cases are: no header, a value before any key, a dword without eight digits, unbalanced
    // quotes, non-hex digits and an unclosed bracket.
    const char *broken[] = {
        "garbage",
        "Windows Registry Editor Version 5.00\n\"v\"=dword:00000001\n",
        "Windows Registry Editor Version 5.00\n[K]\n\"v\"=dword:1\n",
        "Windows Registry Editor Version 5.00\n[K]\n\"v=\"x\"\n",
        "Windows Registry Editor Version 5.00\n[K]\n\"v\"=hex:zz\n",
        "Windows Registry Editor Version 5.00\n[K\n",
    };
    for (const char *text : broken) {
        RegistryHive hive;
        QString error;
        EXPECT_FALSE(hive.parse(text, &error)) << text;
        EXPECT_FALSE(error.isEmpty());
    }
    RegistryHive hive;
    QString error;
    // Empty text parses as an empty hive.
    EXPECT_TRUE(hive.parse("", &error));
    // CR LF ends, a blank line and a ';' comment are accepted; the backslash joins the indented
    // next line, so hex(3) holds 01,02,03.
    EXPECT_TRUE(hive.parse("Windows Registry Editor Version 5.00\r\n\r\n; note\r\n[K]\r\n"
                           "\"b\"=hex(3):01,02,\\\r\n  03\r\n",
                           &error))
        << qPrintable(error);
    // The key was written [K] but is found as "k".
    EXPECT_EQ(findValue(*hive.findKey(u"k"_s), u"b"_s)->value.data, QByteArray("\x01\x02\x03"));
}

// What hand editing and regedit make of a file: blanks around '=', UTF-16LE with its byte-order
// mark and CR LF line ends, a UTF-8 byte-order mark.
TEST(RegistryHiveTest, ReaderTakesHandEditedAndRegeditFiles)
{
    const QString text = u"Windows Registry Editor Version 5.00\r\n\r\n"
                         u"[HKEY_CURRENT_USER\\Software\\Slidemint]\r\n"
                         u"\"bExplorer\" = \"TRUE\"\r\n"
                         u"\"nPage\"\t=dword:00000007\r\n"
                         u"@ = \"default\"\r\n"
                         u"\"b\" = hex:01,\\\r\n  02\r\n"_s;
    // The UTF-16LE form is FF FE followed by the string's raw code units, two bytes each.
    QByteArray utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const struct
    {
        const char *form;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16LE with byte-order mark", utf16},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.form);
        RegistryHive hive;
        QString error;
        ASSERT_TRUE(hive.parse(file.bytes, &error)) << qPrintable(error);
        const Key *key = hive.findKey(u"HKEY_CURRENT_USER\\Software\\Slidemint"_s);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(findValue(*key, u"bExplorer"_s)->value.toText(), u"TRUE"_s);
        // dword:00000007 becomes the four bytes 07 00 00 00.
        EXPECT_EQ(findValue(*key, u"nPage"_s)->value.data, QByteArray("\x07\0\0\0", 4));
        // '@' is the default value, which is found by an empty name.
        EXPECT_EQ(findValue(*key, QString())->value.toText(), u"default"_s);
        EXPECT_EQ(findValue(*key, u"b"_s)->value.data, QByteArray("\x01\x02"));
    }
}

} // namespace
