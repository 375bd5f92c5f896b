/*
 * Turns the events of whichever attached batch is running into the signals that the progress
 * window, the file list and the main window consume: label markup, bar percents, row statuses,
 * captions and titles. attach routes each batch's signals to private handlers. onBusyChanged(true)
 * resets the per-run state and onStarted stores the batch's settings. onJobChanged then keeps each
 * row's last state in m_jobs and dispatches to jobStarted, jobProgressed or jobFinished by
 * comparing it with the state before. With one slot every job is shown; with several, m_focusedRow
 * and m_runningRows pick the file that the labels and memo follow.
 */
#include "gui/conversion/batch_presenter.h"

#include "core/conversion/batch_figures.h"
#include "core/conversion/encoder_output.h"
#include "gui/conversion/progress_texts.h"

using namespace Qt::StringLiterals;

TBatchPresenter::TBatchPresenter(const TAppParams &params, const TAppStrings &strings, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_strings(strings)
{}

// errorEntryAdded is passed on signal to signal, unchanged; every other event goes through a
// handler that decides what the windows show.
void TBatchPresenter::attach(TBatch *batch)
{
    connect(batch, &TBatch::busyChanged, this, &TBatchPresenter::onBusyChanged);
    connect(batch, &TBatch::started, this, &TBatchPresenter::onStarted);
    connect(batch, &TBatch::jobChanged, this, &TBatchPresenter::onJobChanged);
    connect(batch, &TBatch::batchChanged, this, &TBatchPresenter::onBatchChanged);
    connect(batch, &TBatch::phaseChanged, this, &TBatchPresenter::onPhase);
    connect(batch, &TBatch::note, this, &TBatchPresenter::onNote);
    connect(batch, &TBatch::errorEntryAdded, this, &TBatchPresenter::errorEntryAdded);
    connect(batch, &TBatch::finished, this, &TBatchPresenter::onFinished);
}

// Only the start of a run resets state; the end keeps m_jobs and m_shownConsole so that onFinished
// can still filter and show the last console. Setting m_lastBatchPercent to -1 makes the first
// batch percent always count as a change.
void TBatchPresenter::onBusyChanged(bool busy)
{
    if (busy) {
        m_running = true;
        m_batch = {};
        m_jobs.clear();
        m_runningRows.clear();
        m_focusedRow = -1;
        m_lastBatchPercent = -1;
        m_shownConsole.clear();
        m_notes.clear();
        Q_EMIT errorLogCaption(m_strings.Errors.Caption);
    }
    Q_EMIT busyChanged(busy);
}

// The whole TBatchState is replaced here, while onBatchChanged later overwrites only its running
// figures. The window opens only when something is checked and no script is being written, and the
// bar's visibility is set only for local runs, where it is hidden for audio-only output.
void TBatchPresenter::onStarted(const TBatchState &state)
{
    m_batch = state;
    Q_EMIT progressChanged(0);
    Q_EMIT abortCaption(m_strings.Main.Abort);
    if (state.CheckedCount > 0 && !state.Script) {
        Q_EMIT showProgressWindow();
        if (!state.Remote)
            Q_EMIT progressBarVisible(!state.AudioOnly);
    }
}

void TBatchPresenter::onPhase(TBatchPhase phase, int files, int machines)
{
    // For the converting phase, files 5 and machines 2 fill the two placeholders of
    // ConvertingOnMachines; the result is escaped because the status label takes markup.
    QString text;
    switch (phase) {
    case TBatchPhase::Preparing:
        text = m_strings.Main.PleaseWait;
        break;
    case TBatchPhase::CheckingMachines:
        text = m_strings.Main.CheckingMachines;
        break;
    case TBatchPhase::Converting:
        text = FormatLangStr(m_strings.Main.ConvertingOnMachines, QString::number(files), QString::number(machines));
        break;
    }
    Q_EMIT statusLabel(text.toHtmlEscaped());
}

// Notes build up over the whole run and the complete list is sent each time; the announce flag
// plays no part here.
void TBatchPresenter::onNote(const QString &text, bool)
{
    m_notes << text;
    Q_EMIT memoText(m_notes.join(u'\n'));
}

void TBatchPresenter::onJobChanged(const TJobState &job)
{
    // A row not yet stored comes back from value() as a default TJobState, so before always exists
    // for the comparisons below.
    const TJobState before = m_jobs.value(job.Row);
    m_jobs.insert(job.Row, job);
    // A job counts as started on its first report with a status other than Waiting, judged against
    // the stored state for its row.
    const bool first = before.Status == TJobStatus::Waiting && job.Status != TJobStatus::Waiting;
    if (first) {
        m_runningRows << job.Row;
        // The first file to start takes the focus; with one slot the focus moves to each new file
        // as it starts.
        if (m_focusedRow < 0 || m_batch.Slots == 1)
            m_focusedRow = job.Row;
    }
    const bool shown = isShown(job.Row);
    if (first)
        jobStarted(job, shown);
    // A final status ends the handling here, so no progress figures are shown after a file is
    // through.
    if (IsFinalStatus(job.Status)) {
        jobFinished(job, before, shown);
        return;
    }
    // Remote jobs have no output-label handling; every change goes straight to the progress
    // figures.
    if (m_batch.Remote) {
        jobProgressed(job, before, shown);
        return;
    }
    // When the output name first appears for the shown file, its bar drops to 0, the output label
    // names the file, the memo clears and the status waits for the tool.
    if (before.Output.isEmpty() && !job.Output.isEmpty() && shown) {
        showPercent(job, 0);
        Q_EMIT outputLabel(OutputLabelMarkup(job.Output, false));
        Q_EMIT memoText(QString());
        Q_EMIT statusLabel(m_strings.Main.PleaseWait.toHtmlEscaped());
    }
    // A pass that begins shows nothing until its tool prints.
    if (job.Status == TJobStatus::Converting && before.Status == TJobStatus::Converting && before.Pass == job.Pass)
        jobProgressed(job, before, shown);
}

void TBatchPresenter::jobStarted(const TJobState &job, bool shown)
{
    if (m_batch.Remote) {
        if (!m_batch.Script)
            Q_EMIT rowStatus(job.Row, m_strings.Main.Converting);
        return;
    }
    if (shown)
        Q_EMIT inputLabel(job.Input);
    if (job.Status == TJobStatus::Analysing && !m_batch.Script)
        Q_EMIT rowStatus(job.Row, m_strings.Main.Converting);
}

// percentChanged ignores a zero percent and audio-only output, so a report of 42 after 41 counts,
// while a fresh pass at 0 leaves the old figure standing; a change in the chunk text counts on its
// own. Remote rows get "Converting 42 %" and a line with the machine; one local slot moves only
// the bar; several slots update the job line, the row status and, for the shown file, the bar.
void TBatchPresenter::jobProgressed(const TJobState &job, const TJobState &before, bool shown)
{
    const int percent = job.Figures.PassPercent;
    // Which chunks of a file run, and where, belongs beside its speed.
    const QString chunks = ChunksText(job, m_strings.Main);
    const bool chunksChanged = chunks != ChunksText(before, m_strings.Main);
    const bool percentChanged =
        (percent > 0 && !m_batch.AudioOnly && percent != before.Figures.PassPercent) || chunksChanged;
    // The chunk text follows the speed after two blanks; with several slots this is where the
    // chunks are shown.
    const QString speed = chunks.isEmpty() ? job.Figures.SpeedText : job.Figures.SpeedText + u"  "_s + chunks;
    if (m_batch.Remote) {
        if (percentChanged)
            Q_EMIT rowStatus(job.Row, u"%1 %2 %"_s.arg(m_strings.Main.Converting).arg(percent));
        // The list of running files names the machine that runs each one.
        if (percentChanged || job.Figures.SpeedText != before.Figures.SpeedText ||
            job.Figures.Machine != before.Figures.Machine) {
            const QString where = job.Figures.Machine.isEmpty() ? QString() : u"  "_s + job.Figures.Machine;
            Q_EMIT jobProgress(job.Row, job.Input, percent, speed + where);
        }
        return;
    }
    if (m_batch.Slots == 1) {
        if (percentChanged)
            showPercent(job, percent);
    } else {
        if (percentChanged || job.Figures.SpeedText != before.Figures.SpeedText)
            Q_EMIT jobProgress(job.Row, job.Input, percent, speed);
        if (percentChanged) {
            Q_EMIT rowStatus(job.Row, m_strings.Main.Converting + u' ' + QString::number(percent) + u" %"_s);
            if (shown)
                Q_EMIT progressChanged(percent);
        }
    }
    // With one slot the chunks get their own escaped line under the status line; with several they
    // are already in the job line.
    if (shown) {
        m_shownConsole = job.Console;
        Q_EMIT statusLabel(chunks.isEmpty() || m_batch.Slots > 1
                               ? statusLine(job)
                               : statusLine(job) + u"<br>"_s + chunks.toHtmlEscaped());
        Q_EMIT memoText(memo(job));
    }
}

void TBatchPresenter::jobFinished(const TJobState &job, const TJobState &before, bool shown)
{
    const QString text = JobStatusText(job, m_strings.Main);
    const bool script = m_batch.Script;
    // ok leaves Skipped out, so a skipped file in the last branch neither moves the bar to 100 nor
    // is coloured as converted.
    const bool ok = IsOkStatus(job.Status) && job.Status != TJobStatus::Skipped;
    if (m_batch.Remote) {
        if (!script)
            Q_EMIT rowStatus(job.Row, text);
        // For remote rows a skipped file counts as done fine, because IsOkStatus alone decides the
        // flag.
        Q_EMIT rowDone(job.Row, job.Input, job.Output, text, IsOkStatus(job.Status));
    } else if (job.Status == TJobStatus::Skipped) {
        if (!script)
            Q_EMIT rowStatus(job.Row, text);
        if (shown) {
            Q_EMIT statusLabel(text.toHtmlEscaped());
            Q_EMIT outputLabel(OutputLabelMarkup(job.Output, true));
        }
        Q_EMIT rowDone(job.Row, job.Input, job.Output, text, true);
    } else if (job.Status == TJobStatus::Refused) {
        if (shown)
            Q_EMIT statusLabel(StatusMarkup(text, m_params.ColorError));
        Q_EMIT rowStatus(job.Row, text);
        Q_EMIT rowDone(job.Row, job.Input, job.Output, text, false);
    } else {
        // The memo is swapped for the full console only for stalled or unusable files and for
        // failures with a nonzero exit code.
        const bool recorded = job.Status == TJobStatus::Stalled || job.Status == TJobStatus::Unusable ||
                              (job.Status == TJobStatus::Failed && job.ExitCode != 0);
        if (shown && recorded)
            Q_EMIT memoText(job.Console.join(u'\n'));
        // Another batch finished a file of the planned name meanwhile: the output label names the one taken.
        if (shown && !before.Output.isEmpty() && job.Output != before.Output)
            Q_EMIT outputLabel(OutputLabelMarkup(job.Output, false));
        // A file that failed keeps the bar where the tool left it.
        if (shown && ok)
            showPercent(job, 100);
        if (shown)
            Q_EMIT statusLabel(StatusMarkup(text, ok ? m_params.ColorOK : m_params.ColorError));
        if (!script)
            Q_EMIT rowStatus(job.Row, text);
        Q_EMIT rowDone(job.Row, job.Input, job.Output, text, ok);
    }

    // With several slots or remotely the job line goes away; if it held the focus, the earliest
    // started file still running takes it. For example, with rows 3, 5 and 7 running and 3
    // finishing, the labels switch to 5, or the focus becomes -1 when none is left.
    m_runningRows.removeOne(job.Row);
    // The console kept for onFinished becomes the finished file's own, but only if it ever
    // started.
    if (shown && job.Started)
        m_shownConsole = job.Console;
    if (m_batch.Slots > 1 || m_batch.Remote)
        Q_EMIT jobEnded(job.Row);
    if (job.Row == m_focusedRow && m_batch.Slots > 1 && !m_batch.Remote) {
        m_focusedRow = m_runningRows.isEmpty() ? -1 : m_runningRows.first();
        if (m_focusedRow >= 0)
            showJob(m_jobs.value(m_focusedRow));
    }
}

// Picks from the list are ignored with one slot, for the row already focused, and for rows that
// are not running, so a finished row can never be picked.
void TBatchPresenter::setFocusedRow(int row)
{
    if (m_batch.Slots == 1 || row == m_focusedRow || !m_runningRows.contains(row))
        return;
    m_focusedRow = row;
    showJob(m_jobs.value(row));
}

// Replays a job's whole view at once: focus, names, its console, the bar at its pass percent, and
// the status line, or "please wait" if it has not started.
void TBatchPresenter::showJob(const TJobState &job)
{
    Q_EMIT focusedRowChanged(job.Row);
    Q_EMIT inputLabel(job.Input);
    if (!job.Output.isEmpty())
        Q_EMIT outputLabel(OutputLabelMarkup(job.Output, false));
    m_shownConsole = job.Console;
    Q_EMIT progressChanged(job.Figures.PassPercent);
    Q_EMIT statusLabel(job.Started ? statusLine(job) : m_strings.Main.PleaseWait.toHtmlEscaped());
    Q_EMIT memoText(memo(job));
}

// The bar always moves; the captions and the window title follow it only while a one-slot local
// run converts, is not audio-only and is not writing a script.
void TBatchPresenter::showPercent(const TJobState &job, int percent)
{
    Q_EMIT progressChanged(percent);
    // One file at a time: the captions follow its bar, so that they never show the figure of another file.
    // Several at once: they show the batch's figures instead.
    if (m_batch.Slots == 1 && m_running && !m_batch.AudioOnly && !m_batch.Script) {
        Q_EMIT progressCaption(m_strings.Progress.lblProgress + u' ' + QString::number(percent) + u'%');
        Q_EMIT applicationTitle(ProgressTitleText(job.FileNo, m_batch.CheckedCount, percent));
    }
}

// A pass number below 1 is shown as 1, and the pass part of the line counts only when the job has
// more than one pass.
QString TBatchPresenter::statusLine(const TJobState &job) const
{
    const TProgressModuleStrings &p = m_strings.Progress;
    const TStatusWords words{p.ConvertingFile,   p.Conversion_Pass,
                             p.Conversion_Speed, p.Conversion_FramesPerSecond,
                             p.Conversion_Frame, p.Bytes};
    const TStatusContext ctx{job.FileNo,     m_batch.CheckedCount,  job.AudioOnly,
                             job.Passes > 1, std::max(1, job.Pass), quint32(job.Figures.FrameCount)};
    return StatusLineText(ctx, job.Figures, words);
}

QString TBatchPresenter::memo(const TJobState &job) const
{
    return MemoText(job.Console, m_hide, job.Figures.PassPercent, m_strings.Main.PleaseWait);
}

// The figures are always stored and forwarded. Captions change only when the percent differs from
// the last one shown and the run is remote, or local with several slots and not audio-only. A
// one-slot local run is captioned by showPercent instead, and only remotely does the batch percent
// drive the bar.
void TBatchPresenter::onBatchChanged(const TBatchState &state)
{
    const bool remote = m_batch.Remote || state.Remote;
    m_batch.Percent = state.Percent;
    m_batch.ElapsedMs = state.ElapsedMs;
    m_batch.LeftMs = state.LeftMs;
    m_batch.FileNo = state.FileNo;
    Q_EMIT batchProgress(state.Percent, state.ElapsedMs, state.LeftMs);
    if (state.Percent == m_lastBatchPercent || (!remote && (m_batch.Slots == 1 || m_batch.AudioOnly)))
        return;
    m_lastBatchPercent = state.Percent;
    if (remote)
        Q_EMIT progressChanged(state.Percent);
    Q_EMIT progressCaption(BatchProgressCaption(m_strings.Progress.lblProgress, state.Percent, state.LeftMs));
    Q_EMIT applicationTitle(ProgressTitleText(state.FileNo, m_batch.CheckedCount, state.Percent));
}

// Remote runs always switch Abort to Close, local ones only when they finished. The local console
// is filtered before it is shown. The error log opens for a remote run unless it wrote a script,
// and for a local one unless it was force-terminated. finished goes out last, after the captions
// are reset.
void TBatchPresenter::onFinished(const TBatchResult &result, const TBatchState &state)
{
    const bool remote = m_batch.Remote || state.Remote;
    if (remote || result.Finished)
        Q_EMIT abortCaption(m_strings.Main.Close);
    if (!remote) {
        FilterEncoderOutput(m_shownConsole);
        Q_EMIT memoText(m_shownConsole.join(u'\n'));
    }
    m_running = false;
    Q_EMIT applicationTitle(AppCaption());
    Q_EMIT progressCaption(m_strings.Progress.Caption);
    if ((remote || result.Finished) && result.Errors > 0) {
        if (remote ? !m_batch.Script : !result.ForceTerminated)
            Q_EMIT showErrorLog();
        Q_EMIT errorLogCaption(ErrorLogCaption(m_strings.Errors.Caption, result.Errors));
    }
    Q_EMIT finished(result);
}
