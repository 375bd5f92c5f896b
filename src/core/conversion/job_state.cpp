/*
 * Turns a job's values into the texts of the list's status and chunk columns, taking every word
 * from the main string table. IsFinalStatus relies on the declaration order of TJobStatus.
 */
#include "core/conversion/job_state.h"

using namespace Qt::StringLiterals;

bool IsFinalStatus(TJobStatus s)
{
    // Done and every status declared after it count as final (Renamed through Aborted), so a
    // status added after Done becomes final too.
    return s >= TJobStatus::Done;
}

bool IsOkStatus(TJobStatus s)
{
    return s == TJobStatus::Done || s == TJobStatus::Renamed || s == TJobStatus::Overwritten ||
           s == TJobStatus::Skipped;
}

QString JobStatusText(const TJobState &job, const TMainModuleStrings &words)
{
    switch (job.Status) {
    case TJobStatus::Waiting:
        return QString();
    case TJobStatus::Analysing:
    case TJobStatus::Converting:
    case TJobStatus::Checking:
    case TJobStatus::Placing:
        return words.Converting;
    case TJobStatus::Done:
        return words.Done;
    case TJobStatus::Renamed:
        return words.OK_Renamed;
    case TJobStatus::Overwritten:
        return words.OK_Overwritten;
    case TJobStatus::Skipped:
        return words.Skipped;
    case TJobStatus::Refused:
        return words.Error;
    case TJobStatus::Failed:
        // A failure carrying an exit code shows it; one that has only a Reason and exit code 0
        // shows the bare word. Example: exit code 1 gives "Error (1)" with one pass and "Error =
        // 1" with two; an empty Reason with code 0 still gives "Error (0)".
        if (job.Reason.isEmpty() || job.ExitCode != 0) {
            const QString code = QString::number(job.ExitCode);
            if (job.Passes > 1)
                return words.Error + u" = "_s + code;
            return words.Error + u" ("_s + code + u')';
        }
        return words.Error;
    case TJobStatus::Stalled:
        return words.Error + u" - stalled (no output for %1 s)"_s.arg(job.StallSeconds);
    case TJobStatus::Unusable:
        return words.Error + u" - unusable output"_s;
    case TJobStatus::Aborted:
        return words.Aborted;
    }
    // Reached only when Status holds a value outside the listed enumerators.
    return QString();
}

QString ChunksText(const TJobState &job, const TMainModuleStrings &words)
{
    if (job.Chunks.isEmpty())
        return {};
    if (job.Joining)
        return words.ChunksJoining;
    // Done chunks are only counted, while running ones are listed with their 1-based number,
    // percent and machine. For example, index 2 at 41 % on host gives "#3 41 % @host".
    int done = 0;
    QStringList running;
    for (qsizetype i = 0; i < job.Chunks.size(); ++i) {
        const TChunkState &c = job.Chunks.at(i);
        if (c.Status == TChunkStatus::Done)
            ++done;
        if (c.Status != TChunkStatus::Running)
            continue;
        QString part = u'#' + QString::number(i + 1) + u' ' + QString::number(c.Percent) + u" %"_s;
        if (!c.Machine.isEmpty())
            part += u" @"_s + c.Machine;
        running << part;
    }
    // ChunksDone's two "%s" take the done count and the total, e.g. "2" and "6"; the running parts
    // follow after "; ".
    QString text = FormatLangStr(words.ChunksDone, QString::number(done), QString::number(job.Chunks.size()));
    if (!running.isEmpty())
        text += u"; "_s + running.join(u", "_s);
    return text;
}
