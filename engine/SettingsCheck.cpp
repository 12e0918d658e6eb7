/*
 * Checks that the stored settings of one output format can be used before a conversion starts,
 * giving the first problem found as a sentence for the user. RasterSettingsOf picks the colour
 * choice and resolution pair of a raster format. FormatSettingsProblem checks only the language
 * level for PS and EPS, and for the others the colour choice, then the resolution, then, for JPEG,
 * the quality, returning at the first failure.
 */
#include "engine/SettingsCheck.h"

#include "engine/interpreter/DeviceTables.h"

using namespace Qt::StringLiterals;

RasterSettings RasterSettingsOf(OutputFormat format, const ConversionSettingsRecord &settings)
{
    switch (format) {
    case FormatJpg:
        return {settings.JPGnColors, settings.JPGnResolution};
    case FormatTiff:
        return {settings.TIFFnColors, settings.TIFFnResolution};
    case FormatBmp:
        return {settings.BMPnColors, settings.BMPnResolution};
    case FormatPng:
        return {settings.PNGnColors, settings.PNGnResolution};
    case FormatPcx:
        return {settings.PCXnColors, settings.PCXnResolution};
    case FormatPs:
    case FormatEps:
        break;
    }
    // Reached for PS and EPS and for any value outside the enum, giving zeros.
    return {};
}

QString FormatSettingsProblem(OutputFormat format, const ConversionSettingsRecord &settings)
{
    const QString formatName = FormatNames()[format];
    if (format == FormatPs || format == FormatEps) {
        const int levelIndex =
            format == FormatPs ? settings.PSnLanguageLevel : settings.EPSnLanguageLevel;
        // An empty level text means the stored index is outside the table of levels that can be
        // chosen.
        if (LanguageLevelText(levelIndex).isEmpty())
            return u"The stored PostScript language level %1 of the %2 is not one that can be "
                   u"chosen."_s.arg(levelIndex)
                       .arg(formatName);
        return {};
    }
    const RasterSettings raster = RasterSettingsOf(format, settings);
    // Checked before the resolution, so a bad colour choice is the one reported even when the
    // resolution is also out of range.
    if (ColourChoiceDevice(format, raster.colourChoice).isEmpty())
        return u"The stored colour choice %1 of the %2 is not one that can be chosen."_s
            .arg(raster.colourChoice)
            .arg(formatName);
    // Both ends are inclusive: 10 and 2400 pass, while a stored 3000 fails here as above
    // HighestResolution.
    if (raster.resolution < LowestResolution || raster.resolution > HighestResolution)
        return u"The resolution of the %1, %2 dpi, is outside %3 to %4 dpi: choose another one "
               u"in the options."_s.arg(formatName)
                   .arg(raster.resolution)
                   .arg(LowestResolution)
                   .arg(HighestResolution);
    if (format == FormatJpg &&
        (settings.JPGnQuanlity < LowestJpegQuality || settings.JPGnQuanlity > HighestJpegQuality))
        return u"The JPEG quality %1 is outside %2 to %3: choose another one in the options."_s
            .arg(settings.JPGnQuanlity)
            .arg(LowestJpegQuality)
            .arg(HighestJpegQuality);
    return {};
}
