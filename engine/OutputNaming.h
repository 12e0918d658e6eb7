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
// when this presentation must not be converted: the output is in use, the user declined to
// replace it (or the command line lacks "-r"), or the stored format is not one of the seven.
bool MakeOutputPath(QString &destinationPath, const QString &sourcePath,
                    ConversionHost &mainWindow);

// The format code (1 JPG ... 7 EPS) that the path's extension names, ignoring case; -1 for none.
int FormatCodeFromPath(const QString &path);

// The output path with every "_%04d" replaced by "_0001": the first page file.
QString FirstPageFileName(const QString &destinationPath);

// The page-file pattern inserted before the extension when each page gets a file of its own.
inline constexpr char16_t PageFilePattern[] = u"_%04d";
