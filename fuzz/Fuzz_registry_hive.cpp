// The .reg file parser over any bytes. A text it accepts must survive a round trip: what it
// writes back parses again into the same text.
#include "platform/registry/RegistryHive.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using platform::registry::RegistryHive;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    RegistryHive hive;
    QString error;
    if (!hive.parse(input, &error))
        return 0;
    const QByteArray written = hive.serialize();
    RegistryHive again;
    if (!again.parse(written, &error) || again.serialize() != written)
        std::abort();
    return 0;
}
