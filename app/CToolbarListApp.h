#pragma once

// The process's start and end: the single-instance guard, loading the options, the main window
// and writing the options back. Returns the process exit code.
int RunSlidemint(int argc, char **argv);
