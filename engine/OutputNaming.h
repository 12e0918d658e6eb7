#pragma once

#include <QString>
#include <QStringList>

class ConversionHost;

// Output file naming: the extension table, paths derived from the source and the settings, the
// page-file pattern, and the replace and in-use checks.

// ".jpg", ".tif", ".bmp", ".png", ".pcx", ".ps", ".eps", in format order.
const QStringList &OutputExtensions();

// The extension of a path's last component, from its last '.' on, dot included; empty when the
// name has no dot.
QString PathExtension(const QString &path);

// A path named after the source: its name without extension, then `suffix`, then `extension`,
// inside `folder` when given, else beside the source. Empty when `extension` is empty.
QString ComposeOutputPath(const QString &suffix, const QString &sourcePath, const QString &folder,
                          const QString &extension);

// The path or page-file pattern that output named by the settings alone (no "-o") gets, before
// any check; empty when the stored format is not one of the seven.
QString SettingsOutputPath(const QString &sourcePath);

// Settles where a conversion writes. `destinationPath` is what the user asked for ("-o"), or empty
// to derive it from the settings; on return it is the path or page-file pattern to write. False
// when this presentation must not be converted: the output is the presentation itself, it is in
// use, the user declined to replace it (or the command line lacks "-r"), or the stored format is
// not one of the seven. An existing output is never removed here: the conversion writes a new
// file and renames it over the old one only once it is whole, so a failure keeps the old file.
bool MakeOutputPath(QString &destinationPath, const QString &sourcePath,
                    ConversionHost &mainWindow);

// The format code (1 JPG ... 7 EPS) that the path's extension names, ignoring case; -1 for none.
int FormatCodeFromPath(const QString &path);

// Whether `destinationPath`, as MakeOutputPath settled it, is a page-file pattern: each page is
// to get a file of its own (the settings, "-s", or EPS) and its file name holds "_%04d". Without
// that choice a "_%04d" the user typed is part of a plain name.
bool NamesPageFiles(const QString &destinationPath);

// The page file `number` (digits, "0001" for the first page) of the pattern `destinationPath`:
// the last "_%04d" of its file name becomes "_" and the number. The folder part is never
// changed, whatever it holds.
QString PageFileName(const QString &destinationPath, const QString &number);

// The name of the first file a conversion into `destinationPath` writes: the first page file of a
// page-file pattern, else the path itself.
QString FirstPageFileName(const QString &destinationPath);

// The page-file pattern inserted before the extension when each page gets a file of its own.
inline constexpr char16_t PageFilePattern[] = u"_%04d";
