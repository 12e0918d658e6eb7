/*
 * Checks the helpers behind the conversion list: the text shown for a file size, which names count
 * as presentations, the status texts, and how ConversionList adds, finds and removes entries. The
 * list test writes a real 2560-byte file into the sandbox so that its size text can be checked.
 */
#include "ui/main/ListParams.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Up to 1024 bytes the size is K with two decimals: 128/1024 = 0.125 gives 0.13K. Above that, up
// to 1048576, it is whole K rounded half up: 1536 is 1.5, giving 2K, and 2560 is 2.5, giving 3K.
// Beyond that it is M with two decimals: 5000000/1048576 ≈ 4.768 gives 4.77M.
TEST(ListParamsTest, SizeTexts)
{
    const struct
    {
        quint64 size;
        const char *text;
    } cases[] = {{0, "0.00K"},       {100, "0.10K"},         {128, "0.13K"},
                 {1024, "1.00K"},    {1025, "1K"},           {1536, "2K"},
                 {2560, "3K"},       {1048576, "1024K"},     {1048577, "1.00M"},
                 {5000000, "4.77M"}, {123456789, "117.74M"}, {10737418240ull, "10240.00M"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatSizeText(c.size), QString::fromLatin1(c.text)) << c.size;
}

TEST(ListParamsTest, PresentationExtensions)
{
    // Extensions match without regard to case and only on the last suffix, so .ppt.old and a
    // folder named .ppt do not count, and .pptm is not among them.
    for (const QString &path : {u"/s/Deck.PpTx"_s, u"/s/a.ppsx"_s, u"/s/a.POT"_s, u"/s/a.pps"_s,
                                u"/s/a.potx"_s, u"a.ppt"_s})
        EXPECT_TRUE(IsPresentationFile(path)) << qPrintable(path);
    for (const QString &path : {u"/s/Deck"_s, u"/s/Deck.ppt.old"_s, u"/s/report.ppt.bak"_s,
                                u"/s.ppt/deck"_s, u"/s/deck.pptm"_s})
        EXPECT_FALSE(IsPresentationFile(path)) << qPrintable(path);
}

TEST(ListParamsTest, StatusTexts)
{
    EXPECT_EQ(StatusText(Ready), u"Ready"_s);
    EXPECT_EQ(StatusText(Completed), u"Completed"_s);
    EXPECT_EQ(StatusText(Failed), u"Failed"_s);
    // A value that is none of the three gives empty text.
    EXPECT_EQ(StatusText(1), QString());
}

TEST(ListParamsTest, AddingFindingAndRemoving)
{
    const QString folder = testsupport::sandboxRoot() + u"/list/"_s;
    testsupport::writeFile(folder + u"Deck.ppt"_s, QByteArray(2560, 'x'));
    ConversionList list;
    list.AddFileEntry(folder + u"Deck.ppt"_s);
    list.AddFileEntry(folder + u"Deck.ppt"_s);  // listed already
    list.AddFileEntry(folder + u"DECK.PPT"_s);  // another file on Linux
    list.AddFileEntry(folder + u"notes.txt"_s); // not a presentation
    list.AddFileEntry(u"missing.pptx"_s);       // no size, still added
    // Of five adds, the repeat and the text file are skipped, leaving three. Paths compare
    // case-sensitively, so DECK.PPT is an entry of its own.
    ASSERT_EQ(list.size(), 3);
    auto it = list.begin();
    EXPECT_EQ((*it)->fileName, u"Deck.ppt"_s);
    EXPECT_EQ((*it)->sizeText, u"3K"_s);
    EXPECT_EQ((*it)->status, Ready);
    // Entries keep the order they were added in; the second, DECK.PPT, is removed below by its
    // position.
    const ListPosition second = (*++it)->position;
    EXPECT_EQ((*++it)->fileName, u"missing.pptx"_s);
    EXPECT_TRUE((*it)->sizeText.isEmpty());
    EXPECT_TRUE(list.FindEntryByPath(folder + u"DECK.PPT"_s));
    EXPECT_FALSE(list.FindEntryByPath(folder + u"deck.ppt"_s));

    list.RemoveEntry(second);
    EXPECT_EQ(list.size(), 2);
    // After removal the position no longer resolves to an entry, and the path is no longer found.
    EXPECT_EQ(list.entryAt(second), nullptr);
    EXPECT_FALSE(list.FindEntryByPath(folder + u"DECK.PPT"_s));
    list.DeleteAllEntries();
    EXPECT_TRUE(list.isEmpty());
    list.AddFileEntry(folder + u"Deck.ppt"_s);
    EXPECT_EQ(list.size(), 1);
    // A position is not handed out again, even after the list has been emptied.
    EXPECT_NE((*list.begin())->position, second);
}

} // namespace
