#pragma once

#include <QString>

namespace platform {

// This process's own folder inside the user's private temporary folder, ending in '/'. Every
// temporary file of a conversion goes there, so two copies of the program (say one started from
// cron and one from a terminal) never meet in a file. Made at the first call, removed when the
// process ends. Folders of processes that ended without removing theirs (killed, crashed), and
// files that older versions left directly in the private folder, are removed when it is made.
// Empty when the private folder cannot be used.
QString runTempFolder();

// Removes this process's folder now (a stop by signal); the next call makes a new one.
void removeRunTempFolder();

} // namespace platform
