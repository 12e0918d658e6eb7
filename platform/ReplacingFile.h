#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

// Writes a file that takes the place of `targetPath` only once it is whole on disk. The bytes go
// into a new file beside the target under a side name (platform/SideFiles.h), created exclusively
// so that nothing planted there (a link, another file) is ever written through; commit() checks
// every write, syncs the file, renames it over the target and syncs the folder, so that after a
// power loss the target is the new file and not the old one. Until then the target keeps its old
// content, and a file that is never committed is removed, so a failure leaves nothing new under the
// target's name.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &targetPath, mode_t mode = 0666);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool open();
    // Writes all of `data`, however many calls the system needs; false at the first failure.
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Syncs, closes and renames the new file over the target, then syncs the folder. False when
    // any step failed: with the target untouched, unless only that last folder sync failed.
    bool commit();

    // Why the last call failed, in words for the user.
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &what);
    void discard();

    QString m_targetPath;
    QByteArray m_temporaryName;
    mode_t m_mode;
    int m_fd = -1;
    QString m_error;
};

// "<path> cannot be written: <reason>" for the system error `error`, with "the disk is full"
// for a full disk or quota.
QString cannotWriteText(const QString &path, int error);

// Whether `folder` takes no more data: a small file is written and synced there, so a full disk
// and a used-up quota both count. Called after a failure, whose files may have filled the disk.
bool folderIsFull(const QString &folder);

// Syncs the folder that holds `path`, so that a rename into it survives a power loss. False, with
// `error` set when given, when the disk could not take it.
bool syncFolderOf(const QString &path, QString *error);

// Moves the file `from` to `to`, synced first so that a write the disk could not take is found
// before the file gets its final name. Within one file system a rename, which replaces a link at
// `to` rather than following it; across file systems a copy through a ReplacingFile. False, with
// `error` set and `to` untouched, when it cannot be done.
bool moveFileIntoPlace(const QString &from, const QString &to, QString *error);

// Writes `data` into `targetPath` through a ReplacingFile.
bool replaceFileContents(const QString &targetPath, const QByteArray &data, QString *error,
                         mode_t mode = 0666);

} // namespace platform
