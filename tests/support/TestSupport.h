#pragma once

#include "platform/DesktopLauncher.h"
#include "platform/UserPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <mutex>

namespace testsupport {

// Points XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME, TMPDIR, HOME's documents and
// SLIDEMINT_SYSTEM_DIR into `root`, and copies the build tree's system folder there, so the process
// has folders of its own.
void prepareSandbox(const QString &root);
QString sandboxRoot();
// Makes `path` an empty folder, removing what it held, and gives it back.
QString freshFolder(const QString &path);
// The names in `folder`, hidden ones and folders included, sorted.
QStringList entriesIn(const QString &folder);

// The shared corpus of real presentations, or an empty text where this checkout has none.
QString corpusDir();
// The path of one corpus file; empty when the corpus is missing.
QString corpusFile(const QString &name);

// The source tree's folder of small test fixtures.
QString fixturesDir();

// A prompt that records every request and answers from a script (Yes when none is given).
class RecordingPrompt : public platform::UserPrompt
{
public:
    RecordingPrompt();
    ~RecordingPrompt() override;
    platform::PromptAnswer ask(const platform::PromptRequest &request) override;

    QList<platform::PromptRequest> requests() const;
    void setAnswers(QList<platform::PromptAnswer> answers);

private:
    mutable std::mutex m_mutex;
    QList<platform::PromptRequest> m_requests;
    QList<platform::PromptAnswer> m_answers;
    platform::UserPrompt *m_previous = nullptr;
};

// Stands in for the desktop while alive: records every address it is asked to open (a folder, a
// web page, the help) and answers with `opens`.
class RecordingLauncher : public platform::DesktopLauncher
{
public:
    explicit RecordingLauncher(bool opens = true);
    ~RecordingLauncher() override;
    bool openUrl(const QUrl &url) override;

    QList<QUrl> urls;
    bool opens;

private:
    platform::DesktopLauncher *m_previous;
};

// The office process started by `parent` that has `path` open, or 0: an office at work on that
// file.
qint64 officeWithFileOpen(qint64 parent, const QString &path);

// Writes `content` into `path`, creating folders; fails the current test when it cannot.
void writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

} // namespace testsupport

// Skips the current test, saying why, when the corpus is not there.
#define SLIDEMINT_REQUIRE_CORPUS()                                                                 \
    do {                                                                                           \
        if (testsupport::corpusDir().isEmpty())                                                    \
            GTEST_SKIP() << "skipped: the presentation corpus (../shared/corpus) is not present";  \
    } while (false)
