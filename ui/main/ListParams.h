#pragma once

#include <QString>
#include <list>
#include <memory>

// The conversion status of a list entry.
enum ListStatus : qint32 {
    Ready = 0,
    Completed = 2,
    Failed = 3,
    // A stop abandoned its conversion; its old output is as it was.
    Stopped = 4,
};

// A stable handle of an entry in its list; it stays valid while other entries come and go.
using ListPosition = quint64;

// One presentation in the main window's list.
struct ListParams
{
    QString fileName; // the part of filePath after its last '/'
    QString filePath; // as the adding operation received it
    QString sizeText; // FormatSizeText of the file's size; empty when it could not be read
    qint32 status = Ready;
    ListPosition position = 0;
};

// "Ready", "Completed", "Failed", "Stopped", or an empty text for any other value.
QString StatusText(qint32 status);
// A byte count as the list shows it: "0.13K", "3K", "4.77M".
QString FormatSizeText(quint64 size);
// Whether the path's extension is one of .ppt .pot .pps .pptx .potx .ppsx, in any letter case.
bool IsPresentationFile(const QString &path);

// The ordered list of entries, which it owns. New entries go to the end.
class ConversionList
{
public:
    // Whether some entry's filePath equals `path`. File names are case-sensitive on Linux, so
    // "/a/b.ppt" and "/a/B.PPT" are two files.
    bool FindEntryByPath(const QString &path) const;
    // Appends an entry for an accepted, not yet listed path; anything else is passed over.
    void AddFileEntry(const QString &path);
    void RemoveEntry(ListPosition position);
    void DeleteAllEntries();

    ListParams *entryAt(ListPosition position);
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    // Iteration in list order.
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

private:
    std::list<std::unique_ptr<ListParams>> m_entries;
    ListPosition m_nextPosition = 1;
};
