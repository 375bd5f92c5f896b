// A compact way to describe settings and a source file in test tables: "key=value;key=value".
#pragma once

#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/settings/conversion_settings.h"
#include "core/settings/param_builders.h"

#include <QStringList>
#include <QTest>

struct SettingsCase {
    TAppStrings strings;
    TConversionSettings settings = DefaultConversionSettings(strings);
    TVideoFileInfo info;
    QStringList presets = BuiltInResolutionPresets();
    int audioTrackNo = 0;
    bool hasFdk = false;
    int cpuCount = 2;
    QStringList encoders; // empty: the tool was not asked

    // Keys: page (avi/mpg), vcodec, vbitrate, vfps, aspect, pass2, novideo, threads, mformat, mver,
    // mbitrate, mfps, mnovideo, acodec, abitrate, asampling, achannels, noaudio, volume, res, resw,
    // resh, crop (t,b,l,r), tag, forcetag, interlacing, colors (0/1), bright, sat, hflip, vflip, neg,
    // rotate, memo (lines split at "|"); source: src (WxH@fps), sbitrate, sbpp, scan, vindex,
    // audio (ch/rate/kbit/index, tracks separated by "+"), acount (stream count, after audio), track, fdk, cpu.
    // MP4 page: container (mp4/mkv/webm, selects the page), x4codec, x4rate (q/b), x4quality, x4bitrate,
    // x4fps, x4aspect, x4preset, x4pass2, x4novideo, x4audio (AudioTracks), x4subs (SubtitleTracks),
    // x4burn; encoders (comma list), streams (FFmpeg's "Stream #" lines, "|" between them), acodecff (the
    // first track's FFmpeg codec name), file (the source's name).
    explicit SettingsCase(const QString &spec = {})
    {
        info.NumberOfVideoStreams = 0;
        for (const QString &pair : spec.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            apply(pair.left(eq).trimmed(), eq < 0 ? QString() : pair.mid(eq + 1));
        }
    }

    TEnabling enabling() const { return ComputeEnabling(settings); }

    template <typename F> auto build(F builder) const
    {
        const TEnabling e = enabling();
        const TBuildContext ctx{settings, e, info, strings, presets, audioTrackNo, hasFdk, cpuCount, encoders};
        return builder(ctx);
    }

private:
    void apply(const QString &key, const QString &v)
    {
        auto &avi = settings.Avi;
        auto &mpg = settings.Mpg;
        auto &au = settings.Audio;
        auto &adv = settings.Advanced;
        const bool on = v != QLatin1String("0");
        const int n = v.toInt();
        auto &mp4 = settings.Mp4;
        if (key == QLatin1String("page"))
            settings.OutputFormat = v == QLatin1String("mpg") ? TOutputFormat::ofMpg : TOutputFormat::ofAvi;
        else if (key == QLatin1String("container"))
            SetOutputFormatByName(settings, v);
        else if (key == QLatin1String("x4codec"))
            mp4.VideoCodec = n;
        else if (key == QLatin1String("x4rate"))
            mp4.RateControl = v == QLatin1String("b") ? rcBitrate : rcQuality;
        else if (key == QLatin1String("x4quality"))
            mp4.Quality = v;
        else if (key == QLatin1String("x4bitrate"))
            mp4.VideoBitrate = v;
        else if (key == QLatin1String("x4fps"))
            mp4.VideoFPS = v;
        else if (key == QLatin1String("x4aspect"))
            mp4.VideoAspect = v;
        else if (key == QLatin1String("x4preset"))
            mp4.Preset = v;
        else if (key == QLatin1String("x4pass2"))
            mp4.Video2Pass = on;
        else if (key == QLatin1String("x4novideo"))
            mp4.DoNotCopyVideo = on;
        else if (key == QLatin1String("x4audio"))
            mp4.AudioTracks = v;
        else if (key == QLatin1String("x4subs"))
            mp4.SubtitleTracks = v;
        else if (key == QLatin1String("x4burn"))
            mp4.BurnSubtitles = on;
        else if (key == QLatin1String("file"))
            info.FileName = v;
        else if (key == QLatin1String("encoders"))
            encoders = v.split(u',');
        else if (key == QLatin1String("streams")) {
            const QStringList lines = v.split(u'|');
            for (int i = 0; i < lines.size(); ++i)
                info.StreamsStr[i] = {true, lines.at(i)};
        } else if (key == QLatin1String("acodecff"))
            info.AudioStreams[0].CodecFF = v;
        else if (key == QLatin1String("vcodec"))
            avi.VideoCodec = n;
        else if (key == QLatin1String("vbitrate"))
            avi.VideoBitrate = v;
        else if (key == QLatin1String("vfps"))
            avi.VideoFPS = v;
        else if (key == QLatin1String("aspect"))
            avi.VideoAspect = v;
        else if (key == QLatin1String("pass2"))
            avi.Video2Pass = on;
        else if (key == QLatin1String("novideo"))
            avi.DoNotCopyVideo = on;
        else if (key == QLatin1String("threads"))
            avi.EncoderThreads = v;
        else if (key == QLatin1String("mformat"))
            mpg.VideoFormat = n;
        else if (key == QLatin1String("mver"))
            mpg.MPEGVersion = n;
        else if (key == QLatin1String("mbitrate"))
            mpg.VideoBitrate = v;
        else if (key == QLatin1String("mfps"))
            mpg.VideoFPS = v;
        else if (key == QLatin1String("mnovideo"))
            mpg.DoNotCopyVideo = on;
        else if (key == QLatin1String("acodec"))
            au.AudioCodec = n;
        else if (key == QLatin1String("abitrate"))
            au.AudioBitrate = v;
        else if (key == QLatin1String("asampling"))
            au.AudioSampling = v;
        else if (key == QLatin1String("achannels"))
            au.AudioChannels = n;
        else if (key == QLatin1String("noaudio"))
            au.DoNotCopyAudio = on;
        else if (key == QLatin1String("volume"))
            au.Volume = n;
        else if (key == QLatin1String("res"))
            adv.Resolution = n;
        else if (key == QLatin1String("resw"))
            adv.ResWidth = n;
        else if (key == QLatin1String("resh"))
            adv.ResHeight = n;
        else if (key == QLatin1String("crop")) {
            const QStringList c = v.split(u',');
            adv.CropTop = c.value(0).toInt();
            adv.CropBottom = c.value(1).toInt();
            adv.CropLeft = c.value(2).toInt();
            adv.CropRight = c.value(3).toInt();
        } else if (key == QLatin1String("tag"))
            adv.VideoTag = v;
        else if (key == QLatin1String("forcetag"))
            adv.ForceVideoTag = on;
        else if (key == QLatin1String("interlacing"))
            adv.Interlacing = n;
        else if (key == QLatin1String("colors")) {
            adv.ConvertColors = true;
            adv.ConvertColorsValue = n;
        } else if (key == QLatin1String("bright")) {
            adv.Brightness = true;
            adv.BrightnessValue = n;
        } else if (key == QLatin1String("sat")) {
            adv.Saturation = true;
            adv.SaturationValue = n;
        } else if (key == QLatin1String("hflip"))
            adv.FlipHorizontal = on;
        else if (key == QLatin1String("vflip"))
            adv.FlipVertical = on;
        else if (key == QLatin1String("neg"))
            adv.Negative = on;
        else if (key == QLatin1String("rotate")) {
            adv.Rotate = true;
            adv.RotateValue = v;
        } else if (key == QLatin1String("memo"))
            adv.AdditionalParams = v.split(u'|');
        else if (key == QLatin1String("src")) {
            const qsizetype x = v.indexOf(u'x');
            const qsizetype at = v.indexOf(u'@');
            auto &vs = info.VideoStreams[0];
            vs.Exists = true;
            vs.Width = quint16(v.left(x).toInt());
            vs.Height = quint16(v.mid(x + 1, at - x - 1).toInt());
            vs.FPS = v.mid(at + 1).toDouble();
            info.NumberOfVideoStreams = 1;
        } else if (key == QLatin1String("sbitrate"))
            info.VideoStreams[0].Bitrate = n;
        else if (key == QLatin1String("sbpp"))
            info.VideoStreams[0].BitsPerPixel = v.toDouble();
        else if (key == QLatin1String("scan"))
            info.VideoStreams[0].ScanType = v;
        else if (key == QLatin1String("vindex"))
            info.VideoStreams[0].StreamIndex = quint8(n);
        else if (key == QLatin1String("audio")) {
            const QStringList tracks = v.split(u'+');
            info.NumberOfAudioStreams = quint8(tracks.size());
            for (int i = 0; i < tracks.size(); ++i) {
                const QStringList f = tracks.at(i).split(u'/');
                auto &a = info.AudioStreams[i];
                a.Exists = true;
                a.Channels = quint8(f.value(0).toInt());
                a.SamplingRate = f.value(1).toInt();
                a.Bitrate = f.value(2).toInt();
                a.StreamIndex = quint8(f.value(3).toInt());
            }
        } else if (key == QLatin1String("acount"))
            info.NumberOfAudioStreams = quint8(n);
        else if (key == QLatin1String("track"))
            audioTrackNo = n;
        else if (key == QLatin1String("fdk"))
            hasFdk = on;
        else if (key == QLatin1String("cpu"))
            cpuCount = n;
        else
            QFAIL(qPrintable(QLatin1String("unknown key in test case: ") + key));
    }
};
