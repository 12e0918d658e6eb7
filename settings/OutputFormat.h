#pragma once

#include <QString>
#include <QStringList>

// The format index used by every table that is indexed by a format. The interpreter call takes
// the index plus one (the format code).
enum OutputFormat : int {
    FormatJpg = 0,
    FormatTiff = 1,
    FormatBmp = 2,
    FormatPng = 3,
    FormatPcx = 4,
    FormatPs = 5,
    FormatEps = 6,
};

constexpr int OutputFormatCount = 7;

// "JPG format" to "EPS format", in format order.
const QStringList &FormatNames();

constexpr bool isValidOutputFormat(int format)
{
    return format >= 0 && format < OutputFormatCount;
}
