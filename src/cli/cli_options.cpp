/*
 * Builds each terminal command's option table once and serves it to three users: SplitCliArgs for
 * parsing, CliOptionsHelp for the help text, and CliOptionCommands for the list of commands. The
 * tables are assembled from shared fragments, so an option such as --analysis-seconds is described
 * once and reused. The order in which fragments are appended is the order the help prints them.
 * CliOptionsHelp lays each entry out in two columns and passes it to WrapText, which keeps
 * continuation lines aligned under the description.
 */
#include "cli/cli_options.h"

#include <QMap>

using namespace Qt::StringLiterals;

namespace {

// Shared by cmdline, convert and bat; each caller gets its own copy and may append more options
// after it.
QList<TCliOption> conversionCommon()
{
    return {
        {u"--profile"_s, u"NAME|FILE"_s,
         u"a built-in preset or a saved profile by name (halvex-cli profiles), else a profile file (default: the "
         u"default settings)"_s},
        {u"--format"_s, u"FORMAT"_s, u"the output format (avi, mpg, mp4, mkv or webm), overriding the profile's"_s},
    };
}

QList<TCliOption> policyAndLimits()
{
    return {
        {u"--exists"_s, u"rename|overwrite|skip"_s,
         u"what to do with an output file that exists already (default: rename)"_s},
        {u"--keep-dates"_s, {}, u"give each output the dates of its input"_s},
        {u"--stall-seconds"_s, u"N"_s,
         u"stop a file whose ffmpeg prints nothing for N seconds (0: never; default: the settings file's, else "
         u"120); an analysis that prints nothing for as long is stopped too"_s},
    };
}

const TCliOption kAnalysisSeconds{
    u"--analysis-seconds"_s, u"N"_s,
    u"refuse a file whose analysis takes longer (1 to 86400; default: the settings file's, else 60)"_s};

const TCliOption kChunkSeconds{u"--chunk-seconds"_s, u"N"_s,
                               u"MP4, MKV, WebM: encode each file's video in chunks of about N seconds at once, on "
                               u"every job (0: whole; default: the profile's)"_s};

QList<TCliOption> fileList()
{
    return {
        {u"--files-from"_s, u"FILE"_s, u"the files named in FILE (-: standard input), one a line, as well"_s},
        {u"--null"_s, {}, u"the names in --files-from are separated by NUL bytes (find -print0)"_s},
    };
}

QList<TCliOption> machines()
{
    return {
        {u"--sshlogin"_s, u"LOGIN"_s,
         u"convert on this machine, in GNU parallel's form (4/user@host, : for this one); repeatable"_s},
        {u"--sshloginfile"_s, u"FILE"_s, u"the logins of FILE, one a line"_s},
    };
}

const QMap<QString, QList<TCliOption>> &tables()
{
    // The static local is built on the first call, so every reference handed out by CliOptions
    // stays valid for the life of the program.
    static const QMap<QString, QList<TCliOption>> t = [] {
        QMap<QString, QList<TCliOption>> m;
        // An empty table still lists the command in CliOptionCommands, but SplitCliArgs then
        // rejects every argument that starts with a dash other than a lone "-".
        m.insert(u"tools"_s, {});
        m.insert(u"help"_s, {});
        m.insert(u"profiles"_s,
                 {{u"--json"_s, {}, u"one JSON array with name, description, builtIn, format and file of each"_s}});
        m.insert(u"info"_s,
                 {{u"--quick"_s, {}, u"analyse with the MediaInfo library only (no ffmpeg run)"_s},
                  {u"--json"_s,
                   {},
                   u"one JSON array with one object per file instead of the text reports (the keys are listed in "
                   u"the README); a file that could not be analysed gives an object with \"file\", \"readable\": "
                   u"false and \"error\""_s},
                  {u"--jobs"_s, u"N"_s, u"analyse N files at once (1 to 8); the output keeps the order given"_s}});
        m.insert(u"cmdline"_s, conversionCommon() << kAnalysisSeconds);
        QList<TCliOption> convert = conversionCommon();
        convert << TCliOption{u"--out"_s, u"DIR"_s, u"the output folder (default: beside each input)"_s};
        convert << policyAndLimits();
        convert << TCliOption{u"--jobs"_s, u"N"_s,
                              u"convert N files at once (1 to 8; default: the settings file's, else 1)"_s};
        convert << kChunkSeconds;
        convert << kAnalysisSeconds << machines() << fileList();
        convert << TCliOption{u"--progress"_s, u"text|json"_s,
                              u"json: one JSON object a line on standard output for each event (see the manual "
                              u"page) in place of the status lines"_s};
        convert << TCliOption{u"--quiet"_s, {}, u"print only the files that did not convert"_s};
        convert << TCliOption{u"--verbose"_s, {}, u"print the encoder's own lines too, on standard error"_s};
        m.insert(u"convert"_s, convert);
        QList<TCliOption> bat{
            {u"--out"_s, u"FILE"_s, u"the script to write; its extension (.bat or .sh) chooses the kind"_s},
            {u"--out-dir"_s, u"DIR"_s, u"the output folder of the conversions"_s}};
        // bat has its own --out (FILE) and no --out DIR. If a table ever held a name twice,
        // findOption would resolve it to the earlier entry.
        bat << conversionCommon() << policyAndLimits() << kAnalysisSeconds << kChunkSeconds << machines() << fileList();
        m.insert(u"bat"_s, bat);
        return m;
    }();
    return t;
}

// A linear search where the first match wins; it returns a pointer into the table, not a copy.
const TCliOption *findOption(const QList<TCliOption> &table, QStringView name)
{
    for (const TCliOption &o : table) {
        if (o.Name == name)
            return &o;
    }
    return nullptr;
}

} // namespace

const QList<TCliOption> &CliOptions(const QString &command)
{
    // Static, so the reference returned for an unknown command does not dangle.
    static const QList<TCliOption> none;
    const auto it = tables().constFind(command);
    return it == tables().constEnd() ? none : *it;
}

QStringList CliOptionCommands()
{
    // QMap keys come back sorted by name, not in insertion order.
    return tables().keys();
}

bool SplitCliArgs(const QString &command, const QStringList &args, QList<TCliArg> &options, QStringList &files,
                  QString &error)
{
    const QList<TCliOption> &table = CliOptions(command);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Everything after "--" is a file, even arguments that start with a dash.
        if (arg == "--"_L1) {
            files += args.mid(i + 1);
            break;
        }
        // A single-dash argument such as "-q" falls through to the lookup and is reported unknown,
        // since every name in these tables starts with "--".
        if (!arg.startsWith(u'-') || arg.size() == 1) {
            files << arg;
            continue;
        }
        // For "--jobs=4", eq is 6, so the name is "--jobs" and the value is "4". For "--=x", eq is
        // 2, so the whole argument is taken as the name and is reported unknown.
        const qsizetype eq = arg.startsWith("--"_L1) ? arg.indexOf(u'=') : -1;
        const QString name = eq > 2 ? arg.left(eq) : arg;
        const TCliOption *option = findOption(table, name);
        if (!option) {
            error = u"unknown option %1"_s.arg(name);
            return false;
        }
        TCliArg a{name, {}};
        if (option->Value.isEmpty()) {
            if (eq > 2) {
                error = u"%1 takes no value"_s.arg(name);
                return false;
            }
        } else if (eq > 2) {
            // "--jobs=" is accepted with an empty value; checking the value is left to the caller.
            a.Value = arg.mid(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument becomes the value even if it looks like an option, so "--out
            // --quiet" sets --out to "--quiet".
            a.Value = args.at(++i);
        } else {
            error = u"%1 needs a value"_s.arg(name);
            return false;
        }
        options << a;
    }
    return true;
}

QString WrapText(const QString &text, int width)
{
    QStringList out;
    for (const QString &line : text.split(u'\n')) {
        // A continuation lines up under an option's description (the text after a run of two blanks near
        // the start), else under the line's own indentation.
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == u' ')
            ++indent;
        qsizetype hang = indent;
        // The gap is searched only after the leading blanks and must fall in the first half of the
        // width. For "  --jobs N         convert…", indent is 2 and gap is 10, and hang then skips
        // the blanks to 19.
        if (const qsizetype gap = line.indexOf(u"  "_s, indent); gap > 0 && gap < width / 2) {
            hang = gap;
            while (hang < line.size() && line.at(hang) == u' ')
                ++hang;
        }
        QString rest = line;
        while (rest.size() > width) {
            // lastIndexOf searches backward from index width, so a blank exactly at width still
            // gives a head of at most width characters. A cut at or before hang would leave a line
            // holding only indentation.
            qsizetype cut = rest.lastIndexOf(u' ', width);
            if (cut <= hang)
                cut = rest.indexOf(u' ', width); // a word longer than the line stays whole
            if (cut < 0)
                break;
            QString head = rest.left(cut);
            while (head.endsWith(u' '))
                head.chop(1);
            out << head;
            // The remainder is trimmed and re-indented by hang blanks, so each continuation starts
            // under the description column.
            rest = QString(hang, u' ') + rest.mid(cut + 1).trimmed();
        }
        out << rest;
    }
    return out.join(u'\n');
}

QString CliOptionsHelp(const QString &command, int width)
{
    constexpr int kColumn = 19; // where the descriptions start
    QString text;
    for (const TCliOption &o : CliOptions(command)) {
        const QString head = u"  "_s + o.Name + (o.Value.isEmpty() ? QString() : u' ' + o.Value);
        QString line;
        // At least one blank must separate name and description. "  --jobs N" (10 characters) is
        // padded to column 19. "  --stall-seconds N" (19 characters) fails the test, so its
        // description starts on the next line, indented 19.
        if (head.size() + 1 < kColumn)
            line = head.leftJustified(kColumn, u' ') + o.Help;
        else
            line = head + u'\n' + QString(kColumn, u' ') + o.Help;
        text += WrapText(line, width) + u'\n';
    }
    return text;
}
