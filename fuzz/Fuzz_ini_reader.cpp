// The .ini reader over any text. The first line of the input names the section and the key
// ("section=key"), the rest is the file. The result never exceeds the buffer it is cut to.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray query = newline < 0 ? input : input.left(newline);
    const QByteArray content = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const qsizetype equals = query.indexOf('=');
    const QString section = QString::fromUtf8(query.left(equals < 0 ? 0 : equals));
    const QString key = QString::fromUtf8(equals < 0 ? query : query.mid(equals + 1));
    const qsizetype buffer = size % 64 + 1; // small buffers too, where the cut happens

    const QString value = platform::readIniStringFromText(content, section, key,
                                                          QStringLiteral("default"), buffer);
    if (value.size() > buffer - 1)
        std::abort();
    return 0;
}
