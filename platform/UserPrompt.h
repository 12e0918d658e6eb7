#pragma once

#include <QString>

// The engine never shows a widget. Where it must tell the user something or ask a question, it
// goes through this interface: the window implements it with message boxes on the GUI thread,
// the command line without a display prints the text and takes the default answer, and tests
// record what was asked.
namespace platform {

enum class PromptIcon { None, Information, Question, Exclamation };
enum class PromptButtons { Ok, YesNo };
// The platform's button results, so callers can compare with the familiar numbers.
enum class PromptAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct PromptRequest
{
    QString text;
    QString caption;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
};

class UserPrompt
{
public:
    virtual ~UserPrompt() = default;
    // Shows the request and waits for the answer; may be called from any thread.
    virtual PromptAnswer ask(const PromptRequest &request) = 0;
};

// The process's prompt. Until one is installed, a console prompt serves (see ConsolePrompt).
UserPrompt &userPrompt();
// Installs `prompt` (not owned) and gives back the one it replaces; null restores the default.
UserPrompt *installUserPrompt(UserPrompt *prompt);

// Convenience forms of the two shapes of box the program uses.
PromptAnswer showMessage(const QString &text, const QString &caption,
                         PromptIcon icon = PromptIcon::None);
bool askYesNo(const QString &text, const QString &caption, PromptIcon icon = PromptIcon::None);

// Prints a box's text instead of showing it, and answers with the default: OK, or No for a
// question. Errors and questions go to standard error.
class ConsolePrompt : public UserPrompt
{
public:
    PromptAnswer ask(const PromptRequest &request) override;
};

} // namespace platform
