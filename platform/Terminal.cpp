#include "platform/Terminal.h"

#include <cwchar>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool TerminalAttached()
{
    return ::isatty(STDIN_FILENO) == 1 || ::isatty(STDERR_FILENO) == 1;
}

bool IsTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

int TerminalColumns(std::FILE *stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

int CharacterColumns(char32_t codePoint)
{
    const int columns = ::wcwidth(static_cast<wchar_t>(codePoint));
    // Outside a UTF-8 locale wcwidth knows only ASCII; one column is the safe guess there.
    return columns < 0 ? 1 : columns;
}

} // namespace platform
