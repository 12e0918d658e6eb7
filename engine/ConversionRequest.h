#pragma once

#include "settings/ConversionSettings.h"

#include <QString>

// The slides to convert, numbered from 1. A range that is not valid (first below 1, or last before
// first) stands for every slide; a valid one is taken as it is, even past the deck's end.
struct PageRange
{
    qint32 first = 0;
    qint32 last = 100000;

    bool isValid() const { return first >= 1 && last >= first; }
};

// What one conversion is asked to do, as the command line or the window's list knows it before
// anything runs. The engine settles the rest (the format, the names to write) from it once, and
// refuses what cannot be done before the office starts.
struct ConversionRequest
{
    QString sourcePath;
    // The output the user named: a file for one deck, FOLDER/<deck>.<ext> for each deck of a
    // batch. Empty: named from the settings (beside the deck, or in the settings' folder).
    QString outputPath;
    PageRange pages;
    // Every page a file of its own ("-s"); the settings' own choice and EPS add to it.
    bool separatePages = false;
    // Existing output may be replaced ("-r"). Without it an existing name refuses the deck, or,
    // in the window, asks.
    bool replaceExisting = false;
    // The settings this conversion uses: the stored ones, with the options given for this run
    // over them. A snapshot, so that nothing changes under a conversion that runs.
    ConversionSettingsRecord settings;
};
