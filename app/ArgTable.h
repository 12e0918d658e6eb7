#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <variant>

struct CommandLineOptionsRecord;

// The command line is described by one static table of options. The parser walks the arguments
// once, stores each option's value into its field of CommandLineOptions() and removes what it
// consumed.

enum ArgKind : int {
    ArgFlag = 0,
    ArgInt = 1,
    ArgReal = 2,
    ArgString = 3,
};

// A string option stores into a QString, sets an optional one, or appends to a list (an option
// that may be given more than once); an integer option into a qint32 or an optional one, which
// tells a value given from none.
using ArgTarget = std::variant<std::monostate, bool *, qint32 *, std::optional<qint32> *, double *,
                               QString *, std::optional<QString> *, QStringList *>;

struct ArgTableEntry
{
    const char16_t *name = nullptr; // null in the end entry
    int kind = 0;
    ArgTarget target;
    // UTF-16 units of a string target, terminating zero included; 0 takes a value of any length.
    // Paths are never cut: a cut path names another file.
    int capacity = 0;
    const char16_t *description = nullptr;
};

// The eight options of the usage text, then the long options of one run ("--format",
// "--resolution", "--quality", "--colour", "--smooth", "--no-smooth"), the answers "--help",
// "--version" and "-V", and "--window"; then the end entry. The targets are the fields of
// CommandLineOptions().
std::span<const ArgTableEntry> ArgTable();
// The same table with the targets in `record`, for a parse that keeps its values to itself.
using ArgTableEntries = std::array<ArgTableEntry, 19>;
ArgTableEntries ArgTableFor(CommandLineOptionsRecord &record);

// Parses `argv` (element 0 is the program) against ArgTable. Consumed arguments are removed and
// `argc` follows; what is left keeps its order. False when some option lacked the value it needs;
// `failure`, when given, then says which option and why, in words for the user.
bool ParseArgs(int &argc, QStringList &argv, QString *failure = nullptr);
// The same against another table; the steps of the parser, open for tests. `optionsEnd`, when
// given, receives the position in `argv` where the arguments after "--" begin (`argc` when there
// was no "--"): those are never options, whatever they look like.
bool ParseArgsWithTable(std::span<const ArgTableEntry> table, int &argc, QStringList &argv,
                        QString *failure = nullptr, int *optionsEnd = nullptr);
const ArgTableEntry *FindArg(std::span<const ArgTableEntry> table, const QString &text);
bool ApplyArg(const ArgTableEntry &entry, QStringList &argv, int position, int &argc);
bool IsIntegerText(const QString &text);
bool IsRealText(const QString &text);

// The fixed usage text: 15 lines, each ending in CR LF.
const QString &UsageText();
