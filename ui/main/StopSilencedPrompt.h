#pragma once

#include "platform/UserPrompt.h"

#include <atomic>

// While a conversion runs under the progress dialog, the engine's messages and questions go
// through this prompt. Once the user has asked to stop, they are answered with their default
// (OK, or No for a question) without being shown: nothing pops up after a stop. The stop is
// checked again on the GUI thread just before a box opens, so a stop that overtakes a question
// on its way to the window silences it too. Installs itself for its lifetime.
class StopSilencedPrompt : public platform::UserPrompt
{
public:
    explicit StopSilencedPrompt(const std::atomic<bool> &stopRequested);
    ~StopSilencedPrompt() override;
    StopSilencedPrompt(const StopSilencedPrompt &) = delete;
    StopSilencedPrompt &operator=(const StopSilencedPrompt &) = delete;

    platform::PromptAnswer ask(const platform::PromptRequest &request) override;

private:
    platform::PromptAnswer answerOnGuiThread(const platform::PromptRequest &request);

    const std::atomic<bool> &m_stopRequested;
    platform::UserPrompt *m_inner;    // the prompt that shows what is not silenced
    platform::UserPrompt *m_previous; // what was installed before, null for the default
};
