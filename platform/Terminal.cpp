#include "platform/Terminal.h"

#include <QChar>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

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
    // The East Asian wide and full-width blocks, by their ranges rather than by wcwidth, which
    // knows them only in a UTF-8 locale: the line must fit whatever the locale says.
    static constexpr std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    for (const auto &[first, last] : wide) {
        if (codePoint >= first && codePoint <= last)
            return 2;
    }
    const QChar::Category category = QChar::category(codePoint);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        codePoint == 0x200B)
        return 0;
    return 1;
}

} // namespace platform
