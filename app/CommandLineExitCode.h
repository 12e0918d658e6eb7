#pragma once

// The exit codes of a command-line run. The shell sees the low 8 bits: 0, 255, 254, 253; a run
// that a signal stopped ends with 128 and the signal's number, as the shell reports a process
// that the signal ended.
enum CommandLineExitCode : int {
    ExitConverted = 0, // every presentation converted, or nothing to do
    ExitSourceUnreadable = -1,
    ExitConversionFailed = -2,
    ExitUsage = -3,
    ExitAfterSignal = 128,
};
