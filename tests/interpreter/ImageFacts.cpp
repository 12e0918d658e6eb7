/*
 * Reads a rendered file's kind and pixel size from its first bytes. The format is chosen by its
 * leading signature, then width and height come from fixed header offsets, or, for TIFF and JPEG,
 * from walking the first directory or the marker segments. Input under 32 bytes gives an empty
 * kind and zero size, and PostScript kinds get no size.
 */
#include "tests/interpreter/ImageFacts.h"

#include <QtEndian>
#include <cstdlib>

namespace {

// Reads a 2- or 4-byte unsigned number at `at` in the chosen byte order, and returns 0 when that
// span falls outside the bytes, so a truncated or bogus offset reads as zero.
quint32 tiffNumber(const QByteArray &bytes, qsizetype at, int size, bool little)
{
    if (at < 0 || at + size > bytes.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    if (size == 2)
        return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
}

void readTiff(const QByteArray &bytes, ImageFacts &facts)
{
    // Anything not starting with "II" is read big-endian, which covers the "MM" signature the
    // caller also accepts.
    const bool little = bytes.startsWith("II");
    const quint32 directory = tiffNumber(bytes, 4, 4, little);
    const quint32 entries = tiffNumber(bytes, directory, 2, little);
    for (quint32 i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count; with the directory at 8, entry 1
        // starts at 8 + 2 + 12 = 22.
        const qsizetype entry = directory + 2 + 12 * i;
        const quint32 tag = tiffNumber(bytes, entry, 2, little);
        const quint32 type = tiffNumber(bytes, entry + 2, 2, little);
        // Type 3 values are 2 bytes wide; they sit first in the 4-byte value field, so reading 2
        // bytes at +8 works in either byte order.
        const quint32 value = tiffNumber(bytes, entry + 8, type == 3 ? 2 : 4, little);
        if (tag == 256)
            facts.width = static_cast<int>(value);
        else if (tag == 257)
            facts.height = static_cast<int>(value);
    }
}

void readJpeg(const QByteArray &bytes, ImageFacts &facts)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // Starts after the 2-byte start marker; at + 9 < size keeps every read below, up to p[at + 8],
    // inside the bytes.
    for (qsizetype at = 2; at + 9 < bytes.size();) {
        if (p[at] != 0xFF)
            return;
        const uchar marker = p[at + 1];
        // The length counts its own 2 bytes but not the marker's, hence the step of 2 + length: at
        // 2 with length 16, the next segment is at 20.
        const int length = qFromBigEndian<quint16>(p + at + 2);
        if (marker >= 0xC0 && marker <= 0xC3) {
            facts.height = qFromBigEndian<quint16>(p + at + 5);
            facts.width = qFromBigEndian<quint16>(p + at + 7);
            return;
        }
        at += 2 + length;
    }
}

} // namespace

ImageFacts readImageFacts(const QByteArray &bytes)
{
    ImageFacts facts;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // 32 bytes covers every fixed offset read below, the furthest being BMP's height at 22..25.
    if (bytes.size() < 32)
        return facts;
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        facts.kind = "jpeg";
        readJpeg(bytes, facts);
    } else if (bytes.startsWith("II*\0") || bytes.startsWith(QByteArray("MM\0*", 4))) {
        facts.kind = "tiff";
        readTiff(bytes, facts);
    } else if (bytes.startsWith("BM")) {
        facts.kind = "bmp";
        facts.width = qFromLittleEndian<qint32>(p + 18);
        // abs() because a negative BMP height marks rows stored top-down.
        facts.height = std::abs(qFromLittleEndian<qint32>(p + 22));
    } else if (bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        facts.kind = "png";
        facts.width = static_cast<int>(qFromBigEndian<quint32>(p + 16));
        facts.height = static_cast<int>(qFromBigEndian<quint32>(p + 20));
    } else if (p[0] == 0x0A && p[2] == 1) {
        facts.kind = "pcx";
        // The bounds are inclusive: 0 to 287 gives 288 pixels.
        facts.width = qFromLittleEndian<quint16>(p + 8) - qFromLittleEndian<quint16>(p + 4) + 1;
        facts.height = qFromLittleEndian<quint16>(p + 10) - qFromLittleEndian<quint16>(p + 6) + 1;
    } else if (bytes.startsWith("%!PS-Adobe-3.0 EPSF")) {
        facts.kind = "eps";
    } else if (bytes.startsWith("%!PS")) {
        facts.kind = "ps";
    }
    return facts;
}
