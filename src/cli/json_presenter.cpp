/*
 * Writes a batch's progress as JSON lines. attach connects the batch's signals to handlers, and
 * each handler builds one object and passes it to write. Per-row state keeps each file to one
 * file_start and at most one file_end, and drops progress objects that have not changed: it
 * records the rows started and ended, the encoder lines already written, and the last progress
 * object. onFinished gives every row that never ended a "not_started" file_end, using the input
 * list from attach, so attach has to be called before the batch emits.
 */
#include "cli/json_presenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Negative milliseconds mean "unknown" and become null; otherwise the value is in seconds, so 1500
// becomes 1.5.
QJsonValue secondsOrNull(qint64 ms)
{
    return ms < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(double(ms) / 1000.0);
}

// A negative figure becomes null, while zero stays 0.
QJsonValue numberOrNull(double value)
{
    return value < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

QJsonValue textOrNull(const QString &text)
{
    // Empty text becomes null rather than "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The batch counters shared by the batch_start, batch and batch_end events.
QJsonObject batchFigures(const TBatchState &s)
{
    return QJsonObject{
        {u"files"_s, s.CheckedCount},
        {u"converted"_s, s.Converted},
        {u"failed"_s, s.Failed},
        {u"skipped"_s, s.Skipped},
        {u"percent"_s, s.Percent},
        {u"elapsed"_s, secondsOrNull(s.ElapsedMs)},
        {u"time_left"_s, secondsOrNull(s.LeftMs)},
    };
}

} // namespace

// Each enumerator has its own name; "unknown" is returned only for a value outside the enumerators
// listed.
QString JsonStatusName(TJobStatus status)
{
    switch (status) {
    case TJobStatus::Waiting:
        return u"waiting"_s;
    case TJobStatus::Analysing:
        return u"analysing"_s;
    case TJobStatus::Converting:
        return u"converting"_s;
    case TJobStatus::Checking:
        return u"checking"_s;
    case TJobStatus::Placing:
        return u"placing"_s;
    case TJobStatus::Done:
        return u"done"_s;
    case TJobStatus::Renamed:
        return u"renamed"_s;
    case TJobStatus::Overwritten:
        return u"overwritten"_s;
    case TJobStatus::Skipped:
        return u"skipped"_s;
    case TJobStatus::Refused:
        return u"refused"_s;
    case TJobStatus::Failed:
        return u"failed"_s;
    case TJobStatus::Stalled:
        return u"stalled"_s;
    case TJobStatus::Unusable:
        return u"unusable"_s;
    case TJobStatus::Aborted:
        return u"aborted"_s;
    }
    return u"unknown"_s;
}

// m_strings is a reference, so the strings object must outlive the presenter. m_out writes to
// standard output.
TJsonLinesPresenter::TJsonLinesPresenter(const TAppStrings &strings, bool verbose, QObject *parent)
    : QObject(parent)
    , m_strings(strings)
    , m_verbose(verbose)
    , m_out(stdout)
{}

// The position in inputs is taken as the row number, and onFinished relies on that.
void TJsonLinesPresenter::attach(TBatch *batch, const QStringList &inputs)
{
    m_inputs = inputs;
    connect(batch, &TBatch::started, this, [this](const TBatchState &s) {
        QJsonObject o = batchFigures(s);
        o.insert(u"event"_s, u"batch_start"_s);
        o.insert(u"slots"_s, s.Slots);
        o.insert(u"remote"_s, s.Remote);
        write(o);
    });
    connect(batch, &TBatch::jobChanged, this, &TJsonLinesPresenter::onJobChanged);
    // The whole object is compared with the last one written, so a batchChanged signal with the
    // same figures writes nothing.
    connect(batch, &TBatch::batchChanged, this, [this](const TBatchState &s) {
        QJsonObject o = batchFigures(s);
        o.insert(u"event"_s, u"batch"_s);
        if (o == m_lastBatch)
            return;
        m_lastBatch = o;
        write(o);
    });
    // Only notes with announce set become message events; all other notes are dropped.
    connect(batch, &TBatch::note, this, [this](const QString &text, bool announce) {
        if (announce)
            message(text);
    });
    connect(batch, &TBatch::finished, this, &TJsonLinesPresenter::onFinished);
}

void TJsonLinesPresenter::message(const QString &text)
{
    write(QJsonObject{{u"event"_s, u"message"_s}, {u"text"_s, text}});
}

void TJsonLinesPresenter::onJobChanged(const TJobState &job)
{
    // Waiting rows write nothing, and once a row has its file_end, any later change to it is
    // ignored.
    if (job.Status == TJobStatus::Waiting || m_ended.contains(job.Row))
        return;
    const QJsonObject file{{u"row"_s, job.Row}, {u"file"_s, job.Input}, {u"output"_s, textOrNull(job.Output)}};
    if (!m_started.contains(job.Row)) {
        m_started.insert(job.Row);
        QJsonObject o = file;
        o.insert(u"event"_s, u"file_start"_s);
        write(o);
    }
    if (m_verbose) {
        // The last line may still be rewritten by the encoder (its progress line) until the run ends.
        qsizetype &shown = m_consoleShown[job.Row];
        // The count is clamped in case the console list got shorter, so the loop below never reads
        // past its end.
        shown = qMin(shown, job.Console.size());
        const qsizetype complete = IsFinalStatus(job.Status) ? job.Console.size() : job.Console.size() - 1;
        for (; shown < complete; ++shown)
            write(QJsonObject{{u"event"_s, u"console"_s},
                              {u"row"_s, job.Row},
                              {u"file"_s, job.Input},
                              {u"line"_s, job.Console.at(shown)}});
    }
    QJsonObject o = file;
    o.insert(u"status"_s, JsonStatusName(job.Status));
    if (!IsFinalStatus(job.Status)) {
        const TJobFigures &f = job.Figures;
        o.insert(u"event"_s, u"file_progress"_s);
        o.insert(u"pass"_s, job.Pass);
        o.insert(u"passes"_s, job.Passes);
        // An audio-only file has no frame count to measure against.
        o.insert(u"percent"_s, job.AudioOnly ? QJsonValue(QJsonValue::Null) : QJsonValue(f.Percent));
        o.insert(u"speed"_s, numberOrNull(f.Speed));
        o.insert(u"fps"_s, numberOrNull(f.Fps));
        o.insert(u"frame"_s, f.Frame);
        o.insert(u"size"_s, f.SizeBytes < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(f.SizeBytes));
        o.insert(u"time_done"_s, secondsOrNull(f.TimeDoneMs));
        o.insert(u"time_left"_s, secondsOrNull(f.TimeLeftMs));
        o.insert(u"machine"_s, textOrNull(f.Machine));
        if (!job.Chunks.isEmpty()) {
            QJsonArray chunks;
            for (const TChunkState &c : job.Chunks) {
                static const char *const names[] = {"waiting", "running", "done", "failed"};
                // The chunk status's integer value picks one of these four names.
                chunks.append(QJsonObject{{u"status"_s, QString::fromLatin1(names[int(c.Status)])},
                                          {u"percent"_s, c.Percent},
                                          {u"tries"_s, c.Tries},
                                          {u"machine"_s, textOrNull(c.Machine)}});
            }
            o.insert(u"chunks"_s, chunks);
            o.insert(u"joining"_s, job.Joining);
        }
        // The encoder's lines change the job far more often than its figures.
        if (m_lastProgress.value(job.Row) == o)
            return;
        m_lastProgress.insert(job.Row, o);
        write(o);
        return;
    }
    // From here on the row counts as ended, so onFinished skips it and further changes are
    // ignored.
    m_ended.insert(job.Row);
    o.insert(u"event"_s, u"file_end"_s);
    o.insert(u"ok"_s, IsOkStatus(job.Status));
    o.insert(u"status_text"_s, JobStatusText(job, m_strings.Main));
    o.insert(u"reason"_s, textOrNull(job.Reason));
    // exit_code appears only for a Failed job with a nonzero code; in every other case the key is
    // absent.
    if (job.Status == TJobStatus::Failed && job.ExitCode != 0)
        o.insert(u"exit_code"_s, qint64(job.ExitCode));
    write(o);
}

void TJsonLinesPresenter::onFinished(const TBatchResult &result, const TBatchState &state)
{
    // Rows are taken to run from 0 to the number of inputs minus one, so each input that never got
    // a file_end receives one here.
    for (int row = 0; row < m_inputs.size(); ++row) {
        if (m_ended.contains(row))
            continue;
        m_ended.insert(row);
        write(QJsonObject{{u"event"_s, u"file_end"_s},
                          {u"row"_s, row},
                          {u"file"_s, m_inputs.at(row)},
                          {u"output"_s, QJsonValue(QJsonValue::Null)},
                          {u"status"_s, u"not_started"_s},
                          {u"ok"_s, false}});
    }
    QJsonObject o = batchFigures(state);
    o.insert(u"event"_s, u"batch_end"_s);
    o.insert(u"aborted"_s, result.Aborted);
    write(o);
}

void TJsonLinesPresenter::write(const QJsonObject &object)
{
    // A reader acts on each line as it comes, so every line is flushed at once.
    m_out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    m_out.flush();
}
