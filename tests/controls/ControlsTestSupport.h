#pragma once

#include "tests/support/TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace controlstest {

using testsupport::RecordingLauncher;

// Points PATH at a folder of its own while alive, so only the programs put there can be started.
class PrivatePath
{
public:
    PrivatePath();
    ~PrivatePath();
    QString folder() const { return m_folder; }
    // Puts a program `name` into the folder that writes its arguments, one per line, to a file;
    // returns that file's path.
    QString addRecordingProgram(const QString &name);

private:
    QString m_folder;
    QByteArray m_previous;
};

// The arguments a recording program wrote, waiting up to five seconds for a detached one.
// Empty when it never ran.
QStringList recordedArguments(const QString &file);

} // namespace controlstest
