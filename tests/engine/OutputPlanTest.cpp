#include "engine/OutputPlan.h"

#include "app/CommandLineOptions.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionRequest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using platform::PromptAnswer;

namespace {

class OutputPlanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        commandLineMode = true;
        m_folder = testsupport::freshFolder(testsupport::sandboxRoot() + u"/plan/"_s);
        m_request.sourcePath = m_folder + u"deck.pptx"_s;
        testsupport::writeFile(m_request.sourcePath, "slides");
    }
    void TearDown() override { commandLineMode = false; }

    // Stages `count` pages of `plan` as the interpreter would and puts them in place.
    bool drawAndCommit(OutputPlan &plan, int count, QString *error)
    {
        if (!plan.makeStaging(error))
            return false;
        QStringList staged;
        for (int page = 1; page <= count; ++page) {
            staged.append(plan.stagingFolder() + u"/page_%1.png"_s.arg(page));
            testsupport::writeFile(staged.constLast(), "NEW" + QByteArray::number(page));
        }
        const QStringList names = plan.finalNames(count);
        return plan.checkNames(names, m_request, m_host) && plan.commit(staged, names, error);
    }

    // The files in the test's folder, the deck and hidden ones included.
    QStringList files() const
    {
        return QDir(m_folder).entryList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString m_folder;
    ConversionHost m_host;
    ConversionRequest m_request;
};

TEST_F(OutputPlanTest, NamesOfOnePictureFormatsFollowThePageCount)
{
    const OutputPlan picture(m_folder + u"o.png"_s, FormatPng, false);
    EXPECT_EQ(picture.finalNames(1), QStringList{m_folder + u"o.png"_s});
    EXPECT_EQ(picture.finalNames(2),
              (QStringList{m_folder + u"o_0001.png"_s, m_folder + u"o_0002.png"_s}));
    // A multi-page format keeps every page in the one file.
    const OutputPlan tiff(m_folder + u"o.tif"_s, FormatTiff, false);
    EXPECT_EQ(tiff.finalNames(5), QStringList{m_folder + u"o.tif"_s});
    const OutputPlan pages(m_folder + u"p_%04d.tif"_s, FormatTiff, true);
    EXPECT_EQ(pages.finalNames(10000).constLast(), m_folder + u"p_10000.tif"_s);
}

// Every name of a set is checked, not only the pattern: an existing page refuses the run without
// "-r", the presentation named like a page is never written over, and nothing is touched.
TEST_F(OutputPlanTest, EveryPageNameIsChecked)
{
    testsupport::writeFile(m_folder + u"o_0002.png"_s, "OLD");
    OutputPlan plan(m_folder + u"o_%04d.png"_s, FormatPng, true);
    QString error;
    EXPECT_FALSE(drawAndCommit(plan, 3, &error));
    EXPECT_EQ(m_host.lastFailure(),
              m_folder + u"o_0002.png exists already (use -r to replace it)"_s);
    EXPECT_EQ(testsupport::readFile(m_folder + u"o_0002.png"_s), "OLD");

    QFile::copy(m_request.sourcePath, m_folder + u"d_0003.png"_s);
    m_request.sourcePath = m_folder + u"d_0003.png"_s;
    m_request.replaceExisting = true;
    OutputPlan deck(m_folder + u"d_%04d.png"_s, FormatPng, true);
    EXPECT_FALSE(drawAndCommit(deck, 3, &error));
    EXPECT_TRUE(m_host.lastFailure().contains(u"is the presentation itself"_s));
    EXPECT_EQ(testsupport::readFile(m_folder + u"d_0003.png"_s), "slides");
}

// With "-r" the new set replaces the old one whole: pages past the new count go, files that only
// look alike stay, and no staging is left beside the output.
TEST_F(OutputPlanTest, ReplacingASetRemovesItsOldPagesPastTheNewCount)
{
    for (int page = 1; page <= 9; ++page)
        testsupport::writeFile(m_folder + u"o_000%1.png"_s.arg(page), "OLD");
    for (const QString &other : {u"o_12.png"_s, u"o_0010.jpg"_s, u"xo_0011.png"_s})
        testsupport::writeFile(m_folder + other, "OTHER");
    m_request.replaceExisting = true;
    {
        OutputPlan plan(m_folder + u"o_%04d.png"_s, FormatPng, true);
        QString error;
        ASSERT_TRUE(drawAndCommit(plan, 6, &error)) << qPrintable(error);
    }
    EXPECT_EQ(files(),
              (QStringList{u"deck.pptx"_s, u"o_0001.png"_s, u"o_0002.png"_s, u"o_0003.png"_s,
                           u"o_0004.png"_s, u"o_0005.png"_s, u"o_0006.png"_s, u"o_0010.jpg"_s,
                           u"o_12.png"_s, u"xo_0011.png"_s}));
    EXPECT_EQ(testsupport::readFile(m_folder + u"o_0006.png"_s), "NEW6");
}

// A plan that never commits (a failure, a stop) leaves the old set and nothing else, and removes
// the output folder it made.
TEST_F(OutputPlanTest, APlanThatDoesNotCommitLeavesNothing)
{
    testsupport::writeFile(m_folder + u"o_0001.png"_s, "OLD");
    {
        OutputPlan plan(m_folder + u"o_%04d.png"_s, FormatPng, true);
        QString error;
        ASSERT_TRUE(plan.makeStaging(&error)) << qPrintable(error);
        testsupport::writeFile(plan.stagingFolder() + u"/page_1.png"_s, "HALF");
        EXPECT_TRUE(QFileInfo(plan.stagingFolder()).fileName().startsWith(u".slidemint-"_s));
    }
    EXPECT_EQ(files(), (QStringList{u"deck.pptx"_s, u"o_0001.png"_s}));
    EXPECT_EQ(testsupport::readFile(m_folder + u"o_0001.png"_s), "OLD");
    {
        OutputPlan plan(m_folder + u"new/deeper/o.tif"_s, FormatTiff, false);
        QString error;
        ASSERT_TRUE(plan.makeStaging(&error)) << qPrintable(error);
    }
    EXPECT_FALSE(QFileInfo::exists(m_folder + u"new"_s));
}

// In the window one answer covers the set: the question names its first existing page.
TEST_F(OutputPlanTest, TheWindowAsksOnceForASet)
{
    commandLineMode = false;
    testsupport::RecordingPrompt prompt;
    prompt.setAnswers({PromptAnswer::Yes});
    testsupport::writeFile(m_folder + u"o_0002.png"_s, "OLD");
    testsupport::writeFile(m_folder + u"o_0003.png"_s, "OLD");
    OutputPlan plan(m_folder + u"o_%04d.png"_s, FormatPng, true);
    QString error;
    ASSERT_TRUE(drawAndCommit(plan, 3, &error)) << qPrintable(error);
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_EQ(prompt.requests()[0].text,
              u"Do you want to replace the file: "_s + m_folder + u"o_0002.png"_s);
    EXPECT_EQ(testsupport::readFile(m_folder + u"o_0003.png"_s), "NEW3");
}

// While one conversion writes an output, another one to the same output (under another spelling
// too) is refused; once the first is done, the output is free again.
TEST_F(OutputPlanTest, OneOutputIsWrittenByOneConversionAtATime)
{
    QString error;
    auto first = std::make_unique<OutputPlan>(m_folder + u"o.tif"_s, FormatTiff, false);
    ASSERT_TRUE(first->lock(&error)) << qPrintable(error);
    OutputPlan second(m_folder + u"./o.tif"_s, FormatTiff, false);
    EXPECT_FALSE(second.lock(&error));
    EXPECT_EQ(error, u"another conversion is writing %1 now; try again when it has finished"_s.arg(
                         m_folder + u"o.tif"_s));
    first.reset();
    EXPECT_TRUE(second.lock(&error)) << qPrintable(error);
}

} // namespace
