/*
 * Cleans the encoder's console lines and reads progress figures out of them. FilterEncoderOutput
 * drops blank lines and lines matched by the noise table, and trims a progress line that arrived
 * glued to the banner. ScanProgress then walks the lines for size, speed, time, frame and fps, and
 * each helper turns one text into a number or -1. ProgressPercent and FiguresFromScan turn a scan
 * into the values a job reports. Nothing here keeps state between calls.
 */
#include "core/conversion/encoder_output.h"

#include "core/support/numbers.h"
#include "core/support/procs.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The banner's first line of older builds ends with the project's domain in parentheses; a progress line
// may arrive glued to it.
constexpr auto kBannerEnd = "ffmpeg.org)"_L1;

// One noise pattern. A prefix rule ignores case. A contains rule counts case, and with a non-empty
// Second both texts must appear somewhere in the line, in any order.
struct TNoiseRule {
    bool Begins; // true: the line begins with First (any case); false: contains First (and Second), case counts
    QLatin1StringView First;
    QLatin1StringView Second;
};

// Any single matching rule marks the line as noise, so the order of the rows changes only how soon
// a match is found, never the result.
const TNoiseRule kNoiseRules[] = {
    {true, "FFmpeg version"_L1, {}},
    {true, "  configuration:"_L1, {}},
    {true, "  built with gcc"_L1, {}},
    {true, "  libavutil "_L1, {}},
    {true, "  libavcodec "_L1, {}},
    {true, "  libavresample "_L1, {}},
    {true, "  libavformat "_L1, {}},
    {true, "  libavdevice "_L1, {}},
    {true, "  libswscale"_L1, {}},
    {true, "  libpostproc"_L1, {}},
    {true, "  built on "_L1, {}},
    {true, "  libavcore "_L1, {}},
    {true, "  libavfilter "_L1, {}},
    {true, "  libswresample "_L1, {}},
    {true, "Unable to parse option value"_L1, {}},
    {true, "Multiple frames in a packet from stream"_L1, {}},
    {true, "[mpeg4 @ 01478BD0]"_L1, {}},
    {true, "-async is forwarded"_L1, {}},
    {false, "Note: libopencore_amrnb supports dtx"_L1, {}},
    {false, "h263 @"_L1, "warning, clipping"_L1},
    {false, "The requested thread algorithm is not supported with this thread library."_L1, {}},
    {false, "Buffering several frames is not supported. Please consume all available"_L1, {}},
    {false, "Warning, extension is not"_L1, {}},
    {false, "vcd"_L1, "buffer underflow"_L1},
    {false, "mpeg4"_L1, "Error at MB:"_L1},
    {false, "mpeg4"_L1, "concealing"_L1},
    {false, "ff asf skip"_L1, {}},
    {false, "ff asf bad header"_L1, {}},
    {false, "freeing incomplete packet size"_L1, {}},
    {false, "Last message repeated"_L1, {}},
    {false, "Invalid and inefficient vfw-avi packed B frames detected"_L1, {}},
    {false, "mpeg @"_L1, "Invalid timestamps"_L1},
    {true, "Press [q] to stop"_L1, {}},
    {false, "Invalid data found when processing input"_L1, {}},
    {false, "Header missing"_L1, {}},
    {false, "start time is not set in estimate_timings_from_pts"_L1, {}},
    {false, "Consider increasing the value for the"_L1, {}},
    {false, "mpegts"_L1, "hdmv_pgs_subtitle"_L1},
    {false, "Application provided invalid, non monotonically increasing"_L1, {}},
    {false, "Non-monotonous DTS in output stream"_L1, {}},
    {false, "Queue input is backward in time"_L1, {}},
    {true, "Past duration"_L1, {}},
    {false, "Not yet implemented in FFmpeg, patches welcome"_L1, {}},
    {false, "Update your FFmpeg version to the newest one from Git"_L1, {}},
    {false, "amrnb"_L1, "Corrupt bitstream"_L1},
    {false, "Using AVStream.codec to pass codec parameters to muxers is deprecated"_L1, {}},
    {false, "warning"_L1, "dct coefficients to"_L1},
    {false, "video_delay is larger in decoder than demuxer 1 > 0."_L1, {}},
    {false, "If you want to help, upload a sample"_L1, {}},
    {false, "overread"_L1, "enddists:"_L1},
    {false, "pts has no value"_L1, {}},
    {false, "Invalid pixel aspect ratio"_L1, "reducing"_L1},
};

bool IsNoise(const QString &line)
{
    for (const TNoiseRule &r : kNoiseRules) {
        if (r.Begins) {
            if (line.startsWith(r.First, Qt::CaseInsensitive))
                return true;
        } else if (line.contains(r.First) && (r.Second.isEmpty() || line.contains(r.Second))) {
            return true;
        }
    }
    return false;
}

// FFmpeg 5.1 writes "256kB"; newer builds write "256KiB".
QString SizeText(const QString &afterSize)
{
    // Example: " 256kB time=00:00:10.00" is trimmed, "KB " matches "kB " at index 3, and the
    // result is "256". Both units need a blank after them, and the earlier of the two matches
    // wins.
    const QString t = afterSize.trimmed();
    qsizetype cut = t.indexOf("KB "_L1, 0, Qt::CaseInsensitive);
    const qsizetype kib = t.indexOf("KiB "_L1, 0, Qt::CaseInsensitive);
    if (kib >= 0 && (cut < 0 || kib < cut))
        cut = kib;
    // With no unit found, an empty text comes back, which ScanProgress treats as no size at all.
    return cut < 0 ? QString() : t.left(cut);
}

// "01:02:03.45" (a leading "-" or anything else gives -1).
qint64 ClockTextToMs(const QString &text)
{
    const QStringList parts = text.split(u':');
    // The sign test is needed because "-00" converts to 0 and would pass the checks below.
    if (parts.size() != 3 || text.startsWith(u'-'))
        return -1;
    bool okH = false, okM = false, okS = false;
    const qint64 h = parts.at(0).toLongLong(&okH);
    const qint64 m = parts.at(1).toLongLong(&okM);
    const double sec = parts.at(2).toDouble(&okS);
    // The bounds keep the sum below within qint64, and !(sec < 1e9) also rejects NaN.
    if (!okH || !okM || !okS || h < 0 || m < 0 || sec < 0 || h > 1000000 || m > 1000000 || !(sec < 1e9))
        return -1;
    // Example: "01:02:03.45" gives (3600 + 120) * 1000 + 3450 = 3723450 ms. Adding 0.5 rounds the
    // seconds' part to the nearest millisecond.
    return (h * 3600 + m * 60) * 1000 + qint64(sec * 1000.0 + 0.5);
}

} // namespace

void FilterEncoderOutput(QStringList &ConsoleOutput)
{
    // Walking backwards lets removeAt drop a line without shifting the lines still to be visited.
    for (qsizetype i = ConsoleOutput.size() - 1; i >= 0; --i) {
        QString &line = ConsoleOutput[i];
        if (line.trimmed().isEmpty()) {
            ConsoleOutput.removeAt(i);
            continue;
        }
        // This test runs before the noise rules. A glued line starts with the banner's first line,
        // so the "FFmpeg version" prefix rule would otherwise remove its progress part with it.
        const qsizetype joined = line.indexOf(kBannerEnd + "frame="_L1);
        if (joined >= 0) {
            line = line.mid(joined + kBannerEnd.size());
            continue;
        }
        if (IsNoise(line))
            ConsoleOutput.removeAt(i);
    }
}

TProgressScan ScanProgress(const QStringList &ConsoleOutput)
{
    TProgressScan s;
    // The loop runs from the last line to the first, so a value found nearer the start overwrites
    // one found later in the list. Size, speed and time are read from any line, while frame and
    // fps come only from lines that begin with "frame=".
    for (qsizetype i = ConsoleOutput.size() - 1; i >= 0; --i) {
        const QString &line = ConsoleOutput.at(i);
        // This line discards everything gathered so far and returns a scan that sets only
        // Suppressed.
        if (line.startsWith("Multiple frames in a packet from stream"_L1, Qt::CaseInsensitive)) {
            TProgressScan suppressed;
            suppressed.Suppressed = true;
            return suppressed;
        }
        const qsizetype sizePos = line.indexOf("size="_L1);
        if (sizePos >= 0) {
            const QString size = SizeText(line.mid(sizePos + 5));
            if (!size.isEmpty()) {
                const std::optional<qint64> kb = TryStrToInt64(size);
                // A figure too large to count in bytes is kept as the tool wrote it.
                const bool inBytes = kb && *kb <= std::numeric_limits<qint64>::max() / 1024 &&
                                     *kb >= std::numeric_limits<qint64>::min() / 1024;
                // The text is kept even when the count is not. SizeBytes is then -1, either
                // because the text is no integer or because multiplying by 1024 would overflow.
                s.SizeText = size;
                s.SizeBytes = inBytes ? *kb * 1024 : -1;
            }
        }
        const qsizetype speedPos = line.indexOf("speed="_L1);
        if (speedPos >= 0) {
            // The line may be any line of the tool's, one that quotes a file name too.
            s.SpeedText = line.mid(speedPos + 6).trimmed();
            s.Speed = SpeedFactor(s.SpeedText);
        }
        const qsizetype timePos = line.indexOf("time="_L1);
        if (timePos >= 0) {
            // Only the first blank-separated word after "time=" is converted. A negative or
            // malformed clock leaves TimeMs as it was.
            const qint64 ms = ClockTextToMs(line.mid(timePos + 5).section(u' ', 0, 0, QString::SectionSkipEmpty));
            if (ms >= 0)
                s.TimeMs = ms;
        }
        if (!line.startsWith("frame="_L1, Qt::CaseInsensitive))
            continue;
        const QString rest = line.mid(6);
        const qsizetype fpsPos = rest.indexOf("fps="_L1);
        if (fpsPos < 0)
            continue;
        // Example: "frame=  120 fps= 30 q=28.0" gives Frame 120 and FpsText "30". A frame text
        // that is no integer leaves Frame unchanged.
        if (const std::optional<qint64> frame = TryStrToInt64(rest.left(fpsPos).trimmed()))
            s.Frame = *frame;
        const QString afterFps = rest.mid(fpsPos + 4).trimmed();
        const qsizetype blank = afterFps.indexOf(u' ');
        // With no blank after the fps value, as at the end of a line, FpsText and Fps keep their
        // earlier values.
        if (blank >= 0) {
            s.FpsText = afterFps.left(blank);
            bool ok = false;
            const double fps = s.FpsText.toDouble(&ok);
            s.Fps = ok && std::isfinite(fps) && fps >= 0 ? fps : -1;
        }
    }
    return s;
}

int ProgressPercent(qint64 frame, quint32 frameCount)
{
    if (frame == 0 || frameCount == 0)
        return 0;
    // Example: frame 1 of 3 gives 33.33, which rounds to 33. Frame 250 of 200 gives 125, which is
    // clamped to 100, and a negative frame clamps to 0.
    const qint64 p = RoundHalfEven(double(frame) * 100.0 / double(frameCount));
    return int(std::clamp<qint64>(p, 0, 100));
}

double SpeedFactor(const QString &text)
{
    bool ok = false;
    // Only a lowercase trailing "x" is cut off. "2.50x" gives 2.5, while "N/A" fails to convert
    // and "inf" is not finite, so both give -1.
    const double speed = QStringView(text).chopped(text.endsWith(u'x') ? 1 : 0).toDouble(&ok);
    return ok && std::isfinite(speed) && speed >= 0 ? speed : -1;
}

TJobFigures FiguresFromScan(const TProgressScan &scan, quint32 frameCount)
{
    // The scan's Suppressed flag is not carried over, and TimeMs becomes TimeDoneMs.
    TJobFigures f;
    f.Frame = scan.Frame;
    f.FrameCount = frameCount;
    f.FpsText = scan.FpsText;
    f.Fps = scan.Fps;
    f.SpeedText = scan.SpeedText;
    f.Speed = scan.Speed;
    f.SizeText = scan.SizeText;
    f.SizeBytes = scan.SizeBytes;
    f.TimeDoneMs = scan.TimeMs;
    return f;
}
