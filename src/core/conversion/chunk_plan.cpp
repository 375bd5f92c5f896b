/*
 * Plans and scripts a chunked MP4 encode with FFmpeg. ChunksApply decides whether a file is
 * chunked. PacketListArgs lists the video's packets as framecrc, ParseFrameCrc reads that listing
 * into times and keyframes, and PlanChunks picks cuts near keyframes. ChunkSplitArgs cuts the
 * video into Matroska pieces, ChunkEncodeArgs encodes each piece, and ChunkListText with
 * ChunkJoinArgs joins the encoded pieces and takes the other streams from the original.
 * ShellChunkLines chains the same steps into script lines.
 */
#include "core/conversion/chunk_plan.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct TOption {
    QString Name;
    QString Value; // empty for an option that takes none
};

// The pieces' options in pairs; the few that take no value stand alone.
QList<TOption> Options(const QString &piece)
{
    // Any other argument that starts with '-' takes the next one as its value, whatever that is.
    // For example, "-map 0:v:0 -an" gives {-map, 0:v:0} and {-an}; a stray word, or an option at
    // the very end, stands alone.
    static const QStringList alone = {u"-sn"_s, u"-an"_s, u"-dn"_s, u"-vn"_s};
    const QStringList args = SplitParams(piece);
    QList<TOption> out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i).startsWith(u'-') && !alone.contains(args.at(i)) && i + 1 < args.size()) {
            out.append({args.at(i), args.at(i + 1)});
            ++i;
        } else {
            out.append({args.at(i), QString()});
        }
    }
    return out;
}

void Append(QStringList &args, const TOption &o)
{
    args << o.Name;
    if (!o.Value.isEmpty())
        args << o.Value;
}

// What belongs to the picture and travels with each chunk: its filters and its tag.
bool IsVideoOption(const QString &name)
{
    // Matches "-vf", "-vtag" and any option with a ":v" stream specifier, such as "-b:v" or
    // "-c:v"; "-map" is not one of them.
    return name == "-vf"_L1 || name == "-vtag"_L1 || name.endsWith(":v"_L1);
}

bool IsTagOption(const QString &name)
{
    return name == "-vtag"_L1 || name == "-tag:v"_L1;
}

} // namespace

bool ParseFrameCrc(const QByteArray &text, TPacketList &out)
{
    // Cleared first, so unreadable text leaves an empty list and a false result.
    out = {};
    // Only stream 0's time base is read. A header with a zero part keeps whatever time base the
    // list already holds.
    static const QRegularExpression tb(u"^#tb 0: (\\d+)/(\\d+)"_s);
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(u'#')) {
            const QRegularExpressionMatch m = tb.match(line);
            if (m.hasMatch() && m.captured(1).toLongLong() > 0 && m.captured(2).toLongLong() > 0) {
                out.TimeBaseNum = m.captured(1).toLongLong();
                out.TimeBaseDen = m.captured(2).toLongLong();
            }
            continue;
        }
        const QStringList f = line.split(u',');
        if (f.size() < 6)
            continue;
        bool dtsOk = false;
        bool ptsOk = false;
        // Field 1 is read as the decode time and field 2 as the display time. A line where neither
        // is a number is dropped, and a missing display time, or the qint64 minimum, falls back to
        // the decode time.
        const qint64 dts = f.at(1).trimmed().toLongLong(&dtsOk);
        qint64 pts = f.at(2).trimmed().toLongLong(&ptsOk);
        if (!dtsOk && !ptsOk)
            continue;
        if (!ptsOk || pts == std::numeric_limits<qint64>::min())
            pts = dts;
        // The flags are written only when they are other than "key" alone.
        int flags = 1;
        for (qsizetype i = 6; i < f.size(); ++i) {
            const QString field = f.at(i).trimmed();
            if (field.startsWith("F=0x"_L1))
                flags = field.mid(4).toInt(nullptr, 16);
        }
        if (flags & 1)
            out.Keyframes << int(out.Pts.size());
        out.Pts << pts;
    }
    return !out.Pts.isEmpty();
}

QList<TChunk> PlanChunks(const TPacketList &packets, int chunkSeconds)
{
    const QList<qint64> &pts = packets.Pts;
    // An empty plan means that the file is converted whole.
    if (chunkSeconds <= 0 || pts.size() < 2)
        return {};
    const qint64 origin = *std::min_element(pts.begin(), pts.end());
    QList<qint64> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    // The last picture lasts as long as the one before it.
    const qint64 lastStep = sorted.at(sorted.size() - 1) - sorted.at(sorted.size() - 2);
    const double total = packets.seconds(sorted.last() - origin + std::max<qint64>(lastStep, 0));
    const double n = chunkSeconds;
    // A file shorter than two chunks stays whole: 60-second chunks need at least 120 s.
    if (total < 2 * n)
        return {};

    // A chunk begins at the earliest picture of the pictures up to the next keyframe: with an open group
    // of pictures, those decoded after the keyframe may be shown before it.
    struct TCut {
        int Packet;
        double Time;
    };
    QList<TCut> cuts;
    for (qsizetype k = 0; k < packets.Keyframes.size(); ++k) {
        const int first = packets.Keyframes.at(k);
        // A keyframe at packet 0 is already the first chunk's start.
        if (first <= 0)
            continue;
        const int end = k + 1 < packets.Keyframes.size() ? packets.Keyframes.at(k + 1) : int(pts.size());
        // The earliest time among the packets from this keyframe up to, not including, the next
        // one.
        const qint64 start = *std::min_element(pts.begin() + first, pts.begin() + end);
        cuts.append({first, packets.seconds(start - origin)});
    }

    QList<TCut> chosen;
    double last = 0;
    // Each step takes the cut nearest last + n among the cuts at least n/2 past the last cut and
    // n/2 short of the end. It stops when less than 1.5 n remains. For example, total 250 and n
    // 60, with a keyframe every 10 s, choose 60, 120 and 180, leaving a last chunk of 70 s.
    while (total - last >= 1.5 * n) {
        const double target = last + n;
        const TCut *best = nullptr;
        for (const TCut &c : cuts) {
            if (c.Time < last + n / 2 || c.Time > total - n / 2)
                continue;
            if (!best || std::abs(c.Time - target) < std::abs(best->Time - target))
                best = &c;
        }
        // With no keyframe in the window, planning stops and the rest becomes one longer last
        // chunk.
        if (!best)
            break;
        chosen.append(*best);
        last = best->Time;
    }
    if (chosen.isEmpty())
        return {};

    // The listing's times start where the file's first stream does.
    const double videoStart = std::max(0.0, packets.seconds(origin));
    QList<TChunk> chunks;
    chunks.append({0, 0, 0, 0, videoStart});
    for (const TCut &c : chosen)
        chunks.append({c.Packet, 0, c.Time, 0, videoStart});
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const bool lastChunk = i + 1 == chunks.size();
        const int next = lastChunk ? int(pts.size()) : chunks.at(i + 1).FirstPacket;
        // A chunk's packets run up to the next chunk's first packet. The last chunk runs to the
        // list's end and its duration to the file's total.
        chunks[i].Packets = next - chunks.at(i).FirstPacket;
        chunks[i].DurationSeconds = (lastChunk ? total : chunks.at(i + 1).StartSeconds) - chunks.at(i).StartSeconds;
    }
    return chunks;
}

bool ChunksApply(const TConversionSettings &s, const TEnabling &en, double durationMs, const QString &userParams,
                 QString *why)
{
    if (why)
        why->clear();
    const int seconds = s.Mp4.ChunkSeconds;
    // Only MP4 output with a positive chunk length, video kept and not copied can be chunked;
    // these cases leave why empty.
    if (s.OutputFormat != TOutputFormat::ofMp4 || seconds <= 0 || OutputDropsVideo(s) || s.Mp4.VideoCodec == mvcCopy)
        return false;
    QString reason;
    // The first enabled reason wins, in this order, and it is the one that why reports.
    if (s.Mp4.Video2Pass && en.chMp4Video2Pass)
        reason = u"two passes are run over the whole file"_s;
    else if (s.Mp4.BurnSubtitles && en.chMp4BurnSubtitles)
        reason = u"a burned subtitle takes the whole file"_s;
    else if (!userParams.trimmed().isEmpty())
        reason = u"the additional parameters apply to the whole file"_s;
    if (!reason.isEmpty()) {
        if (why)
            *why = u"Converted whole, not in chunks: "_s + reason + u'.';
        return false;
    }
    // The same two-chunk minimum as PlanChunks, in milliseconds: 60-second chunks need 120000 ms.
    return durationMs >= 2000.0 * seconds;
}

QString PiecesVideoMap(const TCommandPieces &pieces)
{
    // The first "-map" of the advanced parameters is taken as the video's map; there is none when
    // that is empty.
    for (const TOption &o : Options(pieces.AdvParams)) {
        if (o.Name == "-map"_L1)
            return o.Value;
    }
    return {};
}

QStringList PacketListArgs(const QString &input, const QString &videoMap)
{
    // The video's packets are copied into a framecrc listing on standard output, which is the text
    // ParseFrameCrc reads.
    return {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s,    u"-i"_s, ToolFileArg(input), u"-map"_s, videoMap,
            u"-c"_s,           u"copy"_s,     u"-f"_s, u"framecrc"_s, u"-"_s};
}

QStringList ChunkSplitArgs(const QString &input, const QString &videoMap, const QList<TChunk> &chunks,
                           const QString &pattern)
{
    QStringList firsts;
    // Gives the segment muxer the first packet of each chunk after the first. For example, chunks
    // starting at packets 0, 1500 and 3000 give "1500,3000".
    for (qsizetype i = 1; i < chunks.size(); ++i)
        firsts << QString::number(chunks.at(i).FirstPacket);
    return {u"-y"_s,
            u"-i"_s,
            ToolFileArg(input),
            u"-map"_s,
            videoMap,
            u"-c"_s,
            u"copy"_s,
            u"-f"_s,
            u"segment"_s,
            u"-segment_frames"_s,
            firsts.join(u','),
            u"-reset_timestamps"_s,
            u"1"_s,
            u"-segment_format"_s,
            u"matroska"_s,
            ToolFileArg(pattern)};
}

QString ChunkSourceName(const QString &pattern, int index)
{
    // Index 7 gives "…/source-0007.mkv", the same "%04d" numbering as the split's output pattern.
    return QString(pattern).replace(u"%04d"_s, QString::number(index).rightJustified(4, u'0'));
}

QString ChunkSourcePattern(const QString &workDir)
{
    return workDir + u"/source-%04d.mkv"_s;
}

QString ChunkOutputName(int index, const QString &suffix)
{
    return u"chunk-"_s + QString::number(index).rightJustified(4, u'0') + u'.' + suffix;
}

QStringList ChunkEncodeArgs(const TCommandPieces &pieces, const QString &chunkSource, const QString &chunkOutput,
                            const QString &extraParams)
{
    // Each piece keeps only its first video stream: the encoder's codec and parameters, the
    // advanced video options, and no audio, subtitles, data, metadata or chapters. extraParams
    // comes last, before the output.
    QStringList a{u"-y"_s, u"-i"_s, ToolFileArg(chunkSource)};
    a += SplitParams(pieces.VCodec);
    a += SplitParams(pieces.VParams);
    for (const TOption &o : Options(pieces.AdvParams)) {
        if (IsVideoOption(o.Name))
            Append(a, o);
    }
    a << u"-map"_s << u"0:v:0"_s << u"-an"_s << u"-sn"_s << u"-dn"_s << u"-map_metadata"_s << u"-1"_s
      << u"-map_chapters"_s << u"-1"_s;
    a += SplitParams(extraParams);
    a << ToolFileArg(chunkOutput);
    return a;
}

QByteArray ChunkListText(const QStringList &files, const QList<TChunk> &chunks)
{
    QByteArray text = "ffconcat version 1.0\n";
    for (qsizetype i = 0; i < files.size(); ++i) {
        // A single quote inside a name becomes '\'' so the quoted name stays whole.
        text += "file '" + QString(files.at(i)).replace(u"'"_s, u"'\\''"_s).toUtf8() + "'\n";
        // Each file but the last gets its planned duration, so the joined times follow the plan's
        // cuts.
        if (i + 1 < files.size() && i < chunks.size())
            text += "duration " + QByteArray::number(chunks.at(i).DurationSeconds, 'f', 6) + '\n';
    }
    return text;
}

QStringList ChunkJoinArgs(const TCommandPieces &pieces, const QString &input, const QString &listFile,
                          const QString &output, double videoStartSeconds)
{
    QStringList a{u"-y"_s, u"-i"_s, ToolFileArg(input)};
    // The joined chunks start at nought: a video that began after the other streams keeps its delay.
    if (videoStartSeconds >= 0.0005)
        a << u"-itsoffset"_s << QString::number(videoStartSeconds, 'f', 3);
    a << u"-f"_s << u"concat"_s << u"-i"_s << ToolFileArg(listFile);
    a << u"-c:v"_s << u"copy"_s;
    // The tag an encoder's stream needs in its container stays with the copied stream.
    for (const TOption &o : Options(pieces.VParams)) {
        if (IsTagOption(o.Name))
            Append(a, o);
    }
    a += SplitParams(pieces.ACodec);
    a += SplitParams(pieces.AParams);
    const QString video = PiecesVideoMap(pieces);
    bool mapped = false;
    // The copy o lets the video's "-map" be redirected to input 1, the joined chunks, while other
    // maps still read input 0. Filters are dropped because the chunks already ran them.
    for (TOption o : Options(pieces.AdvParams)) {
        if (o.Name == "-vf"_L1 || o.Name == "-filter_complex"_L1)
            continue;
        if (!mapped && o.Name == "-map"_L1 && o.Value == video) {
            o.Value = u"1:v:0"_s;
            mapped = true;
        }
        Append(a, o);
    }
    a << ToolFileArg(output);
    return a;
}

QStringList ShellChunkLines(const TCommandPieces &pieces, const QString &input, const QString &output,
                            const QString &workDir, const QList<TChunk> &chunks, const QString &extraParams)
{
    const QString pattern = ChunkSourcePattern(workDir);
    const QString suffix = QFileInfo(output).suffix();
    QStringList names;
    for (int i = 0; i < chunks.size(); ++i)
        names << ChunkOutputName(i, suffix);
    // The steps are chained with "&&", so a failed step skips the rest and "status=1" is set. The
    // work folder is removed whether or not the chain succeeded.
    QStringList lines{u"mkdir -p "_s + ShellQuote(workDir) + u" &&"_s,
                      u"  "_s + ShellCommandLine(ChunkSplitArgs(input, PiecesVideoMap(pieces), chunks, pattern)) +
                          u" &&"_s};
    for (int i = 0; i < chunks.size(); ++i) {
        lines << u"  "_s +
                     ShellCommandLine(ChunkEncodeArgs(pieces, ChunkSourceName(pattern, i), workDir + u'/' + names.at(i),
                                                      extraParams)) +
                     u" &&"_s;
    }
    const QString list = workDir + u"/chunks.ffconcat"_s;
    // Each list line is passed as its own quoted argument to "printf '%s\n'", rebuilding the list
    // line by line; the empty piece after the final newline is skipped.
    QString printf = u"  printf '%s\\n'"_s;
    for (const QByteArray &line : ChunkListText(names, chunks).split('\n')) {
        if (!line.isEmpty())
            printf += u' ' + ShellQuote(QString::fromUtf8(line));
    }
    lines << printf + u" > "_s + ShellQuote(list) + u" &&"_s;
    // chunks.first() needs a non-empty plan, as PlanChunks returns whenever chunking applies.
    lines << u"  "_s + ShellCommandLine(ChunkJoinArgs(pieces, input, list, output, chunks.first().VideoStartSeconds)) +
                 u" || status=1"_s;
    lines << u"rm -rf "_s + ShellQuote(workDir);
    return lines;
}
