#include "app/TerminalProgress.h"

#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Back to the start of the line, and the line cleared.
constexpr char clearLine[] = "\r\033[K";

} // namespace

TerminalProgress::TerminalProgress(std::FILE *stream)
    : m_stream(stream)
    , m_terminal(::isatty(::fileno(stream)) == 1)
{}

void TerminalProgress::printing(const QString &sourcePath)
{
    show(u"slidemk: the office is printing %1"_s.arg(QFileInfo(sourcePath).fileName()));
}

void TerminalProgress::pagesRendered(int done, int total)
{
    show(total > 0 ? u"slidemk: pages rendered %1 of %2"_s.arg(done).arg(total)
                   : u"slidemk: pages rendered %1"_s.arg(done));
}

void TerminalProgress::finished()
{
    if (!m_shown)
        return;
    std::fputs(clearLine, m_stream);
    std::fflush(m_stream);
    m_shown = false;
}

void TerminalProgress::show(const QString &text)
{
    if (!m_terminal)
        return;
    std::fputs(clearLine, m_stream);
    std::fputs(text.toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    m_shown = true;
}
