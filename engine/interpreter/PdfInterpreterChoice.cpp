#include "engine/interpreter/PdfInterpreterChoice.h"

#include "engine/interpreter/CAPI.h"
#include "engine/interpreter/RenderPrintFile.h"
#include "shell/FolderHelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Rgb
{
    int red;
    int green;
    int blue;
};

constexpr Rgb probeColourDrawnRight{204, 235, 245};

std::mutex choiceMutex;
std::optional<QStringList> chosenOptions;

// The pixel at (x, y) of a binary PPM ("P6") image, if it has one.
std::optional<Rgb> ppmPixel(const QByteArray &image, int x, int y)
{
    // The header: "P6", width, height and the largest value, separated by white space, with
    // '#' comments; one white-space byte ends it.
    qsizetype at = 0;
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
    ++at;
    if (maximum != 255 || x < 0 || y < 0 || x >= width || y >= height)
        return std::nullopt;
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
    constexpr int tolerance = 3;
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// Draws the probe at 72 dpi with `options` and says whether its centre has the right colour.
bool drawsProbeRight(const QString &folder, const QStringList &options)
{
    CAPI interpreter;
    if (!interpreter.hasInstance())
        return false;
    const QString pdf = folder + u"/probe.pdf"_s;
    const QString image = folder + u"/probe.ppm"_s;
    QFile::remove(image);
    QStringList arguments = FixedInterpreterArguments(interpreter.includePath) + options;
    arguments << u"-sDEVICE=ppmraw"_s << u"-r72"_s << u"-sOutputFile="_s + image << pdf;
    for (const QString &argument : arguments)
        interpreter.arguments.append(interpreter.narrowArgument(argument));
    if (interpreter.runArguments() < 0)
        return false;
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<Rgb> centre = ppmPixel(file.readAll(), 100, 50);
    return centre && closeTo(*centre, probeColourDrawnRight);
}

QStringList probe()
{
    const QString privateFolder = GetTempFolder();
    if (privateFolder.isEmpty())
        return {};
    QTemporaryDir folder(privateFolder + u"probe-XXXXXX"_s);
    QFile pdf(folder.filePath(u"probe.pdf"_s));
    if (!folder.isValid() || !pdf.open(QIODevice::WriteOnly) ||
        pdf.write(TransparencyGroupProbePdf()) < 0 || !pdf.flush())
        return {};
    pdf.close();
    const QStringList legacy{u"-dNEWPDF=false"_s};
    if (!drawsProbeRight(folder.path(), {}) && drawsProbeRight(folder.path(), legacy))
        return legacy;
    return {};
}

} // namespace

QStringList ChoosePdfInterpreter()
{
    const std::lock_guard lock(choiceMutex);
    if (!chosenOptions)
        chosenOptions = probe();
    return *chosenOptions;
}

QStringList ChosenPdfInterpreterOptions()
{
    const std::lock_guard lock(choiceMutex);
    return chosenOptions.value_or(QStringList());
}

QByteArray TransparencyGroupProbePdf()
{
    const QByteArray content = "q /G0 gs 0 0.6 0.8 rg /Fm0 Do Q";
    const QByteArray form = "20 20 160 60 re f";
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
    pdf += "xref\n0 " + QByteArray::number(number + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(number + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
