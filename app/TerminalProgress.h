#pragma once

#include "engine/BatchConversion.h"

#include <QString>
#include <cstdio>
#include <mutex>

// Shows a command-line run's progress on one line of a terminal, rewritten in place: which deck
// of how many, the office printing, the pages rendered. The line never wraps, so clearing it
// clears all of it: it is fitted to the terminal's width, a long name shortened in its middle.
// Writes nothing where the stream is not a terminal (a log file, a pipe, cron), so scripts see
// the same output as ever. Called from the converting threads.
class TerminalProgress : public BatchProgress
{
public:
    explicit TerminalProgress(std::FILE *stream = stderr);

    void deckStarted(int number, int count) override;
    void printing(const QString &sourcePath) override;
    void pagesRendered(int done, int total) override;
    void finished() override;

    // Clears the progress line, so that the next line written starts on an empty one.
    void clear();
    // Writes `line` on a line of its own after clearing the progress line.
    void printLine(const QString &line);

private:
    // "slidemk: ", the deck, `what` and `name`, with `name` shortened where the line is too wide.
    void show(const QString &what, const QString &name);
    void clearLocked();

    std::FILE *m_stream;
    bool m_terminal;
    std::mutex m_mutex;
    bool m_shown = false;
    QString m_deck; // "deck 2 of 5: " while a batch of several runs
};

// `text` with every control character written as an escape ("\n", "\t", "\x1b", ...), so that a
// file name cannot move the cursor, clear the screen or break the line.
QString EscapeControlCharacters(const QString &text);

// `head`, `name` and `tail` as one line of at most `columns` - 1 columns: the name shortened in
// its middle with "…" where the whole does not fit, and the line cut at its end where even that
// is not enough. The last column stays free, as some terminals wrap on writing it.
QString FitProgressLine(const QString &head, const QString &name, const QString &tail, int columns);
