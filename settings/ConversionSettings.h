#pragma once

#include <QString>

// The persisted conversion options: one record for the whole process, its fields named like the
// registry values that hold them. Loaded at start-up, changed by the options dialog, read by the
// engine, written back at a normal exit of the window.
struct ConversionSettingsRecord
{
    qint32 nConvertArea = 0;
    qint32 nFolder = 0;
    qint32 nFileFormat = 0;
    QString strFolder;
    qint32 bExplorer = 0;
    qint32 bSeparate = 0;
    // Text and lines drawn with smoothed edges where the output can show shades.
    qint32 bSmoothEdges = 0;
    qint32 JPGnResolution = 0;
    qint32 JPGnColors = 0;
    qint32 JPGnQuanlity = 0;
    qint32 BMPnResolution = 0;
    qint32 BMPnColors = 0;
    qint32 PNGnResolution = 0;
    qint32 PNGnColors = 0;
    qint32 PCXnResolution = 0;
    qint32 PCXnColors = 0;
    qint32 TIFFnResolution = 0;
    qint32 TIFFnColors = 0;
    qint32 PSnLanguageLevel = 0;
    qint32 EPSnLanguageLevel = 0;

    bool operator==(const ConversionSettingsRecord &) const = default;
};

// The process-wide record. It has no lock: it is written on the GUI thread only while no
// conversion runs (the options and progress dialogs are both modal).
ConversionSettingsRecord &ConversionSettings();

// The registry key under HKEY_CURRENT_USER.
inline constexpr char16_t SettingsKeyPath[] = u"Software\\Quorvane\\mintslide\\Option";

// Fills the record from the registry, or on the first run stores the defaults in one write. A
// value missing from the file takes its default. A settings file that is there but cannot be
// used (unreadable, or unparsable and impossible to set aside) leaves the defaults in the record
// and the file untouched.
void LoadSettings();
// Why the last LoadSettings() did not use the settings file as it was, in one sentence for the
// user (stderr, a box, the log); empty when it did.
QString SettingsLoadProblem();
// Writes every field back (not "bNotFirstRun"), unless the last LoadSettings() found a file that
// it could not read: that file is never written over.
void SaveSettings();
// Puts every field to its default; touches neither the registry nor the first-run marker.
void SetDefaultSettings();
