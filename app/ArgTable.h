#pragma once

#include <QString>
#include <QStringList>
#include <span>
#include <variant>

// The command line is described by one static table of options. The parser walks the arguments
// once, stores each option's value into its field of CommandLineOptions() and removes what it
// consumed.

enum ArgKind : int {
    ArgFlag = 0,
    ArgInt = 1,
    ArgReal = 2,
    ArgString = 3,
};

using ArgTarget = std::variant<std::monostate, bool *, qint32 *, double *, QString *>;

struct ArgTableEntry
{
    const char16_t *name = nullptr; // null in the end entry
    int kind = 0;
    ArgTarget target;
    int capacity = 0; // UTF-16 units of a string target, terminating zero included
    const char16_t *description = nullptr;
};

// The eight options followed by the end entry.
std::span<const ArgTableEntry> ArgTable();

// Parses `argv` (element 0 is the program) against ArgTable. Consumed arguments are removed and
// `argc` follows; what is left keeps its order. False when some option lacked the value it needs;
// `failure`, when given, then says which option and why, in words for the user.
bool ParseArgs(int &argc, QStringList &argv, QString *failure = nullptr);
// The same against another table; the steps of the parser, open for tests.
bool ParseArgsWithTable(std::span<const ArgTableEntry> table, int &argc, QStringList &argv,
                        QString *failure = nullptr);
const ArgTableEntry *FindArg(std::span<const ArgTableEntry> table, const QString &text);
bool ApplyArg(const ArgTableEntry &entry, QStringList &argv, int position, int &argc);
bool IsIntegerText(const QString &text);
bool IsRealText(const QString &text);

// The fixed usage text: 15 lines, each ending in CR LF.
const QString &UsageText();
