#include "app/CToolbarListApp.h"

#include "app/ArgTable.h"
#include "settings/ConversionSettings.h"

#include <cstdio>

int RunSlidemint(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    LoadSettings();
    std::fputs(UsageText().toUtf8().constData(), stdout);
    return 0;
}
