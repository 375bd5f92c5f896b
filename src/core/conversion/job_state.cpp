#include "core/conversion/job_state.h"

using namespace Qt::StringLiterals;

bool IsFinalStatus(TJobStatus s)
{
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
    return QString();
}
