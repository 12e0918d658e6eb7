/*
 * Keeps the process's current UserPrompt as an atomically swapped pointer, falling back to a
 * static ConsolePrompt while none is installed. showMessage and askYesNo build a PromptRequest
 * with Ok or YesNo buttons and ask it.
 */
#include "platform/UserPrompt.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

ConsolePrompt &consolePrompt()
{
    static ConsolePrompt prompt;
    return prompt;
}

std::atomic<UserPrompt *> installed{nullptr};

} // namespace

UserPrompt &userPrompt()
{
    UserPrompt *prompt = installed.load();
    return prompt ? *prompt : consolePrompt();
}

UserPrompt *installUserPrompt(UserPrompt *prompt)
{
    return installed.exchange(prompt);
}

PromptAnswer showMessage(const QString &text, const QString &caption, PromptIcon icon)
{
    return userPrompt().ask({text, caption, icon, PromptButtons::Ok});
}

bool askYesNo(const QString &text, const QString &caption, PromptIcon icon)
{
    return userPrompt().ask({text, caption, icon, PromptButtons::YesNo}) == PromptAnswer::Yes;
}

PromptAnswer ConsolePrompt::ask(const PromptRequest &request)
{
    QByteArray line = request.text.toUtf8();
    if (!line.endsWith('\n'))
        line += '\n';
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    // With no one to answer, a question counts as No, so askYesNo gives false.
    return request.buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
}

} // namespace platform
