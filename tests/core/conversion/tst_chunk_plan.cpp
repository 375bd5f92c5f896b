/*
 * Checks the chunked-encoding helpers: parsing a per-packet listing into timestamps and keyframe
 * indices, choosing chunk starts at keyframes, deciding when chunking is allowed, building the
 * split, chunk-encode and join arguments, and the progress text for a job's chunks. Synthetic
 * packet lists from Packets feed PlanChunks, and each resulting plan is checked for contiguous
 * coverage, keyframe starts and total duration. The slots are independent; each data-driven slot
 * pairs a *_data table with the slot that fetches its columns.
 */
#include "core/conversion/chunk_plan.h"
#include "core/conversion/job_state.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstChunkPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesTheListing();
    void plan_data();
    void plan();
    void openGroupStartsAtItsEarliestPicture();
    void videoThatStartsLate();
    void apply_data();
    void apply();
    void chunkAndJoinCommands();
    void progressText();
};

namespace {

// `seconds` of pictures at `fps`, a keyframe at each of `keys` (seconds), no reordering.
TPacketList Packets(double seconds, int fps, const QList<double> &keys)
{
    // The time base is 1/fps, so a pts value i means i/fps seconds; at 25 fps, pts 250 is 10 s.
    TPacketList p;
    p.TimeBaseNum = 1;
    p.TimeBaseDen = fps;
    // The picture count is truncated, so 19 s at 25 fps gives 475 pictures.
    const int n = int(seconds * fps);
    for (int i = 0; i < n; ++i) {
        // Pts equals the decode index, so display order matches decode order unless a test
        // rewrites Pts.
        p.Pts << i;
        for (double k : keys) {
            // A key time becomes the picture at the truncated k*fps, so 10 s at 25 fps marks
            // picture 250; keys at or past the end mark nothing, and Keyframes holds indices into
            // Pts in ascending order.
            if (int(k * fps) == i)
                p.Keyframes << i;
        }
    }
    return p;
}

// Produces 0, step, 2*step and so on, stopping below seconds, so Every(2, 60) yields 0 to 58,
// thirty keys.
QList<double> Every(double step, double seconds)
{
    QList<double> keys;
    for (double t = 0; t < seconds; t += step)
        keys << t;
    return keys;
}

// Reduces a plan to its start times so a whole plan can be compared against one list.
QList<double> Starts(const QList<TChunk> &chunks)
{
    QList<double> s;
    for (const TChunk &c : chunks)
        s << c.StartSeconds;
    return s;
}

} // namespace

void TstChunkPlan::parsesTheListing()
{
    const QByteArray listing = "#software: Lavf59.27.100\n"
                               "#tb 0: 1/1000\n"
                               "#media_type 0: video\n"
                               "0,        -80,          0,       40,     8658, 0x5d5ee8d5\n"
                               "0,        -40,        120,       40,     2597, 0xa4d414de, F=0x0\n"
                               "0,          0,         40,       40,     3659, 0xfa04f9cb, F=0x0, S=1, 8\n"
                               "0,         40,       NOPE,       40,     3659, 0xfa04f9cb, F=0x0\n"
                               "0,        160,        160,       40,    10614, 0x21310a21, F=0x5\n";
    TPacketList p;
    // The trailing "S=1, 8" side-data fields and the negative dts values must not stop the parse.
    QVERIFY(ParseFrameCrc(listing, p));
    QCOMPARE(p.TimeBaseDen, 1000);
    // The fourth packet's unreadable pts still takes a place in Pts, so five lines give five
    // entries and keyframe index 4 still names the last line.
    QCOMPARE(p.Pts, (QList<qint64>{0, 120, 40, 40, 160}));
    // Key alone is not written; key with other flags is.
    QCOMPARE(p.Keyframes, (QList<int>{0, 4}));
    // A header with no packet lines counts as a failure, as does an error message from the tool.
    QVERIFY(!ParseFrameCrc("#tb 0: 1/1000\n", p));
    QVERIFY(!ParseFrameCrc("Invalid data found when processing input\n", p));
}

void TstChunkPlan::plan_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QList<double>>("keys");
    QTest::addColumn<int>("chunkSeconds");
    // An empty starts list means PlanChunks returns no chunks and the file is encoded whole.
    QTest::addColumn<QList<double>>("starts");

    QTest::newRow("keyframes every 2 s") << 60.0 << Every(2, 60) << 10 << QList<double>{0, 10, 20, 30, 40, 50};
    // Near 10 s, key 9 (1 s away) beats 12 (2 s away); near 20 s, 19.6 wins; near 30 s, 31 beats
    // 23, so the last chunk runs from 31 to 40 s.
    QTest::newRow("the nearest keyframe, not the next one")
        << 40.0 << QList<double>{0, 9, 12, 19.6, 23, 31} << 10 << QList<double>{0, 9, 19.6, 31};
    // A boundary at 30 s would leave a 4 s tail, less than half of 10 s, so the last chunk runs
    // from 20 to 34 s instead.
    QTest::newRow("no sliver at the end") << 34.0 << Every(2, 34) << 10 << QList<double>{0, 10, 20};
    QTest::newRow("just two chunks") << 20.0 << Every(2, 20) << 10 << QList<double>{0, 10};
    // 19 s cannot hold two 10 s chunks, while 20 s in the next row can.
    QTest::newRow("shorter than two chunks: whole") << 19.0 << Every(2, 19) << 10 << QList<double>{};
    QTest::newRow("one keyframe only: whole") << 60.0 << QList<double>{0} << 10 << QList<double>{};
    // The only boundary near 10 s would be key 2 or key 29, and either leaves a piece under 5 s,
    // so the file stays whole.
    QTest::newRow("no chunk shorter than half a length") << 30.0 << QList<double>{0, 2, 29} << 10 << QList<double>{};
}

void TstChunkPlan::plan()
{
    QFETCH(double, seconds);
    QFETCH(QList<double>, keys);
    QFETCH(int, chunkSeconds);
    QFETCH(QList<double>, starts);
    const TPacketList packets = Packets(seconds, 25, keys);
    const QList<TChunk> chunks = PlanChunks(packets, chunkSeconds);
    QCOMPARE(Starts(chunks), starts);
    // Every picture is in exactly one chunk, and the durations add up to the whole.
    int pictures = 0;
    double duration = 0;
    for (const TChunk &c : chunks) {
        // FirstPacket must equal the running sum of earlier chunk sizes, so chunks follow one
        // another in decode order with no gap or overlap.
        QCOMPARE(c.FirstPacket, pictures);
        QVERIFY(packets.Keyframes.contains(c.FirstPacket));
        pictures += c.Packets;
        duration += c.DurationSeconds;
    }
    // An empty plan means the file is encoded whole, so the totals are checked only when there are
    // chunks.
    if (!chunks.isEmpty()) {
        QCOMPARE(pictures, packets.Pts.size());
        QCOMPARE(duration, seconds);
    }
}

void TstChunkPlan::openGroupStartsAtItsEarliestPicture()
{
    // Decode order I P B B at 25 fps: the B pictures after the second keyframe are shown before it.
    TPacketList p = Packets(30, 25, Every(5, 30));
    // Every(5, 30) at 25 fps puts keyframes at packets 0, 125, 250, 375, 500 and 625; packet 250
    // is the one at 10 s.
    const int key = 250; // 10 s
    // The keyframe is shown third (pts 252, 10.08 s), and the two pictures decoded after it are
    // shown at 250 and 251.
    p.Pts[key] = 252;
    p.Pts[key + 1] = 250;
    p.Pts[key + 2] = 251;
    const QList<TChunk> chunks = PlanChunks(p, 10);
    // 30 s with a 10 s length gives chunks starting at 0, 10 and 20 s.
    QCOMPARE(chunks.size(), 3);
    QCOMPARE(chunks.at(1).FirstPacket, key);
    // The chunk starts at the key's decode position, yet its start time is that of the earliest
    // picture in its group, 250/25 = 10.0 s, not the key's own 10.08 s.
    QCOMPARE(chunks.at(1).StartSeconds, 10.0);
}

void TstChunkPlan::videoThatStartsLate()
{
    // The listing's times count from the file's first stream: a video half a second after the audio.
    TPacketList p = Packets(30, 25, Every(5, 30));
    // Shifts every picture by 13/25 = 0.52 s, as if the video began after another stream.
    for (qint64 &t : p.Pts)
        t += 13; // 0.52 s
    const QList<TChunk> late = PlanChunks(p, 10);
    // Chunk starts are still counted from the video's first picture, so the offset moves none of
    // them.
    QCOMPARE(Starts(late), (QList<double>{0, 10, 20}));
    for (const TChunk &c : late)
        QCOMPARE(c.VideoStartSeconds, 0.52);
    // Pictures listed before the file's start (an edit list) start nothing late.
    for (qint64 &t : p.Pts)
        t -= 26;
    // After the second shift the first pts is -13, i.e. -0.52 s, and the plan reports a video
    // start of 0.0 rather than a negative value.
    QCOMPARE(PlanChunks(p, 10).first().VideoStartSeconds, 0.0);
}

void TstChunkPlan::apply_data()
{
    QTest::addColumn<int>("chunkSeconds");
    QTest::addColumn<bool>("twoPass");
    QTest::addColumn<bool>("burn");
    QTest::addColumn<QString>("userParams");
    QTest::addColumn<double>("durationMs");
    QTest::addColumn<bool>("applies");
    // noted is true when ChunksApply wrote a reason into its out-parameter.
    QTest::addColumn<bool>("noted");

    // Chunking switched off is refused without a reason.
    QTest::newRow("off") << 0 << false << false << QString() << 600000.0 << false << false;
    QTest::newRow("on") << 10 << false << false << QString() << 60000.0 << true << false;
    // 19999 ms is just under two 10 s chunks, so it is refused, and also without a reason.
    QTest::newRow("too short") << 10 << false << false << QString() << 19999.0 << false << false;
    // Two passes, burned subtitles and additional parameters are refused with a reason, because
    // each is a setting that blocks chunking.
    QTest::newRow("two passes") << 10 << true << false << QString() << 60000.0 << false << true;
    QTest::newRow("burned subtitle") << 10 << false << true << QString() << 60000.0 << false << true;
    QTest::newRow("additional parameters") << 10 << false << false << u"-t 5"_s << 60000.0 << false << true;
}

void TstChunkPlan::apply()
{
    QFETCH(int, chunkSeconds);
    QFETCH(bool, twoPass);
    QFETCH(bool, burn);
    QFETCH(QString, userParams);
    QFETCH(double, durationMs);
    QFETCH(bool, applies);
    QFETCH(bool, noted);
    TConversionSettings s;
    s.OutputFormat = TOutputFormat::ofMp4;
    s.Mp4.ChunkSeconds = chunkSeconds;
    // Two-pass encoding is paired with bitrate rate control so that the settings are consistent.
    s.Mp4.RateControl = twoPass ? rcBitrate : rcQuality;
    s.Mp4.Video2Pass = twoPass;
    s.Mp4.BurnSubtitles = burn;
    const TEnabling en = ComputeEnabling(s);
    QString why;
    QCOMPARE(ChunksApply(s, en, durationMs, userParams, &why), applies);
    QCOMPARE(!why.isEmpty(), noted);
    // The window offers no chunks where they cannot be had.
    QCOMPARE(en.spMp4ChunkSeconds, !twoPass && !burn);

    s.OutputFormat = TOutputFormat::ofAvi;
    // The same settings under AVI are always refused, whatever the MP4 options are.
    QVERIFY(!ChunksApply(s, ComputeEnabling(s), durationMs, userParams, &why));
}

void TstChunkPlan::chunkAndJoinCommands()
{
    // The pieces are, in order: video codec, video parameters, audio codec, audio parameters,
    // advanced parameters and additional parameters.
    const TCommandPieces p{u"-c:v libx265"_s,
                           u"-preset medium -crf 28 -tag:v hvc1"_s,
                           u"-c:a aac"_s,
                           u"-b:a 96k -af volume=0.5"_s,
                           u"-vf yadif,scale=640:360 -map 0:1 -map 0:0 -map 0:3 -c:s mov_text -map_metadata 0 "
                           u"-map_chapters 0 -movflags +faststart"_s,
                           u"-threads 1"_s};
    // The expected value is the first -map in the advanced piece, the same map the join later
    // replaces with the chunks' video.
    QCOMPARE(PiecesVideoMap(p), u"0:1"_s);

    // The chunk encode keeps the video codec, the video parameters and the -vf filter, but maps
    // only the first video stream of the source piece, drops audio, subtitles, data, metadata and
    // chapters, and keeps the additional parameters before the output.
    const QStringList chunk = ChunkEncodeArgs(p, u"/w/source-0002.mkv"_s, u"/w/chunk-0002.mp4"_s, p.AddParams);
    QCOMPARE(chunk.join(u' '),
             u"-y -i /w/source-0002.mkv -c:v libx265 -preset medium -crf 28 -tag:v hvc1 -vf yadif,scale=640:360 "
             u"-map 0:v:0 -an -sn -dn -map_metadata -1 -map_chapters -1 -threads 1 /w/chunk-0002.mp4"_s);

    // Input 0 is the original file, which supplies audio, subtitles, metadata and chapters; input
    // 1 is the concat list. The video is copied with its hvc1 tag while -preset, -crf and -vf are
    // dropped, and the output name gets a file: prefix.
    const QStringList join = ChunkJoinArgs(p, u"/in/film.mkv"_s, u"/w/chunks.ffconcat"_s, u"out.mp4"_s, 0);
    QCOMPARE(join.join(u' '), u"-y -i /in/film.mkv -f concat -i /w/chunks.ffconcat -c:v copy -tag:v hvc1 -c:a aac "
                              u"-b:a 96k -af volume=0.5 -map 1:v:0 -map 0:0 -map 0:3 -c:s mov_text -map_metadata 0 "
                              u"-map_chapters 0 -movflags +faststart file:out.mp4"_s);
    // A video that starts after the audio: the joined chunks wait as long.
    const QStringList late = ChunkJoinArgs(p, u"/in/film.mkv"_s, u"/w/chunks.ffconcat"_s, u"out.mp4"_s, 0.5434);
    // The 0.5434 s offset is written with three decimals and placed before the concat input, so it
    // delays only the chunks.
    QVERIFY2(late.join(u' ').startsWith(u"-y -i /in/film.mkv -itsoffset 0.543 -f concat -i /w/chunks.ffconcat "_s),
             qPrintable(late.join(u' ')));

    // Each TChunk is {FirstPacket, Packets, StartSeconds, DurationSeconds}; each start equals the
    // previous start plus its duration.
    const QList<TChunk> chunks{{0, 250, 0, 10.0}, {250, 250, 10.0, 10.04}, {500, 100, 20.04, 4.0}};
    // Every file except the last gets a six-decimal duration line, and a single quote in a name is
    // written as '\''.
    QCOMPARE(ChunkListText({u"chunk-0000.mp4"_s, u"chunk-0001.mp4"_s, u"it's.mp4"_s}, chunks),
             QByteArray("ffconcat version 1.0\n"
                        "file 'chunk-0000.mp4'\nduration 10.000000\n"
                        "file 'chunk-0001.mp4'\nduration 10.040000\n"
                        "file 'it'\\''s.mp4'\n"));

    const QStringList split = ChunkSplitArgs(u"-odd.mkv"_s, u"0:1"_s, chunks, u"/w/source-%04d.mkv"_s);
    // A source name that begins with '-' gets a file: prefix so the tool does not read it as an
    // option.
    QVERIFY(split.contains(u"file:-odd.mkv"_s));
    // The split points are the first packets of every chunk after the first.
    QCOMPARE(split.at(split.indexOf(u"-segment_frames"_s) + 1), u"250,500"_s);
    QCOMPARE(ChunkSourceName(u"/w/source-%04d.mkv"_s, 12), u"/w/source-0012.mkv"_s);
}

void TstChunkPlan::progressText()
{
    const TAppStrings strings;
    TJobState job;
    // A job with no chunks gives an empty text.
    QCOMPARE(ChunksText(job, strings.Main), QString());
    job.Chunks = {{TChunkStatus::Done, 100, 1, {}},
                  {TChunkStatus::Running, 41, 2, u"alpha"_s},
                  {TChunkStatus::Running, 12, 1, {}},
                  {TChunkStatus::Waiting, 0, 0, {}}};
    // Only Done chunks count towards "1 of 4"; each running chunk is listed with its 1-based
    // number and percent, plus @name when a name is set.
    QCOMPARE(ChunksText(job, strings.Main), u"Chunks: 1 of 4 done; #2 41 % @alpha, #3 12 %"_s);
    job.Joining = true;
    // While Joining is set, its message replaces the per-chunk summary.
    QCOMPARE(ChunksText(job, strings.Main), u"Joining the chunks with the audio"_s);
}

QTEST_GUILESS_MAIN(TstChunkPlan)
#include "tst_chunk_plan.moc"
