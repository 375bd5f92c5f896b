/*
 * Pins the JSON export of a file analysis to one complete expected document. A TVideoFileInfo is
 * filled by hand with a fully known video stream, one rich and one nearly empty audio track, two
 * subtitles, two chapters and three FFmpeg stream lines. It is converted with an analysis name and
 * a checksum, and compared with the parsed literal as whole QJsonDocuments, so any added, missing
 * or renamed key fails. A second call without a checksum checks that the crc32 key then holds
 * null.
 */
#include "core/media/file_info_json.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFileInfoJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeDocument();
};

// The keys are a promise to scripts (README): this document changes only when they do.
void TestFileInfoJson::wholeDocument()
{
    // The expected document shows the conversion rules. Milliseconds become seconds: Duration
    // 61500 gives 61.5, VideoDelay -40 gives -0.04 and a chapter at 61250 gives 61.25. The playing
    // time comes from Duration, not from Seconds. Strings left empty and most numbers left at zero
    // become null, while the second track's VideoDelay of 0, Start 0, the video's index 0 and the
    // booleans stay as values.
    TVideoFileInfo vfi;
    vfi.FileName = u"/videos/Zoë \"clip\".mkv"_s;
    vfi.FileSize = 1572864;
    vfi.Duration = 61500.0;
    vfi.Seconds = 61;
    vfi.Start = 0;
    vfi.Format = u"Matroska"_s;
    vfi.OverallBitrate = 204;
    vfi.EncodedApplication = u"Lavf59.27.100"_s;
    vfi.NumberOfDataStreams = 3;
    vfi.NumberOfVideoStreams = 1;
    vfi.NumberOfAudioStreams = 2;
    TVideoStreamInfo &v = vfi.VideoStreams[0];
    v.Exists = true;
    v.Codec = u"AVC"_s;
    v.CodecID = u"V_MPEG4/ISO/AVC"_s;
    v.Profile = u"High@L1.2"_s;
    v.PixelFormat = u"yuv420p"_s;
    v.DAR = 1.333;
    v.DARStr = u"4:3"_s;
    v.ScanType = u"Progressive"_s;
    v.Width = 160;
    v.Height = 120;
    v.Bitrate = 150;
    v.FPS = 25.0;
    v.BitsPerPixel = 0.313;
    v.Frames = 1537;
    v.StreamSize = 1153433;
    v.StreamSizeInPercent = 73;
    v.EncodedLibrary = u"x264 core 164"_s;
    v.StreamIndex = 0;
    TAudioStreamInfo &a = vfi.AudioStreams[0];
    a.Exists = true;
    a.Codec = u"AAC LC"_s;
    a.CodecID = u"A_AAC-2"_s;
    a.CodecFF = u"aac"_s;
    a.SamplingRate = 44100;
    a.Channels = 2;
    a.ChannelsStr = u"2 channels"_s;
    a.ChannelOrder = u"L R"_s;
    a.ChannelPositions = u"2/0/0"_s;
    a.Frames = 2712150;
    a.Bitrate = 48;
    a.BitrateMode = u"VBR"_s;
    a.Language = u"German"_s;
    a.LanguageCode = u"de"_s;
    a.LanguageCode3 = u"deu"_s;
    a.VideoDelay = -40;
    a.DurationMs = 61500;
    a.StreamIndex = 1;
    // A second track of which the analysis knew almost nothing.
    TAudioStreamInfo &b = vfi.AudioStreams[1];
    // Only the codec and index are set, so nearly every other audio key of this track must come
    // out as null.
    b.Exists = true;
    b.Codec = u"PCM"_s;
    b.StreamIndex = 2;
    TSubtitleStreamInfo forced;
    forced.Codec = u"UTF-8"_s;
    forced.CodecID = u"S_TEXT/UTF8"_s;
    forced.Language = u"English"_s;
    forced.LanguageCode = u"en"_s;
    forced.LanguageCode3 = u"eng"_s;
    forced.Title = u"Signs"_s;
    forced.Forced = true;
    forced.StreamIndex = 3;
    // No StreamIndex is set here, and the expected document gives "index": null for this subtitle.
    TSubtitleStreamInfo unknown; // a transport stream's, of which little is known
    unknown.Codec = u"PGS"_s;
    unknown.Default = true;
    vfi.SubtitleStreams = {forced, unknown};
    // Chapter starts are in milliseconds; the empty title must become null.
    vfi.Chapters = {{0, u"Intro"_s}, {61250, QString()}};
    // Each line is split after the stream identifier into "stream" and "description". Only these
    // three slots are set, and the expected array has three entries.
    vfi.StreamsStr[0] = {true, u"Stream #0:0: Video: h264 (High), yuv420p(progressive), 160x120, 25 fps"_s};
    vfi.StreamsStr[1] = {true, u"Stream #0:1(ger): Audio: aac (LC), 44100 Hz, stereo, fltp (default)"_s};
    vfi.StreamsStr[2] = {true, u"Stream #0:2: Audio: pcm_s16le, 8000 Hz, mono, s16, 128 kb/s"_s};

    // The third argument is the checksum, written as eight uppercase hex digits: 0x0A1B2C3D gives
    // "0A1B2C3D".
    const QJsonObject actual = FileInfoToJson(vfi, u"ffmpeg"_s, 0x0A1B2C3Du);
    const QByteArray expected = R"json({
      "file": "/videos/Zoë \"clip\".mkv",
      "analysis": "ffmpeg",
      "size": 1572864,
      "crc32": "0A1B2C3D",
      "duration": 61.5,
      "start": 0,
      "format": "Matroska",
      "format_info": null,
      "overall_bitrate_kbps": 204,
      "encoded_application": "Lavf59.27.100",
      "data_streams": 3,
      "video": [{
        "index": 0, "codec": "AVC", "codec_id": "V_MPEG4/ISO/AVC", "profile": "High@L1.2",
        "width": 160, "height": 120, "display_aspect_ratio": 1.333, "display_aspect_ratio_text": "4:3",
        "frame_rate": 25, "scan_type": "Progressive", "pixel_format": "yuv420p", "bits_per_pixel": 0.313,
        "frames": 1537, "bitrate_kbps": 150, "stream_size": {"bytes": 1153433, "percent": 73},
        "encoded_library": "x264 core 164"
      }],
      "audio": [{
        "index": 1, "codec": "AAC LC", "codec_id": "A_AAC-2", "codec_ffmpeg": "aac", "profile": null,
        "bitrate_kbps": 48, "bitrate_mode": "VBR", "channels": 2, "channel_layout": "2 channels",
        "channel_order": "L R", "channel_positions": "2/0/0",
        "sampling_rate": 44100, "bits_per_sample": null, "samples": 2712150, "duration": 61.5,
        "video_delay": -0.04, "language": "German", "language_code": "de", "language_code_3": "deu",
        "stream_size": null, "encoded_library": null
      }, {
        "index": 2, "codec": "PCM", "codec_id": null, "codec_ffmpeg": null, "profile": null,
        "bitrate_kbps": null, "bitrate_mode": null, "channels": null, "channel_layout": null,
        "channel_order": null, "channel_positions": null,
        "sampling_rate": null, "bits_per_sample": null, "samples": null, "duration": null,
        "video_delay": 0, "language": null, "language_code": null, "language_code_3": null,
        "stream_size": null, "encoded_library": null
      }],
      "subtitles": [{
        "index": 3, "codec": "UTF-8", "codec_id": "S_TEXT/UTF8", "language": "English", "language_code": "en",
        "language_code_3": "eng", "title": "Signs", "default": false, "forced": true
      }, {
        "index": null, "codec": "PGS", "codec_id": null, "language": null, "language_code": null,
        "language_code_3": null, "title": null, "default": true, "forced": false
      }],
      "chapters": [{"start": 0, "title": "Intro"}, {"start": 61.25, "title": null}],
      "ffmpeg_streams": [
        {"stream": "Stream #0:0", "description": "Video: h264 (High), yuv420p(progressive), 160x120, 25 fps"},
        {"stream": "Stream #0:1(ger)", "description": "Audio: aac (LC), 44100 Hz, stereo, fltp (default)"},
        {"stream": "Stream #0:2", "description": "Audio: pcm_s16le, 8000 Hz, mono, s16, 128 kb/s"}
      ]
    })json";
    QJsonParseError error;
    const QJsonDocument want = QJsonDocument::fromJson(expected, &error);
    // Checking the parse first ensures that a typo in the literal fails here, instead of surfacing
    // as a confusing mismatch with an empty document.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // On a mismatch the whole actual document is printed, so the differing key can be found.
    if (QJsonDocument(actual) != want)
        QFAIL(QJsonDocument(actual).toJson().constData());

    // Without a checksum (a large file) the key stays, as null.
    QVERIFY(FileInfoToJson(vfi, u"ffmpeg"_s, std::nullopt).value(u"crc32"_s).isNull());
}

QTEST_GUILESS_MAIN(TestFileInfoJson)
#include "tst_file_info_json.moc"
