// Compares the pages of one deck as Slidemint drew them with the same pages drawn by a reference
// renderer, the way a person sees a difference in colour rather than in pixels: both turned grey,
// shrunk 16 times with a box filter, then the mean absolute difference in grey levels.
//
//   fidelity_compare OURS.png... -- REFERENCE.png...
//
// Prints one line per page, "<page> <difference>", and "pages <ours> <reference>" when the counts
// differ. A page whose sizes differ by more than one shrunk pixel is reported as "size".

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int shrinkFactor = 16;

// The image in grey, each value the mean of a block of shrinkFactor x shrinkFactor pixels.
struct GreyBlocks
{
    int width = 0;
    int height = 0;
    std::vector<double> values;
};

GreyBlocks shrink(const QString &path)
{
    const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    GreyBlocks blocks;
    if (image.isNull())
        return blocks;
    blocks.width = image.width() / shrinkFactor;
    blocks.height = image.height() / shrinkFactor;
    blocks.values.assign(size_t(blocks.width) * size_t(blocks.height), 0.0);
    for (int y = 0; y < blocks.height * shrinkFactor; ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < blocks.width * shrinkFactor; ++x)
            blocks.values[size_t(y / shrinkFactor) * size_t(blocks.width) +
                          size_t(x / shrinkFactor)] += line[x];
    }
    for (double &value : blocks.values)
        value /= shrinkFactor * shrinkFactor;
    return blocks;
}

// The mean absolute difference over the blocks both images have; negative when their sizes
// differ by more than a block (a page of another size or orientation).
double difference(const GreyBlocks &a, const GreyBlocks &b)
{
    if (a.values.empty() || b.values.empty() || std::abs(a.width - b.width) > 1 ||
        std::abs(a.height - b.height) > 1)
        return -1;
    const int width = std::min(a.width, b.width);
    const int height = std::min(a.height, b.height);
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum += std::abs(a.values[size_t(y * a.width + x)] - b.values[size_t(y * b.width + x)]);
    return sum / (double(width) * height);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const qsizetype separator = arguments.indexOf(u"--"_s);
    if (separator < 0) {
        std::fputs("usage: fidelity_compare OURS.png... -- REFERENCE.png...\n", stderr);
        return 2;
    }
    const QStringList ours = arguments.mid(0, separator);
    const QStringList reference = arguments.mid(separator + 1);
    if (ours.size() != reference.size())
        std::printf("pages %lld %lld\n", static_cast<long long>(ours.size()),
                    static_cast<long long>(reference.size()));
    for (qsizetype page = 0; page < std::min(ours.size(), reference.size()); ++page) {
        const double value = difference(shrink(ours[page]), shrink(reference[page]));
        if (value < 0)
            std::printf("%lld size\n", static_cast<long long>(page + 1));
        else
            std::printf("%lld %.2f\n", static_cast<long long>(page + 1), value);
    }
    return 0;
}
