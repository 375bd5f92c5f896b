// The batch's flow through the real encoder: failures, existing outputs, abort, dates and batch files.
#include "conversion_test_host.h"

#include "core/media/file_analysis.h"
#include "core/support/output_file.h"
#include "support/test_media.h"
#include "support/test_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// A QtTest object whose private slots run one after another in the order they are declared, with
// initTestCase first; the two clips it makes there are shared by every test, so no test may change
// or delete them.
class TstConversionBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other test; a failed check here makes QtTest skip all the tests that
    // follow, since none of them can run without the clips.
    void initTestCase();
    void successReportsProgressAndActsAfterwards();
    void nothingChecked();
    void mpegTakesAnAllowedFrameRate();
    void failuresAreLogged();
    void twoPassFailureStopsAtFirstPass();
    void rejectedValueStopsTheBatch();
    void outputFolderThatCannotBeMade();
    void outputFolderForms_data();
    void outputFolderForms();
    void eachRowGetsItsOwnAnalysis();
    void existingOutput_data();
    void existingOutput();
    void abortAsksAboutThePartialFile_data();
    void abortAsksAboutThePartialFile();
    void abortKillsAToolThatIgnoresQ();
    void abortEndsASilentEncoder();
    void inputsThatCannotBeConverted_data();
    void inputsThatCannotBeConverted();
    void twoBatchesWriteOneOutputName();
    void longNames_data();
    void longNames();
    void shellScriptExitCodeTellsOfAFailure();
    void keepsDates();
    void batchFile();
    void shellScriptRunsWithAwkwardNames();

private:
    // Every test starts from the default conversion settings; with an empty outDir the output
    // folder fields keep TBatchOptions's defaults, which the tests without a folder expect to put
    // the output beside the input.
    TBatchOptions options(const QString &outDir = {}) const;
    // Returns the path it was given, so a call can stand inside an expression; if the file cannot
    // be opened nothing is written and the path is still returned.
    QString makeJunk(const QString &path) const;

    // Holds the shared clips for the whole run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_source; // 1 s
    QString m_long;   // 8 s, for aborts
    // Only used to build the default settings in options().
    TAppStrings m_strings;
};

void TstConversionBatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_source = m_dir.filePath(u"source.mp4"_s);
    m_long = m_dir.filePath(u"long.mp4"_s);
    // H.264 video with AAC audio, so that every default conversion has to re-encode both streams
    // rather than copy them.
    QVERIFY(
        testsupport::makeMedia(m_source, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s}));
    // The 8.0 makes this clip eight times as long as m_source, which gives the abort tests time to
    // act while the encoder is still running.
    QVERIFY(testsupport::makeMedia(m_long, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s},
                                   8.0));
}

TBatchOptions TstConversionBatch::options(const QString &outDir) const
{
    TBatchOptions o;
    o.Settings = DefaultConversionSettings(m_strings);
    // A non-empty folder switches the output away from the input's folder and into that folder.
    if (!outDir.isEmpty()) {
        o.OutDirIsInDir = false;
        o.OutDir = outDir;
    }
    return o;
}

QString TstConversionBatch::makeJunk(const QString &path) const
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("old output");
    return path;
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {
// The bar and the captions as the host sees them, in order: "file", "bar 42", "title ...", "done".
struct ProgressRecorder {
    // Appended in the order the connected slots run, one string per signal.
    QStringList events;
    // The context object ends these connections when it is destroyed; the lambdas capture the
    // recorder itself, not a copy of it.
    void connectTo(TBatchPresenter &e, QObject *context)
    {
        // The start of a new file's events, which barsPerFile uses to split the list.
        QObject::connect(&e, &TBatchPresenter::inputLabel, context, [this] { events << u"file"_s; });
        QObject::connect(&e, &TBatchPresenter::progressChanged, context,
                         [this](int p) { events << u"bar "_s + QString::number(p); });
        QObject::connect(&e, &TBatchPresenter::applicationTitle, context,
                         [this](const QString &t) { events << u"title "_s + t; });
        QObject::connect(&e, &TBatchPresenter::rowDone, context, [this] { events << u"done"_s; });
    }
    // The bar's values while each file was converted.
    QList<QList<int>> barsPerFile() const
    {
        QList<QList<int>> files;
        // A bar value seen before the first "file" has no file to belong to and is dropped. For
        // example, "bar 5, file, bar 0, bar 40, file, bar 0" gives [[0, 40], [0]].
        for (const QString &e : events) {
            if (e == "file"_L1)
                files.append(QList<int>());
            else if (e.startsWith(u"bar "_s) && !files.isEmpty())
                files.last() << e.mid(4).toInt();
        }
        return files;
    }
};
} // namespace

// The same clip is checked twice, so the second row finds the first row's output already there and
// has to be written under another name.
void TstConversionBatch::successReportsProgressAndActsAfterwards()
{
    BatchFixture f;
    QTemporaryDir out;
    ProgressRecorder progress;
    progress.connectTo(f.Presenter, this);
    bool shown = false;
    QList<bool> busy;
    connect(&f.Presenter, &TBatchPresenter::showProgressWindow, this, [&] { shown = true; });
    connect(&f.Presenter, &TBatchPresenter::busyChanged, this, [&](bool b) { busy << b; });
    TBatchOptions o = options(out.path());
    // Recorded by the host only once the whole batch has finished; the test expects it to happen
    // after a batch that succeeded.
    o.AfterConversion = TAfterConversion::acCloseApplication;
    // The filter holds the run to the clip's own length and the tool reports often, so that progress
    // lines arrive while the file converts however fast the machine is.
    o.Settings.Advanced.AdditionalParams = {u"-stats_period 0.05 -vf realtime"_s};
    // Both rows point at the same input file.
    QVERIFY(f.run({{m_source, true}, {m_source, true}}, o));

    // The first row wrote source.avi, so the second row reports a rename rather than a plain
    // success.
    QCOMPARE(f.Statuses.value(0), u"Done"_s);
    QCOMPARE(f.Statuses.value(1), u"OK - Renamed"_s);
    QVERIFY(shown);
    // Exactly one switch to busy and one back, not one pair for each file.
    QCOMPARE(busy, (QList<bool>{true, false}));
    // Each file: the bar starts at 0, moves with the tool's progress lines and ends at 100.
    const QList<QList<int>> bars = progress.barsPerFile();
    QCOMPARE(bars.size(), 2);
    for (const QList<int> &file : bars) {
        // The bar is reset for each file, not carried over from the one before.
        QCOMPARE(file.first(), 0);
        QVERIFY2(std::any_of(file.cbegin(), file.cend(), [](int p) { return p > 0 && p < 100; }),
                 qPrintable(progress.events.join(u" | "_s)));
        QCOMPARE(file.last(), 100);
    }
    // The title follows the bar at once, with the number of the file being converted.
    int fileNo = 0;
    // Each bar value must be followed at once by a title for the same file and value. For example,
    // "bar 37" while the second file runs must be followed by a title starting "(2/2) 37 %".
    for (qsizetype i = 0; i < progress.events.size(); ++i) {
        const QString &e = progress.events.at(i);
        if (e == "file"_L1)
            ++fileNo;
        // Skips every event that is not a bar value, and bar values that arrive before the first
        // file has started.
        if (!e.startsWith(u"bar "_s) || fileNo == 0)
            continue;
        // Makes sure there is an event after this one before it is read.
        QVERIFY2(i + 1 < progress.events.size(), qPrintable(e));
        QCOMPARE(progress.events.at(i + 1), u"title (%1/2) %2 % - Halvex"_s.arg(fileNo).arg(e.mid(4)));
    }
    // Once the batch ends, the title goes back to the plain application caption.
    QCOMPARE(progress.events.last(), u"title "_s + AppCaption());
    QCOMPARE(f.Host.After, QList<TAfterConversion>{TAfterConversion::acCloseApplication});
    // The default settings give AVI output with MPEG-4 Part 2 video, as the probe shows.
    QCOMPARE(testsupport::probe(out.filePath(u"source.avi"_s), u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
}

// A 5 fps phone clip to custom MPEG-1 with the frame rate on Auto: the encoder refuses 5 fps.
void TstConversionBatch::mpegTakesAnAllowedFrameRate()
{
    // 1 s at 160x120 and 5 fps; the last two arguments are what make this frame rate one the
    // MPEG-1 encoder will not take.
    const QString clip = m_dir.filePath(u"five fps.mp4"_s);
    QVERIFY(testsupport::makeMedia(clip, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 1.0, u"160x120"_s, 5));
    BatchFixture f;
    QTemporaryDir out;
    TBatchOptions o = options(out.path());
    o.Settings.OutputFormat = TOutputFormat::ofMpg;
    // Checks that the default MPEG video format is the custom one, so that the frame rate is left
    // on Auto and the engine has to choose one.
    QCOMPARE(o.Settings.Mpg.VideoFormat, int(mvCustom));
    QVERIFY(f.run({{clip, true}}, o));
    // On failure, the whole error log is printed as the message.
    QVERIFY2(f.Statuses.value(0) == u"Done"_s, qPrintable(f.Engine.ErrorLog().Text()));
    const QString output = out.filePath(u"five fps.mpg"_s);
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), u"mpeg1video"_s);
    // The chosen rate must be one the encoder accepts; the probe reports it as a fraction.
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"r_frame_rate"_s), u"24000/1001"_s);
}

// A batch whose only row is unchecked must behave as if it never ran: no progress window, no
// statuses, no warnings and no power-off.
void TstConversionBatch::nothingChecked()
{
    BatchFixture f;
    bool shown = false;
    connect(&f.Presenter, &TBatchPresenter::showProgressWindow, this, [&] { shown = true; });
    // The output folder here is the shared folder, which is safe only because nothing is written.
    TBatchOptions o = options(m_dir.path());
    o.AfterConversion = TAfterConversion::acPowerOff;
    QVERIFY(f.run({{m_source, false}}, o));
    QVERIFY(!shown);
    QVERIFY(f.Statuses.isEmpty());
    QVERIFY(f.Host.Warnings.isEmpty());
    QVERIFY(f.Host.After.isEmpty());
    // The engine must not be left in a running state after a batch that did nothing.
    QVERIFY(!f.Engine.ConversionInProgress());
}

// One good file, one that does not exist and one that exists but holds text rather than media: the
// two failures are counted and logged, and the good file is still converted.
void TstConversionBatch::failuresAreLogged()
{
    BatchFixture f;
    QTemporaryDir out;
    bool errorLogShown = false;
    QStringList captions;
    connect(&f.Presenter, &TBatchPresenter::showErrorLog, this, [&] { errorLogShown = true; });
    connect(&f.Presenter, &TBatchPresenter::errorLogCaption, this, [&](const QString &c) { captions << c; });
    ProgressRecorder progress;
    progress.connectTo(f.Presenter, this);
    TBatchOptions o = options(out.path());
    o.AfterConversion = TAfterConversion::acCloseApplication;
    // This file is never created.
    const QString vanished = m_dir.filePath(u"vanished.mp4"_s);
    const QString bad = m_dir.filePath(u"not media.mp4"_s);
    makeJunk(bad);
    QVERIFY(f.run({{m_source, true}, {vanished, true}, {bad, true}}, o));

    QCOMPARE(f.Statuses.value(0), u"Done"_s);
    // Failures show the tool's exit code in brackets.
    QVERIFY(f.Statuses.value(1).startsWith(u"Error ("_s));
    QVERIFY(f.Statuses.value(2).startsWith(u"Error ("_s));
    // A missing input must still give a non-zero code, so that it is not shown as a success.
    QVERIFY(f.Statuses.value(1) != u"Error (0)"_s);
    QCOMPARE(f.Engine.Result().Errors, 2);
    QCOMPARE(f.Engine.Result().Converted, 1);
    QVERIFY(errorLogShown);
    QCOMPARE(captions.last(), u"Errors (2)"_s);
    // Any errors cancel the after-conversion action, here closing the application.
    QVERIFY(f.Host.After.isEmpty());
    // Files that failed do not end with a full bar.
    const QList<QList<int>> bars = progress.barsPerFile();
    // At least the good file and one failed file must have reported progress; the check does not
    // rely on the third file reaching the progress stage.
    QVERIFY2(bars.size() >= 2, qPrintable(progress.events.join(u" | "_s)));
    QCOMPARE(bars.first().last(), 100);
    for (qsizetype i = 1; i < bars.size(); ++i)
        QVERIFY2(!bars.at(i).contains(100), qPrintable(progress.events.join(u" | "_s)));

    const QStringList log = f.Engine.ErrorLog().Lines();
    // Each failure gets its own numbered block, once each.
    QCOMPARE(log.count(u"Error # 1"_s), 1);
    QCOMPARE(log.count(u"Error # 2"_s), 1);
    QVERIFY(log.contains(u"Input file: \""_s + vanished + u'"'));
    // The log names the output path that would have been written, even though no file was made
    // there.
    QVERIFY(log.contains(u"Output file: \""_s + out.filePath(u"vanished.avi"_s) + u'"'));
    QVERIFY(std::any_of(log.cbegin(), log.cend(), [](const QString &l) { return l.startsWith(u"ExitCode: "_s); }));
    // The logged command line starts with the fixed "-y -i" prefix and the quoted input path.
    QVERIFY(std::any_of(log.cbegin(), log.cend(),
                        [](const QString &l) { return l.startsWith(u"Parameters: -y -i \""_s); }));
    // Failed runs leave nothing behind in the output folder, not even an empty or partial file.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"source.avi"_s});
}

// With two passes, an unknown option makes the first pass fail; the second pass must not run, and
// the pass log folder must be removed.
void TstConversionBatch::twoPassFailureStopsAtFirstPass()
{
    BatchFixture f;
    QTemporaryDir out;
    TBatchOptions o = options(out.path());
    o.Settings.Avi.Video2Pass = true;
    o.Settings.Advanced.AdditionalParams = {u"-no_such_option 1"_s};
    QVERIFY(f.run({{m_source, true}}, o));
    // A two-pass failure uses the "Error = " form of the status, not the "Error (" form used for
    // single runs.
    QVERIFY2(f.Statuses.value(0).startsWith(u"Error = "_s), qPrintable(f.Statuses.value(0)));
    QCOMPARE(f.Engine.ErrorLog().ErrorCount(), 1);
    QVERIFY(f.Engine.ErrorLog().Text().contains(u"-pass 1"_s));
    QVERIFY(!f.Engine.ErrorLog().Text().contains(u"-pass 2"_s));
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    // f.Params.LogDir is where the pass logs were kept; it must be gone after the failure.
    QVERIFY(!QFileInfo::exists(f.Params.LogDir));
}

// A bitrate that is not a number is caught before the encoder runs: one warning for the whole
// batch, and the batch stops.
void TstConversionBatch::rejectedValueStopsTheBatch()
{
    BatchFixture f;
    QTemporaryDir out;
    TBatchOptions o = options(out.path());
    o.Settings.Avi.VideoBitrate = u"12a"_s;
    QVERIFY(f.run({{m_source, true}, {m_source, true}}, o));
    QCOMPARE(f.Host.Warnings.size(), 1);
    QVERIFY(f.Host.Warnings.first().contains(u"12a"_s));
    QVERIFY(f.Engine.Result().Stopped);
    // The first row was left at "Converting" when the batch stopped, and the second row was never
    // reached.
    QCOMPARE(f.Statuses.value(0), u"Converting"_s);
    QVERIFY(!f.Statuses.contains(1));
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// A regular file stands where the parent folder should be, so the sub folder cannot be created
// under it.
void TstConversionBatch::outputFolderThatCannotBeMade()
{
    BatchFixture f;
    const QString blocker = makeJunk(m_dir.filePath(u"a file"_s));
    QVERIFY(f.run({{m_source, true}}, options(blocker + u"/sub"_s)));
    // The warning gives the exact path that could not be made, followed by " !".
    QCOMPARE(f.Host.Warnings, QStringList{u"Couldn't create directory \""_s + blocker + u"/sub\" !"_s});
    QVERIFY(f.Engine.Result().Stopped);
}

// Each row describes an output name that is already taken, under a given policy, and the state the
// folder must be in afterwards.
void TstConversionBatch::existingOutput_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("failing");     // a bad extra parameter makes the run fail
    QTest::addColumn<bool>("sameName");    // an AVI input converted beside itself
    QTest::addColumn<bool>("throughLink"); // the output folder is a link to the input's folder
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("files"); // the folder afterwards
    QTest::addColumn<bool>("oldKept");

    // Rename keeps the old in.avi and writes the new output as in_001.avi.
    QTest::newRow("rename") << int(TOutputExistsPolicy::oeRename) << false << false << false << u"OK - Renamed"_s
                            << QStringList{u"in.avi"_s, u"in.mp4"_s, u"in_001.avi"_s} << true;
    QTest::newRow("overwrite") << int(TOutputExistsPolicy::oeOverwrite) << false << false << false
                               << u"OK - Overwritten"_s << QStringList{u"in.avi"_s, u"in.mp4"_s} << false;
    // Overwriting happens only after a successful run, so a failed run leaves the old output
    // untouched.
    QTest::newRow("overwrite, failing run keeps the old output")
        << int(TOutputExistsPolicy::oeOverwrite) << true << false << false << u"Error (8)"_s
        << QStringList{u"in.avi"_s, u"in.mp4"_s} << true;
    QTest::newRow("skip") << int(TOutputExistsPolicy::oeSkip) << false << false << false << u"Skipped"_s
                          << QStringList{u"in.avi"_s, u"in.mp4"_s} << true;
    // The input is the existing output itself; overwriting would destroy the input, so the output
    // is renamed instead.
    QTest::newRow("same name is renamed under overwrite")
        << int(TOutputExistsPolicy::oeOverwrite) << false << true << false << u"OK - Renamed"_s
        << QStringList{u"in.avi"_s, u"in_001.avi"_s} << true;
    QTest::newRow("same name under skip") << int(TOutputExistsPolicy::oeSkip) << false << true << false << u"Skipped"_s
                                          << QStringList{u"in.avi"_s} << true;
    // The output folder is reached through a symlink, so the paths differ as text; the same file
    // must still be recognised.
    QTest::newRow("same file through a link is renamed under overwrite")
        << int(TOutputExistsPolicy::oeOverwrite) << false << true << true << u"OK - Renamed"_s
        << QStringList{u"in.avi"_s, u"in_001.avi"_s} << true;
}

void TstConversionBatch::existingOutput()
{
    QFETCH(int, policy);
    QFETCH(bool, failing);
    QFETCH(bool, sameName);
    QFETCH(bool, throughLink);
    QFETCH(QString, status);
    QFETCH(QStringList, files);
    QFETCH(bool, oldKept);

    BatchFixture f;
    QTemporaryDir work;
    const QString avi = work.filePath(u"in.avi"_s);
    QString input;
    // The input is an AVI, so its own name is the output name.
    if (sameName) {
        input = avi;
        // Real MPEG-4 and MP2 content, so that it can be converted.
        QVERIFY(testsupport::makeMedia(avi, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}));
    } else {
        input = work.filePath(u"in.mp4"_s);
        QVERIFY(QFile::copy(m_source, input));
        // The non-AVI case plants a text file under the output name.
        makeJunk(avi);
    }
    // The bytes before the run, used to tell whether the existing AVI was replaced.
    const QByteArray before = readAll(avi);
    QTemporaryDir links;
    const QString link = links.filePath(u"link"_s);
    // The link is always made but only used as the output folder when throughLink is set;
    // otherwise an empty folder leaves the output beside the input.
    QVERIFY(QFile::link(work.path(), link));
    TBatchOptions o = options(throughLink ? link : QString());
    o.OutputExists = TOutputExistsPolicy(policy);
    if (failing)
        o.Settings.Advanced.AdditionalParams = {u"-no_such_option 1"_s};
    QVERIFY(f.run({{input, true}}, o));

    QString actual = f.Statuses.value(0);
    // Only the bracket form is normalised, since the number inside comes from the encoder and may
    // vary.
    if (failing && actual.startsWith(u"Error ("_s))
        actual = u"Error (8)"_s; // the code itself is the tool's
    QCOMPARE(actual, status);
    QCOMPARE(QDir(work.path()).entryList(QDir::Files, QDir::Name), files);
    // oldKept is true when the AVI's bytes did not change.
    QCOMPARE(readAll(avi) == before, oldKept);
    // When the old file was replaced, the new one must be a real conversion, not a truncated or
    // empty file.
    if (!oldKept)
        QCOMPARE(testsupport::probe(avi, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
}

void TstConversionBatch::outputFolderForms_data()
{
    QTest::addColumn<QString>("outDir");   // below the test's folder; "@" stands for that folder
    QTest::addColumn<QString>("expected"); // the output's folder, below the test's folder
    QTest::newRow("trailing slash") << u"@/out/"_s << u"out"_s;
    QTest::newRow("trailing dot step") << u"@/out/."_s << u"out"_s;
    QTest::newRow("parent step") << u"@/out/sub/.."_s << u"out"_s;
    // A trailing dot that is part of a folder's name must not be stripped like a "." step.
    QTest::newRow("a folder whose name ends in a dot") << u"@/vol."_s << u"vol."_s;
    // The tool runs in another folder (the program's, or the pass logs'): a relative name is the
    // current folder's for it too.
    QTest::newRow("relative") << u"rel"_s << u"rel"_s;
}

// Each form is given to a batch that writes a script, which must create the normalised folder and
// use it in the encoder's command line.
void TstConversionBatch::outputFolderForms()
{
    QFETCH(QString, outDir);
    QFETCH(QString, expected);
    BatchFixture f;
    QTemporaryDir root;
    // The current folder is set to root so that the "relative" row resolves under root.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.path()));
    // QString::replace changes outDir in place; "@" becomes the absolute root path.
    TBatchOptions o = options(outDir.replace(u"@"_s, root.path()));
    o.ScriptMode = TScriptMode::smBat;
    o.ScriptFile = root.filePath(u"run.bat"_s);
    // The result is stored and the current folder restored before it is checked, because a failed
    // QVERIFY returns at once and would leave the process in root.
    const bool ran = f.run({{m_source, true}}, o);
    QDir::setCurrent(previous);
    QVERIFY(ran);
    const QString wanted = root.filePath(expected);
    QVERIFY(QFileInfo(wanted).isDir());
    // The script uses CRLF line ends; a single-pass row gives exactly one line that calls the
    // encoder.
    const QStringList lines = QString::fromUtf8(readAll(o.ScriptFile)).split(u"\r\n"_s).filter(u"%ffmpeg%"_s);
    QCOMPARE(lines.size(), 1);
    // The output path is written in its normalised absolute form, quoted.
    QVERIFY2(lines.first().endsWith(u" \""_s + wanted + u"/source.avi\""_s), qPrintable(lines.first()));
}

// The analysis runs while the row waits; its result must be the row's own, and a skipped row is not
// analysed at all.
void TstConversionBatch::eachRowGetsItsOwnAnalysis()
{
    // Three copies of the same clip, so the only thing that can tell their analyses apart is the
    // frame count set below.
    BatchFixture f;
    QTemporaryDir work;
    const QStringList inputs{work.filePath(u"a.mp4"_s), work.filePath(u"b.mp4"_s), work.filePath(u"c.mp4"_s)};
    for (const QString &in : inputs)
        QVERIFY(QFile::copy(m_source, in));
    // a.avi already exists and the policy is skip, so row a must be neither analysed nor
    // converted.
    makeJunk(work.filePath(u"a.avi"_s));
    QMutex mutex;
    QStringList analysed;
    // Wraps the real analysis and stamps a different frame count on b than on the others, so the
    // status text shows which analysis a row is using.
    f.Engine.setAnalyzer([&](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        const bool ok = AnalyzeWithFFmpeg(file, vfi, p);
        vfi.VideoStreams[0].Frames = file.endsWith(u"b.mp4"_s) ? 2000 : 3000;
        // analysed is only appended while the mutex is held.
        QMutexLocker lock(&mutex);
        analysed << QFileInfo(file).fileName();
        return ok;
    });
    QStringList frameTexts;
    connect(&f.Presenter, &TBatchPresenter::statusLabel, this, [&](const QString &html) {
        // The frame estimate follows " / ~" in the status HTML. For example, "... / ~2000 ..."
        // while b.mp4 runs gives "b.mp4:2000"; right(5) keeps "b.mp4" of the current file's name.
        const qsizetype at = html.indexOf(u" / ~"_s);
        if (at >= 0)
            frameTexts << u"%1:%2"_s.arg(f.Engine.CurrentFileInfo().FileName.right(5), html.mid(at + 4, 4));
    });
    TBatchOptions o = options();
    o.OutputExists = TOutputExistsPolicy::oeSkip;
    QVERIFY(f.run({{inputs.at(0), true}, {inputs.at(1), true}, {inputs.at(2), true}}, o));
    QCOMPARE(f.Statuses, (QMap<int, QString>{{0, u"Skipped"_s}, {1, u"Done"_s}, {2, u"Done"_s}}));
    QCOMPARE(analysed, (QStringList{u"b.mp4"_s, u"c.mp4"_s}));
    // The status label updates many times for each file; only the order of distinct entries
    // matters here.
    frameTexts.removeDuplicates();
    QCOMPARE(frameTexts, (QStringList{u"b.mp4:2000"_s, u"c.mp4:3000"_s}));
}

void TstConversionBatch::abortAsksAboutThePartialFile_data()
{
    QTest::addColumn<bool>("deletePartial");
    QTest::newRow("delete it") << true;
    QTest::newRow("keep it") << false;
}

void TstConversionBatch::abortAsksAboutThePartialFile()
{
    QFETCH(bool, deletePartial);
    BatchFixture f;
    // The host's answer to the question about deleting the partial file.
    f.Host.DeletePartial = deletePartial;
    QTemporaryDir out;
    TBatchOptions o = options(out.path());
    o.AfterConversion = TAfterConversion::acCloseApplication;
    // The encoder keeps pace with the clock, so that the abort comes in the middle.
    o.Settings.Advanced.AdditionalParams = {u"-filter:v realtime"_s};
    // The engine's own signal is used, so the abort comes from inside the running conversion once
    // some progress has been reported.
    connect(&f.Engine, &TBatchEngine::progressChanged, this, [&](int p) {
        if (p > 0 && p < 100) {
            f.Engine.abort();
            f.Engine.abort(); // a second press changes nothing
        }
    });
    // The second row must never start after an abort.
    QVERIFY(f.run({{m_long, true}, {m_source, true}}, o));

    QCOMPARE(f.Statuses.value(0), u"Aborted"_s);
    QVERIFY(!f.Statuses.contains(1));
    QVERIFY(f.Engine.Result().Aborted);
    // The encoder stopped when asked to, so it did not have to be killed.
    QVERIFY(!f.Engine.ForceTerminate());
    // An aborted batch does not close the application.
    QVERIFY(f.Host.After.isEmpty());
    // The partly written file never had the final name; it is asked about under its temporary one.
    QVERIFY(!QFileInfo::exists(out.filePath(u"long.avi"_s)));
    QCOMPARE(f.Host.Questions.size(), 1);
    const QString question = f.Host.Questions.first();
    QVERIFY(question.startsWith(u"The conversion has been aborted."_s));
    // The partial file's path is the last line of the question.
    const QString partial = question.mid(question.lastIndexOf(u'\n') + 1);
    QCOMPARE(QFileInfo(partial).path(), out.path());
    // IsTempOutputName recognises the engine's temporary names; the partial file keeps the .avi
    // extension.
    QVERIFY2(IsTempOutputName(partial) && partial.endsWith(u".avi"_s), qPrintable(partial));
    // The temporary file is gone in both cases: either deleted, or renamed as checked below.
    QVERIFY(!QFileInfo::exists(partial));
    // One the user keeps leaves the temporary name, which the next batch into the folder would take for a
    // killed run's leftover.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files),
             deletePartial ? QStringList() : QStringList{u"long.partial.avi"_s});
}

// -nostdin stops the encoder reading its standard input, so the request to quit goes unheard and
// the engine has to kill it once the kill delay has passed.
void TstConversionBatch::abortKillsAToolThatIgnoresQ()
{
    BatchFixture f;
    // Shortens the wait before the kill so the test does not take long.
    f.Engine.setAbortKillDelay(300);
    QTemporaryDir out;
    TBatchOptions o = options(out.path());
    o.Settings.Advanced.AdditionalParams = {u"-nostdin -filter:v realtime"_s};
    bool showErrorLog = false;
    connect(&f.Presenter, &TBatchPresenter::showErrorLog, this, [&] { showErrorLog = true; });
    connect(&f.Engine, &TBatchEngine::progressChanged, this, [&](int p) {
        if (p > 0 && p < 100)
            f.Engine.abort();
    });
    QVERIFY(f.run({{m_long, true}}, o));
    // Shows the kill path was taken.
    QVERIFY(f.Engine.ForceTerminate());
    QCOMPARE(f.Statuses.value(0), u"Aborted"_s);
    // The killed run counts as a failure, but the log is not pushed at a user who aborted.
    QCOMPARE(f.Engine.ErrorLog().ErrorCount(), 1);
    QVERIFY(!showErrorLog);
    // A killed run leaves no partial file in the folder.
    QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

// An encoder that prints nothing more (stopped, or waiting on a network file) still ends on an abort:
// the kill does not wait for its next line.
void TstConversionBatch::abortEndsASilentEncoder()
{
    // The encoder is frozen with SIGSTOP so that it can print nothing more; only the engine's
    // timed kill can end it.
    BatchFixture f;
    f.Engine.setAbortKillDelay(300);
    QTemporaryDir out;
    TBatchOptions o = options(out.path());
    o.Settings.Advanced.AdditionalParams = {u"-filter:v realtime"_s};
    qint64 encoder = 0;
    connect(&f.Engine, &TBatchEngine::progressChanged, this, [&](int p) {
        // Acts only once, at the first progress value that is strictly between 0 and 100.
        if (encoder != 0 || p <= 0 || p >= 100)
            return;
        // Looks up the encoder among this test process's children by name.
        encoder = testsupport::childProcessOf(QCoreApplication::applicationPid(), "ffmpeg");
        if (encoder > 0)
            ::kill(pid_t(encoder), SIGSTOP);
        f.Engine.abort();
    });
    // The extra argument is how long run waits for the batch to end.
    const bool ended = f.run({{m_long, true}}, o, 60000);
    // A stopped process still takes SIGKILL, so a failed test does not leave a frozen encoder
    // behind.
    if (!ended && encoder > 0)
        ::kill(pid_t(encoder), SIGKILL);
    QVERIFY2(ended, "the abort did not end the encoder");
    QVERIFY(encoder > 0);
    QCOMPARE(f.Statuses.value(0), u"Aborted"_s);
    QVERIFY(f.Engine.ForceTerminate());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
}

// Something that is not a regular file would hold the analysis or the encoder up for ever, and a name
// that Qt cannot hold would reach the tool as another name: such a row is refused before anything runs,
// and the others go on. A batch file is not written at all.
void TstConversionBatch::inputsThatCannotBeConverted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("fifo") << u"fifo"_s << u"Is a FIFO (named pipe), not a regular file"_s;
    QTest::newRow("directory") << u"directory"_s << u"Is a directory"_s;
    QTest::newRow("not UTF-8") << u"raw"_s << u"The name is not valid UTF-8 and cannot be handed to the encoder"_s;
}

void TstConversionBatch::inputsThatCannotBeConverted()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir work;
    QString bad = work.filePath(u"bad.mp4"_s);
    QString shown = bad;
    std::unique_ptr<testsupport::NonUtf8File> raw;
    if (kind == u"fifo"_s) {
        // Mode 0600: the FIFO is readable and writable by the owner only. An open for reading
        // would block until a writer appears.
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == u"directory"_s) {
        QVERIFY(QDir().mkpath(bad));
    } else {
        // Kept in a unique_ptr so the file lives until the end of the test; asQt is the path as Qt
        // holds it, and shown is the form expected in the log and the warning.
        raw = std::make_unique<testsupport::NonUtf8File>(work.path(), m_source);
        QVERIFY(raw->isValid());
        bad = raw->asQt();
        shown = raw->shown();
    }
    const QString good = work.filePath(u"good.mp4"_s);
    QVERIFY(QFile::copy(m_source, good));
    QTemporaryDir out;

    BatchFixture f;
    // The bad row comes first, so this run shows that the good row still runs after it.
    QVERIFY(f.run({{bad, true}, {good, true}}, options(out.path()), 60000));
    QCOMPARE(f.Statuses, (QMap<int, QString>{{0, u"Error"_s}, {1, u"Done"_s}}));
    QCOMPARE(f.Engine.Result().Errors, 1);
    // The log line is "<shown name>: <reason>".
    QVERIFY2(f.Engine.ErrorLog().Lines().contains(shown + u": "_s + reason), qPrintable(f.Engine.ErrorLog().Text()));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{u"good.avi"_s});

    // A new fixture with the rows the other way round, writing a shell script: one bad row refuses
    // the whole script even though the good row comes first.
    BatchFixture g;
    TBatchOptions o = options(out.path());
    o.ScriptMode = TScriptMode::smShell;
    o.ScriptFile = out.filePath(u"run.sh"_s);
    QVERIFY(g.run({{good, true}, {bad, true}}, o, 60000));
    QCOMPARE(g.Host.Warnings, QStringList{shown + u": "_s + reason});
    QVERIFY(g.Engine.Result().Stopped);
    // The script file must not be left behind, not even in part.
    QVERIFY(!QFileInfo::exists(o.ScriptFile));
}

// Two batches (two windows, two terminals) that make the same output name at the same time: each file
// is kept, the later one under the next free name, and its status says so.
void TstConversionBatch::twoBatchesWriteOneOutputName()
{
    // Both fixtures write into one folder with the same options, so both aim at long.avi.
    QTemporaryDir out;
    BatchFixture a;
    BatchFixture b;
    TBatchOptions o = options(out.path());
    // Both encoders run at the pace of the clock, so that both have started before either ends.
    o.Settings.Advanced.AdditionalParams = {u"-filter:v realtime"_s};
    // start returns at once, unlike run, so both batches are running at the same time; the test
    // then waits on each fixture's Done flag.
    QVERIFY(a.Engine.start({{m_long, true}}, o));
    QVERIFY(b.Engine.start({{m_long, true}}, o));
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running while it waits, up to 120000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(a.Done && b.Done, 120000);

    // Which batch finishes first varies, so the statuses are sorted before they are compared.
    QStringList statuses{a.Statuses.value(0), b.Statuses.value(0)};
    statuses.sort();
    QCOMPARE(statuses, (QStringList{u"Done"_s, u"OK - Renamed"_s}));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"long.avi"_s, u"long_001.avi"_s}));
    for (const QString &name : {u"long.avi"_s, u"long_001.avi"_s})
        QCOMPARE(testsupport::probe(out.filePath(name), u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
}

// Names at the byte limit of the file system, made of two-byte letters: each policy ends as it should,
// and a new name never cuts a letter in half.
void TstConversionBatch::longNames_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("files");
    QTest::newRow("new") << int(TOutputExistsPolicy::oeRename) << false << u"Done"_s << 1;
    QTest::newRow("rename") << int(TOutputExistsPolicy::oeRename) << true << u"OK - Renamed"_s << 2;
    QTest::newRow("overwrite") << int(TOutputExistsPolicy::oeOverwrite) << true << u"OK - Overwritten"_s << 1;
    QTest::newRow("skip") << int(TOutputExistsPolicy::oeSkip) << true << u"Skipped"_s << 1;
}

void TstConversionBatch::longNames()
{
    QFETCH(int, policy);
    QFETCH(bool, existing);
    QFETCH(QString, status);
    QFETCH(int, files);
    QTemporaryDir work;
    QTemporaryDir out;
    // With ".avi" the output name is 254 bytes. A renamed output drops whole letters to make room
    // for "_001": 123 letters (246 bytes) plus "_001.avi" is again 254 bytes.
    const QString stem(125, QChar(0x17C)); // 250 bytes
    const QString input = work.filePath(stem + u".mp4"_s);
    QVERIFY(QFile::copy(m_source, input));
    const QString output = out.filePath(stem + u".avi"_s);
    if (existing)
        makeJunk(output);
    BatchFixture f;
    TBatchOptions o = options(out.path());
    o.OutputExists = TOutputExistsPolicy(policy);
    QString written;
    // The third argument of rowDone is the path the row was written to.
    connect(&f.Presenter, &TBatchPresenter::rowDone, this,
            [&](int, const QString &, const QString &o2, const QString &, bool) { written = o2; });
    QVERIFY(f.run({{input, true}}, o));
    QCOMPARE(f.Statuses.value(0), status);
    const QStringList names = QDir(out.path()).entryList(QDir::Files);
    QCOMPARE(names.size(), files);
    for (const QString &name : names) {
        QVERIFY(QFile::encodeName(name).size() <= MaxFileNameBytes);
        // No temporary name may be left behind under any policy.
        QVERIFY(!IsTempOutputName(name));
    }
    // A skipped row writes nothing, so written has nothing to probe.
    if (status != u"Skipped"_s)
        QCOMPARE(testsupport::probe(written, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
    if (status == u"OK - Renamed"_s) {
        QCOMPARE(written, out.filePath(QString(123, QChar(0x17C)) + u"_001.avi"_s));
        // The rename leaves the old file's bytes as they were.
        QCOMPARE(readAll(output), "old output"_ba);
    }
}

// The script goes on after a failed file and tells of the failure by its exit code.
void TstConversionBatch::shellScriptExitCodeTellsOfAFailure()
{
    QTemporaryDir work;
    const QString first = work.filePath(u"first.mp4"_s);
    const QString second = work.filePath(u"second.mp4"_s);
    QVERIFY(QFile::copy(m_source, first));
    QVERIFY(QFile::copy(m_source, second));
    BatchFixture f;
    TBatchOptions o = options();
    // Two passes give each file two encoder lines, so a failed first pass can stop the second
    // within the script.
    o.Settings.Avi.Video2Pass = true;
    o.ScriptMode = TScriptMode::smShell;
    o.ScriptFile = work.filePath(u"run.sh"_s);
    QVERIFY(f.run({{first, true}, {second, true}}, o));

    // Runs the script from the work folder with standard input empty, so the encoder cannot wait
    // on it; gives -1 if the script does not end within 120000 ms.
    auto runScript = [&] {
        QProcess sh;
        sh.setWorkingDirectory(work.path());
        sh.setProcessChannelMode(QProcess::MergedChannels);
        sh.setStandardInputFile(QProcess::nullDevice());
        sh.start(u"/bin/sh"_s, {o.ScriptFile});
        return sh.waitForFinished(120000) ? sh.exitCode() : -1;
    };
    // Both inputs exist on the first run, so the exit code is 0.
    QCOMPARE(runScript(), 0);
    // The first run's outputs are removed so that the checks after the second run see only what
    // that run made.
    QVERIFY(QFile::remove(work.filePath(u"first.avi"_s)));
    QVERIFY(QFile::remove(work.filePath(u"second.avi"_s)));
    QVERIFY(QFile::remove(first)); // its first pass fails, so its second does not run
    // One failed file is enough to make the script end with 1, while the other file is still
    // converted.
    QCOMPARE(runScript(), 1);
    QVERIFY(!QFileInfo::exists(work.filePath(u"first.avi"_s)));
    QCOMPARE(testsupport::probe(work.filePath(u"second.avi"_s), u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
}

void TstConversionBatch::keepsDates()
{
    BatchFixture f;
    QTemporaryDir work;
    const QString input = work.filePath(u"dated.mp4"_s);
    QVERIFY(QFile::copy(m_source, input));
    TFileDates dates;
    dates.LastAccess = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    dates.LastWrite = QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7));
    // Sets both dates on the input before the conversion.
    QVERIFY(SetFileDates(input, dates));
    TBatchOptions o = options();
    o.KeepDates = true;
    QVERIFY(f.run({{input, true}}, o));
    QCOMPARE(f.Statuses.value(0), u"Done"_s);
    // Only the modification time is compared; the access time set above is not checked.
    QCOMPARE(QFileInfo(work.filePath(u"dated.avi"_s)).lastModified(), dates.LastWrite);
}

// In script mode nothing is converted: the rows become lines of a CRLF batch file for the encoder.
void TstConversionBatch::batchFile()
{
    BatchFixture f;
    QTemporaryDir out;
    // With the skip policy, this planted file keeps m_long out of the script, so only source has
    // encoder lines.
    makeJunk(out.filePath(u"long.avi"_s));
    bool shown = false;
    connect(&f.Presenter, &TBatchPresenter::showProgressWindow, this, [&] { shown = true; });
    TBatchOptions o = options(out.path());
    o.OutputExists = TOutputExistsPolicy::oeSkip;
    // H.264 with two passes adds the preset and a "-pass 1" and "-pass 2" line for the same
    // output.
    o.Settings.Avi.VideoCodec = vcH264;
    o.Settings.Avi.Video2Pass = true;
    o.ScriptMode = TScriptMode::smBat;
    o.ScriptFile = out.filePath(u"run.bat"_s);
    QVERIFY(f.run({{m_long, true}, {m_source, true}}, o));

    // Writing a script shows no progress window and sets no row statuses.
    QVERIFY(!shown);
    QVERIFY(f.Statuses.isEmpty());
    const QByteArray bytes = readAll(o.ScriptFile);
    // Every line feed is part of a CRLF pair.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
    QCOMPARE(lines.first(), u"@echo off"_s);
    QVERIFY(lines.at(1).startsWith(u"set ffmpeg=\""_s));
    // Only the second row gets a separator; the skipped first row leaves no marker.
    QCOMPARE(lines.filter(u"rem /"_s),
             QStringList{u"rem ///////////////////////////////// file 2 /////////////////////////////////"_s});
    QCOMPARE(lines.filter(u"%ffmpeg%"_s),
             (QStringList{
                 u"%ffmpeg% -y -i \""_s + m_source +
                     u"\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% -preset:v faster -pass 1 %AddParams% \""_s +
                     out.filePath(u"source.avi"_s) + u'"',
                 u"%ffmpeg% -y -i \""_s + m_source +
                     u"\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% -preset:v faster -pass 2 %AddParams% \""_s +
                     out.filePath(u"source.avi"_s) + u'"'}));
    // The script ends with an empty line and "pause"; the final CRLF gives the empty last item
    // after the split.
    QCOMPARE(lines.mid(lines.size() - 3), (QStringList{QString(), u"pause"_s, QString()}));
    // Nothing is encoded while the script is written.
    QVERIFY(!QFileInfo::exists(out.filePath(u"source.avi"_s)));

    // Without rows to write the batch stops before saving: no file at all.
    BatchFixture g;
    // Reuses the same options with a new fixture and a new script name.
    o.ScriptFile = out.filePath(u"none.bat"_s);
    QVERIFY(g.run({{m_source, false}}, o));
    QVERIFY(!QFileInfo::exists(o.ScriptFile));
}

// The input name holds quotes, a command substitution, backticks, a semicolon and a non-ASCII
// letter; the script must pass it on as plain text.
void TstConversionBatch::shellScriptRunsWithAwkwardNames()
{
    BatchFixture f;
    QTemporaryDir work;
    const QString input = work.filePath(u"it's \"odd\" $(touch pwned) `x`; ż.mp4"_s);
    QVERIFY(QFile::copy(m_source, input));
    TBatchOptions o = options();
    o.ScriptMode = TScriptMode::smShell;
    o.ScriptFile = work.filePath(u"run.sh"_s);
    QVERIFY(f.run({{input, true}}, o));
    // The shell script is made executable, though the test still runs it through /bin/sh.
    QVERIFY(QFileInfo(o.ScriptFile).isExecutable());

    QProcess sh;
    sh.setWorkingDirectory(work.path());
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start(u"/bin/sh"_s, {o.ScriptFile});
    QVERIFY(sh.waitForFinished(60000));
    // On failure, the script's merged output is printed.
    QVERIFY2(sh.exitCode() == 0, sh.readAll().constData());
    const QString output = work.filePath(u"it's \"odd\" $(touch pwned) `x`; ż.avi"_s);
    QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
    // The substitution in the name must not have run: no "pwned" file may appear.
    QVERIFY(!QFileInfo::exists(work.filePath(u"pwned"_s)));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, whose event loop the queued signals and QTRY
// waits need; the moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TstConversionBatch)
#include "tst_conversion_batch.moc"
