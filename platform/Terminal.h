#pragma once

#include <cstdio>

namespace platform {

// A person at a terminal reads the terminal: when standard input or standard error is one, the
// command line prints what a box would show instead of opening it.
bool TerminalAttached();

// Whether `stream` writes to a terminal.
bool IsTerminal(std::FILE *stream);

// The width of the terminal that `stream` writes to, in columns; 0 when it is not known.
int TerminalColumns(std::FILE *stream);

// The columns that the character `codePoint` takes on a terminal: 2 for wide characters, 0 for
// combining ones, 1 for the rest.
int CharacterColumns(char32_t codePoint);

} // namespace platform
