#pragma once

#include <QString>

class ConversionHost;
class ConversionList;
class ConversionStop;

// How the list conversion talks to the progress dialog that runs it. Calls come from the worker
// thread; the dialog's side marshals them to the GUI thread.
class ListProgress
{
public:
    virtual ~ListProgress() = default;
    // True while the dialog is still open and no stop was asked for; nothing is reported else.
    virtual bool canReport() const = 0;
    // True once the user asked to stop.
    virtual bool stopRequested() const = 0;
    virtual void setPercent(int percent) = 0;
    virtual void setText(const QString &text) = 0;
    // An entry's status changed, so the list can show it at once.
    virtual void statusChanged() = 0;
};

// Converts, in list order, every entry that is not yet Completed into the format of the settings,
// reporting progress, setting each entry's status and writing one log line per attempted entry.
// The office prints an entry while the entry before is drawn on a second thread; statuses and
// log lines still come in list order. `stop` (or the progress's stop request, seen between
// entries) ends the run: the entry under way is abandoned and marked Stopped, leaving its old
// output as it was, and the entries not yet started stay Ready. At the end the destination folder
// may be opened and the office is always quit. False only when the conversion could not start.
bool ConvertList(ConversionHost &mainWindow, ConversionList &list, ListProgress &progress,
                 ConversionStop &stop);

// "Current Converting ..<name>", cut to 127 units.
QString ConvertingStatusText(const QString &fileName);
