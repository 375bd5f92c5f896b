#include "cli/terminal_presenter.h"

#include "core/conversion/batch_figures.h"

#include <QFileInfo>

#include <algorithm>

#include <cstdio>

using namespace Qt::StringLiterals;

QString TerminalClock(qint64 ms)
{
    return ms < 0 ? u"--:--"_s : FormatClock(ms);
}

TTerminalPresenter::TTerminalPresenter(const TAppStrings &strings, bool live, bool quiet, bool verbose, QObject *parent)
    : QObject(parent)
    , m_strings(strings)
    , m_live(live && !quiet)
    , m_quiet(quiet)
    , m_verbose(verbose)
    , m_out(stdout)
    , m_err(stderr)
{}

void TTerminalPresenter::attach(TBatch *batch, const QStringList &inputs)
{
    m_inputs = inputs;
    connect(batch, &TBatch::started, this, [this](const TBatchState &s) {
        m_batch = s;
        m_script = s.Script;
    });
    connect(batch, &TBatch::jobChanged, this, &TTerminalPresenter::onJobChanged);
    connect(batch, &TBatch::batchChanged, this, &TTerminalPresenter::onBatchChanged);
    connect(batch, &TBatch::note, this, [this](const QString &text, bool announce) {
        if (announce && !m_quiet)
            message(text);
    });
    connect(batch, &TBatch::finished, this, &TTerminalPresenter::onFinished);
}

void TTerminalPresenter::message(const QString &text)
{
    clearLive();
    m_err << "halvex-cli: " << text << Qt::endl;
    redraw(true);
}

void TTerminalPresenter::onJobChanged(const TJobState &job)
{
    if (!m_order.contains(job.Row)) {
        m_order << job.Row;
        std::sort(m_order.begin(), m_order.end());
    }
    if (m_verbose) {
        // The last line may still be rewritten by the encoder (its progress line) until the run ends.
        qsizetype &shown = m_consoleShown[job.Row];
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
        m_running.insert(job.Row, job);
        redraw();
        return;
    }
    m_running.remove(job.Row);
    m_ended.insert(job.Row);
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
}

void TTerminalPresenter::redraw(bool force)
{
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

void TTerminalPresenter::onFinished()
{
    clearLive();
    // Rows never reached (an abort, a stop) get a line in their place, so that a script sees every file.
    for (int row = 0; !m_script && row < m_inputs.size(); ++row) {
        if (!m_ended.contains(row))
            m_doneLines.insert(row, u"Not started: "_s + m_inputs.at(row));
    }
    for (const QString &line : std::as_const(m_doneLines)) {
        if (!line.isEmpty())
            m_out << line << '\n';
    }
    m_doneLines.clear();
    m_running.clear();
    m_out.flush();
}
