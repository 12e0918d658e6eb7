/*
 * Maps the names taken by "--format" and "--colour" to formats and stored colour choices, and
 * applies one run's options to a settings record. Two tables hold the data. formatNames pairs
 * names with formats, and each per-format ColourName table pairs a colour name with the
 * interpreter device it stands for. ColourChoiceFromName turns a device into the stored index by
 * asking ColourChoiceDevice, so the index always follows that function's order. ApplyRunOptions
 * checks and writes each option in turn into a copy that replaces the caller's record only when
 * all pass.
 */
#include "app/RunOptions.h"

#include "engine/SettingsCheck.h"
#include "engine/interpreter/DeviceTables.h"

#include <span>

using namespace Qt::StringLiterals;

namespace {

struct FormatName
{
    const char16_t *name;
    OutputFormat format;
};

// The first name of each format is the one the help lists.
constexpr FormatName formatNames[] = {
    {u"png", FormatPng}, {u"jpg", FormatJpg},  {u"tif", FormatTiff},
    {u"bmp", FormatBmp}, {u"pcx", FormatPcx},  {u"ps", FormatPs},
    {u"eps", FormatEps}, {u"jpeg", FormatJpg}, {u"tiff", FormatTiff},
};
// Only the first seven entries are listed in the help and messages. The aliases "jpeg" and "tiff"
// after them are accepted but never listed, so new names must keep the seven listed ones in front.
constexpr int listedFormatNames = 7;

struct ColourName
{
    const char16_t *name;
    const char16_t *device;
};

// Each name stands for what its device writes, whatever label the option page shows for it:
// the interpreter gets the device, so a name picks the choice whose device gives that.
constexpr ColourName jpgColours[] = {{u"rgb", u"jpeg"}, {u"grey", u"jpeggray"}};
constexpr ColourName tiffColours[] = {
    {u"rgb", u"tiff24nc"},       {u"rgb12", u"tiff12nc"},         {u"mono", u"tiffg4"},
    {u"mono-crle", u"tiffcrle"}, {u"mono-g3", u"tiffg3"},         {u"mono-g3-2d", u"tiffg32d"},
    {u"mono-lzw", u"tifflzw"},   {u"mono-packbits", u"tiffpack"},
};
constexpr ColourName bmpColours[] = {
    {u"rgb", u"bmp16m"},    {u"palette", u"bmp256"}, {u"palette16", u"bmp16"},
    {u"grey", u"bmpgray"},  {u"cmyk", u"bmp32b"},    {u"cmyk-separated", u"bmpsep8"},
    {u"cmyk1", u"bmpsep1"},
};
constexpr ColourName pngColours[] = {
    {u"rgb", u"png16m"},   {u"palette", u"png256"}, {u"palette16", u"png16"},
    {u"mono", u"pngmono"}, {u"grey", u"pnggray"},
};
constexpr ColourName pcxColours[] = {
    {u"rgb", u"pcx24b"},   {u"palette", u"pcx256"}, {u"palette16", u"pcx16"},
    {u"mono", u"pcxmono"}, {u"grey", u"pcxgray"},   {u"cmyk1", u"pcxcmyk"},
};

// PS and EPS get an empty span, so ColourNames is empty for them and every colour name gives none.
std::span<const ColourName> coloursOf(OutputFormat format)
{
    switch (format) {
    case FormatJpg:
        return jpgColours;
    case FormatTiff:
        return tiffColours;
    case FormatBmp:
        return bmpColours;
    case FormatPng:
        return pngColours;
    case FormatPcx:
        return pcxColours;
    case FormatPs:
    case FormatEps:
        break;
    }
    return {};
}

// "a, b or c".
QString listInWords(const QStringList &words)
{
    // Zero words give an empty string and one word gives itself; for example, ["a", "b", "c"]
    // gives "a, b or c".
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(u", "_s) + u" or "_s + words.last();
}

// The short name of `format` as --format takes it: "PNG" in messages.
QString upperName(OutputFormat format)
{
    // The first matching entry wins, so FormatJpg is "JPG" and FormatTiff is "TIF", never the
    // aliases.
    for (const FormatName &entry : formatNames) {
        if (entry.format == format)
            return QString::fromUtf16(entry.name).toUpper();
    }
    return {};
}

// The stored fields that the resolution and the colour choice of a raster format live in; null
// for PS and EPS.
struct RasterFields
{
    // These point into the record passed to rasterFieldsOf and stay valid only while that record
    // lives.
    qint32 *resolution = nullptr;
    qint32 *colourChoice = nullptr;
};

RasterFields rasterFieldsOf(OutputFormat format, ConversionSettingsRecord &settings)
{
    switch (format) {
    case FormatJpg:
        return {&settings.JPGnResolution, &settings.JPGnColors};
    case FormatTiff:
        return {&settings.TIFFnResolution, &settings.TIFFnColors};
    case FormatBmp:
        return {&settings.BMPnResolution, &settings.BMPnColors};
    case FormatPng:
        return {&settings.PNGnResolution, &settings.PNGnColors};
    case FormatPcx:
        return {&settings.PCXnResolution, &settings.PCXnColors};
    case FormatPs:
    case FormatEps:
        break;
    }
    return {};
}

} // namespace

// A linear, case-insensitive scan: "JPEG" and "jpg" both give FormatJpg.
std::optional<OutputFormat> FormatFromName(const QString &name)
{
    for (const FormatName &entry : formatNames) {
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.format;
    }
    return std::nullopt;
}

QString FormatNameList()
{
    QStringList names;
    for (int i = 0; i < listedFormatNames; ++i)
        names.append(QString::fromUtf16(formatNames[i].name));
    return listInWords(names);
}

QStringList ColourNames(OutputFormat format)
{
    QStringList names;
    for (const ColourName &colour : coloursOf(format))
        names.append(QString::fromUtf16(colour.name));
    return names;
}

std::optional<int> ColourChoiceFromName(OutputFormat format, const QString &name)
{
    // "gray" in any letter case is taken as "grey".
    const QString wanted = name.compare(u"gray"_s, Qt::CaseInsensitive) == 0 ? u"grey"_s : name;
    for (const ColourName &colour : coloursOf(format)) {
        if (wanted.compare(QStringView(colour.name), Qt::CaseInsensitive) != 0)
            continue;
        // Indexes are tried from 0 until ColourChoiceDevice gives an empty device. The first index
        // whose device matches the name's device is the stored choice. If no index offers that
        // device, the name falls through and the result is none.
        for (int index = 0; !ColourChoiceDevice(format, index).isEmpty(); ++index) {
            if (ColourChoiceDevice(format, index) == QStringView(colour.device))
                return index;
        }
    }
    return std::nullopt;
}

QString ApplyRunOptions(const CommandLineOptionsRecord &options, OutputFormat format,
                        ConversionSettingsRecord &settings)
{
    // The options are written into the copy as they are checked. Without it, a colour refused
    // after a resolution was accepted would leave the caller's record half changed.
    ConversionSettingsRecord run = settings;
    const RasterFields fields = rasterFieldsOf(format, run);
    const QString output = upperName(format);
    // Resolution is checked first, then quality, then colour, so only the first bad option is
    // reported.
    if (options.resolution) {
        if (!fields.resolution)
            return u"--resolution does not apply to %1 output, which has none"_s.arg(output);
        if (*options.resolution < LowestResolution || *options.resolution > HighestResolution)
            return u"--resolution %1 is outside %2 to %3 dpi"_s.arg(*options.resolution)
                .arg(LowestResolution)
                .arg(HighestResolution);
        *fields.resolution = *options.resolution;
    }
    if (options.quality) {
        if (format != FormatJpg)
            return u"--quality applies to JPG output only, and this run writes %1"_s.arg(output);
        if (*options.quality < LowestJpegQuality || *options.quality > HighestJpegQuality)
            return u"--quality %1 is outside %2 to %3"_s.arg(*options.quality)
                .arg(LowestJpegQuality)
                .arg(HighestJpegQuality);
        run.JPGnQuanlity = *options.quality;
    }
    if (options.colour) {
        if (!fields.colourChoice)
            return u"--colour does not apply to %1 output, which has no colour choices"_s.arg(
                output);
        const std::optional<int> choice = ColourChoiceFromName(format, *options.colour);
        if (!choice)
            return u"--colour %1 is not a colour of %2 output; use %3"_s.arg(
                *options.colour, output, listInWords(ColourNames(format)));
        *fields.colourChoice = *choice;
    }
    // When both are given, "--smooth" wins; when neither is given, the stored value is kept.
    if (options.smooth || options.noSmooth)
        run.bSmoothEdges = options.smooth ? 1 : 0;
    // The record names the format actually chosen, even when it came from the extension of "-o".
    run.nFileFormat = format;
    settings = run;
    return {};
}
