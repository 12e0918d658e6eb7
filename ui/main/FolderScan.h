#pragma once

#include <QString>
#include <functional>

// Walks `folder` and hands the full path of every file in it to `addFile`, in name order; with
// `recursive`, sub-folders are walked too, depth first, each where the listing meets it. Hidden
// files count like any other. Symbolic links to folders are not followed and no folder is walked
// twice, so a link loop (or a link to "/") cannot make the walk endless. Sockets, pipes and
// devices are passed over: opening one would block the conversion. A folder that cannot be read
// gives nothing, and the walk goes on with the rest of the tree.
void ScanFolderTree(const QString &folder, bool recursive,
                    const std::function<void(const QString &path)> &addFile);
