/*
 * Walks a folder tree through scanOne, which recurses into sub-folders and carries one set of
 * canonical folder paths through the whole walk; ScanFolderTree only turns away an empty folder
 * name.
 */
#include "ui/main/FolderScan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

void scanOne(const QString &folder, bool recursive,
             const std::function<void(const QString &)> &addFile, QSet<QString> &walked)
{
    // The chosen folder may be "/" already; nothing else ends in a separator.
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    // Keyed by canonical path, a folder reached again under another name is skipped; a missing
    // folder gives an empty path and nothing.
    const QString canonical = QFileInfo(base).canonicalFilePath();
    if (canonical.isEmpty() || walked.contains(canonical))
        return;
    walked.insert(canonical);

    // Without QDir::System, sockets, pipes and devices are left out of the listing.
    const QFileInfoList items =
        QDir(base).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &item : items) {
        const QString path = base + item.fileName();
        if (item.isDir()) {
            if (recursive && !item.isSymLink())
                scanOne(path, recursive, addFile, walked);
            continue;
        }
        addFile(path);
    }
}

} // namespace

void ScanFolderTree(const QString &folder, bool recursive,
                    const std::function<void(const QString &path)> &addFile)
{
    if (folder.isEmpty())
        return;
    QSet<QString> walked;
    scanOne(folder, recursive, addFile, walked);
}
