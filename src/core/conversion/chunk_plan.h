// One long file encoded in chunks: where to cut its video, and the command lines that list its keyframes,
// cut it without re-encoding, encode each chunk, and join the chunks with the audio, subtitles and chapters
// of the source. Pure functions; TChunkedEncode runs them.
#pragma once

#include "core/conversion/command_line.h"
#include "core/settings/conversion_settings.h"
#include "core/settings/enabling.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The packets of the video stream as the tool lists them: their presentation times in decode order and
// which of them start a picture that needs no other (a keyframe).
struct TPacketList {
    qint64 TimeBaseNum = 1;
    qint64 TimeBaseDen = 1000;
    QList<qint64> Pts;    // in the time base; a packet without one has its decode time
    QList<int> Keyframes; // packet indexes, ascending
    double seconds(qint64 ticks) const { return double(ticks) * double(TimeBaseNum) / double(TimeBaseDen); }
};

// Reads the tool's "framecrc" listing of one stream; false when it lists no packet.
bool ParseFrameCrc(const QByteArray &text, TPacketList &out);

struct TChunk {
    int FirstPacket = 0;
    int Packets = 0;            // the chunk's pictures
    double StartSeconds = 0;    // from the first picture of the file
    double DurationSeconds = 0; // to the next chunk's first picture; the last one's to its own end
    // The file's first picture from the start of the file (the same in every chunk): how long the video
    // waits after the other streams begin. The joined video waits as long.
    double VideoStartSeconds = 0;
};

// Cut points at keyframes, each the one nearest to a whole number of chunk lengths from the last cut, no
// chunk shorter than half a length. Fewer than two chunks (a file shorter than two lengths, or without
// keyframes to cut at) gives an empty list: the file is converted whole.
QList<TChunk> PlanChunks(const TPacketList &packets, int chunkSeconds);

// Whether the file's video goes in chunks. False with `why` empty when chunks are off or the file is too
// short for two; with `why` set when they are asked for but cannot be had (for the file's log).
// `durationMs` is the analysed playing time; `userParams` the additional parameters, which may name
// streams or filters that a chunk does not hold.
bool ChunksApply(const TConversionSettings &s, const TEnabling &en, double durationMs, const QString &userParams,
                 QString *why);

// The stream the pieces map as the video ("0:1"); empty when they name none.
QString PiecesVideoMap(const TCommandPieces &pieces);

// Lists the video stream's packets on standard output, without decoding.
QStringList PacketListArgs(const QString &input, const QString &videoMap);
// Cuts the video stream without re-encoding into numbered files (`pattern` holds one "%04d") at the first
// packet of each chunk after the first.
QStringList ChunkSplitArgs(const QString &input, const QString &videoMap, const QList<TChunk> &chunks,
                           const QString &pattern);
// The name of chunk `index` (0-based) that ChunkSplitArgs writes.
QString ChunkSourceName(const QString &pattern, int index);
// The layout of a chunks' folder: the cut chunks (a pattern for ChunkSplitArgs), and the plain name of
// each encoded chunk with the output's suffix ("mp4").
QString ChunkSourcePattern(const QString &workDir);
QString ChunkOutputName(int index, const QString &suffix);
// One chunk's picture, encoded as the whole file's would be: the video pieces and filters only, no
// audio, subtitle, chapter or metadata. `extraParams` come last (the thread count).
QStringList ChunkEncodeArgs(const TCommandPieces &pieces, const QString &chunkSource, const QString &chunkOutput,
                            const QString &extraParams);
// The concat list of the encoded chunks, each with its source duration, so that the joined video keeps
// the source's timing.
QByteArray ChunkListText(const QStringList &files, const QList<TChunk> &chunks);
// The source's audio (encoded here, whole), subtitles, chapters and metadata with the joined video
// (copied) into `output`: the pieces' mapping with the video taken from the list, starting as late after
// the other streams as the source's (`videoStartSeconds`, the plan's VideoStartSeconds).
QStringList ChunkJoinArgs(const TCommandPieces &pieces, const QString &input, const QString &listFile,
                          const QString &output, double videoStartSeconds);

// The same conversion as POSIX shell lines: the folder `workDir` made, the cut, each chunk, the list, the
// join, the folder removed; a failure anywhere sets the script's status.
QStringList ShellChunkLines(const TCommandPieces &pieces, const QString &input, const QString &output,
                            const QString &workDir, const QList<TChunk> &chunks, const QString &extraParams);
