#pragma once

#include "tests/support/ImageFacts.h"
#include "tests/support/SlidemkProcess.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace paralleltest {

// Starts one slidemk per argument list, all at once, in the test's own environment, and waits
// for every one of them.
std::vector<SlidemkRun> runSlidemkTogether(const QList<QStringList> &argumentLists);

// The page files <folder>/<name>_NNNN.<extension>, sorted.
QStringList pageFiles(const QString &folder, const QString &name, const QString &extension);

// The mean absolute difference of two pictures in grey levels (0 to 255); negative when either
// cannot be read or their pixel sizes differ.
double meanGreyDifference(const QString &first, const QString &second);

// What runs of ours left in the temporary folder: every file, and every run folder even when
// empty. Empty folders that the program keeps (its private folder, the office's root) are not
// litter.
QStringList temporaryLitter(const QString &temporaryFolder);

// The names one per line, so that a failed comparison reads as a listing.
std::string listed(const QStringList &names);

// The hidden entries (names starting with '.') anywhere below `folder`.
QStringList hiddenEntries(const QString &folder);

// The processes, other than this one, whose command line or environment mentions `marker`:
// offices and slidemk processes started for this test. Waits up to `graceMs` for processes that
// are already ending.
QList<qint64> processesMentioning(const QString &marker, int graceMs = 5000);

} // namespace paralleltest
