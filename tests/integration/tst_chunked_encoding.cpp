// One file's video encoded in chunks at once and joined: as many pictures as the source, timing and
// quality as a whole-file encode's, audio, subtitles and chapters kept; a chunk that fails runs once more,
// and nothing of the chunks stays behind.
#include "support/program_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Every CLI run in this file goes through here. It uses the HALVEX_CLI binary and passes 600000 on
// to runProgram. failedChunkRunsOnceMore is the only caller that gives an environment: one whose
// PATH puts its fake ffmpeg first.
testsupport::ProgramRun runCli(const QStringList &args, const QProcessEnvironment &env = {})
{
    return testsupport::runProgram(QStringLiteral(HALVEX_CLI), args, env, 600000);
}

// Waits at most 300000 ms (five minutes). It returns trimmed stdout, or stderr when errorChannel
// is set. On a timeout, a crash or a nonzero exit it logs the stderr and returns an empty string,
// so the caller's comparison fails instead of the test stopping here.
QString run(const QString &program, const QStringList &args, bool errorChannel = false)
{
    QProcess p;
    p.start(program, args);
    // If the wait times out, the process is still running when this returns; the QProcess
    // destructor kills it.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(errorChannel ? p.readAllStandardError() : p.readAllStandardOutput()).trimmed();
}

QString probe(const QString &file, const QStringList &args)
{
    // "-v error" keeps ffprobe's stderr to errors only. The file goes last, after the caller's
    // options.
    return run(u"ffprobe"_s, QStringList{u"-v"_s, u"error"_s} + args + QStringList{file});
}

// The video's packets: presentation times and decode times, in seconds, in decode order.
struct TTimes {
    QList<double> Pts, Dts;
};

TTimes VideoTimes(const QString &file)
{
    TTimes t;
    const QString text = probe(file, {u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s, u"packet=pts_time,dts_time"_s,
                                      u"-of"_s, u"csv=p=0"_s});
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u',');
        if (f.size() >= 2) {
            t.Pts << f.at(0).toDouble();
            t.Dts << f.at(1).toDouble();
        }
    }
    return t;
}

double Span(const QList<double> &pts)
{
    // Uses the minimum and maximum, not the first and last, because reordered pictures make
    // presentation times non-monotonic in decode order. For example, pts 0, 0.12, 0.04, 0.08 give
    // 0.12. For 1500 frames at 25 fps the span is 59.96 s.
    return pts.isEmpty() ? 0 : *std::max_element(pts.begin(), pts.end()) - *std::min_element(pts.begin(), pts.end());
}

// The picture's likeness to the source's, frame by frame from the first of each.
double Ssim(const QString &file, const QString &source)
{
    // setpts=PTS-STARTPTS starts both streams at zero, so a file with a start offset is still
    // paired frame for frame. The ssim filter writes its summary to stderr, hence errorChannel
    // true. The "-f null -" output throws the pictures away.
    const QString text =
        run(u"ffmpeg"_s,
            {u"-hide_banner"_s, u"-i"_s, file, u"-i"_s, source, u"-lavfi"_s,
             u"[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];[a][b]ssim"_s, u"-f"_s, u"null"_s, u"-"_s},
            true);
    const QRegularExpressionMatch m = QRegularExpression(u"All:([0-9.]+)"_s).match(text);
    // Returns -1 when the summary has no "All:" value, for example when run returned an empty
    // string.
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The chunks running at once as one JSON progress line tells.
int RunningChunks(const QByteArray &line)
{
    // A line that is not JSON, or has no "chunks" array, gives an empty array and so 0. For
    // example, statuses running, done, running give 2.
    const QJsonArray chunks = QJsonDocument::fromJson(line).object().value(u"chunks"_s).toArray();
    return int(std::count_if(chunks.begin(), chunks.end(), [](const QJsonValue &v) {
        return v.toObject().value(u"status"_s).toString() == "running"_L1;
    }));
}

} // namespace

// Every slot shares the one source that initTestCase builds in m_dir. Each test writes its outputs
// into its own QTemporaryDir.
class TstChunkedEncoding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void chunksJoinAsTheWholeFile();
    void failedChunkRunsOnceMore_data();
    void failedChunkRunsOnceMore();
    void abortReachesEveryChunk();
    void shellScriptMakesTheSameCuts();
    void parallelScriptSaysItConvertsWhole();
    void twoPassesStayWhole();
    void videoThatStartsLateKeepsItsDelay();

private:
    // Holds the subtitle file, the chapter file and the source; all are removed with the directory
    // when the test object is destroyed.
    QTemporaryDir m_dir;
    // Every test except videoThatStartsLateKeepsItsDelay converts this file, and expects outputs
    // named "four scenes" with the new extension.
    QString m_source;
};

void TstChunkedEncoding::initTestCase()
{
    // Nothing below can be written without the temporary directory.
    QVERIFY(m_dir.isValid());
    // 60 s in four scenes, keyframes every 2 s and at each cut, pictures reordered; a tone, two subtitles,
    // two chapters.
    QFile srt(m_dir.filePath(u"s.srt"_s));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:01,000 --> 00:00:04,000\nFirst\n\n2\n00:00:50,000 --> 00:00:55,000\nLast\n");
    srt.close();
    QFile meta(m_dir.filePath(u"chapters.txt"_s));
    QVERIFY(meta.open(QIODevice::WriteOnly));
    meta.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=30000\ntitle=One\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=30000\nEND=60000\ntitle=Two\n");
    meta.close();
    m_source = m_dir.filePath(u"four scenes.mkv"_s);
    // Four sources of 15 s each at 25 fps are concatenated: 60 s, 1500 pictures. That is where the
    // 1500 frame counts and the six 10 s or three 20 s chunks in the tests come from.
    const QString scenes = u"testsrc2=s=160x120:r=25:d=15[a];mandelbrot=s=160x120:r=25,trim=duration=15[b];"
                           u"smptebars=s=160x120:r=25:d=15[c];life=s=160x120:r=25:mold=10:ratio=0.1,trim=duration=15,"
                           u"format=yuv420p[d];[a][b][c][d]concat=n=4:v=1,format=yuv420p[v]"_s;
    QProcess make;
    // The filter graph's sources are not numbered inputs. So the sine is input 0, the subtitles
    // input 1 and the chapters input 2, which is what "-map 0:a", "-map 1" and "-map_chapters 2"
    // refer to.
    make.start(u"ffmpeg"_s, {u"-v"_s,
                             u"error"_s,
                             u"-y"_s,
                             u"-filter_complex"_s,
                             scenes,
                             u"-f"_s,
                             u"lavfi"_s,
                             u"-i"_s,
                             u"sine=f=440:d=60"_s,
                             u"-i"_s,
                             srt.fileName(),
                             u"-i"_s,
                             meta.fileName(),
                             u"-map"_s,
                             u"[v]"_s,
                             u"-map"_s,
                             u"0:a"_s,
                             u"-map"_s,
                             u"1"_s,
                             u"-map_chapters"_s,
                             u"2"_s,
                             u"-c:v"_s,
                             u"libx264"_s,
                             u"-preset"_s,
                             u"veryfast"_s,
                             u"-g"_s,
                             u"50"_s,
                             u"-c:a"_s,
                             u"aac"_s,
                             u"-c:s"_s,
                             u"srt"_s,
                             m_source});
    QVERIFY(make.waitForFinished(300000));
    // On failure, ffmpeg's stderr becomes the test message.
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    QVERIFY(QFileInfo(m_source).size() > 0);
}

void TstChunkedEncoding::chunksJoinAsTheWholeFile()
{
    // A whole-file encode with the same format and jobs serves as the reference for the SSIM
    // comparison below.
    QTemporaryDir whole;
    QTemporaryDir chunked;
    const auto w =
        runCli({u"convert"_s, u"--format"_s, u"mp4"_s, u"--jobs"_s, u"2"_s, u"--out"_s, whole.path(), m_source});
    QVERIFY2(w.code == 0, qPrintable(w.out + w.err));
    const auto c = runCli({u"convert"_s, u"--format"_s, u"mp4"_s, u"--jobs"_s, u"2"_s, u"--chunk-seconds"_s, u"10"_s,
                           u"--progress"_s, u"json"_s, u"--out"_s, chunked.path(), m_source});
    QVERIFY2(c.code == 0, qPrintable(c.out + c.err));
    // Six chunks, two of them at once on the two jobs.
    int mostRunning = 0;
    qsizetype chunkCount = 0;
    // Takes the largest chunk array and the largest running count over all progress lines. Lines
    // that are not JSON count as empty.
    for (const QString &line : c.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonArray chunks = QJsonDocument::fromJson(line.toUtf8()).object().value(u"chunks"_s).toArray();
        chunkCount = std::max(chunkCount, chunks.size());
        mostRunning = std::max(mostRunning, RunningChunks(line.toUtf8()));
    }
    // Six comes from 60 s cut into 10 s chunks. A maximum of exactly 2 shows that both jobs were
    // used and never exceeded.
    QCOMPARE(chunkCount, 6);
    QCOMPARE(mostRunning, 2);
    const QString out = chunked.filePath(u"four scenes.mp4"_s);
    const QString ref = whole.filePath(u"four scenes.mp4"_s);

    // Every picture once, in order.
    const QString frames = u"stream=nb_read_frames"_s;
    const QStringList count{u"-count_frames"_s, u"-select_streams"_s,  u"v:0"_s, u"-show_entries"_s, frames,
                            u"-of"_s,           u"default=nw=1:nk=1"_s};
    // -count_frames makes ffprobe decode the stream and report the pictures it read: 60 s × 25 fps
    // = 1500.
    QCOMPARE(probe(out, count), u"1500"_s);
    const TTimes source = VideoTimes(m_source);
    const TTimes joined = VideoTimes(out);
    QCOMPARE(joined.Pts.size(), 1500);
    // Decode times must rise strictly. A repeated or backward time where two chunks meet fails at
    // that packet.
    for (qsizetype i = 1; i < joined.Dts.size(); ++i)
        QVERIFY2(joined.Dts.at(i) > joined.Dts.at(i - 1), qPrintable(u"decode time %1 at packet %2"_s.arg(i)));
    // The allowed gap of 0.04 s is one picture at 25 fps, with 1e-6 for float rounding. For
    // example, a source span of 59.96 lets the joined span lie between 59.92 and 60.00.
    QVERIFY2(std::abs(Span(joined.Pts) - Span(source.Pts)) <= 0.04 + 1e-6,
             qPrintable(u"%1 against %2"_s.arg(Span(joined.Pts)).arg(Span(source.Pts))));

    // The audio, encoded whole, ends with the source's; subtitles and chapters are there.
    const QStringList audio{u"-select_streams"_s, u"a:0"_s, u"-show_entries"_s,
                            u"stream=duration"_s, u"-of"_s, u"default=nw=1:nk=1"_s};
    // The source tone lasts 60 s, so the audio must end within 0.1 s of that.
    QVERIFY2(std::abs(probe(out, audio).toDouble() - 60.0) <= 0.1, qPrintable(probe(out, audio)));
    // Subtitles written to MP4 come out as mov_text, not srt.
    QCOMPARE(probe(out, {u"-select_streams"_s, u"s"_s, u"-show_entries"_s, u"stream=codec_name"_s, u"-of"_s,
                         u"default=nw=1:nk=1"_s}),
             u"mov_text"_s);
    // Two chapters give two csv lines. Empty output splits into a single empty element and fails.
    QCOMPARE(probe(out, {u"-show_entries"_s, u"chapter=start_time"_s, u"-of"_s, u"csv=p=0"_s}).split(u'\n').size(), 2);

    // The seams cost nothing against the whole file's encode.
    const double chunkedSsim = Ssim(out, m_source);
    const double wholeSsim = Ssim(ref, m_source);
    qInfo("SSIM in chunks %.4f, whole %.4f", chunkedSsim, wholeSsim);
    // The chunked encode may score at most 0.005 below the whole-file encode.
    QVERIFY2(chunkedSsim >= wholeSsim - 0.005, qPrintable(u"%1 against %2"_s.arg(chunkedSsim).arg(wholeSsim)));

    // Nothing but the output is left.
    QCOMPARE(QDir(chunked.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{u"four scenes.mp4"_s});
}

void TstChunkedEncoding::failedChunkRunsOnceMore_data()
{
    // How many times the fake encoder fails the second chunk, and the exit code the CLI must give
    // for it.
    QTest::addColumn<int>("failures"); // of the second chunk's encoder
    QTest::addColumn<int>("exitCode");
    QTest::newRow("once: runs again and joins") << 1 << 0;
    QTest::newRow("twice: the file fails") << 2 << 1;
}

void TstChunkedEncoding::failedChunkRunsOnceMore()
{
    QFETCH(int, failures);
    QFETCH(int, exitCode);
    // An ffmpeg that fails on the second chunk as many times as asked, and otherwise is the real one.
    QTemporaryDir bin;
    // The real ffmpeg is looked up before PATH changes, so the fake's exec cannot call itself.
    const QString real = QStandardPaths::findExecutable(u"ffmpeg"_s);
    QVERIFY(!real.isEmpty());
    const QString counter = bin.filePath(u"count"_s);
    QFile fake(bin.filePath(u"ffmpeg"_s));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // Only calls whose arguments contain source-0001.mkv are counted. Each one appends a line to
    // the counter file and exits with 3 while the line count is at most `failures`. With failures
    // 1, the first call (count 1) fails and the second (count 2) runs the real encoder. With
    // failures 2, both fail.
    fake.write(QStringLiteral("#!/bin/sh\n"
                              "case \"$*\" in *source-0001.mkv*)\n"
                              "  echo x >> '%1'\n"
                              "  if [ $(wc -l < '%1') -le %2 ]; then echo 'chunk broken' >&2; exit 3; fi ;;\n"
                              "esac\n"
                              "exec '%3' \"$@\"\n")
                   .arg(counter)
                   .arg(failures)
                   .arg(real)
                   .toUtf8());
    fake.close();
    // Without the owner's execute bit the fake could not be run as a program.
    QVERIFY(fake.setPermissions(fake.permissions() | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Putting the fake's directory first in PATH makes the CLI find it before the real ffmpeg.
    env.insert(u"PATH"_s, bin.path() + u':' + env.value(u"PATH"_s));

    QTemporaryDir out;
    // 20 s chunks of the 60 s source make three chunks.
    const auto r = runCli({u"convert"_s, u"--format"_s, u"mkv"_s, u"--jobs"_s, u"2"_s, u"--chunk-seconds"_s, u"20"_s,
                           u"--out"_s, out.path(), m_source},
                          env);
    QCOMPARE(r.code, exitCode);
    QFile counted(counter);
    QVERIFY(counted.open(QIODevice::ReadOnly));
    // Two lines in both rows: one run and exactly one retry, never a third attempt.
    QCOMPARE(counted.readAll().count('\n'), 2);
    const QStringList left = QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    if (exitCode == 0) {
        QCOMPARE(left, QStringList{u"four scenes.mkv"_s});
        QCOMPARE(
            probe(out.filePath(left.first()), {u"-count_frames"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                               u"stream=nb_read_frames"_s, u"-of"_s, u"default=nw=1:nk=1"_s}),
            u"1500"_s);
    } else {
        // When the retry also fails, nothing is left in the folder. The error names the chunk and
        // passes on the encoder's own stderr.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
        QVERIFY2(r.err.contains(u"Chunk 2 of 3 failed twice"_s), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"chunk broken"_s), qPrintable(r.err));
    }
}

void TstChunkedEncoding::abortReachesEveryChunk()
{
    QTemporaryDir out;
    QProcess cli;
    cli.start(QStringLiteral(HALVEX_CLI),
              {u"convert"_s, u"--format"_s, u"webm"_s, u"--jobs"_s, u"2"_s, u"--chunk-seconds"_s, u"10"_s,
               u"--progress"_s, u"json"_s, u"--out"_s, out.path(), m_source});
    QVERIFY(cli.waitForStarted());
    // Once two chunks encode, Ctrl+C.
    bool twoRunning = false;
    // Output can arrive in pieces, so `pending` keeps any partial line until its newline comes.
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    // Stops when two chunks are running, after 120 s, or when the CLI exits on its own.
    while (!twoRunning && clock.elapsed() < 120000 && cli.state() == QProcess::Running) {
        cli.waitForReadyRead(1000);
        pending += cli.readAllStandardOutput();
        for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n')) {
            // Each complete line is checked and then removed; text after the last newline is kept
            // for the next read.
            twoRunning = twoRunning || RunningChunks(pending.left(nl)) >= 2;
            pending.remove(0, nl + 1);
        }
    }
    QVERIFY(twoRunning);
    ::kill(pid_t(cli.processId()), SIGINT);
    // The SIGINT goes to the CLI's process only. The exit code 130 is 128 + SIGINT, and the folder
    // must be empty, chunks included.
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 130);
    const QStringList left = QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
}

void TstChunkedEncoding::shellScriptMakesTheSameCuts()
{
    QTemporaryDir out;
    const QString script = out.filePath(u"convert.sh"_s);
    // bat writes a shell script instead of converting. --out-dir names the folder the script's
    // outputs go to.
    const auto r = runCli({u"bat"_s, u"--out"_s, script, u"--out-dir"_s, out.path(), u"--format"_s, u"mkv"_s,
                           u"--chunk-seconds"_s, u"20"_s, m_source});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QFile f(script);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Three chunks of about 20 s: two cuts, three encodes.
    static const QRegularExpression cuts(u"'-segment_frames' '\\d+,\\d+'"_s);
    QVERIFY2(text.contains(cuts), qPrintable(text));
    // One video-only encode per chunk: audio, subtitles and data are dropped with "-an -sn -dn",
    // three times.
    QCOMPARE(text.count(u"'-an' '-sn' '-dn'"_s), 3);
    QProcess sh;
    // Running the script must give the same 1500 pictures and leave only the script and the joined
    // file.
    sh.start(u"/bin/sh"_s, {script});
    QVERIFY(sh.waitForFinished(300000));
    QVERIFY2(sh.exitCode() == 0, sh.readAllStandardError().constData());
    const QString converted = out.filePath(u"four scenes.mkv"_s);
    QCOMPARE(probe(converted, {u"-count_frames"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                               u"stream=nb_read_frames"_s, u"-of"_s, u"default=nw=1:nk=1"_s}),
             u"1500"_s);
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             (QStringList{u"convert.sh"_s, u"four scenes.mkv"_s}));
}

// A GNU parallel script cannot hold cuts made before it runs; whoever asked for chunks is told.
void TstChunkedEncoding::parallelScriptSaysItConvertsWhole()
{
    QTemporaryDir out;
    const QString script = out.filePath(u"convert.sh"_s);
    // For GNU parallel, the sshlogin ":" means the local machine.
    const auto r = runCli({u"bat"_s, u"--out"_s, script, u"--sshlogin"_s, u":"_s, u"--format"_s, u"mkv"_s,
                           u"--chunk-seconds"_s, u"20"_s, m_source});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(u"written whole, not in chunks: a GNU parallel script converts each file whole."_s),
             qPrintable(r.err));
    QFile f(script);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The script holds no cut list, so no file is split.
    QVERIFY(!f.readAll().contains("-segment_frames"));
}

void TstChunkedEncoding::twoPassesStayWhole()
{
    QTemporaryDir out;
    const QString profile = out.filePath(u"two passes.ini"_s);
    QFile f(profile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A two-pass bitrate profile, with chunks asked for on the command line.
    f.write("[MAIN]\nOutputFormat=MP4\n[MP4]\nVideoCodec=H264\nRateControl=BITRATE\nVideoBitrate=300\n"
            "Video2Pass=1\n");
    f.close();
    // A folder path: the output file goes inside it under the source's name.
    const QString converted = out.filePath(u"converted"_s);
    const auto r = runCli({u"convert"_s, u"--profile"_s, profile, u"--chunk-seconds"_s, u"10"_s, u"--jobs"_s, u"2"_s,
                           u"--verbose"_s, u"--out"_s, converted, m_source});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.err.contains(u"Converted whole, not in chunks: two passes are run over the whole file."_s),
             qPrintable(r.err));
}

// A camera or a cut file often has its video begin after its audio: the join keeps the gap, so that
// picture and sound stay together.
void TstChunkedEncoding::videoThatStartsLateKeepsItsDelay()
{
    QTemporaryDir out;
    const QString source = out.filePath(u"late.mkv"_s);
    QProcess make;
    // Input 0 is a 20.5 s tone. Input 1 is 20 s of video shifted 0.5 s later by -itsoffset. Video
    // is mapped first, so stream 0 is video and stream 1 is audio, the order the delay lambda
    // relies on.
    make.start(u"ffmpeg"_s,
               {u"-v"_s,         u"error"_s, u"-f"_s,   u"lavfi"_s, u"-i"_s,   u"sine=d=20.5"_s,
                u"-itsoffset"_s, u"0.5"_s,   u"-f"_s,   u"lavfi"_s, u"-i"_s,   u"testsrc2=s=160x120:r=25:d=20"_s,
                u"-map"_s,       u"1:v"_s,   u"-map"_s, u"0:a"_s,   u"-c:v"_s, u"libx264"_s,
                u"-g"_s,         u"25"_s,    u"-c:a"_s, u"aac"_s,   source});
    QVERIFY(make.waitForFinished(120000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    // The video's start after the audio's, in seconds.
    const auto delay = [](const QString &file) {
        const QStringList starts = probe(file, {u"-show_entries"_s, u"stream=start_time"_s, u"-of"_s, u"csv=p=0"_s})
                                       .split(u'\n', Qt::SkipEmptyParts);
        // Video start minus audio start. Any stream count other than two gives -1, which fails the
        // checks.
        return starts.size() == 2 ? starts.at(0).toDouble() - starts.at(1).toDouble() : -1.0;
    };
    QVERIFY2(delay(source) > 0.5, qPrintable(QString::number(delay(source))));
    const QString converted = out.filePath(u"converted"_s);
    const auto r = runCli({u"convert"_s, u"--format"_s, u"mkv"_s, u"--jobs"_s, u"2"_s, u"--chunk-seconds"_s, u"5"_s,
                           u"--progress"_s, u"json"_s, u"--out"_s, converted, source});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // Only a chunked run prints a "chunks" array, so its presence shows the file was cut: 5 s
    // chunks of 20 s make four.
    QVERIFY2(r.out.contains(u"\"chunks\""_s), "converted whole, not in chunks");
    const QString made = converted + u"/late.mkv"_s;
    // Within one picture (0.04 s) of the source's gap.
    QVERIFY2(std::abs(delay(made) - delay(source)) < 0.04,
             qPrintable(u"source %1 s, converted %2 s"_s.arg(delay(source)).arg(delay(made))));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include is required
// because the Q_OBJECT class is in this .cpp file.
QTEST_GUILESS_MAIN(TstChunkedEncoding)
#include "tst_chunked_encoding.moc"
