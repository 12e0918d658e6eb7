#pragma once

#include "settings/OutputFormat.h"

#include <QString>
#include <QStringList>

class ConversionHost;
struct ConversionRequest;

// Every file one conversion will write, settled before anything is drawn, and the way they get
// there: the pages are drawn into a hidden staging folder beside the destination, on its file
// system, and renamed into place only once every page is whole. A failed or stopped conversion
// leaves the old files exactly as they were. While a plan holds its lock, no other conversion of
// this user may write the same output.
class OutputPlan
{
public:
    // `destination` is the path or page-file pattern that MakeOutputPath settled; `pageFiles`
    // says whether it is a pattern.
    OutputPlan(const QString &destination, OutputFormat format, bool pageFiles);
    ~OutputPlan();
    OutputPlan(const OutputPlan &) = delete;
    OutputPlan &operator=(const OutputPlan &) = delete;

    const QString &destination() const { return m_destination; }
    OutputFormat format() const { return m_format; }

    // Takes the lock on this output; false, with `error` in words for the user, while another
    // conversion writes it.
    bool lock(QString *error);

    // Whether `pageCount` pages go into files of their own.
    bool writesPageFiles(int pageCount) const;
    // The final names of `pageCount` pages, in page order: one name, or one per page.
    QStringList finalNames(int pageCount) const;
    // Checks every name the conversion will write (the presentation itself is refused, existing
    // names only with "-r" or the user's consent). False, with the reason noted on `host`, when
    // the conversion must not go on.
    bool checkNames(const QStringList &names, const ConversionRequest &request,
                    ConversionHost &host);

    // Makes the staging folder beside the destination (and the destination's folder when it
    // does not exist yet); removes staging left there by runs that were killed.
    bool makeStaging(QString *error);
    const QString &stagingFolder() const { return m_staging; }

    // Renames the staged files onto `names` (same count and order) and makes the renames
    // durable. When the output was to be replaced ("-r", or the user agreed), page files of the
    // same pattern numbered past the new count are removed afterwards: they belonged to the set
    // that this one replaces.
    bool commit(const QStringList &staged, const QStringList &names, QString *error);

private:
    void removeOldPagesPast(int pageCount) const;
    void unlock();

    QString m_destination;
    OutputFormat m_format;
    bool m_pageFiles;
    QString m_staging;
    QStringList m_createdFolders;
    bool m_committed = false;
    bool m_replacing = false;
    int m_lockFd = -1;
    QString m_lockPath;
};
