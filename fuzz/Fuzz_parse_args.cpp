// The command-line parser over any argument vector: the input is split into arguments at zero
// bytes, decoded as the program decodes its argv. Checks that the vector and its count agree
// after parsing, that the parser only ever removes arguments, keeping the order of the rest, and
// that the command line read from it names no deck or output that was not given.
#include "app/ArgTable.h"
#include "app/CommandLine.h"
#include "app/CommandLineOptions.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList argv{QStringLiteral("slidemk")};
    for (const QByteArray &part : input.split('\0'))
        argv.append(QFile::decodeName(part));
    const QStringList before = argv;
    int argc = static_cast<int>(argv.size());

    CommandLineOptions() = CommandLineOptionsRecord{};
    ParseArgs(argc, argv);

    if (argc != argv.size() || argv.value(0) != before.value(0))
        std::abort();
    qsizetype next = 0; // what is left is a subsequence of what was given
    for (const QString &left : argv) {
        while (next < before.size() && before.at(next) != left)
            ++next;
        if (next == before.size())
            std::abort();
        ++next;
    }

    const ParsedCommandLine parsed = ParseCommandLine(before);
    if (parsed.failed())
        return 0;
    for (const QString &deck : parsed.decks) {
        if (!before.mid(1).contains(deck))
            std::abort();
    }
    if (!parsed.output.isEmpty() && !before.mid(1).contains(parsed.output))
        std::abort();
    return 0;
}
