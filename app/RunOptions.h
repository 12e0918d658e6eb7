#pragma once

#include "app/CommandLineOptions.h"
#include "settings/ConversionSettings.h"
#include "settings/OutputFormat.h"

#include <QString>
#include <QStringList>
#include <optional>

// The options that shape one command-line run over the stored settings ("--format",
// "--resolution", "--quality", "--colour", "--smooth", "--no-smooth"). They are never saved.

// The format that "--format" names: png, jpg (or jpeg), tif (or tiff), bmp, pcx, ps or eps, in
// any letter case; none for anything else.
std::optional<OutputFormat> FormatFromName(const QString &name);
// "png, jpg, tif, bmp, pcx, ps or eps", for messages and the help.
QString FormatNameList();

// The names "--colour" takes for `format`, one for each colour choice, named after what its
// interpreter device gives (rgb, grey, mono, palette, cmyk, ...); empty for PS and EPS.
QStringList ColourNames(OutputFormat format);
// The colour choice (the stored index) that `name` picks for `format`; none when the format has
// no such colour.
std::optional<int> ColourChoiceFromName(OutputFormat format, const QString &name);

// Puts the options of one run into `settings` for output in `format`. The values are checked
// against the same limits as the stored ones; a value that cannot be used gives a text that
// names the option and what it takes, and leaves `settings` as it was.
QString ApplyRunOptions(const CommandLineOptionsRecord &options, OutputFormat format,
                        ConversionSettingsRecord &settings);
