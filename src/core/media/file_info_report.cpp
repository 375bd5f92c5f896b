/*
 * Turns an analysed file's record into display texts and builds the plain-text report from them.
 * The three value-text builders format the general facts and each video and audio stream; the
 * window can use them directly, and GetInfoAsText reuses them while it lays out its sections.
 * GetInfoAsText adds these parts in order: a header, the general info (with a CRC-32 read from
 * disk for files within ReportCrcSizeLimit), each video stream, each audio stream, the numbered
 * FFmpeg stream lines split by SplitStreamLine, and MediaInfo's own text. It then joins everything
 * with CR LF.
 */
#include "core/media/file_info_report.h"

#include "core/app/web_links.h"
#include "core/localization/app_strings.h"
#include "core/support/crc32.h"
#include "core/support/procs.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
// Formats in fixed notation with the default QLocale, so only the decimal separator follows the
// locale. For example, 25 with 2 digits gives "25.00" in an English locale and "25,00" in a German
// one; a thousands separator is never inserted.
QString decimals(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', digits);
}

// Returns an empty text when the byte count is 0 or negative, so an unknown size leaves the line
// blank. Otherwise, size 5000, text "4 KB" and percent 12 give "4 KB (12%)".
QString streamSizeText(qint64 size, const QString &sizeStr, quint8 percent)
{
    return size > 0 ? sizeStr + u" ("_s + QString::number(percent) + u"%)"_s : QString();
}
} // namespace

TGeneralValueTexts GeneralValueTexts(const TVideoFileInfo &vfi)
{
    TGeneralValueTexts t;
    // The human-readable size comes first and the exact byte count follows in parentheses. The
    // text report at the size line uses the opposite order.
    t.FileSize = FileSizeToStr(vfi.FileSize, u" bytes"_s) + u" ("_s + IntToStrSep(vfi.FileSize) + u" bytes)"_s;
    t.Duration = vfi.DurationStr;
    t.OverallBitrate = IntToStrSep(vfi.OverallBitrate) + u" kbit/s"_s;
    // FormatInfo is appended in parentheses only when it is present, so an empty FormatInfo does
    // not leave "()" behind.
    t.Format = vfi.FormatInfo.isEmpty() ? vfi.Format : vfi.Format + u" ("_s + vfi.FormatInfo + u")"_s;
    t.EncodedApplication = vfi.EncodedApplication;
    t.NumberOfDataStreams = QString::number(vfi.NumberOfDataStreams);
    t.NumberOfVideoStreams = QString::number(vfi.NumberOfVideoStreams);
    t.NumberOfAudioStreams = QString::number(vfi.NumberOfAudioStreams);
    return t;
}

TVideoValueTexts VideoValueTexts(const TVideoStreamInfo &v, const TAppStrings &strings)
{
    TVideoValueTexts t;
    // The codec ID is appended only when known. The text report prints v.Codec alone instead of
    // this text.
    t.Codec = v.CodecID.isEmpty() ? v.Codec : v.Codec + u" (ID: "_s + v.CodecID + u")"_s;
    t.Profile = v.Profile;
    // A bitrate of 0 or below leaves the text empty rather than showing "0 kbit/s".
    if (v.Bitrate > 0)
        t.Bitrate = IntToStrSep(v.Bitrate) + u" kbit/s"_s;
    t.Resolution = IntToStrSep(qint32(v.Width)) + u" x "_s + IntToStrSep(qint32(v.Height));
    t.DisplayAspect = v.DARStr;
    t.FPS = decimals(v.FPS, 2);
    // The comparison trims and ignores case, so the two known words get the localized labels. Any
    // other value, including an empty one, is shown as the analysis gave it, untrimmed.
    const QString scan = v.ScanType.trimmed();
    if (scan.compare("interlaced"_L1, Qt::CaseInsensitive) == 0)
        t.ScanType = strings.FileInfo.ScanType_Interlaced;
    else if (scan.compare("progressive"_L1, Qt::CaseInsensitive) == 0)
        t.ScanType = strings.FileInfo.ScanType_Progressive;
    else
        t.ScanType = v.ScanType;
    t.PixelFormat = v.PixelFormat;
    // A value of 0 means not found and leaves the text empty.
    if (v.BitsPerPixel > 0)
        t.BitsPerPixel = decimals(v.BitsPerPixel, 3);
    // Always filled, so an unknown frame count shows as "~ 0".
    t.Frames = u"~ "_s + IntToStrSep(qint64(v.Frames));
    t.StreamSize = streamSizeText(v.StreamSize, v.StreamSizeStr, v.StreamSizeInPercent);
    t.EncodedLibrary = v.EncodedLibrary;
    t.StreamIndex = QString::number(v.StreamIndex);
    return t;
}

TAudioValueTexts AudioValueTexts(const TAudioStreamInfo &a)
{
    TAudioValueTexts t;
    t.Codec = a.CodecID.isEmpty() ? a.Codec : a.Codec + u" (ID: "_s + a.CodecID + u")"_s;
    t.Profile = a.Profile;
    // The check is made on the formatted text: only a bitrate that formats as "0" is left empty.
    // The bitrate mode follows after two spaces.
    const QString bitrate = IntToStrSep(a.Bitrate);
    if (bitrate != "0"_L1)
        t.Bitrate = bitrate + u" kbit/s  "_s + a.BitrateMode;
    t.Channels = QString::number(a.Channels);
    // The same rule applies as for the bitrate: a sampling rate of 0 leaves the text empty.
    const QString sampling = IntToStrSep(a.SamplingRate);
    if (sampling != "0"_L1)
        t.SamplingRate = sampling + u" Hz"_s;
    if (a.BitsPerSample != 0)
        t.BitsPerSample = QString::number(a.BitsPerSample);
    t.Samples = u"~ "_s + IntToStrSep(qint64(a.Frames));
    // Always filled, so a stream without a delay shows "0 ms".
    t.VideoDelay = QString::number(a.VideoDelay) + u" ms"_s;
    t.Language = a.Language;
    // Unlike the video stream, which tests the numeric size, this tests the size text and skips an
    // empty or "0" text.
    if (!a.StreamSizeStr.isEmpty() && a.StreamSizeStr != "0"_L1)
        t.StreamSize = a.StreamSizeStr + u" ("_s + QString::number(a.StreamSizeInPercent) + u"%)"_s;
    t.EncodedLibrary = a.EncodedLibrary;
    t.StreamIndex = QString::number(a.StreamIndex);
    return t;
}

// The split is made at the second colon, because the first one sits inside the stream number. For
// example, "Stream #0:1(eng): Audio: aac" gives "Stream #0:1(eng)" and "Audio: aac". A line with
// one colon or none gives an empty stream text and the whole line.
QPair<QString, QString> SplitStreamLine(const QString &line)
{
    const qsizetype first = line.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : line.indexOf(u':', first + 1);
    if (second < 0)
        return {QString(), line};
    return {line.left(second).trimmed(), line.mid(second + 1).trimmed()};
}

QString GetInfoAsText(const TVideoFileInfo &vfi, const TAppStrings &strings, const QString &caption)
{
    const TFileInfoModuleStrings &s = strings.FileInfo;
    const QString separator(71, u'-');
    QStringList lines;
    // Each labelled line is written even when its value is empty, so every section keeps the same
    // set of labels.
    auto add = [&lines](const QString &label, const QString &value) { lines.append(label + u' ' + value); };

    lines << FormatLangStr(s.Report_Info, caption) << QString::fromUtf16(WebHomePage) << QString();
    lines << s.Report_File + u' ' + vfi.FileName;
    lines << QString() << separator << s.Report_GeneralInfo << QString();
    add(s.lblFileSize, IntToStrSep(vfi.FileSize) + u" bytes ("_s + FileSizeToStr(vfi.FileSize, u" bytes"_s) + u")"_s);
    // The checksum reads the whole file again, which is why it is limited to files within
    // ReportCrcSizeLimit.
    if (vfi.FileSize <= ReportCrcSizeLimit) {
        // A file that vanished since the analysis has no checksum to show.
        if (const auto crc = GetFileCrc32(vfi.FileName))
            lines << u"CRC32: "_s + Crc32ToStr(*crc);
    }
    const TGeneralValueTexts g = GeneralValueTexts(vfi);
    add(s.lblDuration, g.Duration);
    add(s.lblOverallBitrate, g.OverallBitrate);
    add(s.lblFormat, g.Format);
    add(s.lblEncodedApplication, g.EncodedApplication);
    add(s.lblNumberOfDataStreams, g.NumberOfDataStreams);
    add(s.lblNumberOfVideoStreams, g.NumberOfVideoStreams);
    add(s.lblNumberOfAudioStreams, g.NumberOfAudioStreams);

    // The stream count is clamped to the array size, so the loop never indexes past VideoStreams
    // even if the count is larger.
    const int videos = qMin<int>(vfi.NumberOfVideoStreams, MaxVideoStreams);
    for (int i = 0; i < videos; ++i) {
        const TVideoStreamInfo &v = vfi.VideoStreams[i];
        const TVideoValueTexts t = VideoValueTexts(v, strings);
        lines << QString() << separator;
        // A lone video stream gets a heading without a number; with two or more, the headings are
        // numbered from 1.
        lines << (vfi.NumberOfVideoStreams <= 1 ? s.Report_VideoStream
                                                : s.Report_VideoStream + u' ' + QString::number(i + 1));
        lines << QString();
        add(s.lblVideoCodec, v.Codec);
        add(s.lblVideoProfile, t.Profile);
        add(s.lblVideoBitrate, t.Bitrate);
        add(s.lblResolution, t.Resolution);
        add(s.lblDisplayAspectRatio, t.DisplayAspect);
        add(s.lblFPS, t.FPS);
        add(s.lblScanType, t.ScanType);
        add(s.lblPixelFormat, t.PixelFormat);
        add(s.lblBitsPerPixel, t.BitsPerPixel);
        // Built directly rather than through add, so no space is inserted between the label and
        // the "~ " text.
        lines << s.lblVideoFrames + t.Frames;
        add(s.lblVideoStreamSize, t.StreamSize);
        add(s.lblVideoEncodedLibrary, t.EncodedLibrary);
        add(s.lblVideoStreamIndex, t.StreamIndex);
    }

    const int audios = qMin<int>(vfi.NumberOfAudioStreams, MaxAudioStreams);
    for (int i = 0; i < audios; ++i) {
        const TAudioStreamInfo &a = vfi.AudioStreams[i];
        const TAudioValueTexts t = AudioValueTexts(a);
        // Audio headings are always numbered, even for a single stream, and unlike the video
        // section no blank line follows the heading.
        lines << QString() << separator << s.Report_AudioStream + u' ' + QString::number(i + 1);
        add(s.lblAudioCodec, a.Codec);
        add(s.lblAudioProfile, t.Profile);
        add(s.lblAudioBitrate, t.Bitrate);
        add(s.lblChannels, t.Channels);
        add(s.lblSamplingRate, t.SamplingRate);
        add(s.lblBitsPerSample, t.BitsPerSample);
        lines << s.lblAudioFrames + t.Samples;
        add(s.lblVideoDelay, t.VideoDelay);
        add(s.lblAudioLanguage, t.Language);
        add(s.lblAudioStreamSize, t.StreamSize);
        add(s.lblAudioEncodedLibrary, t.EncodedLibrary);
        add(s.lblAudioStreamIndex, t.StreamIndex);
    }

    QStringList rows;
    int row = 0;
    // Only slots marked as existing are printed, and the numbers count printed rows, so gaps
    // between slots do not show. Numbers are padded to two characters: " 1", "12".
    for (const TSTreamInfoStr &slot : vfi.StreamsStr) {
        if (!slot.StreamExists)
            continue;
        const auto [stream, details] = SplitStreamLine(slot.Str1);
        rows << u"  "_s + QString::number(++row).rightJustified(2, u' ') + u": "_s + stream + u" - "_s + details;
    }
    if (!rows.isEmpty())
        lines << QString() << separator << s.Report_DataStreams + u"   (FFmpeg)"_s << rows;

    // The line ends are normalized to LF and trailing line breaks are removed before splitting. As
    // a result, the final join gives CR LF throughout and adds no empty lines at the end of the
    // section.
    if (!vfi.MediaInfoFull.isEmpty()) {
        QString text = vfi.MediaInfoFull;
        text.replace(u"\r\n"_s, u"\n"_s);
        while (text.endsWith(u'\n'))
            text.chop(1);
        lines << QString() << separator << u"MediaInfo"_s << QString() << text.split(u'\n');
    }
    // The join puts no separator after the last line, so the final CR LF is added here.
    return lines.join(u"\r\n"_s) + u"\r\n"_s;
}
