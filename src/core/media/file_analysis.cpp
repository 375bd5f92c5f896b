/*
 * Reads a media file's properties into a TVideoFileInfo record through the MediaInfo library or
 * the "ffmpeg -i" tool. FillFromMediaInfo converts values fetched through a MediaInfoGetter by
 * stream kind, number and key, so it works on the loaded library in AnalyzeWithMediaInfo or on any
 * other source. AnalyzeWithFFmpeg runs the tool under a time limit, parses its output, lets
 * MediaInfo write over the same record and works out the video size last. AnalyzeFile runs
 * MediaInfo first and, in full mode, replaces that record with the FFmpeg one when video data or
 * the playing time is missing.
 */
#include "core/media/file_analysis.h"

#include "core/app/app_params.h"
#include "core/media/ffmpeg_stream_parser.h"
#include "core/media/mediainfo_library.h"
#include "core/process/console_runner.h"
#include "core/support/numbers.h"
#include "core/support/procs.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Stream kinds as the getter numbers them. KindCount makes the count loop also ask for kinds 4 to
// 6 (other, image, menu).
enum Kind { General = 0, Video = 1, Audio = 2, Text = 3, KindCount = 7 };

// More subtitle tracks than any real file holds; a damaged header may claim thousands.
constexpr int MaxSubtitleStreams = 255;

// Unlike the parser's helper, this one accepts negatives when T is signed; out-of-range values
// leave the field unchanged.
template <typename T> void setIfFits(T &field, qint64 value)
{
    if (value >= std::numeric_limits<T>::min() && value <= qint64(std::numeric_limits<T>::max()))
        field = T(value);
}

// The first "." and then the first "," become the user's decimal separator.
QString withLocaleSeparator(QString text)
{
    // For example "1.778" becomes "1,778" in a locale whose separator is a comma.
    const QString separator = QLocale().decimalPoint();
    qsizetype at = text.indexOf(u'.');
    if (at >= 0)
        text.replace(at, 1, separator);
    at = text.indexOf(u',');
    if (at >= 0)
        text.replace(at, 1, separator);
    return text;
}

// A locale separator other than "." or "," is turned back into ".", so TryStrToFloat can read the
// text that withLocaleSeparator built.
std::optional<double> decimalText(const QString &text)
{
    const QString separator = QLocale().decimalPoint();
    QString t = text;
    // Parsed with either separator, as the reading helper accepts both.
    if (separator != "."_L1 && separator != ","_L1)
        t.replace(separator, "."_L1);
    return TryStrToFloat(t);
}

QString firstNonEmpty(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : a;
}

// A playing time in milliseconds. Matroska durations come with a fraction ("2003.000000"); dropping
// them would leave the playing time of every such file empty.
std::optional<int> durationMs(const QString &text)
{
    // A whole number is taken as it is, negative ones included; "2003.000000" rounds to 2003.
    // Negative or over-large fractions give no value.
    if (const auto n = TryStrToInt(text))
        return n;
    if (const auto d = TryStrToFloat(text); d && *d >= 0 && *d <= std::numeric_limits<int>::max())
        return int(RoundHalfEven(*d));
    return std::nullopt;
}

// Rebuilds DurationStr from the new Duration, so the two always match after this call.
void setPlayingTime(TVideoFileInfo &vfi, int ms)
{
    vfi.Duration = ms;
    vfi.DurationStr = MsToTimeStr(RoundHalfEven(vfi.Duration), true);
}

// Text fields read unconditionally (codec, profile, aspect text, scan type, size text, library)
// are overwritten even with empty text, while numbers change only when MediaInfo gives one. After
// an FFmpeg parse, the tool's bitrate, size and frame rate therefore stay when MediaInfo lacks
// them.
void fillVideo(const MediaInfoGetter &get, int i, TVideoFileInfo &vfi)
{
    TVideoStreamInfo &v = vfi.VideoStreams[i];
    auto value = [&](const char *key) { return get(Video, i, QString::fromLatin1(key)); };

    const QString f = value("Format");
    const QString ver = value("Format_Version");
    v.CodecID = firstNonEmpty(value("CodecID/Hint"), value("CodecID"));
    // "AVC" with an empty version gives "AVC"; "MPEG Video" with "Version 2" gives "MPEG Video -
    // Version 2".
    v.Codec = ver.isEmpty() ? f : f + u" - "_s + ver;
    v.Profile = value("Format_Profile");
    // MediaInfo gives bits per second, so 4500000 becomes 4500 kb/s.
    if (const auto n = TryStrToInt(value("BitRate")))
        v.Bitrate = *n / 1000;
    if (v.Bitrate < 0)
        v.Bitrate = 0;
    if (const auto n = TryStrToInt(value("Width")))
        setIfFits(v.Width, *n);
    if (const auto n = TryStrToInt(value("Height")))
        setIfFits(v.Height, *n);
    if (const auto d = decimalText(withLocaleSeparator(value("DisplayAspectRatio"))))
        v.DAR = *d;
    v.DARStr = withLocaleSeparator(value("DisplayAspectRatio/String"));
    if (const auto d = decimalText(withLocaleSeparator(value("FrameRate"))))
        v.FPS = *d;
    // A count below zero is replaced by duration times frame rate when a duration is known: 90400
    // ms at 25 fps gives 2260.
    if (const auto n = TryStrToInt(value("FrameCount"))) {
        if (*n >= 0)
            v.Frames = quint32(*n);
        else if (vfi.Duration > 0)
            setIfFits(v.Frames, RoundHalfEven(vfi.Duration / 1000.0 * v.FPS));
        else
            v.Frames = 0; // a negative count means nothing without a duration
    }
    if (v.Bitrate > 0 && v.Width > 0 && v.Height > 0 && v.FPS > 0)
        v.BitsPerPixel = v.Bitrate * 1000.0 / (double(v.Width) * v.Height * v.FPS);
    // MediaInfo's own bits per pixel, when present, replaces the figure computed above.
    if (const auto d = decimalText(withLocaleSeparator(value("Bits-(Pixel*Frame)"))))
        v.BitsPerPixel = *d;
    v.ScanType = value("ScanType/String");
    if (const auto n = TryStrToInt64(value("StreamSize")))
        v.StreamSize = *n;
    ApplyStreamSizeString(value("StreamSize/String"), v.StreamSizeStr, v.StreamSizeInPercent);
    v.EncodedLibrary = firstNonEmpty(value("Encoded_Application"), value("Encoded_Library/String"));
}

void fillAudio(const MediaInfoGetter &get, int i, TVideoFileInfo &vfi)
{
    TAudioStreamInfo &a = vfi.AudioStreams[i];
    auto value = [&](const char *key) { return get(Audio, i, QString::fromLatin1(key)); };

    const QString f = value("Format");
    const QString ver = value("Format_Version");
    // A hint that is empty or only a number is replaced by CodecID/Info, and a hint equal to the
    // format is dropped. So "AAC" with hint "AAC" stays "AAC", while "MPEG Audio", "Version 1" and
    // "MP3" give "MPEG Audio - Version 1 (MP3)".
    QString hint = value("CodecID/Hint");
    if (hint.isEmpty() || TryStrToInt(hint))
        hint = value("CodecID/Info");
    a.CodecID = value("CodecID");
    if (hint == f)
        hint.clear();
    a.Codec = f;
    if (!ver.isEmpty())
        a.Codec += u" - "_s + ver;
    if (!hint.isEmpty())
        a.Codec += u" ("_s + hint + u")"_s;

    a.DurationMs = 0;
    // Every audio stream runs this, so the first one with a positive length sets the playing time
    // and later ones leave it alone.
    if (const auto n = durationMs(value("Duration"))) {
        a.DurationMs = *n;
        // Without FFmpeg's container line the playing time comes from the first audio stream.
        if (vfi.Duration <= 0)
            setPlayingTime(vfi, *n);
    }
    // The library names the AAC profile ("LC") as an additional feature, not as the profile.
    a.Profile = firstNonEmpty(value("Format_Profile"), value("Format_AdditionalFeatures"));

    // Two bitrates ("128000 / 96000") are averaged.
    const QString bitrate = value("BitRate");
    // "128000 / 96000" gives (128000 + 96000) / 2 = 112000, that is 112 kb/s. If either half is
    // unreadable, bps stays 0.
    qint64 bps = 0;
    if (const qsizetype slash = bitrate.indexOf(u'/'); slash >= 0) {
        const auto first = TryStrToInt(bitrate.left(slash).trimmed());
        const auto second = TryStrToInt(bitrate.mid(slash + 1).trimmed());
        if (first && second)
            bps = (qint64(*first) + *second) / 2;
    } else {
        bps = TryStrToInt(bitrate).value_or(0);
    }
    // A zero or missing rate keeps an earlier bitrate, such as FFmpeg's.
    if (bps > 0)
        a.Bitrate = qint32(bps / 1000);
    if (a.Bitrate < 0)
        a.Bitrate = 0;
    a.BitrateMode = value("BitRate_Mode");
    // Constant bitrates are nominally even (127 read from the stream is 128).
    if (a.BitrateMode.compare("CBR"_L1, Qt::CaseInsensitive) == 0 && a.Bitrate % 2 != 0)
        ++a.Bitrate;

    // Channel(s)_Original comes first; Channel(s) is asked for only while Channels is still 0.
    if (const auto n = TryStrToInt(value("Channel(s)_Original")))
        setIfFits(a.Channels, *n);
    if (a.Channels == 0) {
        if (const auto n = TryStrToInt(value("Channel(s)")))
            setIfFits(a.Channels, *n);
    }
    a.ChannelsStr = value("Channel(s)/String");
    a.ChannelOrder = value("ChannelLayout");
    a.ChannelPositions = value("ChannelPositions/String2");
    if (const auto n = TryStrToInt(value("SamplingRate")))
        a.SamplingRate = *n;
    if (const auto n = TryStrToInt(value("BitDepth")))
        setIfFits(a.BitsPerSample, *n);
    // The sample count goes to Frames; a count outside the field's range leaves it as it was.
    if (const auto n = TryStrToInt64(value("SamplingCount")))
        setIfFits(a.Frames, *n);
    if (const auto n = TryStrToInt(value("Video_Delay")))
        a.VideoDelay = *n;
    a.Language = value("Language/String");
    a.LanguageCode = value("Language");
    a.LanguageCode3 = value("Language/String3");
    if (const auto n = TryStrToInt64(value("StreamSize")))
        a.StreamSize = *n;
    ApplyStreamSizeString(value("StreamSize/String"), a.StreamSizeStr, a.StreamSizeInPercent);
    a.EncodedLibrary = firstNonEmpty(value("Encoded_Library"), value("Encoded_Library/String"));
}

TSubtitleStreamInfo subtitle(const MediaInfoGetter &get, int i)
{
    auto value = [&](const char *key) { return get(Text, i, QString::fromLatin1(key)); };
    TSubtitleStreamInfo t;
    t.Codec = value("Format");
    t.CodecID = value("CodecID");
    t.Language = value("Language/String");
    t.LanguageCode = value("Language");
    t.LanguageCode3 = value("Language/String3");
    t.Title = value("Title");
    t.Default = value("Default") == "Yes"_L1;
    t.Forced = value("Forced") == "Yes"_L1;
    // Transport streams number their streams "0-2" (program and stream); only a plain number is FFmpeg's.
    if (const auto n = TryStrToInt(value("StreamOrder")); n && *n >= 0)
        t.StreamIndex = *n;
    return t;
}

// Replaces only the first match and ignores case, so "mib" also becomes "MB".
void replaceFirst(QString &text, QLatin1StringView what, QLatin1StringView with)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, what.size(), with);
}
} // namespace

// Units are renamed before the split. When the text after "(" is no whole number once "%)" is
// removed, the percentage keeps its old value.
void ApplyStreamSizeString(const QString &text, QString &sizeStr, quint8 &percent)
{
    QString t = text;
    replaceFirst(t, "MiB"_L1, "MB"_L1);
    replaceFirst(t, "KiB"_L1, "KB"_L1);
    replaceFirst(t, "GiB"_L1, "GB"_L1);
    const qsizetype paren = t.indexOf(u'(');
    if (paren < 0) {
        sizeStr = t;
        return;
    }
    sizeStr = t.left(paren).trimmed();
    QString rest = t.mid(paren + 1);
    const qsizetype close = rest.indexOf("%)"_L1);
    if (close >= 0)
        rest.remove(close, 2);
    if (const auto n = TryStrToInt(rest))
        setIfFits(percent, *n);
}

void FillFromMediaInfo(const MediaInfoGetter &get, TVideoFileInfo &vfi)
{
    const QString streamCount = u"StreamCount"_s;
    std::optional<qint32> counts[KindCount];
    // The data stream count starts from what the record already holds and adds the counts of all
    // seven kinds, the general stream included.
    int dataStreams = vfi.NumberOfDataStreams;
    for (int kind = 0; kind < KindCount; ++kind) {
        counts[kind] = TryStrToInt(get(kind, 0, streamCount));
        if (counts[kind])
            dataStreams += *counts[kind];
    }
    if (counts[Video])
        setIfFits(vfi.NumberOfVideoStreams, *counts[Video]);
    if (counts[Audio])
        setIfFits(vfi.NumberOfAudioStreams, *counts[Audio]);
    // For example, general 1, video 1, audio 2, text 1 and menu 1 add up to 6; without the general
    // stream that makes 5 more data streams.
    if (dataStreams > 0)
        --dataStreams; // the general stream
    setIfFits(vfi.NumberOfDataStreams, dataStreams);

    // General values are read only when MediaInfo reports a general stream.
    if (counts[General] && *counts[General] > 0) {
        auto value = [&](const char *key) { return get(General, 0, QString::fromLatin1(key)); };
        vfi.Format = value("Format");
        vfi.FormatInfo = value("Format/Info");
        // OverallBitrate is kept in kb/s, like the stream rates.
        if (const auto n = TryStrToInt(value("OverallBitRate")))
            vfi.OverallBitrate = *n / 1000;
        vfi.EncodedApplication = firstNonEmpty(value("Encoded_Application"), value("Encoded_Library"));
    }
    // Records beyond MaxVideoStreams and MaxAudioStreams are not filled, although the counts
    // stored above keep the reported number when it fits the field.
    const int videos = counts[Video] ? qMin(*counts[Video], MaxVideoStreams) : 0;
    for (int i = 0; i < videos; ++i)
        fillVideo(get, i, vfi);
    const int audios = counts[Audio] ? qMin(*counts[Audio], MaxAudioStreams) : 0;
    for (int i = 0; i < audios; ++i)
        fillAudio(get, i, vfi);
    // Subtitles are rebuilt from scratch on each call.
    vfi.SubtitleStreams.clear();
    // A negative count gives no subtitles, and at most 255 are read.
    const int subtitles = counts[Text] ? qBound(0, *counts[Text], MaxSubtitleStreams) : 0;
    for (int i = 0; i < subtitles; ++i)
        vfi.SubtitleStreams.append(subtitle(get, i));

    // A file without sound (or whose audio states no length) still has a playing time: the
    // container's, else the first video stream's.
    if (vfi.Duration <= 0) {
        std::optional<int> ms;
        if (counts[General] && *counts[General] > 0)
            ms = durationMs(get(General, 0, u"Duration"_s));
        // The video stream's duration is asked for only when the container gave none, zero or a
        // negative length.
        if ((!ms || *ms <= 0) && videos > 0)
            ms = durationMs(get(Video, 0, u"Duration"_s));
        if (ms && *ms > 0)
            setPlayingTime(vfi, *ms);
    }
}

// An entry "00:01:02.500" with text "en:Intro" gives a chapter at ((0·60+1)·60+2)·1000+500 = 62500
// ms titled "Intro". Names that do not match the time pattern are skipped.
void ApplyMediaInfoChapters(const QList<QPair<QString, QString>> &entries, TVideoFileInfo &vfi)
{
    // "00:01:02.500"; older libraries name the entry "_00_01_02_500".
    static const QRegularExpression start(u"^_?(\\d+)[:_](\\d{2})[:_](\\d{2})[._](\\d{3})"_s);
    // A title may carry its language in front ("en:Intro"); "Act 1: The Start" is a title of its own.
    static const QRegularExpression language(u"^[a-z]{2,3}(-[A-Za-z0-9]+)?:"_s);
    // Chapters are replaced, not added to, on each call.
    vfi.Chapters.clear();
    for (const auto &[name, text] : entries) {
        const QRegularExpressionMatch m = start.match(name);
        if (!m.hasMatch())
            continue;
        TChapterInfo c;
        c.StartMs =
            ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000 +
            m.captured(4).toLongLong();
        c.Title = text;
        if (const QRegularExpressionMatch l = language.match(text); l.hasMatch())
            c.Title = text.mid(l.capturedLength());
        vfi.Chapters.append(c);
    }
}

bool AnalyzeWithMediaInfo(const QString &fileName, const QString &libraryPath, TVideoFileInfo &vfi)
{
    const QFileInfo file(fileName);
    // The library file is checked before it is loaded, and an empty file is refused before the
    // library is asked.
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile() || !file.isFile() || file.size() == 0)
        return false;
    MediaInfoHandle mi(libraryPath);
    // Every early return here leaves the record as it was.
    if (!mi.isValid() || !mi.open(file.absoluteFilePath()))
        return false;
    vfi.MediaInfoFull = mi.inform();
    // The getter holds mi by reference, which works because FillFromMediaInfo uses it only during
    // this call.
    FillFromMediaInfo([&mi](int kind, int number, const QString &key) { return mi.get(kind, number, key); }, vfi);
    ApplyMediaInfoChapters(mi.chapterEntries(), vfi);
    mi.close();
    return true;
}

bool AnalyzeWithMediaInfo(const QString &fileName, TVideoFileInfo &vfi, TAppParams &p)
{
    return AnalyzeWithMediaInfo(fileName, GetMediaInfoDll(p), vfi);
}

// An AnalysisTimeoutSec of 30 gives TotalMs 30000, and zero or less uses the default. Products
// beyond the int range are clamped to its maximum. SilenceMs keeps its negative default unless a
// stall time is set.
TAnalysisDeadline AnalysisDeadline(const TAppParams &p)
{
    TAnalysisDeadline d;
    const int total = p.AnalysisTimeoutSec > 0 ? p.AnalysisTimeoutSec : DefaultAnalysisTimeoutSec;
    d.TotalMs = int(qMin<qint64>(qint64(total) * 1000, std::numeric_limits<int>::max()));
    if (p.StallTimeoutSec > 0)
        d.SilenceMs = int(qMin<qint64>(qint64(p.StallTimeoutSec) * 1000, std::numeric_limits<int>::max()));
    return d;
}

bool AnalyzeWithFFmpeg(const QString &fileName, const QString &ffmpegExe, const QString &libraryPath,
                       TVideoFileInfo &vfi, const TAnalysisDeadline &deadline)
{
    const QFileInfo file(fileName);
    // The record is built apart from vfi and copied in only at the end.
    TVideoFileInfo info;
    info.FileName = file.absoluteFilePath();
    info.FileSize = file.isFile() ? file.size() : 0;
    // Assigned early, so every false return leaves vfi with the name and size.
    vfi = info;
    if (!file.isFile() || ffmpegExe.isEmpty() || !QFileInfo(ffmpegExe).isFile())
        return false;

    // An absolute path is never read as a protocol ("concat:", "http:") by the tool.
    const ConsoleRunResult run =
        runConsoleAndWait(ffmpegExe, {u"-i"_s, info.FileName}, {}, {}, {deadline.TotalMs, deadline.SilenceMs});
    if (!run.started)
        return false;
    // The limit is printed in seconds, so a TotalMs of 60000 prints 60.
    if (run.timedOut) {
        vfi.AnalysisProblem =
            run.silent
                ? u"the analysis (ffmpeg -i) printed nothing for %1 s and was stopped"_s.arg(deadline.SilenceMs /
                                                                                             1000.0)
                : u"the analysis (ffmpeg -i) did not end within %1 s and was stopped"_s.arg(deadline.TotalMs / 1000.0);
        return false;
    }
    // MediaInfo runs second and overwrites the tool's fields that it knows; its failure is ignored
    // and keeps the FFmpeg data. The size fallback comes last because it needs MediaInfo's audio
    // stream sizes.
    ParseFFmpegOutput(run.output, info);
    AnalyzeWithMediaInfo(info.FileName, libraryPath, info);
    ApplyVideoStreamSizeFallback(info);
    vfi = info;
    return true;
}

bool AnalyzeWithFFmpeg(const QString &fileName, TVideoFileInfo &vfi, TAppParams &p)
{
    const QString ffmpeg = GetFFmpegExe(p);
    return AnalyzeWithFFmpeg(fileName, ffmpeg, GetMediaInfoDll(p), vfi, AnalysisDeadline(p));
}

bool AnalyzeFile(const QString &fileName, TFileAnalysis mode, const QString &ffmpegExe, const QString &libraryPath,
                 TVideoFileInfo &vfi, const TAnalysisDeadline &deadline)
{
    const QFileInfo file(fileName);
    // Every field is reset first, so a reused record keeps nothing from an earlier file.
    InitVideoFileInfo(vfi);
    vfi.FileName = file.absoluteFilePath();
    vfi.FileSize = file.isFile() ? file.size() : 0;
    // faNone stops after the name and size and reports false.
    if (mode == TFileAnalysis::faNone)
        return false;
    bool analysed = AnalyzeWithMediaInfo(fileName, libraryPath, vfi);
    // Only the first video stream is checked; a file with no video and no audio streams does not
    // start FFmpeg.
    const bool videoIncomplete =
        vfi.NumberOfVideoStreams > 0 && (vfi.VideoStreams[0].Bitrate <= 0 || vfi.VideoStreams[0].FPS <= 0);
    // Raw audio (ADTS AAC, AMR) has streams but no playing time in MediaInfo; FFmpeg estimates one.
    const bool noPlayingTime = vfi.Duration <= 0 && (vfi.NumberOfVideoStreams > 0 || vfi.NumberOfAudioStreams > 0);
    if (mode == TFileAnalysis::faFull && (videoIncomplete || noPlayingTime)) {
        // The FFmpeg analysis starts afresh; what MediaInfo found stays when the tool cannot run.
        TVideoFileInfo full;
        if (AnalyzeWithFFmpeg(fileName, ffmpegExe, libraryPath, full, deadline)) {
            vfi = full;
            analysed = true;
        } else {
            // The FFmpeg record is dropped, and only its problem text passes into MediaInfo's
            // record.
            vfi.AnalysisProblem = full.AnalysisProblem;
        }
    }
    return analysed;
}

bool AnalyzeFile(const QString &fileName, TFileAnalysis mode, TVideoFileInfo &vfi, TAppParams &p)
{
    // The tool is looked up only for faFull, the only mode that can run it.
    const QString ffmpeg = mode == TFileAnalysis::faFull ? GetFFmpegExe(p) : QString();
    return AnalyzeFile(fileName, mode, ffmpeg, GetMediaInfoDll(p), vfi, AnalysisDeadline(p));
}
