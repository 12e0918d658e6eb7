#include "tests/controls/ControlsTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace controlstest {

// The UUID gives each instance its own folder, so two instances never share recordings.
PrivatePath::PrivatePath()
    : m_folder(testsupport::sandboxRoot() + u"/bin-"_s + QUuid::createUuid().toString(QUuid::Id128))
    , m_previous(qgetenv("PATH"))
{
    QDir().mkpath(m_folder);
    qputenv("PATH", QFile::encodeName(m_folder));
}

PrivatePath::~PrivatePath()
{
    qputenv("PATH", m_previous);
}

QString PrivatePath::addRecordingProgram(const QString &name)
{
    const QString record = m_folder + u'/' + name + u".args"_s;
    const QString program = m_folder + u'/' + name;
    // Written to a temporary name and renamed, so a reader never sees half the arguments.
    testsupport::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                        QFile::encodeName(record) + ".part'\n/bin/mv '" +
                                        QFile::encodeName(record) + ".part' '" +
                                        QFile::encodeName(record) + "'\n");
    QFile::setPermissions(program,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return record;
}

QStringList recordedArguments(const QString &file)
{
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(file) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile recorded(file);
    if (!recorded.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromUtf8(recorded.readAll()).split(u'\n');
    // The file ends with a line end, so "a\nb\n" splits into a, b and an empty entry, which is
    // then dropped.
    arguments.removeLast(); // after the last line end
    return arguments;
}

} // namespace controlstest
