#pragma once

#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QString>

// The settings of one raster format: its colour choice and its resolution.
struct RasterSettings
{
    int colourChoice = 0;
    int resolution = 0;
};

// The raster settings of `format` in `settings`; zeros for PS and EPS, which have none.
RasterSettings RasterSettingsOf(OutputFormat format, const ConversionSettingsRecord &settings);

// What the interpreter would take, but only to fail with an error code or to exhaust memory.
inline constexpr int LowestResolution = 10;
inline constexpr int HighestResolution = 2400;
inline constexpr int LowestJpegQuality = 0;
inline constexpr int HighestJpegQuality = 100;

// Why `settings` cannot be used for `format`, in words for the user: a colour choice or language
// level outside its table, a resolution outside LowestResolution..HighestResolution, a JPEG
// quality outside its range. Empty when they can. Stored values and the values given for one run
// are checked by this one function, before the office starts.
QString FormatSettingsProblem(OutputFormat format, const ConversionSettingsRecord &settings);
