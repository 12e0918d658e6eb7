/*
 * Formats values for the list and keeps the conversion list: IsPresentationFile decides which
 * paths enter, FormatSizeText makes the size text, and ConversionList owns the entries, each found
 * by a position number.
 */
#include "ui/main/ListParams.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Fixed-point text with ties rounded away from zero ("%.Nf" as the list has always shown it).
QString fixedPoint(float value, int decimals)
{
    const double scale = decimals == 2 ? 100.0 : 1.0;
    // Only two or zero decimals are handled; std::round takes ties away from zero, so 2.5 at zero
    // decimals gives 3.
    const auto scaled = static_cast<quint64>(std::round(static_cast<double>(value) * scale));
    if (decimals == 0)
        return QString::number(scaled);
    // The integer part and a two-digit remainder: 150 gives "1.50".
    return u"%1.%2"_s.arg(scaled / 100).arg(scaled % 100, 2, 10, QChar(u'0'));
}

// The extension of the last path component, dot included; empty when it has no dot.
QString extensionOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot inside a folder name, as in "a.b/file", is earlier than the last slash and gives no
    // extension.
    return dot > slash ? path.mid(dot) : QString();
}

} // namespace

QString StatusText(qint32 status)
{
    switch (status) {
    case Ready:
        return u"Ready"_s;
    case Completed:
        return u"Completed"_s;
    case Failed:
        return u"Failed"_s;
    case Stopped:
        return u"Stopped"_s;
    default:
        return {};
    }
}

QString FormatSizeText(quint64 size)
{
    // Strictly greater: 1572864 gives "1.50M", 1048576 itself "1024K", 1536 "2K" and 512 "0.50K".
    if (size > 1048576)
        return fixedPoint(static_cast<float>(static_cast<double>(size) / 1048576.0), 2) + u'M';
    if (size > 1024)
        return fixedPoint(static_cast<float>(static_cast<double>(size) / 1024.0), 0) + u'K';
    return fixedPoint(static_cast<float>(static_cast<double>(size) / 1024.0), 2) + u'K';
}

bool IsPresentationFile(const QString &path)
{
    static const QString accepted[] = {u".ppt"_s,  u".pot"_s,  u".pps"_s,
                                       u".pptx"_s, u".potx"_s, u".ppsx"_s};
    const QString extension = extensionOf(path);
    return std::any_of(std::begin(accepted), std::end(accepted), [&](const QString &candidate) {
        return extension.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

bool ConversionList::FindEntryByPath(const QString &path) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto &entry) { return entry->filePath == path; });
}

void ConversionList::AddFileEntry(const QString &path)
{
    // Unaccepted extensions and exact duplicate path strings are dropped silently.
    if (!IsPresentationFile(path) || FindEntryByPath(path))
        return;
    auto entry = std::make_unique<ListParams>();
    entry->filePath = path;
    entry->fileName = path.mid(path.lastIndexOf(u'/') + 1);
    const QFileInfo info(path);
    // A missing file is still added, with an empty size text.
    if (info.exists())
        entry->sizeText = FormatSizeText(static_cast<quint64>(info.size()));
    entry->status = Ready;
    // This code only ever increases the counter, so a position is not handed out again after
    // RemoveEntry or DeleteAllEntries.
    entry->position = m_nextPosition++;
    m_entries.push_back(std::move(entry));
}

void ConversionList::RemoveEntry(ListPosition position)
{
    m_entries.remove_if([&](const auto &entry) { return entry->position == position; });
}

void ConversionList::DeleteAllEntries()
{
    m_entries.clear();
}

ListParams *ConversionList::entryAt(ListPosition position)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const auto &entry) { return entry->position == position; });
    // Null when no entry has that position.
    return found == m_entries.end() ? nullptr : found->get();
}
