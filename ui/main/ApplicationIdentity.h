#pragma once

// Names the application to Qt: its name (which also names its settings and the desktop's
// grouping of its windows) and version. It sets no display name on purpose: the platform would
// append one to every window title, and each window's caption must read exactly as it is set.
void SetApplicationIdentity();
