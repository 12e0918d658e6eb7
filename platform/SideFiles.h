#pragma once

#include <QString>

// Hidden files and folders that a run keeps beside the user's files: the replacing write's new
// file, a staging folder of pages. A run that is killed cannot remove them, so their names say
// which process owns them, and a later run removes those whose owner is gone.
//
// Every such name is exactly
//     .slidemint-<pid>-<start>-<random><suffix>
// where <pid> is the owning process's id in decimal, <start> its start time in clock ticks after
// boot in decimal (field 22 of /proc/<pid>/stat; 0 where /proc cannot be read), <random> ten
// characters of [0-9a-z], and <suffix> what the caller gives (cut to 32 characters). The name is
// at most 96 characters whatever the suffix, so it fits NAME_MAX beside any target name.
// An owner counts as alive while a process with that id runs and started at that time, so a pid
// that the system has given to another process does not keep a leftover.
namespace platform {

// A new side name for this process, unique in practice (the random part); the caller creates it
// exclusively (O_EXCL, mkdir) and takes another name if it exists.
QString newSideName(const QString &suffix = {});

// Whether `name` (a file name without folder) has the form of a side name.
bool isSideName(const QString &name);

// Creates a new side folder in `folder` with mode 0700 and gives its path without a trailing
// '/'; an empty text with `error` set when it cannot be made.
QString makeSideFolder(const QString &folder, QString *error);

// Removes, in `folder` only (not below it), the side files and side folders of this user whose
// owning process is gone, a folder with everything in it. Links are removed, never followed.
// Gives how many entries were removed; entries that cannot be removed are left.
int removeAbandonedSideFiles(const QString &folder);

} // namespace platform
