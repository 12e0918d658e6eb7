#include "engine/interpreter/DeviceTables.h"

#include <span>

using namespace Qt::StringLiterals;

namespace {

struct ColourChoice
{
    const char16_t *label; // null for a device that the option page does not offer
    const char16_t *device;
    // The device keeps intermediate shades, so smoothed edges show as such. Bilevel and palette
    // devices are left as they are: they would turn the shades into dither.
    bool shades;
};

// Labels are shown exactly so, two blanks before some parentheses included. The BMP devices go
// strictly by position, as stored settings have always meant them.
constexpr ColourChoice jpgChoices[] = {
    {u"High Color (24 bit)", u"jpeg", true},
    {u"Greyscale (8 Bit)", u"jpeggray", true},
};
constexpr ColourChoice tiffChoices[] = {
    {u"High Color  (24 Bit)", u"tiff24nc", true},
    {u"Middle Color  (12 Bit)", u"tiff12nc", true},
    {u"2 colors (Black/White) G3 fax encoding with no EOLs", u"tiffcrle", false},
    {u"2 colors (Black/White) G3 fax encoding with EOLs", u"tiffg3", false},
    {u"2 colors (Black/White) 2-D G3 fax encoding", u"tiffg32d", false},
    {u"2 colors (Black/White) G4 fax encoding", u"tiffg4", false},
    {u"2 colors (Black/White) LZW-compatible", u"tifflzw", false},
    {u"2 colors (Black/White) PackBits", u"tiffpack", false},
};
// bmp32b and bmpsep8 are 8 bits per CMYK component; pcxcmyk is one bit per component.
constexpr ColourChoice bmpChoices[] = {
    {u"True Color (32 bit)", u"bmp32b", true},    {u"High Color (24 bit)", u"bmp16m", true},
    {u"Middle Color (16 bit)", u"bmp256", false}, {u"256 colors (8 Bit)", u"bmp16", false},
    {u"16 colors (4 Bit)", u"bmpsep8", true},     {u"2 colors (Black/White)", u"bmpsep1", false},
    {u"Greyscale (8 Bit)", u"bmpgray", true},
};
// Ghostscript has no "png2" device; black and white PNG is "pngmono". The greyscale device at
// index 4 is reached only through a stored setting.
constexpr ColourChoice pngChoices[] = {
    {u"High Color (24 bit)", u"png16m", true},
    {u"256 colors (8 Bit)", u"png256", false},
    {u"16 colors (4 Bit)", u"png16", false},
    {u"2 colors (Black/White)", u"pngmono", false},
    {nullptr, u"pnggray", true},
};
constexpr ColourChoice pcxChoices[] = {
    {u"True Color (32 bit)", u"pcxcmyk", false},    {u"High Color (24 bit)", u"pcx24b", true},
    {u"256 colors (8 Bit)", u"pcx256", false},      {u"16 colors (4 Bit)", u"pcx16", false},
    {u"2 colors (Black/White)", u"pcxmono", false}, {u"Greyscale (8 Bit)", u"pcxgray", true},
};

std::span<const ColourChoice> choicesOf(OutputFormat format)
{
    switch (format) {
    case FormatJpg:
        return jpgChoices;
    case FormatTiff:
        return tiffChoices;
    case FormatBmp:
        return bmpChoices;
    case FormatPng:
        return pngChoices;
    case FormatPcx:
        return pcxChoices;
    case FormatPs:
    case FormatEps:
        break;
    }
    return {};
}

} // namespace

QStringList ColourChoiceLabels(OutputFormat format)
{
    QStringList labels;
    for (const ColourChoice &choice : choicesOf(format)) {
        if (choice.label)
            labels.append(QString::fromUtf16(choice.label));
    }
    return labels;
}

namespace {

const ColourChoice *choiceAt(OutputFormat format, int index)
{
    const auto choices = choicesOf(format);
    if (index < 0 || static_cast<size_t>(index) >= choices.size())
        return nullptr;
    return &choices[static_cast<size_t>(index)];
}

} // namespace

QString ColourChoiceDevice(OutputFormat format, int index)
{
    const ColourChoice *choice = choiceAt(format, index);
    return choice ? QString::fromUtf16(choice->device) : QString();
}

bool ColourChoiceShowsShades(OutputFormat format, int index)
{
    const ColourChoice *choice = choiceAt(format, index);
    return choice && choice->shades;
}

const QStringList &LanguageLevels()
{
    static const QStringList levels{u"1"_s, u"1.5"_s, u"2"_s, u"3"_s};
    return levels;
}

QString LanguageLevelText(int index)
{
    return index >= 0 && index < LanguageLevels().size() ? LanguageLevels()[index] : QString();
}
