/*
 * Routes every prompt to the GUI thread, through a blocking queued call when it comes from a
 * worker. Once a stop is requested it answers with the default instead.
 */
#include "ui/main/StopSilencedPrompt.h"

#include <QCoreApplication>
#include <QThread>

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptRequest;

namespace {

// A Yes/No question defaults to No; any other button set defaults to Ok.
PromptAnswer defaultAnswer(const PromptRequest &request)
{
    return request.buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
}

} // namespace

// m_inner is read before this object is installed, so it keeps the prompt that was current until
// then.
StopSilencedPrompt::StopSilencedPrompt(const std::atomic<bool> &stopRequested)
    : m_stopRequested(stopRequested)
    , m_inner(&platform::userPrompt())
    , m_previous(platform::installUserPrompt(this))
{}

StopSilencedPrompt::~StopSilencedPrompt()
{
    platform::installUserPrompt(m_previous);
}

PromptAnswer StopSilencedPrompt::ask(const PromptRequest &request)
{
    if (m_stopRequested)
        return defaultAnswer(request);
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return answerOnGuiThread(request);
    PromptAnswer answer = defaultAnswer(request);
    // The worker blocks until the lambda has run, so the captured answer and request are still
    // alive while it uses them.
    QMetaObject::invokeMethod(
        application, [&] { answer = answerOnGuiThread(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

PromptAnswer StopSilencedPrompt::answerOnGuiThread(const PromptRequest &request)
{
    if (m_stopRequested)
        return defaultAnswer(request);
    return m_inner->ask(request);
}
