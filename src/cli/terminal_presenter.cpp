/*
 * Turns a batch's signals into terminal output: each finished file's result line on standard
 * output, and on standard error either one live line redrawn in place or occasional plain status
 * lines. attach connects the batch's started, jobChanged, batchChanged, note and finished signals.
 * onJobChanged tracks running jobs and holds result lines by row, flushDone releases them in row
 * order, and onFinished prints whatever is left. Each write to standard error first calls
 * clearLive so text never lands on the live line, then redraws it.
 */
#include "cli/terminal_presenter.h"

#include "core/conversion/batch_figures.h"

#include <QFileInfo>

#include <algorithm>

#include <cstdio>

using namespace Qt::StringLiterals;

// A negative value means unknown, e.g. -1 gives "--:--".
QString TerminalClock(qint64 ms)
{
    return ms < 0 ? u"--:--"_s : FormatClock(ms);
}

QString PlainFileStatusLine(const TJobState &job, int files)
{
    QString line = QFileInfo(job.Input).fileName();
    // The "[n/m]" count appears only when both the file number and the total are positive.
    if (job.FileNo > 0 && files > 0)
        line += u" [%1/%2]"_s.arg(job.FileNo).arg(files);
    QStringList parts;
    if (job.Status == TJobStatus::Checking)
        parts << u"checking"_s;
    // An audio-only file has no frame count to measure against.
    if (!job.AudioOnly)
        parts << u"%1 %"_s.arg(job.Figures.Percent);
    if (!job.Figures.SpeedText.isEmpty())
        parts << job.Figures.SpeedText;
    if (job.Figures.TimeLeftMs >= 0)
        parts << TerminalClock(job.Figures.TimeLeftMs) + u" left"_s;
    if (!job.Figures.Machine.isEmpty())
        parts << u"on "_s + job.Figures.Machine;
    return line + u": "_s + parts.join(u", "_s);
}

QString PlainBatchStatusLine(const TBatchState &state)
{
    // Converted, failed and skipped files all count as through, e.g. 2 converted, 1 failed and 0
    // skipped of 5 gives "3 of 5 files through".
    QString line =
        u"Batch: %1 of %2 files through, %3 %, %4 elapsed"_s.arg(state.Converted + state.Failed + state.Skipped)
            .arg(state.CheckedCount)
            .arg(state.Percent)
            .arg(TerminalClock(state.ElapsedMs));
    if (state.LeftMs >= 0)
        line += u", "_s + TerminalClock(state.LeftMs) + u" left"_s;
    return line;
}

TTerminalPresenter::TTerminalPresenter(const TAppStrings &strings, bool live, bool quiet, bool verbose, QObject *parent)
    : QObject(parent)
    , m_strings(strings)
    , m_live(live && !quiet)
    , m_quiet(quiet)
    , m_verbose(verbose)
    , m_out(stdout)
    , m_err(stderr)
    , m_plain(!live && !quiet)
{}

void TTerminalPresenter::attach(TBatch *batch, const QStringList &inputs)
{
    m_inputs = inputs;
    // The started state carries Script, which turns off result lines, the live line and plain
    // status for the rest of the run.
    connect(batch, &TBatch::started, this, [this](const TBatchState &s) {
        m_batch = s;
        m_script = s.Script;
    });
    connect(batch, &TBatch::jobChanged, this, &TTerminalPresenter::onJobChanged);
    connect(batch, &TBatch::batchChanged, this, &TTerminalPresenter::onBatchChanged);
    // Notes not flagged to announce are dropped here.
    connect(batch, &TBatch::note, this, [this](const QString &text, bool announce) {
        if (announce && !m_quiet)
            message(text);
    });
    connect(batch, &TBatch::finished, this,
            [this](const TBatchResult &, const TBatchState &state) { onFinished(state); });
}

void TTerminalPresenter::message(const QString &text)
{
    clearLive();
    m_err << "halvex-cli: " << text << Qt::endl;
    redraw(true);
}

void TTerminalPresenter::onJobChanged(const TJobState &job)
{
    // Rows stay sorted so flushDone can release result lines in the order given; a row seen again
    // is not added twice.
    if (!m_order.contains(job.Row)) {
        m_order << job.Row;
        std::sort(m_order.begin(), m_order.end());
    }
    if (m_verbose) {
        // The last line may still be rewritten by the encoder (its progress line) until the run ends.
        qsizetype &shown = m_consoleShown[job.Row];
        // Clamps the count if the console list got shorter, so the loop below never starts past
        // its end.
        shown = qMin(shown, job.Console.size());
        const qsizetype complete = IsFinalStatus(job.Status) ? job.Console.size() : job.Console.size() - 1;
        if (shown < complete) {
            clearLive();
            for (; shown < complete; ++shown)
                m_err << QFileInfo(job.Input).fileName() << ": " << job.Console.at(shown) << '\n';
            m_err.flush();
        }
    }
    if (!IsFinalStatus(job.Status)) {
        // A job not yet final replaces its earlier state, which feeds the live line and the plain
        // status.
        m_running.insert(job.Row, job);
        redraw();
        plainFileStatus(job);
        return;
    }
    m_running.remove(job.Row);
    m_ended.insert(job.Row);
    // A quiet run gives a successful file an empty line: the row still counts as through so later
    // rows can flush, but nothing prints. In script mode no entry is made, so flushDone stops at
    // that row.
    if (m_quiet && IsOkStatus(job.Status))
        m_doneLines.insert(job.Row, QString());
    else if (!m_script)
        m_doneLines.insert(job.Row, JobStatusText(job, m_strings.Main) + u": "_s + job.Input + u" -> "_s + job.Output);
    flushDone();
}

void TTerminalPresenter::flushDone()
{
    // Files that convert at once end in any order; their lines come out in the order of the files given.
    clearLive();
    // Only the leading run of finished rows is released: rows 0, 1, 2 with 1 and 2 done but 0
    // running print nothing until row 0 ends, then all three in order.
    while (!m_order.isEmpty() && m_doneLines.contains(m_order.first())) {
        const QString line = m_doneLines.take(m_order.takeFirst());
        if (!line.isEmpty())
            m_out << line << '\n';
    }
    m_out.flush();
    redraw(true);
}

void TTerminalPresenter::onBatchChanged(const TBatchState &state)
{
    m_batch = state;
    redraw();
    plainBatchStatus();
}

void TTerminalPresenter::plainFileStatus(const TJobState &job)
{
    // Plain lines are only for a pipe or a log, never in quiet, live or script mode.
    if (!m_plain || m_script)
        return;
    const bool running = job.Status == TJobStatus::Converting || job.Status == TJobStatus::Checking;
    PlainShown &shown = m_plainShown[job.Row];
    if (!shown.Started) {
        // A row's first plain line is "Started", written once it is converting, checking or
        // flagged Started; that also starts the row's clock.
        if (!running && !job.Started)
            return; // analysed ahead of its turn, or still waiting for a slot
        shown.Started = true;
        shown.Clock.start();
        QString line = u"Started"_s;
        if (job.FileNo > 0 && m_batch.CheckedCount > 0)
            line += u" [%1/%2]"_s.arg(job.FileNo).arg(m_batch.CheckedCount);
        m_err << line << ": " << job.Input << Qt::endl;
        return;
    }
    if (!running)
        return;
    // A pipe or a log reads every line: one per tenth of the file, or one every few seconds while a slow file
    // (or one without a frame count) crawls.
    const bool hasFigures = job.Figures.Percent > 0 || job.Figures.Speed > 0;
    // An audio-only file has step -1, so its progress is never news; only the five-second clock or
    // a change of machine gives it a line.
    const int step = job.AudioOnly ? -1 : job.Figures.Percent / 10;
    const bool moved = job.Figures.Machine != shown.Machine;
    // At 34 % the step is 3; if step 3 was already told, the machine is the same and under 5 s
    // have passed, nothing is written, while reaching 40 % (step 4) writes at once.
    if ((!hasFigures && !moved) || (!moved && step <= shown.PercentStep && shown.Clock.elapsed() < 5000))
        return;
    // qMax keeps the told step from going back should the percentage drop.
    shown.PercentStep = qMax(shown.PercentStep, step);
    shown.Machine = job.Figures.Machine;
    shown.Clock.start();
    m_err << PlainFileStatusLine(job, m_batch.CheckedCount) << Qt::endl;
}

void TTerminalPresenter::plainBatchStatus()
{
    if (!m_plain || m_script)
        return;
    const int through = m_batch.Converted + m_batch.Failed + m_batch.Skipped;
    // The clock starts on the first call, so the ten-second timing runs from the first batch
    // update.
    if (!m_plainBatchClock.isValid())
        m_plainBatchClock.start();
    // A line when a file is through, and every ten seconds while the figures move.
    const bool news = through != m_plainThrough;
    // A changed percentage alone needs ten seconds since the last line; a newly finished file
    // writes at once.
    const bool moved = m_batch.Percent != m_plainBatchPercent && m_plainBatchClock.elapsed() >= 10000;
    if (!news && !moved)
        return;
    m_plainThrough = through;
    m_plainBatchPercent = m_batch.Percent;
    m_plainBatchClock.start();
    m_err << PlainBatchStatusLine(m_batch) << Qt::endl;
}

void TTerminalPresenter::redraw(bool force)
{
    // Nothing is drawn while no job runs, so after clearLive the line stays gone once the last job
    // ends.
    if (!m_live || m_script || m_running.isEmpty())
        return;
    // The tool prints many times a second; a terminal needs a few redraws a second at most.
    if (!force && m_drawClock.isValid() && m_drawClock.elapsed() < 200)
        return;
    m_drawClock.start();
    QString line = u"[%1/%2] %3 %  %4 left"_s.arg(m_batch.Converted + m_batch.Failed + m_batch.Skipped)
                       .arg(m_batch.CheckedCount)
                       .arg(m_batch.Percent)
                       .arg(TerminalClock(m_batch.LeftMs));
    for (const TJobState &j : std::as_const(m_running)) {
        // Names are cut to 30 characters and the whole line to 200 below, so the carriage-return
        // redraw usually stays on one row.
        QString part = u" | "_s + QFileInfo(j.Input).fileName().left(30);
        if ((j.Status == TJobStatus::Converting || j.Status == TJobStatus::Checking) && !j.AudioOnly)
            part += u" %1 %"_s.arg(j.Figures.Percent);
        if (!j.Figures.SpeedText.isEmpty())
            part += u' ' + j.Figures.SpeedText;
        if (j.Figures.TimeLeftMs >= 0)
            part += u' ' + TerminalClock(j.Figures.TimeLeftMs);
        if (!j.Figures.Machine.isEmpty())
            part += u" @"_s + j.Figures.Machine;
        if (!j.Chunks.isEmpty()) {
            const auto done = std::count_if(j.Chunks.begin(), j.Chunks.end(),
                                            [](const TChunkState &c) { return c.Status == TChunkStatus::Done; });
            part += u" chunks %1/%2"_s.arg(done).arg(j.Chunks.size());
        }
        line += part;
    }
    // A carriage return and the erase-to-end-of-line escape overwrite the previous live line; no
    // newline follows, so clearLive must erase it before any other output.
    m_err << "\r\033[K" << line.left(200);
    m_err.flush();
    m_liveShown = true;
}

void TTerminalPresenter::clearLive()
{
    if (!m_liveShown)
        return;
    m_err << "\r\033[K";
    m_err.flush();
    m_liveShown = false;
}

void TTerminalPresenter::onFinished(const TBatchState &state)
{
    clearLive();
    m_batch = state;
    plainBatchStatus();
    // Rows never reached (an abort, a stop) get a line in their place, so that a script sees every file.
    for (int row = 0; !m_script && row < m_inputs.size(); ++row) {
        if (!m_ended.contains(row))
            m_doneLines.insert(row, u"Not started: "_s + m_inputs.at(row));
    }
    // Lines still held because an earlier row never finished come out here.
    for (const QString &line : std::as_const(m_doneLines)) {
        if (!line.isEmpty())
            m_out << line << '\n';
    }
    m_doneLines.clear();
    m_running.clear();
    m_out.flush();
}
