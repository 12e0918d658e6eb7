/*
 * Hands the process's arguments to RunSlidemint and returns its exit code.
 */
#include "app/CToolbarListApp.h"

int main(int argc, char **argv)
{
    return RunSlidemint(argc, argv);
}
