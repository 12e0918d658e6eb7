#pragma once

#include <QString>

namespace platform {

// Why the file at `path` cannot be read as a document, in one line that names it and gives the
// true reason: no such file, a folder on the way that cannot be entered, a folder, not a regular
// file, no permission to read it, or a path longer than the system takes. Empty when it can be
// read.
QString UnreadableFileReason(const QString &path);

// Why the system would refuse `path` for its length (PATH_MAX), naming it; empty when it is not
// too long. A path is never cut to fit: a cut path names another file.
QString PathLengthProblem(const QString &path);

} // namespace platform
