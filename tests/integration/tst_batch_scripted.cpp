// The batch engine through its runner seam: a scripted runner prints chosen progress lines, exits with chosen
// codes, stalls, dies or leaves a chosen output, so that statuses, order, abort, the stall watchdog, the
// output check and leftovers are tested without waiting for real encodes. The inputs and outputs are real
// media files, analysed by the program's own analysis.
#include "conversion_test_host.h"
#include "core/conversion/job_runner.h"
#include "core/settings/conversion_settings.h"
#include "core/support/output_file.h"
#include "support/test_media.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What the scripted tool does for one input.
struct TScript {
    // None leaves no file at the output path, Good and Short copy the prepared full or 0.4 s file
    // there, and Garbage writes 4096 bytes of 'x', which hold no media.
    enum TOutput { None, Good, Short, Garbage };
    // Two progress lines, each given out one LineMs after the last; the first already reports
    // frame 10, so a job shows converting progress after one step.
    QStringList Lines{u"frame=   10 fps=20 q=2.0 size=      64kB time=00:00:00.40 bitrate=1310.7kbits/s speed=0.8x"_s,
                      u"frame=   50 fps=25 q=2.0 size=     256kB time=00:00:02.00 bitrate=1048.6kbits/s speed=1x"_s};
    int ExitCode = 0;
    TOutput Output = Good;
    // A stalled script never ends by itself: step returns without scheduling again, and only
    // requestStop's timer calls end.
    bool Stall = false;   // prints nothing and never ends unless stopped
    bool NoStart = false; // the tool cannot be started
    int LineMs = 20;
};

// The outputs the scripted tool can leave, made once by the real ffmpeg.
struct TOutputs {
    QString Good, Short;
};

// Stands in for the encoder process: it picks the script of the input named in the arguments and
// plays it on the event loop, so every signal comes asynchronously, as from a real process.
class TScriptedRunner final : public TJobRunner
{
public:
    TScriptedRunner(const QHash<QString, TScript> &scripts, const TOutputs &outputs, QObject *parent)
        : TJobRunner(parent)
        , m_scripts(scripts)
        , m_outputs(outputs)
    {}

    // The input is the argument after "-i" and the output is the last argument; an input missing
    // from the hash gets a default TScript, which converts well.
    bool start(const QString &, const QStringList &arguments, const QString &) override
    {
        // One run per runner: a second start while running is refused.
        if (m_running)
            return false;
        const qsizetype in = arguments.indexOf(u"-i"_s);
        m_script = m_scripts.value(in >= 0 ? arguments.at(in + 1) : QString());
        m_output = arguments.last();
        m_stopAsked = false;
        // The failure is sent on a later turn of the loop, after start has returned true, as a
        // process that fails to launch reports it; m_running stays false, so isRunning is false
        // and requestStop refuses.
        if (m_script.NoStart) {
            QTimer::singleShot(0, this, [this] { Q_EMIT failedToStart(u"cannot start the tool"_s); });
            return true;
        }
        m_running = true;
        m_line = 0;
        QTimer::singleShot(m_script.LineMs, this, &TScriptedRunner::step);
        return true;
    }
    bool isRunning() const override { return m_running; }
    // A second request, or one after the end, returns false; the first makes any pending step
    // return at once and ends the run 10 ms later with code 255 and the short output, whatever the
    // script says.
    bool requestStop(int) override
    {
        if (!m_running || m_stopAsked)
            return false;
        m_stopAsked = true;
        // The tool answers "q" by ending with the partly written file.
        QTimer::singleShot(10, this, [this] { end(255, TScript::Short); });
        return true;
    }

private:
    // Emits one line per call and schedules itself again, so N lines take about N * LineMs; with
    // 50 lines at 200 ms a run lasts about 10 s unless stopped.
    void step()
    {
        if (!m_running || m_stopAsked || m_script.Stall)
            return;
        if (m_line < m_script.Lines.size()) {
            Q_EMIT consoleText(m_script.Lines.at(m_line++), true);
            QTimer::singleShot(m_script.LineMs, this, &TScriptedRunner::step);
            return;
        }
        end(m_script.ExitCode, m_script.Output);
    }
    // The guard makes end run once per start even when a stop timer fires after the script has
    // already finished.
    void end(int code, TScript::TOutput output)
    {
        if (!m_running)
            return;
        // Any earlier file at the output path goes first, so None really leaves nothing.
        QFile::remove(m_output);
        if (output == TScript::Good || output == TScript::Short)
            QFile::copy(output == TScript::Good ? m_outputs.Good : m_outputs.Short, m_output);
        if (output == TScript::Garbage) {
            QFile f(m_output);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4096, 'x'));
        }
        // Cleared before finished is emitted, so a handler that reads isRunning or starts a new
        // run sees the runner idle.
        m_running = false;
        Q_EMIT finished(quint32(code));
    }

    QHash<QString, TScript> m_scripts;
    TOutputs m_outputs;
    TScript m_script;
    QString m_output;
    bool m_running = false;
    bool m_stopAsked = false;
    int m_line = 0;
};

} // namespace

class TstBatchScripted : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void oneFile_data();
    void oneFile();
    void severalAtOnceKeepListOrder();
    void abortAsksOnceForThePartialFile();
    void toolThatCannotStartStopsTheBatch();
    void killedRunsLeftoversAreRemoved();
    void truncatedInputIsNeverDone_data();
    void truncatedInputIsNeverDone();

private:
    QString input(const QString &name);
    TBatchOptions options(const QString &outDir, int jobs = 1) const;
    void useScripts(BatchFixture &f, const QHash<QString, TScript> &scripts) const;

    // Holds the generated media and the input copies for all test functions.
    QTemporaryDir m_dir;
    TAppStrings m_strings;
    TOutputs m_outputs;
    QString m_source;
};

// The short output plays 0.4 s of the input's 2.0 s, which the output check must reject as a part
// of the playing time.
void TstBatchScripted::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_source = m_dir.filePath(u"source.mp4"_s);
    m_outputs.Good = m_dir.filePath(u"good.avi"_s);
    m_outputs.Short = m_dir.filePath(u"short.avi"_s);
    QVERIFY(testsupport::makeMedia(m_source, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s}, 2.0));
    QVERIFY(testsupport::makeMedia(m_outputs.Good, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 2.0));
    QVERIFY(testsupport::makeMedia(m_outputs.Short, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 0.4));
}

// Each test copies the source under its own name, so scripts can be keyed by path and log entries
// can tell the files apart; the copy is made once and then reused.
QString TstBatchScripted::input(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        QFile::copy(m_source, path);
    return path;
}

TBatchOptions TstBatchScripted::options(const QString &outDir, int jobs) const
{
    TBatchOptions o;
    o.Settings = DefaultConversionSettings(m_strings);
    // Outputs go to the test's own temporary folder, so its file list shows exactly what the batch
    // left.
    o.OutDirIsInDir = false;
    o.OutDir = outDir;
    o.Jobs = jobs;
    return o;
}

// The outputs are copied into a local so that the factory captures values, not this; each runner
// the engine asks for gets its own copy of the scripts.
void TstBatchScripted::useScripts(BatchFixture &f, const QHash<QString, TScript> &scripts) const
{
    const TOutputs outputs = m_outputs;
    f.Engine.setRunnerFactory(
        [scripts, outputs](QObject *parent) { return new TScriptedRunner(scripts, outputs, parent); });
}

void TstBatchScripted::oneFile_data()
{
    // The output column holds a TScript::TOutput as int.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("logged"); // a text of the one error entry; empty: no entry

    QTest::newRow("converted") << 0 << int(TScript::Good) << false << u"Done"_s << QString();
    // A failing exit code is logged and no output check follows, so no file stays.
    QTest::newRow("the tool fails") << 1 << int(TScript::None) << false << u"Error (1)"_s << u"ExitCode: 1"_s;
    QTest::newRow("the tool is killed") << 137 << int(TScript::Short) << false << u"Error (137)"_s
                                        << u"ExitCode: 137"_s;
    // Exit code 0 alone is not enough: the output is still checked, and an empty result counts as
    // unusable.
    QTest::newRow("success with no output") << 0 << int(TScript::None) << false << u"Error - unusable output"_s
                                            << u"Unusable output: the output is empty"_s;
    QTest::newRow("success with a file that is no media")
        << 0 << int(TScript::Garbage) << false << u"Error - unusable output"_s
        << u"Unusable output: the output holds no video stream"_s;
    QTest::newRow("success with a part of the playing time")
        << 0 << int(TScript::Short) << false << u"Error - unusable output"_s << u"of the input's 2.00 s"_s;
    // With the watchdog at 1000 ms, the silent script is stopped after 1 s with no output and gets
    // this status instead of the 255 from requestStop.
    QTest::newRow("silent tool") << 0 << int(TScript::None) << true << u"Error - stalled (no output for 1 s)"_s
                                 << u"stalled (no output for 1 s)"_s;
}

void TstBatchScripted::oneFile()
{
    QFETCH(int, exitCode);
    QFETCH(int, output);
    QFETCH(bool, stall);
    QFETCH(QString, status);
    QFETCH(QString, logged);
    QTemporaryDir out;
    BatchFixture f;
    const QString in = input(u"clip.mp4"_s);
    TScript script;
    script.ExitCode = exitCode;
    script.Output = TScript::TOutput(output);
    script.Stall = stall;
    useScripts(f, {{in, script}});
    // Shortened from the engine's own value so that the stall row ends within a second.
    f.Engine.setStallTimeoutMs(1000);
    QList<TJobStatus> seen;
    // Records each status once per change, so the list shows the order of steps and not every
    // progress line.
    connect(&f.Engine, &TBatch::jobChanged, this, [&](const TJobState &s) {
        if (seen.isEmpty() || seen.last() != s.Status)
            seen << s.Status;
    });
    QVERIFY(f.run({{in, true}}, options(out.path())));

    QCOMPARE(f.Statuses.value(0), status);
    const bool ok = status == u"Done"_s;
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), ok ? QStringList{u"clip.avi"_s} : QStringList());
    QCOMPARE(f.Engine.ErrorLog().ErrorCount(), logged.isEmpty() ? 0 : 1);
    // An empty expected text is contained in any log, so the check then rests on ErrorCount alone.
    QVERIFY2(f.Engine.ErrorLog().Text().contains(logged), qPrintable(f.Engine.ErrorLog().Text()));
    QCOMPARE(f.Engine.Result().Converted, ok ? 1 : 0);
    QVERIFY(!f.Engine.Result().Stopped && !f.Engine.Result().Aborted);
    // The job's own steps, in order.
    QCOMPARE(seen.first(), TJobStatus::Analysing);
    QVERIFY(seen.contains(TJobStatus::Converting));
    // The check step is reached only after a clean exit that left a file: a failed, stopped or
    // silent tool skips it.
    QCOMPARE(seen.contains(TJobStatus::Checking), exitCode == 0 && !stall && output != int(TScript::None));
}

// Files that run at once end in any order; the list's statuses, the files and the log read in list order.
void TstBatchScripted::severalAtOnceKeepListOrder()
{
    QTemporaryDir out;
    BatchFixture f;
    const QString slow = input(u"a-slow.mp4"_s);
    const QString failing = input(u"b-failing.mp4"_s);
    const QString unusable = input(u"c-unusable.mp4"_s);
    const QString quick = input(u"d-quick.mp4"_s);
    TScript slowScript;
    // The slow file takes over 300 ms, so the three others start and end while it runs, yet row 0
    // is still reported first.
    slowScript.LineMs = 150;
    TScript failScript;
    failScript.ExitCode = 1;
    failScript.Output = TScript::None;
    TScript shortScript;
    shortScript.Output = TScript::Short;
    useScripts(f, {{slow, slowScript}, {failing, failScript}, {unusable, shortScript}, {quick, TScript{}}});
    int mostAtOnce = 0;
    connect(&f.Engine, &TBatch::jobChanged, this, [&] { mostAtOnce = std::max(mostAtOnce, f.Engine.runningJobs()); });
    QVERIFY(f.run({{slow, true}, {failing, true}, {unusable, true}, {quick, true}}, options(out.path(), 2)));

    // With two jobs allowed, the slow file keeps one slot busy while the others pass through the
    // second.
    QCOMPARE(mostAtOnce, 2);
    QCOMPARE(f.Statuses, (QMap<int, QString>{
                             {0, u"Done"_s}, {1, u"Error (1)"_s}, {2, u"Error - unusable output"_s}, {3, u"Done"_s}}));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{u"a-slow.avi"_s, u"d-quick.avi"_s}));
    const QString log = f.Engine.ErrorLog().Text();
    QVERIFY(log.indexOf(u"b-failing.mp4"_s) >= 0);
    QVERIFY(log.indexOf(u"b-failing.mp4"_s) < log.indexOf(u"c-unusable.mp4"_s));
    const TBatchResult &r = f.Engine.Result();
    QCOMPARE(r.Converted, 2);
    QCOMPARE(r.Unusable, 1);
    // Both the failing and the unusable file count as errors; the unusable one is counted again
    // under Unusable.
    QCOMPARE(r.Errors, 2);
}

void TstBatchScripted::abortAsksOnceForThePartialFile()
{
    QTemporaryDir out;
    BatchFixture f;
    f.Host.DeletePartial = true;
    const QString a = input(u"abort-a.mp4"_s);
    const QString b = input(u"abort-b.mp4"_s);
    TScript longScript;
    longScript.LineMs = 200;
    // 50 lines at 200 ms keep both jobs converting for about 10 s, long enough to abort them
    // midway.
    longScript.Lines = QStringList(50, longScript.Lines.first());
    useScripts(f, {{a, longScript}, {b, longScript}});
    bool asked = false;
    connect(&f.Engine, &TBatch::jobChanged, this, [&](const TJobState &s) {
        // Aborts only once both jobs run and one has reported a frame, so both have a partly
        // written output to ask about.
        if (s.Status == TJobStatus::Converting && s.Figures.Frame > 0 && !asked && f.Engine.runningJobs() == 2) {
            asked = true;
            f.Engine.abort();
        }
    });
    QVERIFY(f.run({{a, true}, {b, true}}, options(out.path(), 2)));
    QCOMPARE(f.Statuses, (QMap<int, QString>{{0, u"Aborted"_s}, {1, u"Aborted"_s}}));
    QVERIFY(f.Engine.Result().Aborted);
    // One question names both partly written files.
    QCOMPARE(f.Host.Questions.size(), 1);
    // The folder path is counted once per named file: one question lists both partial files.
    QCOMPARE(f.Host.Questions.first().count(out.path() + u'/'), 2);
    // The host answered yes, so both partial files are removed; an abort logs no error.
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(f.Engine.ErrorLog().ErrorCount(), 0);
}

void TstBatchScripted::toolThatCannotStartStopsTheBatch()
{
    QTemporaryDir out;
    BatchFixture f;
    const QString a = input(u"nostart-a.mp4"_s);
    const QString b = input(u"nostart-b.mp4"_s);
    TScript noStart;
    noStart.NoStart = true;
    // With one job the second file waits behind the first; the failure to start stops the batch,
    // so row 1 never gets a status.
    useScripts(f, {{a, noStart}, {b, TScript{}}});
    QVERIFY(f.run({{a, true}, {b, true}}, options(out.path())));
    QCOMPARE(f.Host.Errors, QStringList{u"cannot start the tool"_s});
    QVERIFY(f.Engine.Result().Stopped);
    QVERIFY(!f.Statuses.contains(1));
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// A killed batch (kill -9, a power loss) leaves its temporary output; the next batch into the folder removes
// it, but never one that another running batch writes.
void TstBatchScripted::killedRunsLeftoversAreRemoved()
{
    QTemporaryDir out;
    const QString final = out.filePath(u"other.avi"_s);
    // Both temporary files get the same content and the same time an hour back, so only the lock
    // held for the second tells them apart.
    const QString leftover = CreateTempOutput(final);
    // Lives to the end of the test, so the lock is held for the whole next batch.
    std::unique_ptr<TOutputLock> lock;
    const QString beingWritten = CreateTempOutput(final, nullptr, &lock);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &name : {leftover, beingWritten}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write("partial");
        file.flush();
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    BatchFixture f;
    const QString in = input(u"next.mp4"_s);
    useScripts(f, {{in, TScript{}}});
    QVERIFY(f.run({{in, true}}, options(out.path())));
    QCOMPARE(f.Statuses.value(0), u"Done"_s);
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(QFile::exists(beingWritten));
}

void TstBatchScripted::truncatedInputIsNeverDone_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("AVI") << int(TOutputFormat::ofAvi);
    QTest::newRow("MPG") << int(TOutputFormat::ofMpg);
    QTest::newRow("MP4") << int(TOutputFormat::ofMp4);
}

// A file cut short (a camcorder stopped mid-write, a download broken off) says how long it plays, and the real
// encoder converts its first pictures and exits with 0: that output must not count as converted.
void TstBatchScripted::truncatedInputIsNeverDone()
{
    QFETCH(int, format);
    const QString whole = m_dir.filePath(u"whole.flv"_s);
    const QString cut = m_dir.filePath(u"cut short.flv"_s);
    // The media is made once for all data rows; cutting a 3 s file to its first 1000 bytes keeps a
    // header that states the full length.
    if (!QFile::exists(cut)) {
        QVERIFY(testsupport::makeMedia(whole, {u"-c:v"_s, u"flv1"_s, u"-c:a"_s, u"libmp3lame"_s}, 3.0));
        QFile in(whole);
        QFile out(cut);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(1000));
    }
    QTemporaryDir out;
    BatchFixture f;
    TBatchOptions o = options(out.path());
    o.Settings.OutputFormat = TOutputFormat(format);
    // No scripts are set here, so the engine runs the real encoder on the cut file.
    QVERIFY(f.run({{cut, true}}, o));
    QCOMPARE(f.Statuses.value(0), u"Error - unusable output"_s);
    // Hidden is listed too, so that no hidden temporary output may remain.
    QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY2(f.Engine.ErrorLog().Text().contains(u"Unusable output: the output plays"_s),
             qPrintable(f.Engine.ErrorLog().Text()));
    QCOMPARE(f.Engine.Result().Converted, 0);
}

// A core application is enough: the runner and engine need an event loop but no windows.
QTEST_GUILESS_MAIN(TstBatchScripted)
#include "tst_batch_scripted.moc"
