/*
 * Decides which of the library's PDF interpreters to use by drawing a small PDF through both at
 * once and reading one pixel back. TransparencyGroupProbePdf builds the file, and choose() writes
 * it into a temporary folder and runs the two interpreter processes into PPM images. ppmPixel and
 * closeTo then check each image's centre against the expected colour. The answer is kept in
 * m_options under m_mutex only when the probe ran to its end; a failed setup or a stop returns
 * without keeping it, so the next call probes again.
 */
#include "engine/interpreter/PdfInterpreterChoice.h"

#include "engine/ConversionStop.h"
#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/InterpreterProcess.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "platform/RunTempFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct Rgb
{
    int red;
    int green;
    int blue;
};

// White behind (0, 0.6, 0.8) at 20 % opacity: each channel is 255 * 0.8 plus 0.2 * 255 * c, giving
// 204 + 0, 204 + 30.6 and 204 + 40.8, rounded to (204, 235, 245).
constexpr Rgb probeColourDrawnRight{204, 235, 245};

// The pixel at (x, y) of a binary PPM ("P6") image, if it has one.
std::optional<Rgb> ppmPixel(const QByteArray &image, int x, int y)
{
    // The header: "P6", width, height and the largest value, separated by white space, with
    // '#' comments; one white-space byte ends it.
    qsizetype at = 0;
    // Skips white space and any '#' comment up to its line end, then returns the run of non-blank
    // bytes; at the end of the data it returns an empty token.
    auto nextToken = [&image, &at]() -> QByteArray {
        while (at < image.size()) {
            if (image[at] == '#') {
                while (at < image.size() && image[at] != '\n')
                    ++at;
            } else if (std::isspace(static_cast<unsigned char>(image[at]))) {
                ++at;
            } else {
                break;
            }
        }
        const qsizetype start = at;
        while (at < image.size() && !std::isspace(static_cast<unsigned char>(image[at])))
            ++at;
        return image.mid(start, at - start);
    };
    if (nextToken() != "P6")
        return std::nullopt;
    const int width = nextToken().toInt();
    const int height = nextToken().toInt();
    const int maximum = nextToken().toInt();
    // Steps over the single white-space byte after the largest value, where the pixel bytes begin.
    // A header cut short yields a width or height of 0 from toInt, which fails the bounds test
    // below.
    ++at;
    if (maximum != 255 || x < 0 || y < 0 || x >= width || y >= height)
        return std::nullopt;
    // Three bytes a pixel, row after row: (100, 50) in a 200-pixel-wide image lies (50 * 200 +
    // 100) * 3 = 30300 bytes past the header.
    const qsizetype offset = at + (qsizetype(y) * width + x) * 3;
    if (offset + 3 > image.size())
        return std::nullopt;
    const auto byte = [&image](qsizetype index) {
        return static_cast<unsigned char>(image[index]);
    };
    return Rgb{byte(offset), byte(offset + 1), byte(offset + 2)};
}

bool closeTo(const Rgb &a, const Rgb &b)
{
    // Absorbs small rounding differences while still telling (204, 235, 245) from the grey (204,
    // 204, 204), which is 31 and 41 away in green and blue.
    constexpr int tolerance = 3;
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// Whether the probe drawn into `image` has the right colour at its centre.
bool drawnRight(const QString &image)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The 200 x 100 point page drawn at 72 dpi is 200 x 100 pixels, so (100, 50) is its centre,
    // inside the filled rectangle from (20, 20) to (180, 80).
    const std::optional<Rgb> centre = ppmPixel(file.readAll(), 100, 50);
    return centre && closeTo(*centre, probeColourDrawnRight);
}

const QStringList legacyInterpreter{u"-dNEWPDF=false"_s};

} // namespace

std::optional<QStringList> PdfInterpreterChoice::choose(const ConversionStop *stop)
{
    // Held through the probe, so that a second conversion waits for its answer instead of
    // drawing it again.
    const std::lock_guard lock(m_mutex);
    if (m_options)
        return m_options;
    // In this process's own folder, which the next run clears when this one is killed mid-probe.
    const QString processFolder = platform::runTempFolder();
    // A probe that cannot be set up gives the default interpreter without keeping the answer, so a
    // later call tries again.
    if (processFolder.isEmpty())
        return QStringList();
    QTemporaryDir folder(processFolder + u"probe-XXXXXX"_s);
    const QString pdf = folder.filePath(u"probe.pdf"_s);
    QFile pdfFile(pdf);
    if (!folder.isValid() || !pdfFile.open(QIODevice::WriteOnly) ||
        pdfFile.write(TransparencyGroupProbePdf()) < 0 || !pdfFile.flush())
        return QStringList();
    pdfFile.close();
    CAPI interpreter;
    if (!interpreter.hasInstance())
        return QStringList();

    // The default interpreter and the legacy one draw at once, at 72 dpi.
    const QStringList images{u"default.ppm"_s, u"legacy.ppm"_s};
    QList<InterpreterRun> runs;
    for (const QString &image : images) {
        QStringList arguments = FixedInterpreterArguments(interpreter.includePath);
        // Only the second run gets the legacy option, so default.ppm shows the default interpreter
        // and legacy.ppm the legacy one.
        if (image == images.last())
            arguments << legacyInterpreter;
        arguments << u"-sDEVICE=ppmraw"_s << u"-r72"_s << u"-sOutputFile="_s + image;
        InterpreterRun run{{}, pdf, folder.path()};
        for (const QString &argument : std::as_const(arguments))
            run.arguments.append(interpreter.narrowArgument(argument));
        runs.append(run);
    }
    // No page callback and no error text are needed here; an empty result means a process could
    // not be started.
    const bool ran = !RunInterpreterProcesses(interpreter, runs, stop, {}, nullptr).isEmpty();
    // Tested before the result: runs killed by a stop leave images that prove nothing, and nothing
    // is kept.
    if (stop && stop->isRequested())
        return std::nullopt;
    if (!ran)
        return QStringList();
    // The default interpreter is preferred when both draw right; the legacy one is looked at only
    // when the default fails.
    if (drawnRight(folder.filePath(images.first()))) {
        m_options = QStringList();
    } else if (drawnRight(folder.filePath(images.last()))) {
        m_options = legacyInterpreter;
    } else {
        m_options = QStringList();
        m_note = u"Neither of Ghostscript's PDF interpreters draws transparency groups right: "
                 u"semi-transparent fills may come out grey or black."_s;
    }
    return m_options;
}

QString PdfInterpreterChoice::takeNote()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_note, QString());
}

PdfInterpreterChoice &PdfInterpreterChoice::processChoice()
{
    // A function-local static, built once on first use, even with several threads, and shared by
    // every caller in the process.
    static PdfInterpreterChoice choice;
    return choice;
}

QByteArray TransparencyGroupProbePdf()
{
    const QByteArray content = "q /G0 gs 0 0.6 0.8 rg /Fm0 Do Q";
    const QByteArray form = "20 20 160 60 re f";
    // Objects 1 to 6 in order: catalog, page tree, page, page content, the graphics state with 0.2
    // opacity, and the form in a transparency group. The content sets the fill colour and then
    // draws the form, whose own stream fills a rectangle without setting any colour.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << /ExtGState << /G0 5 "
        "0 R >> /XObject << /Fm0 6 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /ca 0.2 /CA 0.2 >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS "
        "/DeviceRGB /K true >> /Length " +
            QByteArray::number(form.size()) + " >>\nstream\n" + form + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    int number = 0;
    for (const QByteArray &object : objects) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(++number) + " 0 obj\n" + object + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list; the table and /Size both count it, so six objects give
    // 7.
    pdf += "xref\n0 " + QByteArray::number(number + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(number + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
