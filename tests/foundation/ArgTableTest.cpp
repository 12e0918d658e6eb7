/*
 * Checks the command-line parser against a table of cases, and the helpers it rests on. Each
 * parameterized case passes the arguments that follow the program name to ParseArgs. It then
 * compares the returned result, the argv that remains and every field of the shared options record
 * that CommandLineOptions returns. That record is global, so SetUp resets it before each case and
 * no case sees values set by an earlier one. Further tests probe FindArg and ParseArgsWithTable
 * with a faulty table, the integer and real text rules, the order of the built-in option table and
 * the usage text.
 */
#include "app/ArgTable.h"

#include "app/CommandLineOptions.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the table. A field a case leaves out keeps its default here, and the defaults must
// equal what a freshly reset options record holds, since every field is compared.
struct ParseCase
{
    const char *name;
    QStringList args; // after the program
    bool result;
    QStringList left; // what stays after the program
    qint32 firstPage = 0;
    qint32 lastPage = 100000;
    QStringList inputPaths;
    QString outputPath;
    bool separatePages = false;
    bool showUsage = false;
};

// Test names show the case's name, not its bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseArgsTest : public testing::TestWithParam<ParseCase>
{
protected:
    void SetUp() override { CommandLineOptions() = CommandLineOptionsRecord(); }
};

TEST_P(ParseArgsTest, ParsesAsTheTableSays)
{
    const ParseCase &c = GetParam();
    // The program name goes in front so the parser sees a full argv; it must stay at the front
    // while recognised options and their values are removed.
    QStringList argv = QStringList{u"slidemk"_s} + c.args;
    int argc = static_cast<int>(argv.size());
    EXPECT_EQ(ParseArgs(argc, argv), c.result);
    // The parser shrinks argc along with argv, so after the call the two must agree.
    EXPECT_EQ(argc, argv.size());
    EXPECT_EQ(argv, QStringList{u"slidemk"_s} + c.left);
    const CommandLineOptionsRecord &o = CommandLineOptions();
    EXPECT_EQ(o.firstPage, c.firstPage);
    EXPECT_EQ(o.lastPage, c.lastPage);
    EXPECT_EQ(o.inputPaths, c.inputPaths);
    EXPECT_EQ(o.outputPath, c.outputPath);
    EXPECT_EQ(o.separatePages, c.separatePages);
    EXPECT_EQ(o.showUsage, c.showUsage);
}

// A 600-character path, used by neverCut to show that a long path reaches inputPaths whole.
const QString longText = QString(600, u'x');

// The cases pin down these rules. Options match case-sensitively and only as separate words, so -F
// and -f5 stay in argv. A refused integer makes the result false, but the bad value stays in argv
// and parsing goes on: -s in intRefused still sets separatePages. Empty text and a lone sign read
// as 0. Values beyond qint32 clamp to 2147483647 or -2147483648. A string option takes the next
// word even when it is -o or --. A lone -- ends parsing and is removed, even when it was refused
// as a value. -h and -? set showUsage without stopping the parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgsTest,
    testing::Values(
        ParseCase{"all",
                  {u"-f"_s, u"5"_s, u"-l"_s, u"8"_s, u"-i"_s, u"/a.ppt"_s, u"-o"_s, u"/a.tif"_s},
                  true,
                  {},
                  5,
                  8,
                  {u"/a.ppt"_s},
                  u"/a.tif"_s},
        ParseCase{"caseMatters", {u"-F"_s, u"5"_s}, true, {u"-F"_s, u"5"_s}},
        ParseCase{"gluedValue", {u"-f5"_s}, true, {u"-f5"_s}},
        ParseCase{"intLast", {u"-f"_s}, false, {}},
        ParseCase{
            "intRefused", {u"-f"_s, u"abc"_s, u"-s"_s}, false, {u"abc"_s}, 0, 100000, {}, {}, true},
        ParseCase{"minus", {u"-f"_s, u"-3"_s}, true, {}, -3},
        ParseCase{"plus", {u"-f"_s, u"+7"_s}, true, {}, 7},
        ParseCase{"emptyIsZero", {u"-f"_s, u""_s, u"-l"_s, u"+"_s}, true, {}, 0, 0},
        ParseCase{"clampHigh", {u"-f"_s, u"99999999999"_s}, true, {}, 2147483647},
        ParseCase{"clampLow", {u"-f"_s, u"-99999999999"_s}, true, {}, -2147483647 - 1},
        ParseCase{"hexRefused", {u"-l"_s, u"0x10"_s}, false, {u"0x10"_s}},
        ParseCase{"stringTakesOption", {u"-i"_s, u"-o"_s}, true, {}, 0, 100000, {u"-o"_s}},
        ParseCase{"stringTakesEnd", {u"-i"_s, u"--"_s}, true, {}, 0, 100000, {u"--"_s}},
        ParseCase{"stringLast", {u"-o"_s}, false, {}},
        ParseCase{"endMarker", {u"--"_s, u"-s"_s}, true, {u"-s"_s}},
        ParseCase{"refusedThenEnd", {u"-f"_s, u"--"_s, u"-s"_s}, false, {u"-s"_s}},
        ParseCase{"help",
                  {u"-h"_s, u"-i"_s, u"/x.ppt"_s},
                  true,
                  {},
                  0,
                  100000,
                  {u"/x.ppt"_s},
                  {},
                  false,
                  true},
        ParseCase{"question", {u"-?"_s}, true, {}, 0, 100000, {}, {}, false, true},
        ParseCase{"positional",
                  {u"deck.ppt"_s, u"-s"_s, u"out.jpg"_s},
                  true,
                  {u"deck.ppt"_s, u"out.jpg"_s},
                  0,
                  100000,
                  {},
                  {},
                  true},
        // A path is never cut: a cut path names another file.
        ParseCase{"neverCut", {u"-i"_s, longText}, true, {}, 0, 100000, {longText}},
        // Every -i is kept, in order: one call converts them all.
        ParseCase{"everyInput",
                  {u"-i"_s, u"/a"_s, u"-i"_s, u"/b"_s},
                  true,
                  {},
                  0,
                  100000,
                  {u"/a"_s, u"/b"_s}}),
    [](const testing::TestParamInfo<ParseCase> &caseInfo) {
        // Each test's name comes from the case's name, which gtest requires to hold only letters,
        // digits and underscores.
        return std::string(caseInfo.param.name);
    });

// FindArg ignores an entry of kind 4, so -x stays in argv. An entry of negative kind matches -y,
// which is removed; the error line is printed exactly once and the flag stays unset, yet the parse
// still returns true.
TEST(ArgTableTest, FaultyKindWritesInternalErrorAndKindsAboveThreeNeverMatch)
{
    bool flag = false;
    // The empty last entry ends the table.
    const ArgTableEntry table[] = {
        {u"-x", 4, &flag, 0, u""},
        {u"-y", -1, &flag, 0, u""},
        {},
    };
    EXPECT_EQ(FindArg(table, u"-x"_s), nullptr);
    QStringList argv{u"p"_s, u"-y"_s, u"-x"_s};
    int argc = 3;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ParseArgsWithTable(table, argc, argv));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Internal error in arg table\n");
    EXPECT_EQ(argv, (QStringList{u"p"_s, u"-x"_s}));
    EXPECT_FALSE(flag);
}

// An empty text and a lone sign count as integers, which is why ParseArgs reads them as 0. For
// reals, an exponent mark may not open the text and needs at least one digit after any sign that
// follows it, and at most one point is allowed.
TEST(ArgTableTest, NumberTextRules)
{
    for (const QString &text : {u""_s, u"-"_s, u"+12"_s, u"007"_s})
        EXPECT_TRUE(IsIntegerText(text)) << qPrintable(text);
    for (const QString &text : {u"1.0"_s, u"--1"_s, u"1e3"_s, u" 1"_s})
        EXPECT_FALSE(IsIntegerText(text)) << qPrintable(text);
    for (const QString &text : {u""_s, u"."_s, u"-1.5"_s, u"2e10"_s, u"+.5E-3"_s, u"3."_s})
        EXPECT_TRUE(IsRealText(text)) << qPrintable(text);
    for (const QString &text : {u"e5"_s, u"1e"_s, u"1e+"_s, u"1.2.3"_s, u"1x"_s})
        EXPECT_FALSE(IsRealText(text)) << qPrintable(text);
}

TEST(ArgTableTest, TableHoldsTheEightOptionsFirstAndInOrder)
{
    const auto table = ArgTable();
    const char16_t *names[] = {u"-f", u"-l", u"-i", u"-o", u"-s", u"-r", u"-h", u"-?"};
    const int kinds[] = {ArgInt, ArgInt, ArgString, ArgString, ArgFlag, ArgFlag, ArgFlag, ArgFlag};
    // Each of the first eight entries must match its name and kind by position, so reordering the
    // table breaks this test.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(QStringView(table[i].name), QStringView(names[i]));
        EXPECT_EQ(table[i].kind, kinds[i]);
        EXPECT_EQ(table[i].capacity, 0);
    }
    EXPECT_EQ(table.back().name, nullptr);
}

TEST(UsageTextTest, FifteenCrLfLinesWithTabbedExamples)
{
    // The text ends in CRLF, so chopping two characters before splitting gives exactly 15 lines
    // with no empty tail. Counting \r and \n separately shows that no bare line feed or return
    // hides inside a line.
    const QString &text = UsageText();
    ASSERT_TRUE(text.endsWith(u"\r\n"_s));
    const QStringList lines = text.chopped(2).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(text.count(u'\n'), 15);
    EXPECT_EQ(text.count(u'\r'), 15);
    EXPECT_EQ(lines[0], u"Usage: slidemk [Option] <PPT File> [<image File>]"_s);
    EXPECT_EQ(
        lines[4],
        u"-r               : Overwrite an existing destination file without prompting to confirm"_s);
    EXPECT_EQ(lines[7], u"-o <output Image file name>  : Image file will be generated"_s);
    EXPECT_EQ(lines[8], QString());
    EXPECT_EQ(lines[9], u"For example      : "_s);
    // Only the example lines, 10 through 14 counted from zero, start with a tab.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(lines[i].startsWith(u'\t'), i >= 10) << i;
    EXPECT_EQ(lines[14], u"\tslidemk -f 1 -l 1 -r -i c:\\a.ppt -o c:\\a.bmp"_s);
}

} // namespace
