/*
 * Describes options as a table that ends in an entry with a null name, and parses an argument list
 * against such a table. ParseArgsWithTable walks the list from element 1 and looks each argument
 * up with FindArg. It hands a match to ApplyArg, which checks the value, stores it through the
 * entry's target and removes what it consumed, so the next argument slides into the same position.
 * Arguments not in the table stay where they are, in their order.
 */
#include "app/ArgTable.h"

#include "app/CommandLineOptions.h"

#include <cstdio>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void consume(QStringList &argv, int position, int count, int &argc)
{
    argv.remove(position, count);
    argc -= count;
}

// Expects text already accepted by IsIntegerText; an empty text or a lone sign gives 0. The
// running value stops at 2^31, so the qint64 cannot overflow however many digits follow, and the
// clamp maps it into qint32: "99999999999" saturates at 2147483648 and becomes 2147483647, while
// "-2147483648" lands exactly on the minimum.
qint32 clampedInteger(const QString &text)
{
    qint64 value = 0;
    bool negative = false;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < text.size(); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit)
            value = limit; // saturate: the result is clamped below
    }
    if (negative)
        value = -value;
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Why `entry` refused what followed it: `next` is that argument, or null at the end.
QString refusal(const ArgTableEntry &entry, const QString *next)
{
    const QString name = QString::fromUtf16(entry.name);
    if (!next)
        return u"the option %1 lacks its value at the end of the command line"_s.arg(name);
    // Only integer and real entries refuse a value that is present; a string entry fails only at
    // the end of the list.
    const QString wanted = entry.kind == ArgInt ? u"a whole number"_s : u"a number"_s;
    return u"the option %1 needs %2, not \"%3\""_s.arg(name, wanted, *next);
}

} // namespace

// Eighteen options and the empty end entry; -h and -? share one target, as do --version and -V.
// Every capacity is 0, so no value is shortened.
ArgTableEntries ArgTableFor(CommandLineOptionsRecord &o)
{
    return {{
        {u"-f", ArgInt, &o.firstPage, 0, u"First page to convert"},
        {u"-l", ArgInt, &o.lastPage, 0, u"Last page to convert"},
        {u"-i", ArgString, &o.inputPaths, 0, u"The Source file will be convert"},
        {u"-o", ArgString, &o.outputPath, 0, u"The Distation file will be generate"},
        {u"-s", ArgFlag, &o.separatePages, 0, u"Each page in a separate file"},
        {u"-r", ArgFlag, &o.overwrite, 0,
         u"Overwrite an existing destination file without prompting to confirm"},
        {u"-h", ArgFlag, &o.showUsage, 0, u"Print usage information"},
        {u"-?", ArgFlag, &o.showUsage, 0, u"Print usage information"},
        {u"--format", ArgString, &o.format, 0, u"Output format for this run"},
        {u"--resolution", ArgInt, &o.resolution, 0, u"Resolution in dpi for this run"},
        {u"--quality", ArgInt, &o.quality, 0, u"JPEG quality for this run"},
        {u"--colour", ArgString, &o.colour, 0, u"Colour choice for this run"},
        {u"--smooth", ArgFlag, &o.smooth, 0, u"Smoothed text and lines for this run"},
        {u"--no-smooth", ArgFlag, &o.noSmooth, 0, u"No smoothing for this run"},
        {u"--help", ArgFlag, &o.longHelp, 0, u"Print the help and end"},
        {u"--version", ArgFlag, &o.showVersion, 0, u"Print the version and end"},
        {u"-V", ArgFlag, &o.showVersion, 0, u"Print the version and end"},
        {u"--window", ArgFlag, &o.window, 0, u"Open the window with these presentations listed"},
        {},
    }};
}

std::span<const ArgTableEntry> ArgTable()
{
    // Built once, on the first call; the static outlives every caller, so the returned span and
    // its targets stay valid.
    static const ArgTableEntries table = ArgTableFor(CommandLineOptions());
    return table;
}

// An optional sign and any number of ASCII digits, none included: "" and "-" pass and store 0,
// while "1.5" or "12a" stop short of the end and fail.
bool IsIntegerText(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i == text.size();
}

// "1.5e-3", ".5" and "5." pass; an exponent is read only after some digit, so "e5" fails, and it
// needs a digit of its own, so "1e" and "1e+" fail. Texts without digits, such as "." or "-",
// still pass.
bool IsRealText(const QString &text)
{
    qsizetype i = 0;
    bool digits = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    for (; i < text.size() && isDigit(text[i]); ++i)
        digits = true;
    if (i < text.size() && text[i] == u'.')
        ++i;
    for (; i < text.size() && isDigit(text[i]); ++i)
        digits = true;
    if (digits && i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        if (i >= text.size() || !isDigit(text[i]))
            return false;
        while (i < text.size() && isDigit(text[i]))
            ++i;
    }
    return i == text.size();
}

// Exact, case-sensitive match. The scan stops at the first null name, so later entries are never
// found, and an entry of kind 4 or more is passed over.
const ArgTableEntry *FindArg(std::span<const ArgTableEntry> table, const QString &text)
{
    for (const ArgTableEntry &entry : table) {
        if (!entry.name)
            return nullptr;
        if (entry.kind >= 4)
            continue;
        if (text == QStringView(entry.name))
            return &entry;
    }
    return nullptr;
}

// The value is the argument at position + 1, counted against argc. On success the option and its
// value are removed; on a refused value only the option goes, so "-f abc" leaves "abc" at position
// to be parsed as an argument of its own. A target of another type than the kind expects consumes
// the arguments and stores nothing.
bool ApplyArg(const ArgTableEntry &entry, QStringList &argv, int position, int &argc)
{
    const bool hasNext = position + 1 < argc;
    switch (entry.kind) {
    case ArgFlag:
        if (auto target = std::get_if<bool *>(&entry.target))
            **target = true;
        consume(argv, position, 1, argc);
        return true;
    case ArgInt:
        if (hasNext && IsIntegerText(argv[position + 1])) {
            if (auto target = std::get_if<qint32 *>(&entry.target))
                **target = clampedInteger(argv[position + 1]);
            else if (auto optional = std::get_if<std::optional<qint32> *>(&entry.target))
                **optional = clampedInteger(argv[position + 1]);
            consume(argv, position, 2, argc);
            return true;
        }
        consume(argv, position, 1, argc);
        return false;
    case ArgReal:
        if (hasNext && IsRealText(argv[position + 1])) {
            if (auto target = std::get_if<double *>(&entry.target)) {
                // A text without digits (empty, a lone sign or point) counts as 0.
                bool ok = false;
                const double value = argv[position + 1].toDouble(&ok);
                **target = ok ? value : 0.0;
            }
            consume(argv, position, 2, argc);
            return true;
        }
        consume(argv, position, 1, argc);
        return false;
    // Any next argument is taken, even one that looks like an option: "-o -s" stores "-s" as the
    // output.
    case ArgString:
        if (hasNext) {
            const QString &value = argv[position + 1];
            // capacity counts the terminating zero: 8 keeps 7 units, 1 keeps none.
            const QString stored =
                entry.capacity > 0 ? value.left(std::max(entry.capacity - 1, 0)) : value;
            // A repeated option overwrites a QString target but appends to a list target, in
            // command-line order.
            if (auto target = std::get_if<QString *>(&entry.target))
                **target = stored;
            else if (auto optional = std::get_if<std::optional<QString> *>(&entry.target))
                **optional = stored;
            else if (auto list = std::get_if<QStringList *>(&entry.target))
                (*list)->append(stored);
            consume(argv, position, 2, argc);
            return true;
        }
        consume(argv, position, 1, argc);
        return false;
    default:
        std::fputs("Internal error in arg table\n", stderr);
        consume(argv, position, 1, argc);
        return true;
    }
}

// Only the first refusal is written to failure, yet the walk goes on, so options after a refused
// one are still applied and removed.
bool ParseArgsWithTable(std::span<const ArgTableEntry> table, int &argc, QStringList &argv,
                        QString *failure, int *optionsEnd)
{
    bool result = true;
    int position = 1;
    while (position < argc) {
        // "--" ends the walk: it is removed, nothing after it is parsed, and position then indexes
        // the first of those arguments.
        if (argv[position] == u"--"_s) {
            consume(argv, position, 1, argc);
            if (optionsEnd)
                *optionsEnd = position;
            return result;
        }
        const ArgTableEntry *entry = FindArg(table, argv[position]);
        // Unknown arguments are stepped past; a match is removed by ApplyArg, so position stays
        // where it is.
        if (!entry) {
            ++position;
            continue;
        }
        // Copied first because ApplyArg removes that argument, and the refusal quotes it.
        const std::optional<QString> next =
            position + 1 < argc ? std::optional(argv[position + 1]) : std::nullopt;
        if (!ApplyArg(*entry, argv, position, argc)) {
            if (result && failure)
                *failure = refusal(*entry, next ? &*next : nullptr);
            result = false;
        }
    }
    if (optionsEnd)
        *optionsEnd = argc;
    return result;
}

bool ParseArgs(int &argc, QStringList &argv, QString *failure)
{
    return ParseArgsWithTable(ArgTable(), argc, argv, failure);
}

const QString &UsageText()
{
    static const QString text = u"Usage: slidemk [Option] <PPT File> [<image File>]\r\n"
                                u"-f <page number> : First page to be converted\r\n"
                                u"-l <page number> : Last page to be converted\r\n"
                                u"-s               : Each page in a separate file\r\n"
                                u"-r               : Overwrite an existing destination file "
                                u"without prompting to confirm\r\n"
                                u"-h or -?         : Print usage information\r\n"
                                u"-i <input PPT file name>   : PPT file will be converted\r\n"
                                u"-o <output Image file name>  : Image file will be generated\r\n"
                                u"\r\n"
                                u"For example      : \r\n"
                                u"\tslidemk -i c:\\a.ppt\r\n"
                                u"\tslidemk -i c:\\a.ppt -o c:\\a.jpg\r\n"
                                u"\tslidemk -s -i c:\\a.ppt -o c:\\a.jpg\r\n"
                                u"\tslidemk -f 5 -l 8 -i c:\\a.ppt -o c:\\a.tif\r\n"
                                u"\tslidemk -f 1 -l 1 -r -i c:\\a.ppt -o c:\\a.bmp\r\n"_s;
    return text;
}
