/*
 * Keeps one rewritable progress line on a stream and fits it to the terminal's width by counting
 * columns per code point. show() sends the clear sequence and then the fitted line with no
 * newline, so the next show() overwrites it, and m_shown records that a line is up. clear() and
 * printLine() erase that line only when m_shown is set. One mutex serialises all of these across
 * the converting threads. On a stream that is not a terminal, show() writes nothing, but
 * printLine() still writes its line.
 */
#include "app/TerminalProgress.h"

#include "platform/Terminal.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Back to the start of the line, and the line cleared.
constexpr char clearLine[] = "\r\033[K";
// Assumed where a terminal does not say how wide it is.
constexpr int usualColumns = 80;

// The sum of CharacterColumns over each code point, not the count of UTF-16 units.
int columnsOf(const QString &text)
{
    int columns = 0;
    for (const char32_t codePoint : text.toUcs4())
        columns += platform::CharacterColumns(codePoint);
    return columns;
}

// The longest start of `text` that fits in `columns`.
QString leftColumns(const QString &text, int columns)
{
    QString kept;
    int used = 0;
    // Stops at the first code point that would pass the limit. A character wider than the space
    // left is dropped whole, never split.
    for (const char32_t codePoint : text.toUcs4()) {
        used += platform::CharacterColumns(codePoint);
        if (used > columns)
            break;
        kept += QString::fromUcs4(&codePoint, 1);
    }
    return kept;
}

// The longest end of `text` that fits in `columns`.
QString rightColumns(const QString &text, int columns)
{
    const QList<uint> codePoints = text.toUcs4();
    QString kept;
    int used = 0;
    // Walks from the end and prepends, so the kept part stays in its order.
    for (auto it = codePoints.crbegin(); it != codePoints.crend(); ++it) {
        const char32_t codePoint = *it;
        used += platform::CharacterColumns(codePoint);
        if (used > columns)
            break;
        kept.prepend(QString::fromUcs4(&codePoint, 1));
    }
    return kept;
}

} // namespace

QString EscapeControlCharacters(const QString &text)
{
    QString escaped;
    // toUcs4 joins surrogate pairs, so a character outside the BMP is copied whole.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case u'\n':
            escaped += u"\\n"_s;
            continue;
        case u'\r':
            escaped += u"\\r"_s;
            continue;
        case u'\t':
            escaped += u"\\t"_s;
            continue;
        default:
            break;
        }
        // C0, DEL and C1: the last ones are read as escape sequences by some terminals.
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            escaped += u"\\x%1"_s.arg(uint(c), 2, 16, QChar(u'0'));
        else
            escaped += QString::fromUcs4(&c, 1);
    }
    return escaped;
}

QString FitProgressLine(const QString &head, const QString &name, const QString &tail, int columns)
{
    const int room = columns - 1;
    const QString whole = head + name + tail;
    if (columnsOf(whole) <= room)
        return whole;
    const QString ellipsis = u"…"_s;
    // For example, with 40 columns, a head of 30, no tail and a one-column ellipsis, room is 39
    // and forName is 8. That keeps 4 columns of the name's start and 4 of its end. With forName 7,
    // the split is 4 and 3.
    const int forName = room - columnsOf(head) - columnsOf(tail) - columnsOf(ellipsis);
    if (forName >= 2) {
        const int front = (forName + 1) / 2;
        return head + leftColumns(name, front) + ellipsis + rightColumns(name, forName - front) +
               tail;
    }
    // Fewer than two columns for the name: the whole line is cut at its end instead. When columns
    // is 0 or less, room is negative and the result is empty.
    return leftColumns(whole, std::max(room, 0));
}

TerminalProgress::TerminalProgress(std::FILE *stream)
    : m_stream(stream)
    , m_terminal(platform::IsTerminal(stream))
{}

void TerminalProgress::deckStarted(int number, int count)
{
    const std::lock_guard lock(m_mutex);
    // A single deck gets no prefix.
    m_deck = count > 1 ? u"deck %1 of %2: "_s.arg(number).arg(count) : QString();
}

void TerminalProgress::printing(const QString &sourcePath)
{
    // Only the file name is shown, and it is escaped before it reaches the terminal.
    show(u"the office is printing "_s, EscapeControlCharacters(QFileInfo(sourcePath).fileName()));
}

void TerminalProgress::pagesRendered(int done, int total)
{
    // A total of 0 or less is taken as unknown, so only the count done is shown.
    show(total > 0 ? u"pages rendered %1 of %2"_s.arg(done).arg(total)
                   : u"pages rendered %1"_s.arg(done),
         {});
}

void TerminalProgress::finished()
{
    clear();
}

void TerminalProgress::clear()
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
}

void TerminalProgress::printLine(const QString &line)
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
    std::fputs((line + u'\n').toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
}

void TerminalProgress::clearLocked()
{
    // Nothing to erase when no line is up. On a stream that is not a terminal, m_shown is never
    // set, so nothing is written there.
    if (!m_shown)
        return;
    std::fputs(clearLine, m_stream);
    std::fflush(m_stream);
    m_shown = false;
}

void TerminalProgress::show(const QString &what, const QString &name)
{
    // m_terminal is fixed at construction, so it is read before taking the lock.
    if (!m_terminal)
        return;
    const std::lock_guard lock(m_mutex);
    // A width of 0 or less means the terminal did not say, and 80 columns are assumed.
    const int columns = platform::TerminalColumns(m_stream);
    const QString line = FitProgressLine(u"slidemk: "_s + m_deck + what, name, {},
                                         columns > 0 ? columns : usualColumns);
    // No newline follows the line, so the cursor stays on it for the next clear or overwrite.
    std::fputs(clearLine, m_stream);
    std::fputs(line.toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    m_shown = true;
}
