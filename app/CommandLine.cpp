/*
 * Turns the raw argument list into a ParsedCommandLine. The table parser fills the run's own
 * options record, then the leftover arguments are checked and split into presentations and an
 * optional output. Each refusal sets failure and returns at once, so later checks are skipped and
 * decks and output stay empty. HelpText assembles the long help from the usage text and the
 * engine's format, colour and limit lists.
 */
#include "app/CommandLine.h"

#include "app/ArgTable.h"
#include "app/RunOptions.h"
#include "engine/OutputNaming.h"
#include "engine/SettingsCheck.h"

using namespace Qt::StringLiterals;

namespace {

bool looksLikeOption(const QString &argument)
{
    // A lone "-" is a name, as for most tools.
    return argument.size() > 1 && argument.startsWith(u'-');
}

// "--window" lists presentations; any option that would shape a conversion means the user
// expected one, so it is refused rather than dropped.
bool onlyPresentationsBeside(const CommandLineOptionsRecord &options)
{
    // Any field other than window and inputPaths that differs from a default-constructed record,
    // as in "--window -f 2", makes the comparison fail.
    CommandLineOptionsRecord plain;
    plain.window = true;
    plain.inputPaths = options.inputPaths;
    return options == plain;
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    // The table's targets point into parsed.options, so the process-wide options record is left
    // untouched.
    const ArgTableEntries table = ArgTableFor(parsed.options);
    // An empty list becomes one empty program name, so the walk from element 1 finds nothing.
    QStringList left = arguments.isEmpty() ? QStringList{QString()} : arguments;
    int count = static_cast<int>(left.size());
    int optionsEnd = count;
    if (!ParseArgsWithTable(table, count, left, &parsed.failure, &optionsEnd))
        return parsed;

    const CommandLineOptionsRecord &options = parsed.options;
    QStringList named;
    for (int position = 1; position < count; ++position) {
        const QString &argument = left[position];
        // Before "--", a leftover that starts with - and is not a lone - matched no table entry;
        // after it, every argument is a presentation.
        if (position < optionsEnd && looksLikeOption(argument)) {
            parsed.failure = u"unknown option %1; see slidemk --help"_s.arg(argument);
            return parsed;
        }
        named.append(argument);
    }
    if (options.smooth && options.noSmooth) {
        parsed.failure = u"--smooth and --no-smooth cannot both be given"_s;
        return parsed;
    }
    if (options.window && !onlyPresentationsBeside(options)) {
        parsed.failure = u"--window takes only presentations, no other option"_s;
        return parsed;
    }

    parsed.output = options.outputPath;
    // Without -o, the last leftover becomes the output when at least two paths were given and its
    // extension names a format: "a.ppt a.jpg" gives deck a.ppt and output a.jpg, while a lone
    // "a.jpg" stays a deck. Arguments after "--" count here too.
    if (!options.window && parsed.output.isEmpty() && !named.isEmpty() &&
        options.inputPaths.size() + named.size() >= 2 && FormatCodeFromPath(named.last()) > 0)
        parsed.output = named.takeLast();
    parsed.decks = options.inputPaths + named;
    return parsed;
}

QString HelpText()
{
    QString colours;
    for (const OutputFormat format : {FormatJpg, FormatTiff, FormatBmp, FormatPng, FormatPcx}) {
        const QString name = OutputExtensions()[format].mid(1);
        colours += u"                        %1: %2\n"_s.arg(name, ColourNames(format).join(u' '));
    }
    // The .arg chain applies only to the adjacent literals just before it, and each colour line
    // uses one multi-argument .arg, so a % inside a format or colour name is never replaced.
    return QString(UsageText()).remove(u'\r') +
           u"\n"
           u"Forms:\n"
           u"\tslidemk [options] -i DECK [-o OUT]\n"
           u"\tslidemk [options] DECK [OUT]\n"
           u"\tslidemk [options] [-o FOLDER/] DECK...\n"
           u"\tslidemk --window [DECK...]\n"
           u"  OUT is an image file; its extension chooses the format. Without -o each deck's\n"
           u"  output goes beside it (or into the folder of the options). With several decks\n"
           u"  -o names a folder, an existing one or a name ending in /, and each deck becomes\n"
           u"  FOLDER/<deck's name>.<ext>. A deck that fails is named; the others go on.\n"
           u"\n"
           u"Options for this run only (never saved):\n"
           u"  --format EXT          "_s +
           FormatNameList() +
           u"\n"
           u"  --resolution DPI      %1 to %2 dots per inch\n"
           u"  --quality N           JPEG quality, %3 to %4\n"
           u"  --colour MODE         by format:\n"_s.arg(LowestResolution)
               .arg(HighestResolution)
               .arg(LowestJpegQuality)
               .arg(HighestJpegQuality) +
           colours +
           u"  --smooth, --no-smooth smoothed text and lines, or not\n"
           u"  --window              open the window with the decks in its list\n"
           u"  --help                print this help\n"
           u"  --version, -V         print the version\n"
           u"  --                    every argument after it is a deck\n"
           u"\n"
           u"Exit status:\n"
           u"  0      every deck converted, or nothing to do\n"
           u"  253    a wrong command line or value, or -h\n"
           u"  254    a conversion failed or was refused\n"
           u"  255    a deck cannot be read\n"
           u"  128+n  stopped by signal n (130 after Ctrl+C)\n"
           u"With several decks, the status is that of the first deck that failed.\n"_s;
}
