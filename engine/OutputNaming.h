#pragma once

#include "settings/OutputFormat.h"

#include <QString>
#include <QStringList>

class ConversionHost;
struct ConversionRequest;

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

// The path or page-file pattern that output named by the request's settings alone (no "-o")
// gets, before any check; empty when the stored format is not one of the seven.
QString SettingsOutputPath(const ConversionRequest &request);

// The path or page-file pattern that the request's output, or its settings when it names none,
// give before any check; empty when the stored format is not one of the seven.
QString PlannedOutputPath(const ConversionRequest &request);

// Settles where a conversion writes. `destinationPath` is what the user asked for ("-o"), or empty
// to derive it from the settings; on return it is the path or page-file pattern to write. False
// when this presentation must not be converted: the output is the presentation itself, it is in
// use, the user declined to replace it (or the command line lacks "-r"), or the stored format is
// not one of the seven. Names that depend on the number of pages (page files, and several
// pictures of a one-picture format) are checked once that number is known, with CheckOutputName.
// An existing output is never removed here: the conversion writes new files and renames them
// over the old ones only once all of them are whole, so a failure keeps the old set.
bool MakeOutputPath(QString &destinationPath, const ConversionRequest &request,
                    ConversionHost &mainWindow);

// Whether the conversion may write `path`: it does not exist, or it may be replaced ("-r", or the
// user agrees in the window) and is not the presentation itself nor in use. The reason of a
// refusal is noted on `mainWindow`.
bool CheckOutputName(const QString &path, const ConversionRequest &request,
                     ConversionHost &mainWindow);

// Both names refer to one existing file, through links or other spellings included.
bool IsSameFile(const QString &first, const QString &second);

// Whether each page is to get a file of its own: the request's "-s", the settings' choice, or
// always for EPS, whose files hold one page. `outputPath` is the output path, or empty for output
// named by the settings alone.
bool WantsPageFiles(const QString &outputPath, const ConversionRequest &request);

// JPEG, BMP, PNG and PCX files hold one picture each, so several pages always become page files.
bool HoldsOnePicture(OutputFormat format);

// The format code (1 JPG ... 7 EPS) that the path's extension names, ignoring case; -1 for none.
int FormatCodeFromPath(const QString &path);

// Whether `destinationPath`, as MakeOutputPath settled it, is a page-file pattern: each page is
// to get a file of its own and its file name holds "_%04d". Without that choice a "_%04d" the
// user typed is part of a plain name.
bool NamesPageFiles(const QString &destinationPath, const ConversionRequest &request);

// The page file `number` (digits, "0001" for the first page) of the pattern `destinationPath`:
// the last "_%04d" of its file name becomes "_" and the number. The folder part is never
// changed, whatever it holds.
QString PageFileName(const QString &destinationPath, const QString &number);

// The page-file pattern inserted before the extension when each page gets a file of its own.
inline constexpr char16_t PageFilePattern[] = u"_%04d";
