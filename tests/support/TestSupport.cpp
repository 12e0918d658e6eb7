/*
 * Shared test helpers. prepareSandbox points home, configuration, temporary, runtime, state and
 * cache folders into one root and copies the build's system folder there; sandboxRoot reads that
 * root back. RecordingPrompt and RecordingLauncher replace the platform's prompt and launcher for
 * their lifetime and record what they were asked. The rest locate corpus and fixture folders,
 * make, list, read and write files, and find a child soffice process holding a file open by
 * reading /proc.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace testsupport {
namespace {

QString &rootStorage()
{
    // Stays empty until prepareSandbox sets it, so sandboxRoot called earlier returns an empty
    // string.
    static QString root;
    return root;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

} // namespace

void prepareSandbox(const QString &root)
{
    rootStorage() = root;
    const QString config = root + u"/config"_s;
    const QString temp = root + u"/tmp"_s;
    const QString home = root + u"/home"_s;
    const QString system = root + u"/system"_s;
    for (const QString &folder : QStringList{config, temp, home + u"/Documents"_s})
        QDir().mkpath(folder);
    copyTree(QStringLiteral(SLIDEMINT_BUILD_SYSTEM_DIR), system);
    // Set in the process environment, so every child process started later, slidemk included,
    // inherits the same folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("TMPDIR", QFile::encodeName(temp));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("SLIDEMINT_SYSTEM_DIR", QFile::encodeName(system));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + u"/runtime"_s));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + u"/state"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + u"/cache"_s));
    QDir().mkpath(root + u"/runtime"_s);
    // The runtime folder is made owner-only, as XDG runtime folders are expected to be; Qt warns
    // about other permissions.
    QFile::setPermissions(root + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString freshFolder(const QString &path)
{
    // Removes anything left from an earlier use, then recreates it empty; the unchanged path is
    // returned so callers can use it directly.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString sandboxRoot()
{
    return rootStorage();
}

QString corpusDir()
{
    QString dir = qEnvironmentVariable("SLIDEMINT_CORPUS_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(SLIDEMINT_CORPUS_DIR);
    // The environment variable overrides the built-in folder; an empty result, when neither
    // exists, lets callers skip corpus tests.
    return QFileInfo(dir + u"/manifest.json"_s).exists() || QFileInfo(dir).isDir()
               ? QDir::cleanPath(dir)
               : QString();
}

QString corpusFile(const QString &name)
{
    const QString dir = corpusDir();
    return dir.isEmpty() ? QString() : dir + u'/' + name;
}

QString fixturesDir()
{
    return QStringLiteral(SLIDEMINT_FIXTURES_DIR);
}

RecordingPrompt::RecordingPrompt()
    : m_previous(platform::installUserPrompt(this))
{}

RecordingPrompt::~RecordingPrompt()
{
    platform::installUserPrompt(m_previous);
}

platform::PromptAnswer RecordingPrompt::ask(const platform::PromptRequest &request)
{
    std::lock_guard guard(m_mutex);
    m_requests.append(request);
    // Queued answers are used first, in order; once they run out, yes/no prompts get Yes and
    // others Ok.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return request.buttons == platform::PromptButtons::YesNo ? platform::PromptAnswer::Yes
                                                             : platform::PromptAnswer::Ok;
}

QList<platform::PromptRequest> RecordingPrompt::requests() const
{
    std::lock_guard guard(m_mutex);
    return m_requests;
}

void RecordingPrompt::setAnswers(QList<platform::PromptAnswer> answers)
{
    std::lock_guard guard(m_mutex);
    m_answers = std::move(answers);
}

RecordingLauncher::RecordingLauncher(bool opensUrls)
    : opens(opensUrls)
    , m_previous(platform::installDesktopLauncher(this))
{}

RecordingLauncher::~RecordingLauncher()
{
    platform::installDesktopLauncher(m_previous);
}

bool RecordingLauncher::openUrl(const QUrl &url)
{
    urls.append(url);
    return opens;
}

qint64 officeWithFileOpen(qint64 parent, const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    // Every numeric entry under /proc is a process; the first soffice child of parent with a
    // descriptor linked to the canonical path wins, and 0 means none.
    for (const QString &pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        // The name may itself contain spaces or parentheses, so it runs from the first '(' to the
        // last ')'; after ") " come state then parent id, hence value(1).
        const qsizetype close = text.lastIndexOf(')');
        const QByteArray name = text.mid(open + 1, close - open - 1);
        if (!name.startsWith("soffice") ||
            text.mid(close + 2).split(' ').value(1).toLongLong() != parent)
            continue;
        const QDir fds(u"/proc/"_s + pid + u"/fd"_s);
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget() == target)
                return pid.toLongLong();
        }
    }
    return 0;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure the assertion returns from this function, leaving the file unwritten and the test
    // failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace testsupport
