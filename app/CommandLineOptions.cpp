/*
 * One process-wide options record, built on first call, and the command-line mode flag.
 */
#include "app/CommandLineOptions.h"

bool commandLineMode = false;

CommandLineOptionsRecord &CommandLineOptions()
{
    static CommandLineOptionsRecord record;
    return record;
}
