/*
 * Reads back an image file the program wrote and reports its kind, pixel size, stored bits per
 * pixel, page count and first-page pixels as RGB32. readImageFacts picks the kind from the leading
 * bytes: JPEG, BMP and PNG take size and depth from fixed header offsets and their pixels from
 * QImage, TIFF goes through libtiff reading from memory through the callbacks here, and PCX is
 * decoded by hand. Input shorter than 32 bytes or of no known kind comes back with zero pages and
 * a null image. tonesOf then sorts decoded pixels into flat, black and white, grey or colour.
 */
#include "tests/support/ImageFacts.h"

#include <QFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tiffio.h>

namespace {

// Callers read multi-byte header fields through this pointer with qFromLittleEndian or
// qFromBigEndian.
const uchar *at(const QByteArray &bytes, qsizetype offset)
{
    return reinterpret_cast<const uchar *>(bytes.constData()) + offset;
}

// The sample of `bits` bits (1, 2, 4, 8) at sample position `index` of a packed row, most
// significant bits first, scaled to 0..255.
int sample(const uchar *row, qsizetype index, int bits)
{
    // Eight-bit samples are whole bytes already, so they need no shifting or scaling.
    if (bits == 8)
        return row[index];
    const qsizetype bit = index * bits;
    // Example: bits 4 and index 3 give bit 12, so byte 1, shifted right by 8-4-4 = 0 and masked
    // with 15: the low nibble of the second byte.
    const int value = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
    // Stretches the range to 0..255: a 1-bit 1 becomes 255, a 2-bit 2 becomes 170, a 4-bit 15
    // becomes 255.
    return value * 255 / ((1 << bits) - 1);
}

// libtiff reads from the bytes in memory.
struct MemoryFile
{
    // The bytes are referenced, not copied, so they must outlive the TIFF handle; readTiff keeps
    // both in one scope.
    const QByteArray &bytes;
    // The read offset, moved forward by readMemory and set by seekMemory.
    toff_t position = 0;
};

// Copies at most what is left after the position, so a read near the end returns fewer bytes than
// asked and a read at or past the end returns 0.
tmsize_t readMemory(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *file = static_cast<MemoryFile *>(handle);
    const toff_t left =
        toff_t(file->bytes.size()) - std::min(file->position, toff_t(file->bytes.size()));
    const auto count = static_cast<tmsize_t>(std::min(toff_t(size), left));
    std::memcpy(buffer, file->bytes.constData() + file->position, size_t(count));
    file->position += toff_t(count);
    return count;
}

// Every write reports failure; the file is only ever opened for reading.
tmsize_t writeNothing(thandle_t, void *, tmsize_t)
{
    return -1;
}

// SEEK_CUR counts from the position, SEEK_END from the size, anything else from zero; a position
// past the end is kept and later reads then return 0.
toff_t seekMemory(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<MemoryFile *>(handle);
    const toff_t base = whence == SEEK_CUR   ? file->position
                        : whence == SEEK_END ? toff_t(file->bytes.size())
                                             : 0;
    file->position = base + offset;
    return file->position;
}

// Nothing to release: the bytes belong to the caller.
int closeMemory(thandle_t)
{
    return 0;
}

toff_t sizeOfMemory(thandle_t handle)
{
    return toff_t(static_cast<MemoryFile *>(handle)->bytes.size());
}

// Returning 0 refuses mapping, so libtiff reads through readMemory; the "m" in the open mode asks
// for no mapping as well.
int mapNothing(thandle_t, void **, toff_t *)
{
    return 0;
}

void unmapNothing(thandle_t, void *, toff_t)
{}

// Every TIFF device we use writes strips of contiguous samples: RGB of 8 or 4 bits a sample, or
// one bit a pixel (white is zero) in any of the fax, LZW or PackBits codings, which libtiff
// decodes row by row.
void readTiff(const QByteArray &bytes, ImageFacts &facts)
{
    // Null handlers keep libtiff quiet; a failure shows only as zero fields or a null image.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    MemoryFile file{bytes};
    TIFF *tiff = TIFFClientOpen("image", "rm", &file, readMemory, writeNothing, seekMemory,
                                closeMemory, sizeOfMemory, mapNothing, unmapNothing);
    if (!tiff)
        return;
    // Counts every directory, though only the first is decoded below.
    facts.pages = TIFFNumberOfDirectories(tiff);
    uint32_t width = 0;
    uint32_t height = 0;
    // TIFFGetField leaves a variable unchanged when its tag is absent, so a missing size stays 0
    // and a missing photometric counts as white-is-zero.
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    facts.width = int(width);
    facts.height = int(height);
    // Example: 4 bits and 3 samples give 12; 1 bit and 1 sample give 1.
    facts.bitsPerPixel = bits * samples;
    // Only the packed depths sample() handles, as grey or RGB; other layouts keep their header
    // facts but leave the image null.
    const bool known = (bits == 1 || bits == 2 || bits == 4 || bits == 8) &&
                       (samples == 1 || (samples == 3 && photometric == PHOTOMETRIC_RGB));
    if (!known || width == 0 || height == 0) {
        TIFFClose(tiff);
        return;
    }
    QImage image(int(width), int(height), QImage::Format_RGB32);
    // One scanline buffer is reused for every row.
    QByteArray row(TIFFScanlineSize(tiff), Qt::Uninitialized);
    for (uint32_t y = 0; y < height; ++y) {
        // A row that fails to decode leaves the image null while the header facts already set
        // remain.
        if (TIFFReadScanline(tiff, row.data(), y) < 0) {
            TIFFClose(tiff);
            return;
        }
        const auto *data = reinterpret_cast<const uchar *>(row.constData());
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < width; ++x) {
            if (samples == 3) {
                // RGB samples are interleaved, so pixel x's red is sample 3x, green 3x+1, blue
                // 3x+2.
                line[x] = qRgb(sample(data, 3 * x, bits), sample(data, 3 * x + 1, bits),
                               sample(data, 3 * x + 2, bits));
            } else {
                int grey = sample(data, x, bits);
                // With white-is-zero a 1-bit 0 gives grey 0, flipped to 255: white.
                if (photometric == PHOTOMETRIC_MINISWHITE)
                    grey = 255 - grey;
                line[x] = qRgb(grey, grey, grey);
            }
        }
    }
    TIFFClose(tiff);
    // Set only after every row decoded, so a partial image is never reported.
    facts.image = image;
}

// PCX: a 128-byte header, run-length coded rows of `planes` planes of `bytesPerLine` bytes each,
// and for 8-bit pictures a 256-colour palette at the end. A pixel of fewer than 8 bits indexes
// the header's 16-colour palette (one bit: black and white), three 8-bit planes are RGB.
void readPcx(const QByteArray &bytes, ImageFacts &facts)
{
    // Header offsets: byte 3 bits per plane, 65 plane count, 66 bytes per plane row, 4 to 11 the
    // window xmin, ymin, xmax, ymax; xmin 0 and xmax 639 give width 640.
    const int bits = bytes[3];
    const int planes = bytes[65];
    const int bytesPerLine = qFromLittleEndian<quint16>(at(bytes, 66));
    facts.width =
        qFromLittleEndian<quint16>(at(bytes, 8)) - qFromLittleEndian<quint16>(at(bytes, 4)) + 1;
    facts.height =
        qFromLittleEndian<quint16>(at(bytes, 10)) - qFromLittleEndian<quint16>(at(bytes, 6)) + 1;
    facts.bitsPerPixel = bits * planes;
    facts.pages = 1;
    // A plane row must hold every pixel: 640 one-bit pixels need at least 80 bytes. Layouts
    // outside these bounds keep header facts and a null image.
    const bool known = (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 &&
                       planes <= 4 && bytesPerLine * 8 >= facts.width * bits && facts.width > 0 &&
                       facts.height > 0;
    if (!known)
        return;

    const qsizetype rowBytes = qsizetype(planes) * bytesPerLine;
    QByteArray pixels;
    pixels.reserve(rowBytes * facts.height);
    // A byte of 0xC0 or more holds a count in its low six bits for the next byte, so 0xC3 0x00
    // gives three zeros; decoding stops once every row is filled, so a trailing palette is never
    // read as pixels.
    for (qsizetype in = 128; in < bytes.size() && pixels.size() < rowBytes * facts.height;) {
        const uchar byte = uchar(bytes[in++]);
        // A count byte at the very end of the file is taken as a literal.
        if (byte >= 0xC0 && in < bytes.size())
            pixels.append(byte & 0x3F, bytes[in++]);
        else
            pixels.append(char(byte));
    }
    // Too few decoded bytes for all rows leaves the image null.
    if (pixels.size() < rowBytes * facts.height)
        return; // cut short

    QList<QRgb> palette;
    if (bits * planes == 8 && planes == 1) {
        // The 256-colour palette is the last 769 bytes, marker 0x0C and 768 RGB bytes; without the
        // marker, or if it would overlap the header, a grey ramp takes its place.
        const qsizetype table = bytes.size() - 769;
        for (int i = 0; i < 256; ++i)
            palette.append(table >= 128 && bytes[table] == 0x0C
                               ? qRgb(uchar(bytes[table + 1 + 3 * i]),
                                      uchar(bytes[table + 2 + 3 * i]),
                                      uchar(bytes[table + 3 + 3 * i]))
                               : qRgb(i, i, i));
    } else if (bits * planes == 1) {
        // One bit in all is fixed black and white whatever the header palette holds.
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bits * planes <= 4) {
        // Two to four bits in all index the 16 header colours stored at bytes 16 to 63.
        for (int i = 0; i < 16; ++i)
            palette.append(
                qRgb(uchar(bytes[16 + 3 * i]), uchar(bytes[17 + 3 * i]), uchar(bytes[18 + 3 * i])));
    }

    QImage image(facts.width, facts.height, QImage::Format_RGB32);
    for (int y = 0; y < facts.height; ++y) {
        const uchar *row = at(pixels, y * rowBytes);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < facts.width; ++x) {
            // Three 8-bit planes hold one full row each of red, green and blue.
            if (planes == 3 && bits == 8) {
                line[x] = qRgb(row[x], row[bytesPerLine + x], row[2 * bytesPerLine + x]);
                continue;
            }
            // The raw index: plane p gives bits p*bits upwards.
            int index = 0;
            for (int plane = 0; plane < planes; ++plane) {
                const uchar *planeRow = row + plane * bytesPerLine;
                const int value =
                    bits == 8
                        ? planeRow[x]
                        : (planeRow[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1 << bits) - 1);
                // Example: four 1-bit planes whose bits at x are 1, 0, 1, 1 give index 1 + 4 + 8 =
                // 13.
                index |= value << (plane * bits);
            }
            // An index beyond the palette, which includes every depth given no palette above,
            // stops decoding with a null image.
            if (index >= palette.size())
                return;
            line[x] = palette[index];
        }
    }
    facts.image = image;
}

// The bit depth and components of a JPEG frame.
void readJpegHeader(const QByteArray &bytes, ImageFacts &facts)
{
    // Starts after the start-of-image marker; each segment's length at offset+2 counts its own two
    // bytes, hence the step of 2 plus the length. The bound keeps offset+9 readable.
    for (qsizetype offset = 2; offset + 9 < bytes.size();) {
        // Not at a marker: stop with size and depth still zero.
        if (uchar(bytes[offset]) != 0xFF)
            return;
        const uchar marker = uchar(bytes[offset + 1]);
        // Start-of-frame markers C0 to C3 hold precision at +4, height at +5, width at +7,
        // component count at +9; 8 bits and 3 components give 24.
        if (marker >= 0xC0 && marker <= 0xC3) {
            facts.height = qFromBigEndian<quint16>(at(bytes, offset + 5));
            facts.width = qFromBigEndian<quint16>(at(bytes, offset + 7));
            facts.bitsPerPixel = uchar(bytes[offset + 4]) * uchar(bytes[offset + 9]);
            return;
        }
        offset += 2 + qFromBigEndian<quint16>(at(bytes, offset + 2));
    }
}

// Colour type 2 is RGB, 4 grey with alpha, 6 RGBA; 0 grey and 3 palette take one channel, so 8-bit
// RGBA gives 32 bits per pixel.
int pngChannels(int colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1; // grey or palette
    }
}

// A failed decode stays null; otherwise the pixels become RGB32 like the hand decoders, which
// tonesOf reads as 32-bit words.
QImage asRgb(const QImage &image)
{
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

ImageFacts readImageFacts(const QByteArray &bytes)
{
    ImageFacts facts;
    // Too short for the header offsets read below, up to byte 29 for BMP.
    if (bytes.size() < 32)
        return facts;
    facts.pages = 1;
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        facts.kind = "jpeg";
        readJpegHeader(bytes, facts);
        facts.image = asRgb(QImage::fromData(bytes, "JPEG"));
    } else if (bytes.startsWith("II*\0") || bytes.startsWith(QByteArray("MM\0*", 4))) {
        facts.kind = "tiff";
        readTiff(bytes, facts);
    } else if (bytes.startsWith("BM")) {
        facts.kind = "bmp";
        facts.width = qFromLittleEndian<qint32>(at(bytes, 18));
        // A negative BMP height means rows stored top-down; the absolute value is the row count
        // either way.
        facts.height = std::abs(qFromLittleEndian<qint32>(at(bytes, 22)));
        facts.bitsPerPixel = qFromLittleEndian<quint16>(at(bytes, 28));
        facts.image = asRgb(QImage::fromData(bytes, "BMP"));
    } else if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        facts.kind = "png";
        // IHDR fields: width at 16, height at 20, bit depth at 24, colour type at 25.
        facts.width = static_cast<int>(qFromBigEndian<quint32>(at(bytes, 16)));
        facts.height = static_cast<int>(qFromBigEndian<quint32>(at(bytes, 20)));
        facts.bitsPerPixel = uchar(bytes[24]) * pngChannels(uchar(bytes[25]));
        facts.image = asRgb(QImage::fromData(bytes, "PNG"));
    } else if (bytes.size() >= 128 && bytes[0] == 0x0A && bytes[2] == 1) {
        facts.kind = "pcx";
        readPcx(bytes, facts);
    } else if (bytes.startsWith("%!PS-Adobe-3.0 EPSF")) {
        facts.kind = "eps";
    } else if (bytes.startsWith("%!PS")) {
        facts.kind = "ps";
        // Pages are counted by "%%Page:" comments at the start of a line.
        facts.pages = int(bytes.count("\n%%Page:"));
    } else {
        // Zero pages mark an unrecognised file.
        facts.pages = 0;
    }
    return facts;
}

ImageFacts readImageFactsOf(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same empty facts as unknown bytes.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readImageFacts(file.readAll());
}

Tones tonesOf(const QImage &image)
{
    QSet<QRgb> seen;
    bool colour = false;
    bool between = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced opaque so pixels that differ only in alpha count as one colour.
            const QRgb pixel = line[x] | 0xFF000000u;
            // Only whether two distinct colours exist matters, so the set stops growing at two.
            if (seen.size() < 2)
                seen.insert(pixel);
            const int red = qRed(pixel);
            colour = colour || red != qGreen(pixel) || red != qBlue(pixel);
            // Greys have equal channels, so checking red alone suffices once colour is ruled out.
            between = between || (red != 0 && red != 255);
        }
    }
    // Tested before colour, so a page of one flat red is Flat, as is an empty image.
    if (seen.size() < 2)
        return Tones::Flat;
    if (colour)
        return Tones::Colour;
    return between ? Tones::Grey : Tones::BlackAndWhite;
}

const char *tonesName(Tones tones)
{
    switch (tones) {
    case Tones::Flat:
        return "one flat colour";
    case Tones::BlackAndWhite:
        return "black and white";
    case Tones::Grey:
        return "grey";
    case Tones::Colour:
        return "colour";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}
