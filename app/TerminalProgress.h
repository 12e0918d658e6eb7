#pragma once

#include "engine/BatchConversion.h"

#include <cstdio>

// Shows a command-line conversion's progress on one line of a terminal, rewritten in place: the
// office printing, then the pages rendered. Writes nothing where the stream is not a terminal
// (a log file, a pipe, cron), so scripts see the same output as ever.
class TerminalProgress : public BatchProgress
{
public:
    explicit TerminalProgress(std::FILE *stream = stderr);

    void deckStarted(int, int) override {}
    void printing(const QString &sourcePath) override;
    void pagesRendered(int done, int total) override;
    void finished() override;

private:
    void show(const QString &text);

    std::FILE *m_stream;
    bool m_terminal;
    bool m_shown = false;
};
