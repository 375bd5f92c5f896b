/*
 * Expresses a batch of conversion jobs as one GNU parallel run and reads back what that run
 * reports. BuildParallelArgFiles turns the jobs into three NUL-terminated buffers (transfer paths,
 * return paths, encoded ffmpeg runs). BuildParallelArgs makes parallel read these as linked
 * sources, and BuildParallelScript writes the same sources inline into a shell script. For each
 * job, a perl expression in the command template builds one `sh -c` call per run of
 * RemoteRunScript, which in turn execs the perl watchdog of RemoteRunWatch around ffmpeg. The
 * lease and cleanup commands work on remote job folders named by a run token, and the parsers read
 * the job log, tagged lines and -progress lines.
 */
#include "core/remote/parallel_jobs.h"

#include "core/conversion/command_line.h"
#include "core/support/text_cut.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Separates the arguments of one run; kRunSep separates a job's runs. BuildParallelArgFiles
// refuses any argument holding either byte, so the perl split in CommandTemplate always gives back
// the original words.
const char kArgSep = '\x1f';
const char kRunSep = '\x1e';

// perl's pack("H*", ...) turns this hex back into the same UTF-8 bytes, so quotes, backslashes or
// newlines in the text cannot end the perl string they are placed in.
QByteArray HexOf(const QString &s)
{
    return s.toUtf8().toHex();
}

// The per-job command, made by parallel from the three linked input sources. Every word is quoted by
// parallel's Q() for the shell of the machine the job runs on; the script and the local ffmpeg path
// travel hex-encoded so that no character of them can end the expression.
QString CommandTemplate(const QString &localFFmpeg, int stallSeconds)
{
    // {=3 ... =} is evaluated per job on input source 3, the job's runs; uq() stops parallel from
    // quoting the result, because every word is already quoted with Q(). $arg[1] and $arg[2] are
    // the transfer and return paths: "/v/in/./a.mkv" gives the local path "/v/in/a.mkv" and the
    // transferred name "file:a.mkv". split with -1 keeps trailing empty arguments, and the runs
    // are joined with "&&", so a second pass starts only after the first succeeds.
    return u"{=3 uq(); my $s=pack(\"H*\",\""_s + QString::fromLatin1(HexOf(RemoteRunScript(stallSeconds))) +
           u"\"); my $f=pack(\"H*\",\""_s + QString::fromLatin1(HexOf(localFFmpeg)) +
           u"\"); my ($ai,$ri,$ao,$ro)=($arg[1],$arg[1],$arg[2],$arg[2]);"
           u" $ai=~s:^(.*)/\\./:$1/:s; $ao=~s:^(.*)/\\./:$1/:s; $ri=~s:^.*/\\./:file\\::s; $ro=~s:^.*/\\./:file\\::s;"
           u" my @c; for my $r (split(/\\x1e/,$_)) { push(@c, join(\" \", \"sh\", \"-c\", Q($s), \"sh\","
           u" map { Q($_) } ($f,$ai,$ri,$ao,$ro,split(/\\x1f/,$r,-1)))); } $_=join(\" && \",@c); =}"_s;
}

// The return name is appended after "/./", so a slash, "." or ".." in it would change which path
// parallel brings back; control characters are refused as well.
bool PlainName(const QString &name)
{
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') &&
           !std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// "dir/./" for parallel: the part after "/./" is what travels; the root folder gives "/./".
QString TransferPrefix(const QString &dir)
{
    // Trailing slashes are stripped first: "/a/b/" gives "/a/b/./" and the root "/" gives "/./".
    QString d = dir;
    while (d.endsWith(u'/'))
        d.chop(1);
    return d + u"/./"_s;
}

} // namespace

// The child's stdout goes through the pipe and is printed again, so only stdout lines (ffmpeg's
// -progress, sent to pipe:1) re-arm the alarm; stderr passes through directly. A stall time of 0
// means alarm 0, which sets no alarm. On expiry the child gets TERM, then KILL 3 seconds later. A
// child ended by a signal exits with 128 plus the signal number, as a shell reports it.
QString RemoteRunWatch()
{
    // Runs the encoder with its progress lines passing through; first tells the machine's name, and ends
    // the encoder (exit code RemoteStalledExitCode) when it prints no progress for the given seconds.
    return u"$|=1; my $t=shift; print \"halvex-host=\", hostname(), \"\\n\"; pipe(my $r, my $w) or exit 127;"
           u" my $p=fork; defined $p or exit 127;"
           u" if (!$p) { close $r; open(STDOUT, \">&\", $w) or exit 127; exec { $ARGV[0] } @ARGV; exit 127 }"
           u" close $w; $SIG{ALRM}=sub { kill(\"TERM\", $p); sleep 3; kill(\"KILL\", $p);"
           u" print STDERR \"no progress for $t s: stopped\\n\"; exit %1 };"
           u" alarm $t; while (<$r>) { print; alarm $t } alarm 0; waitpid($p, 0);"
           u" exit($? & 127 ? 128 + ($? & 127) : $? >> 8)"_s.arg(RemoteStalledExitCode);
}

// The positional parameters are the local ffmpeg, local input, transferred input, local output and
// transferred output. PARALLEL_SSHLOGIN ":" marks a job on this machine, which uses the given
// ffmpeg and the absolute paths; a remote job uses ffmpeg from PATH and the transferred names. The
// loop rotates each remaining argument once through "$@" and replaces only words that equal a
// marker exactly, so names are only ever parameter values. A negative stall time is passed as 0.
QString RemoteRunScript(int stallSeconds)
{
    return u"f=ffmpeg; if [ \"$PARALLEL_SSHLOGIN\" = : ]; then f=$1; i=$2; o=$4; else i=$3; o=$5; fi; shift 5;"
           u" n=$#; while [ \"$n\" -gt 0 ]; do a=$1; shift; case $a in"
           u" "_s +
           RemoteInputMarker + u") a=$i ;; "_s + RemoteOutputMarker +
           u") a=$o ;; esac; set -- \"$@\" \"$a\"; n=$((n - 1)); done;"
           u" exec perl -MSys::Hostname -e "_s +
           ShellQuote(RemoteRunWatch()) + u' ' + QString::number(qMax(0, stallSeconds)) + u" \"$f\" \"$@\""_s;
}

bool BuildParallelArgFiles(const QList<TRemoteJob> &jobs, TParallelArgFiles &files, QString *error)
{
    files = {};
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    for (const TRemoteJob &job : jobs) {
        const qsizetype slash = job.Input.lastIndexOf(u'/');
        // lastIndexOf finds at least the leading slash. A trailing slash would leave an empty file
        // name, and a NUL would end the entry in parallel's --null input.
        if (!job.Input.startsWith(u'/') || slash == job.Input.size() - 1 || job.Input.contains(QChar(0)))
            return fail(u"not an absolute file name: \"%1\""_s.arg(CutForMessage(job.Input)));
        if (!job.ReturnDir.startsWith(u'/') || job.ReturnDir.contains(QChar(0)))
            return fail(u"not an absolute folder: \"%1\""_s.arg(CutForMessage(job.ReturnDir)));
        if (!PlainName(job.ReturnName))
            return fail(u"not a plain file name: \"%1\""_s.arg(CutForMessage(job.ReturnName)));
        if (job.Commands.isEmpty())
            return fail(u"no command for \"%1\""_s.arg(CutForMessage(job.Input)));
        QByteArrayList runs;
        for (const QStringList &args : job.Commands) {
            QByteArrayList run;
            for (const QString &a : args) {
                const QByteArray bytes = a.toUtf8();
                // The check is made on the UTF-8 bytes, because those are what the buffers hold
                // and what parallel's perl splits.
                if (bytes.contains(kArgSep) || bytes.contains(kRunSep) || bytes.contains('\0'))
                    return fail(u"an encoder argument holds a control character: \"%1\""_s.arg(CutForMessage(a)));
                run << bytes;
            }
            runs << run.join(kArgSep);
        }
        // Example: "/v/in/a.mkv" gives "/v/in/./a.mkv" and "/a.mkv" gives "/./a.mkv". Each job
        // adds one entry to each of the three buffers, in the same order, and that order is what
        // links them.
        files.Inputs += (TransferPrefix(job.Input.left(slash)) + job.Input.mid(slash + 1)).toUtf8() + '\0';
        files.Returns += (TransferPrefix(job.ReturnDir) + job.ReturnName).toUtf8() + '\0';
        files.Commands += runs.join(kRunSep) + '\0';
    }
    return true;
}

QStringList BuildParallelArgs(const TParallelSetup &setup, const QString &inputsFile, const QString &returnsFile,
                              const QString &commandsFile)
{
    // --tagstring {#} puts the job's sequence number and a tab before each output line, which
    // SplitTaggedLine reads back; --null expects the NUL-terminated entries.
    QStringList a{u"--will-cite"_s, u"--null"_s, u"--line-buffer"_s, u"--tagstring"_s, u"{#}"_s};
    for (const TSshLogin &login : setup.Logins)
        a << u"--sshlogin"_s << login.ParallelArg();
    a << u"--workdir"_s << setup.WorkDir << u"--transferfile"_s << u"{1}"_s << u"--return"_s << u"{2}"_s
      << u"--cleanup"_s << u"--joblog"_s << setup.JobLog;
    // 1 is parallel's own default, so the flag is given only for more tries.
    if (setup.Retries > 1)
        a << u"--retries"_s << QString::number(setup.Retries);
    // "::::" reads the first file as a source, and "::::+" links each further file to it entry by
    // entry instead of combining every pair.
    a << CommandTemplate(setup.LocalFFmpeg, setup.StallSeconds) << u"::::"_s << inputsFile << u"::::+"_s << returnsFile
      << u"::::+"_s << commandsFile;
    return a;
}

QByteArray BuildParallelScript(const TParallelSetup &setup, const QList<TRemoteJob> &jobs, QString *error)
{
    TParallelArgFiles files;
    if (!BuildParallelArgFiles(jobs, files, error))
        return {};
    QStringList args{u"parallel"_s};
    args += BuildParallelArgs(setup, {}, {}, {});
    // The sources go inline: drop the three "::::" pairs and write ":::" / ":::+" with each value.
    args.resize(args.size() - 6);
    args.removeAll(u"--null"_s);
    // Each buffer ends with a NUL, so its split ends with one empty element; the loop below stops
    // before it.
    const QList<QByteArray> sources[3] = {files.Inputs.split('\0'), files.Returns.split('\0'),
                                          files.Commands.split('\0')};
    const char *const seps[3] = {":::", ":::+", ":::+"};
    QStringList lines{u"#!/bin/sh"_s};
    QStringList dirs;
    // Each return folder is created once, in first-seen order, before parallel runs.
    for (const TRemoteJob &job : jobs) {
        if (!dirs.contains(job.ReturnDir))
            dirs << job.ReturnDir;
    }
    for (const QString &dir : std::as_const(dirs))
        lines << u"mkdir -p -- "_s + ShellQuote(dir);
    QStringList quoted;
    for (const QString &a : std::as_const(args))
        quoted << ShellQuote(a);
    QString cmd = quoted.join(u' ');
    for (int s = 0; s < 3; ++s) {
        cmd += u" \\\n  "_s + QLatin1String(seps[s]);
        for (qsizetype i = 0; i + 1 < sources[s].size(); ++i)
            cmd += u' ' + ShellQuote(QString::fromUtf8(sources[s].at(i)));
    }
    // parallel's exit status is kept so the moves below always run and the script still exits with
    // that status.
    lines << QString() << cmd + u"\nstatus=$?"_s << QString();
    for (const TRemoteJob &job : jobs) {
        const QString arrived = ShellQuote(job.ReturnDir + u'/' + job.ReturnName);
        // Only an output that arrived non-empty is moved over the final name.
        lines << u"[ -s %1 ] && mv -f -- %1 %2"_s.arg(arrived, ShellQuote(job.Output));
    }
    lines << u"exit $status"_s;
    return ShellScriptBytes(lines);
}

QString RemoteJobFolder(const QString &token)
{
    // parallel replaces {#} with the job's sequence number, so the run token "k3" and job 7 give
    // the folder "k3-7".
    return u".halvex-jobs/"_s + token + u"-{#}"_s;
}

QString RemoteCleanupCommand(const QString &token)
{
    // rmdir removes the shared folder only when it is empty, and the final true makes the command
    // succeed either way.
    return u"rm -rf .halvex-jobs/"_s + token + u"-* .halvex-jobs/"_s + token +
           u".run; rmdir .halvex-jobs 2>/dev/null; true"_s;
}

QString RemoteLeaseCommand(const QString &token)
{
    // A process is told apart from a later one with the same id by its start time (field 22 of
    // /proc/PID/stat, the 20th after the name in parentheses). Where /proc is missing both sides read
    // empty and every run counts as alive: nothing is removed. Single quotes hold the script for the
    // login shell, so it has none of its own and no backslash.
    const QString stat = u"sed \"s/.*) //\" /proc/%1/stat 2>/dev/null | cut -d\" \" -f20"_s;
    // Lease files whose process is gone, or whose pid now has another start time, have their
    // token's folders removed. The own "pid start-time" line goes through a .new file and mv, so a
    // reader never sees it half written. $$ is this sh, which stays alive while read waits; only
    // the line "end" removes the own lease file.
    return u"sh -c 'mkdir -p .halvex-jobs && cd .halvex-jobs || exit 1;"
           u" for r in *.run; do [ -f \"$r\" ] || continue; t=${r%.run}; p=; s=; read p s < \"$r\";"
           u" case $p in \"\"|*[!0-9]*) continue ;; esac;"
           u" [ \"$("_s +
           stat.arg(u"$p"_s) +
           u")\" = \"$s\" ] && continue; rm -rf -- \"$t\"-* \"$r\"; done;"
           u" echo \"$$ $("_s +
           stat.arg(u"$$"_s) + u")\" > "_s + token + u".run.new && mv -f "_s + token + u".run.new "_s + token +
           u".run || exit 1; x=; read x; [ \"$x\" = end ] || exit 0; rm -f "_s + token +
           u".run; cd .. && rmdir .halvex-jobs 2>/dev/null; true'"_s;
}

QList<TJobLogEntry> ParseJobLog(const QByteArray &text)
{
    // The columns are Seq, Host, Starttime, Runtime (space-padded), Send, Receive, Exitval (may be
    // -1), Signal; the command after them is not read. The header fails \d+, and a line torn
    // before the tab after Signal does not match either.
    static const QRegularExpression re(uR"(^(\d+)\t([^\t]*)\t([\d.]+)\t *([\d.]+)\t(\d+)\t(\d+)\t(-?\d+)\t(\d+)\t)"_s);
    QList<TJobLogEntry> entries;
    for (const QByteArray &raw : text.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        TJobLogEntry e;
        e.Seq = m.captured(1).toInt();
        e.Host = m.captured(2);
        e.StartTime = m.captured(3).toDouble();
        e.Runtime = m.captured(4).toDouble();
        e.Sent = m.captured(5).toLongLong();
        e.Received = m.captured(6).toLongLong();
        e.ExitValue = m.captured(7).toInt();
        e.Signal = m.captured(8).toInt();
        entries << e;
    }
    return entries;
}

bool SplitTaggedLine(const QByteArray &line, int &seq, QByteArray &rest)
{
    const qsizetype tab = line.indexOf('\t');
    // A tab at position 0 means an empty tag; {#} starts at 1, so zero and negative numbers are
    // refused as well. On false, seq and rest are left unchanged.
    if (tab <= 0)
        return false;
    bool ok = false;
    const int n = line.left(tab).toInt(&ok);
    if (!ok || n <= 0)
        return false;
    seq = n;
    rest = line.mid(tab + 1);
    return true;
}

double ProgressSeconds(const QByteArray &line, bool *ended)
{
    // Trimming lets a trailing CR or space still match. "progress=end" returns -1 too, after
    // setting `ended`.
    const QByteArray l = line.trimmed();
    if (l == "progress=end" && ended)
        *ended = true;
    for (const char *key : {"out_time_us=", "out_time_ms="}) {
        if (l.startsWith(key)) {
            bool ok = false;
            const qint64 us = l.mid(qstrlen(key)).toLongLong(&ok);
            // Both keys carry microseconds: "out_time_us=1500000" gives 1.5. A value that is not a
            // non-negative integer gives -1.
            return ok && us >= 0 ? double(us) / 1e6 : -1;
        }
    }
    return -1;
}
