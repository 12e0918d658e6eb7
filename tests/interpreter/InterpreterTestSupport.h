#pragma once

#include "platform/registry/RegistryHive.h"

#include <QString>

namespace interpretertest {

// Points "inkvane.ini" in the system folder at a library (and include list).
void useDriverConfiguration(const QString &library, const QString &includeList = {});

// Replaces the machine hive file (system.reg) or the user's hive (user.reg) with `hive`.
void writeMachineHive(const platform::registry::RegistryHive &hive);
void writeUserHive(const platform::registry::RegistryHive &hive);

// Sets GS_DLL, and GS_LIB unless `include` is null, of <root>\Software\<product>\<version>.
void registerVersion(platform::registry::RegistryHive &hive, const QString &root,
                     const QString &product, const QString &version, const QString &library,
                     const QString &include);

// A small PostScript document of `pages` pages, each `widthPoints` x `heightPoints`, with text
// and a filled shape so that no page renders blank.
QByteArray samplePostScript(int pages, int widthPoints = 288, int heightPoints = 216);

} // namespace interpretertest
