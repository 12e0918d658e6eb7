/*
 * Checks that ConvertPdfToPostScript turns a PDF into PostScript, and that FlatteningResolution
 * picks the flattening resolution. The fixture makes a sandbox folder whose name holds a '%', a
 * '#', blanks and non-Latin letters. makePdf runs gs on sample PostScript to build a two-page PDF
 * there. One test converts that PDF, renders the PostScript to PNG pages at 72 dpi through
 * RenderPostScript and compares the page sizes. Others expect a false result and an error text for
 * unreadable input and while a CAPI instance is alive. The resolution test needs no fixture.
 */
#include "engine/interpreter/PdfToPostScript.h"

#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/RenderPostScript.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"
#include "tests/interpreter/ImageFacts.h"
#include "tests/interpreter/InterpreterTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PdfToPostScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkpath also creates any missing parent folders, so the sandbox root need not exist yet.
        m_folder = testsupport::sandboxRoot() + u"/Q3 100% growth #1 — Übersicht"_s;
        QDir().mkpath(m_folder);
    }

    // A PDF of two pages, landscape then portrait, made by the gs program.
    QString makePdf()
    {
        const QString source = m_folder + u"/source.ps"_s;
        QByteArray postScript = interpretertest::samplePostScript(1, 400, 300);
        postScript += interpretertest::samplePostScript(1, 300, 400);
        testsupport::writeFile(source, postScript);
        const QString pdf = m_folder + u"/deck 50%.pdf"_s;
        // gs writes to the plain name deck.pdf in the working folder, and the file is renamed
        // afterwards, because gs would read the '%' of the final name in -sOutputFile as a
        // page-number format.
        QProcess gs;
        gs.setWorkingDirectory(m_folder);
        gs.start(u"gs"_s, {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s,
                           u"-sDEVICE=pdfwrite"_s, u"-sOutputFile=deck.pdf"_s, source});
        gs.waitForFinished(60000);
        QFile::rename(m_folder + u"/deck.pdf"_s, pdf);
        return pdf;
    }

    QString m_folder;
};

TEST_F(PdfToPostScriptTest, EveryPageKeepsItsSize)
{
    const QString pdf = makePdf();
    ASSERT_TRUE(QFile::exists(pdf)) << "gs could not make the PDF";
    // The output name carries "%d", "%" and "#", and the test reads exactly this path back, so the
    // converter must write the name as given.
    const QString postScript = m_folder + u"/temp 100%d #1.ps"_s;
    QString error;
    ASSERT_TRUE(ConvertPdfToPostScript(pdf, postScript, &error)) << error.toStdString();
    const QByteArray text = testsupport::readFile(postScript);
    EXPECT_EQ(readImageFacts(text).kind, "ps");
    // There is one %%Page: comment per page, so both PDF pages must have reached the PostScript.
    EXPECT_EQ(text.count("%%Page:"), 2);

    // Rendered at 72 dots per inch, one pixel per point.
    SetDefaultSettings();
    // ConversionSettings() returns the shared settings that SetDefaultSettings has just reset. The
    // render reads them, and with the %04d pattern the pages land in page_0001.png and
    // page_0002.png.
    ConversionSettings().bSeparate = 1;
    ConversionSettings().PNGnResolution = 72;
    const QString out = m_folder + u"/page_%04d.png"_s;
    {
        // The CAPI object lives only in this block, so it is destroyed before the PNG files are
        // read.
        CAPI interpreter;
        ASSERT_TRUE(RenderPostScript(postScript, interpreter, out, 4, &error))
            << error.toStdString();
    }
    const ImageFacts first = readImageFacts(testsupport::readFile(m_folder + u"/page_0001.png"_s));
    const ImageFacts second = readImageFacts(testsupport::readFile(m_folder + u"/page_0002.png"_s));
    // At 72 dpi one point is one pixel: the 400 x 300 page gives 400 x 300 pixels, and the
    // portrait one gives 300 x 400.
    EXPECT_EQ(std::pair(first.width, first.height), std::pair(400, 300));
    EXPECT_EQ(std::pair(second.width, second.height), std::pair(300, 400));
}

TEST_F(PdfToPostScriptTest, NothingWrittenIsAFailureWithAReason)
{
    const QString emptyPdf = m_folder + u"/empty.pdf"_s;
    testsupport::writeFile(emptyPdf, QByteArray());
    const QString notPdf = m_folder + u"/text.pdf"_s;
    testsupport::writeFile(notPdf, "hello world\n");

    const QString postScript = m_folder + u"/out.ps"_s;
    // The output path is shared by all three cases, so a file left over by any case fails its own
    // check and every one after it.
    const QStringList pdfs{m_folder + u"/missing.pdf"_s, emptyPdf, notPdf};
    for (const QString &pdf : pdfs) {
        SCOPED_TRACE(pdf.toStdString());
        QString error;
        EXPECT_FALSE(ConvertPdfToPostScript(pdf, postScript, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFile::exists(postScript));
    }
}

TEST_F(PdfToPostScriptTest, RefusedWhileAnotherInstanceLives)
{
    const QString pdf = makePdf();
    CAPI running;
    // While running exists, hasInstance is true and the conversion has to refuse with a reason.
    ASSERT_TRUE(running.hasInstance());
    QString error;
    EXPECT_FALSE(ConvertPdfToPostScript(pdf, m_folder + u"/out.ps"_s, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

// Format codes are OutputFormat + 1, and 0 means no format. Raster formats keep their own
// resolution, capped at 720: PNG asks for 1200 and gets 720. PostScript, EPS and 0 take the finest
// raster resolution and clamp it to 300..720.
TEST(FlatteningResolutionTest, FollowsTheOutputFormatOfThePrint)
{
    ConversionSettingsRecord settings;
    settings.JPGnResolution = 96;
    settings.TIFFnResolution = 200;
    settings.BMPnResolution = 150;
    settings.PNGnResolution = 1200;
    settings.PCXnResolution = 72;
    const struct
    {
        int formatCode;
        int expected;
    } cases[] = {
        {FormatJpg + 1, 96},   // a raster format's own resolution
        {FormatTiff + 1, 200}, //
        {FormatPng + 1, 720},  // but never finer than Ghostscript's own
        {FormatPs + 1, 720},   // PostScript: the finest raster resolution, within 300..720
        {FormatEps + 1, 720},  //
        {0, 720},              // no print job named
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlatteningResolution(settings, c.formatCode), c.expected)
            << "format code " << c.formatCode;

    // Once PNG drops to 150, the finest raster value is TIFF's 200, which is clamped up to 300.
    settings.PNGnResolution = 150;
    EXPECT_EQ(FlatteningResolution(settings, FormatPs + 1), 300)
        << "PostScript output is flattened at a printing resolution at least";
}
