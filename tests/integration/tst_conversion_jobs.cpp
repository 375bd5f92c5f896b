// Several files converting at once through the real encoder: the same outcome as one after the other,
// names held across running files, an abort that reaches every running file, and the stall watchdog.
#include "conversion_test_host.h"

#include "core/media/file_analysis.h"
#include "support/test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The log without what differs between two runs of the same batch: the times, the output folder, the
// tool's pointers and the thread count that running files share out.
QStringList comparableLog(const TErrorLog &log, const QString &outDir)
{
    static const QRegularExpression threads(u" -threads \\d+"_s);
    static const QRegularExpression address(u"@ 0x[0-9a-f]+"_s); // the tool's own pointers
    QStringList lines;
    for (QString line : log.Lines()) {
        if (line.startsWith(u"Date & Time: "_s))
            continue;
        line.replace(outDir, u"<out>"_s);
        line.replace(address, u"@ 0x"_s);
        if (line.startsWith(u"Parameters: "_s))
            line = line.remove(threads).simplified();
        lines << line;
    }
    return lines;
}

// Every file of the folder with whether it holds something.
QMap<QString, bool> outputs(const QString &dir)
{
    QMap<QString, bool> files;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &fi : entries)
        files.insert(fi.fileName(), fi.size() > 0);
    return files;
}

// The process id of this program's encoder child that converts `input` (its argument vector holds "-y"
// and the input); 0 when none runs.
qint64 encoderOf(const QString &input)
{
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...: the command may hold blanks and parentheses; the last ")" ends it.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest.at(1).toLongLong() != qint64(::getpid()) || rest.at(0) == "Z")
            continue;
        QFile cmdline(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.contains("-y") && args.contains(QFile::encodeName(input)))
            return pid.toLongLong();
    }
    return 0;
}

} // namespace

class TstConversionJobs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sameOutcomeAsOneAfterTheOther_data();
    void sameOutcomeAsOneAfterTheOther();
    void namesHeldAcrossRunningFiles_data();
    void namesHeldAcrossRunningFiles();
    void abortStopsEveryRunningFile();
    void silentEncoderIsStopped();

private:
    TBatchOptions options(const QString &outDir, int jobs) const;
    QString make(const QString &name, double seconds = 1.0);

    QTemporaryDir m_dir;
    TAppStrings m_strings;
};

void TstConversionJobs::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TstConversionJobs::make(const QString &name, double seconds)
{
    const QString path = m_dir.filePath(name);
    if (!QFileInfo::exists(path)) {
        const QString ext = QFileInfo(name).suffix();
        QStringList args{u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s};
        args << u"-c:a"_s << (ext == u"mkv"_s ? u"libvorbis"_s : u"aac"_s);
        if (!testsupport::makeMedia(path, args, seconds))
            return {};
    }
    return path;
}

TBatchOptions TstConversionJobs::options(const QString &outDir, int jobs) const
{
    TBatchOptions o;
    o.Settings = DefaultConversionSettings(m_strings);
    o.OutDirIsInDir = false;
    o.OutDir = outDir;
    o.Jobs = jobs;
    return o;
}

void TstConversionJobs::sameOutcomeAsOneAfterTheOther_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("two at once") << 2;
    QTest::newRow("three at once") << 3;
}

// A batch with a failing file, a skipped one and an unchecked one: statuses, the files written and the
// error log read the same whether the files convert one after the other or several at once.
void TstConversionJobs::sameOutcomeAsOneAfterTheOther()
{
    QFETCH(int, jobs);
    const QString a = make(u"alpha.mp4"_s, 2.0);
    const QString b = make(u"bravo.mp4"_s);
    const QString c = make(u"charlie.mkv"_s);
    const QString d = make(u"delta.mp4"_s, 1.5);
    const QString bad = m_dir.filePath(u"broken.mp4"_s);
    {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no media file");
    }
    const QString vanished = m_dir.filePath(u"vanished.mp4"_s);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty() && !d.isEmpty());
    const QList<TBatchRow> rows{{a, true}, {bad, true}, {b, true}, {c, false}, {vanished, true}, {d, true}, {c, true}};

    struct Outcome {
        QMap<int, QString> statuses;
        QMap<QString, bool> files;
        QStringList log;
        TBatchResult result;
    };
    auto runWith = [&](int n, Outcome &o) {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // An earlier output of bravo: under "Skip file" it stays and the row is skipped.
        QFile old(out.filePath(u"bravo.avi"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier output");
        old.close();
        BatchFixture f;
        TBatchOptions opts = options(out.path(), n);
        opts.OutputExists = TOutputExistsPolicy::oeSkip;
        int mostAtOnce = 0;
        connect(&f.Engine, &TBatchEngine::rowStatus, &f.Engine,
                [&] { mostAtOnce = std::max(mostAtOnce, f.Engine.runningJobs()); });
        QVERIFY(f.run(rows, opts));
        o.statuses = f.Statuses;
        o.files = outputs(out.path());
        o.log = comparableLog(f.Engine.ErrorLog(), out.path());
        o.result = f.Engine.Result();
        QVERIFY(mostAtOnce <= n);
        if (n > 1)
            QVERIFY2(mostAtOnce > 1, "the files never ran at the same time");
    };
    Outcome one, many;
    runWith(1, one);
    runWith(jobs, many);

    QCOMPARE(many.statuses, one.statuses);
    QCOMPARE(one.statuses.value(0), u"Done"_s);
    QVERIFY(one.statuses.value(1).startsWith(u"Error ("_s));
    QCOMPARE(one.statuses.value(2), u"Skipped"_s);
    QVERIFY(!one.statuses.contains(3));
    QVERIFY(one.statuses.value(4).startsWith(u"Error ("_s));
    QCOMPARE(one.statuses.value(6), u"Done"_s);

    QCOMPARE(many.files, one.files);
    QCOMPARE(one.files.keys(), (QStringList{u"alpha.avi"_s, u"bravo.avi"_s, u"charlie.avi"_s, u"delta.avi"_s}));

    QCOMPARE(many.log, one.log);
    QCOMPARE(one.log.count(u"Error # 1"_s), 1);
    QCOMPARE(one.log.count(u"Error # 2"_s), 1);
    // In list order, whatever order the files failed in.
    QVERIFY(one.log.indexOf(u"Input file: \""_s + bad + u'"') < one.log.indexOf(u"Input file: \""_s + vanished + u'"'));

    QCOMPARE(many.result.Converted, 3);
    QCOMPARE(many.result.Skipped, 1);
    QCOMPARE(many.result.Errors, 2);
    QCOMPARE(many.result.CheckedCount, 6);
}

void TstConversionJobs::namesHeldAcrossRunningFiles_data()
{
    QTest::addColumn<int>("policy");
    QTest::newRow("rename") << int(TOutputExistsPolicy::oeRename);
    QTest::newRow("overwrite") << int(TOutputExistsPolicy::oeOverwrite);
    QTest::newRow("skip") << int(TOutputExistsPolicy::oeSkip);
}

// clip.mp4 and clip.mkv both make clip.avi: the second never writes the name the first is writing, and
// the outcome is that of one after the other; nor does a later file replace what this batch wrote.
void TstConversionJobs::namesHeldAcrossRunningFiles()
{
    QFETCH(int, policy);
    const QString mp4 = make(u"clip.mp4"_s, 2.0);
    const QString mkv = make(u"clip.mkv"_s);
    QVERIFY(!mp4.isEmpty() && !mkv.isEmpty());

    QMap<int, QString> statusesOfOne;
    QMap<QString, bool> filesOfOne;
    for (int jobs : {1, 2}) {
        QTemporaryDir out;
        BatchFixture f;
        TBatchOptions o = options(out.path(), jobs);
        o.OutputExists = TOutputExistsPolicy(policy);
        QVERIFY(f.run({{mp4, true}, {mkv, true}}, o));
        QCOMPARE(f.Statuses.value(0), u"Done"_s);
        const QString second = f.Statuses.value(1);
        if (TOutputExistsPolicy(policy) == TOutputExistsPolicy::oeSkip) {
            QCOMPARE(second, u"Skipped"_s);
            QCOMPARE(outputs(out.path()).keys(), QStringList{u"clip.avi"_s});
        } else {
            QCOMPARE(second, u"OK - Renamed"_s);
            QCOMPARE(outputs(out.path()).keys(), (QStringList{u"clip.avi"_s, u"clip_001.avi"_s}));
            // clip.avi is the mp4's (2 s), clip_001.avi the mkv's (1 s).
            QVERIFY(testsupport::probeFormat(out.filePath(u"clip.avi"_s), u"duration"_s).toDouble() > 1.5);
            QVERIFY(testsupport::probeFormat(out.filePath(u"clip_001.avi"_s), u"duration"_s).toDouble() < 1.5);
        }
        if (jobs == 1) {
            statusesOfOne = f.Statuses;
            filesOfOne = outputs(out.path());
        } else {
            QCOMPARE(f.Statuses, statusesOfOne);
            QCOMPARE(outputs(out.path()), filesOfOne);
        }
    }
}

// Three files running when the user aborts: each gets "q" (and the kill), none of the waiting ones
// starts, and one question covers every partly written file.
void TstConversionJobs::abortStopsEveryRunningFile()
{
    QStringList inputs;
    for (const QString &name : {u"one.mp4"_s, u"two.mp4"_s, u"three.mp4"_s, u"four.mp4"_s}) {
        inputs << make(name, 8.0);
        QVERIFY(!inputs.last().isEmpty());
    }
    QTemporaryDir out;
    BatchFixture f;
    f.Engine.setAbortKillDelay(1000);
    TBatchOptions o = options(out.path(), 3);
    // The encoders keep pace with the clock, so that all three are in the middle when the abort comes.
    o.Settings.Advanced.AdditionalParams = {u"-filter:v realtime"_s};
    QSet<int> going;
    connect(&f.Presenter, &TBatchPresenter::jobProgress, &f.Engine, [&](int row, const QString &, int percent) {
        if (percent > 0 && percent < 100)
            going.insert(row);
        if (going.size() == 3)
            f.Engine.abort();
    });
    QList<TBatchRow> rows;
    for (const QString &in : std::as_const(inputs))
        rows.append({in, true});
    QVERIFY(f.run(rows, o));

    QCOMPARE(going, (QSet<int>{0, 1, 2}));
    for (int row : {0, 1, 2})
        QCOMPARE(f.Statuses.value(row), u"Aborted"_s);
    QVERIFY(!f.Statuses.contains(3));
    QVERIFY(f.Engine.Result().Aborted);
    QCOMPARE(f.Engine.runningJobs(), 0);
    QCOMPARE(f.Host.Questions.size(), 1);
    const QString question = f.Host.Questions.first();
    QVERIFY(question.startsWith(u"The conversion has been aborted."_s));
    QCOMPARE(question.count(out.path() + u'/'), 3);
    // The host said yes: every file the question named is gone.
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// An encoder that prints nothing any more (stopped by a signal, as a hung process would be) is stopped
// after the set silence; its row fails with a status that says so, and the batch goes on.
void TstConversionJobs::silentEncoderIsStopped()
{
    const QString slow = make(u"slow.mp4"_s, 8.0);
    const QString after = make(u"after.mp4"_s);
    QVERIFY(!slow.isEmpty() && !after.isEmpty());
    for (int jobs : {1, 2}) {
        QTemporaryDir out;
        BatchFixture f;
        f.Engine.setStallTimeoutMs(1500);
        f.Engine.setAbortKillDelay(500);
        TBatchOptions o = options(out.path(), jobs);
        // The encoders keep pace with the clock, so that the slow one is caught in the middle.
        o.Settings.Advanced.AdditionalParams = {u"-filter:v realtime"_s};
        qint64 stopped = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (stopped == 0 && (stopped = encoderOf(slow)) > 0)
                ::kill(pid_t(stopped), SIGSTOP);
        });
        poll.start(50);
        QVERIFY(f.run({{slow, true}, {after, true}}, o));
        QVERIFY(stopped > 0);
        QCOMPARE(f.Statuses.value(0), TBatchEngine::StalledStatusText(u"Error"_s, 1));
        QCOMPARE(f.Statuses.value(1), u"Done"_s);
        QCOMPARE(f.Engine.Result().Stalled, 1);
        QCOMPARE(f.Engine.Result().Errors, 1);
        QVERIFY(!f.Engine.Result().Aborted);
        QVERIFY(f.Host.Questions.isEmpty());
        QVERIFY(f.Engine.ErrorLog().Text().contains(u"stalled (no output for 1 s)"_s));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"after.avi"_s});
        QCOMPARE(encoderOf(slow), 0); // the stopped encoder was killed, not left behind
    }
}

QTEST_GUILESS_MAIN(TstConversionJobs)
#include "tst_conversion_jobs.moc"
