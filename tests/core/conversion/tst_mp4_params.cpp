// The MP4 page's pieces: each codec in each container, both rate controls, presets, copy, what the
// container keeps of the source, and the combinations that are refused with a message.
#include "core/conversion/command_pieces.h"
#include "core/settings/mp4_params.h"
#include "core/settings/settings_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A 160x120 H.264 source with stereo AAC at 128 kbit/s, as FFmpeg lists it.
const QString kSource = u"src=160x120@25;sbitrate=500;sbpp=0.2;vindex=0;audio=2/48000/128/1;acodecff=aac;"
                        u"streams=Stream #0:0: Video: h264 (High), yuv420p, 160x120, 25 fps|"
                        u"Stream #0:1(eng): Audio: aac (LC), 48000 Hz, stereo, fltp;"_s;
// Starts with '|' and ends with ';', so it extends the streams= value of kSource once kSource's
// final ';' is chopped off. It adds a text subtitle at 0:2 and a picture subtitle at 0:3.
const QString kSubtitles = u"|Stream #0:2(eng): Subtitle: subrip|Stream #0:3: Subtitle: hdmv_pgs_subtitle;"_s;
// Two audio tracks and three subtitles (two text, one picture) in several languages.
const QString kTracks = u"streams=Stream #0:0: Video: h264 (High), yuv420p, 160x120, 25 fps|"
                        u"Stream #0:1(eng): Audio: aac (LC), 48000 Hz, stereo, fltp|"
                        u"Stream #0:2(deu): Audio: aac (LC), 48000 Hz, stereo, fltp (default)|"
                        u"Stream #0:3(eng): Subtitle: subrip|Stream #0:4(fra): Subtitle: ass|"
                        u"Stream #0:5(deu): Subtitle: dvd_subtitle, 720x576;"_s;
// Metadata and chapters are taken from input 0; most rows expect this in their container column
// unless subtitles are set to NONE or none.
const QString kKeep = u"-map_metadata 0 -map_chapters 0"_s;
// Only the MP4 rows expect this, after kKeep and a space.
const QString kFast = u"-movflags +faststart"_s;
} // namespace

// Each spec is a semicolon-separated list of key=value pairs. The pieces check appends it after
// kSource, while the other checks hand their spec to SettingsCase on its own.
class TestMp4Params : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pieces_data();
    void pieces();
    void twoPasses_data();
    void twoPasses();
    void sourceStreams();
    void outputNames_data();
    void outputNames();
    void containerAudio();
};

// Columns: spec, the video piece, the audio piece, AdvParams and the single message or note.
// "ERROR" in a codec column means that column's builder reported an error.
void TestMp4Params::pieces_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("video");     // VCodec and VParams
    QTest::addColumn<QString>("audio");     // ACodec and AParams
    QTest::addColumn<QString>("container"); // AdvParams
    QTest::addColumn<QString>("message");   // a refusal's message, or the note on what was left out

    // The H.264 prefix shared by many rows; each row appends its own rate control.
    const QString x264 = u"-c:v libx264 -pix_fmt yuv420p -preset medium"_s;
    const QString aac = u"-c:a aac -b:a 128k"_s;
    const QString opus = u"-c:a libopus -b:a 128k"_s;
    // The source's video and audio stream, always named (GetMapParams).
    const QString kMaps = u"-map 0:0 -map 0:1 "_s;

    // Each codec in each container it takes, at its default quality and preset.
    QTest::newRow("MP4 H.264") << u"container=mp4"_s << x264 + u" -crf 23"_s << aac << kMaps + kKeep + u' ' + kFast
                               << QString();
    // In MP4, H.265 gets -tag:v hvc1; the MKV row below expects the same line without it.
    QTest::newRow("MP4 H.265 tagged hvc1")
        << u"container=mp4;x4codec=1"_s << u"-c:v libx265 -preset medium -crf 28 -tag:v hvc1"_s << aac
        << kMaps + kKeep + u' ' + kFast << QString();
    // AV1 defaults to preset 8 and crf 35, while H.265 defaults to crf 28 and VP9 to crf 31 with
    // -b:v 0.
    QTest::newRow("MP4 AV1") << u"container=mp4;x4codec=2"_s << u"-c:v libsvtav1 -preset 8 -crf 35"_s << aac
                             << kMaps + kKeep + u' ' + kFast << QString();
    QTest::newRow("MP4 VP9") << u"container=mp4;x4codec=3"_s
                             << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s << aac
                             << kMaps + kKeep + u' ' + kFast << QString();
    QTest::newRow("MKV H.264") << u"container=mkv"_s << x264 + u" -crf 23"_s << aac << kMaps + kKeep << QString();
    QTest::newRow("MKV H.265 untagged") << u"container=mkv;x4codec=1"_s << u"-c:v libx265 -preset medium -crf 28"_s
                                        << aac << kMaps + kKeep << QString();
    QTest::newRow("MKV AV1") << u"container=mkv;x4codec=2"_s << u"-c:v libsvtav1 -preset 8 -crf 35"_s << aac
                             << kMaps + kKeep << QString();
    QTest::newRow("MKV VP9") << u"container=mkv;x4codec=3"_s
                             << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s << aac
                             << kMaps + kKeep << QString();
    // In WebM, the Auto audio codec becomes Opus at 128k instead of AAC.
    QTest::newRow("WebM AV1, Opus for Auto")
        << u"container=webm;x4codec=2"_s << u"-c:v libsvtav1 -preset 8 -crf 35"_s << opus << kMaps + kKeep << QString();
    // The container value is matched without regard to case: "WEBM" works like "webm".
    QTest::newRow("WebM VP9") << u"container=WEBM;x4codec=3"_s
                              << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s << opus
                              << kMaps + kKeep << QString();

    // Quality, presets, bitrate.
    QTest::newRow("quality and preset typed")
        << u"container=mkv;x4quality=18;x4preset=veryslow"_s
        << u"-c:v libx264 -pix_fmt yuv420p -preset veryslow -crf 18"_s << aac << kMaps + kKeep << QString();
    // For SVT-AV1, x4preset goes to -preset and a quality of 63 is accepted; the x264 scale ends
    // at 51.
    QTest::newRow("SVT-AV1 preset 4, quality 63")
        << u"container=mkv;x4codec=2;x4preset=4;x4quality=63"_s << u"-c:v libsvtav1 -preset 4 -crf 63"_s << aac
        << kMaps + kKeep << QString();
    // For VP9, x4preset sets -cpu-used, and -deadline good stays fixed.
    QTest::newRow("VP9 cpu-used 5") << u"container=webm;x4codec=3;x4preset=5"_s
                                    << u"-c:v libvpx-vp9 -deadline good -cpu-used 5 -row-mt 1 -crf 31 -b:v 0"_s << opus
                                    << kMaps + kKeep << QString();
    // 160 x 120 x 25 x 0.1 bits is 48 kbit/s; the estimate does not go below 64.
    QTest::newRow("average bitrate, Auto estimate")
        << u"container=mp4;x4rate=b"_s << x264 + u" -b:v 64k"_s << aac << kMaps + kKeep + u' ' + kFast << QString();
    // At a typed bitrate, VP9 drops -crf and -b:v 0 and writes -b:v 1500k.
    QTest::newRow("average bitrate typed")
        << u"container=mkv;x4codec=3;x4rate=b;x4bitrate=1500"_s
        << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -b:v 1500k"_s << aac << kMaps + kKeep << QString();
    // The decimal comma in 29,97 becomes -r 29.97. The aspect goes into AdvParams as -vf
    // setdar=16/9, and the exact spacing before the maps is part of the expected text.
    QTest::newRow("frame rate and aspect")
        << u"container=mkv;x4fps=29,97;x4aspect=16:9"_s << x264 + u" -crf 23 -r 29.97"_s << aac
        << u"-vf setdar=16/9  "_s + kMaps + kKeep << QString();

    // Copy and no video.
    QTest::newRow("MP4 copy") << u"container=mp4;x4codec=4"_s << u"-c:v copy"_s << aac << kMaps + kKeep + u' ' + kFast
                              << QString();
    // Without video, -vn replaces the codec piece and only the audio stream 0:1 is mapped.
    QTest::newRow("MKV no video") << u"container=mkv;x4novideo=1"_s << u"-vn"_s << aac << u"-map 0:1 "_s + kKeep
                                  << QString();
    // acodec=8 is copy; the audio piece has no bitrate.
    QTest::newRow("MP4 audio copy") << u"container=mp4;acodec=8"_s << x264 + u" -crf 23"_s << u"-c:a copy"_s
                                    << kMaps + kKeep + u' ' + kFast << QString();

    // Audio of the new codecs.
    QTest::newRow("MP4 FLAC, experimental") << u"container=mp4;acodec=10"_s << x264 + u" -crf 23"_s << u"-c:a flac"_s
                                            << kMaps + kKeep + u" -strict -2 "_s + kFast << QString();
    // achannels is a choice index, not a count: 1 gives -ac 1 here, and 3 gives -ac 6 in a
    // surround row below.
    QTest::newRow("MKV Opus at 48 kHz, mono")
        << u"container=mkv;acodec=9;asampling=48000;achannels=1"_s << x264 + u" -crf 23"_s
        << u"-c:a libopus -b:a 128k -ar 48000 -ac 1"_s << kMaps + kKeep << QString();
    // The volume is a percentage written as a factor: 150 becomes volume=1.50.
    QTest::newRow("MKV PCM") << u"container=mkv;acodec=7;volume=150"_s << x264 + u" -crf 23"_s
                             << u"-c:a pcm_s16le -af volume=1.50"_s << kMaps + kKeep << QString();

    // What is kept of the source.
    QTest::newRow("MKV copies every subtitle")
        << u"container=mkv;"_s + kSource.chopped(1) + kSubtitles << x264 + u" -crf 23"_s << aac
        << kMaps + u"-map 0:2 -map 0:3 -c:s copy "_s + kKeep << QString();
    // MP4 converts the text subtitle 0:2 to mov_text and drops the picture subtitle 0:3 with a
    // note.
    QTest::newRow("MP4 text as mov_text, pictures left out")
        << u"container=mp4;"_s + kSource.chopped(1) + kSubtitles << x264 + u" -crf 23"_s << aac
        << kMaps + u"-map 0:2 -c:s mov_text "_s + kKeep + u' ' + kFast
        << u"Picture subtitles left out: 0:3 (hdmv_pgs_subtitle) (MP4 holds text subtitles only)"_s;
    // WebM does the same with webvtt, and its Auto audio is Opus.
    QTest::newRow("WebM text as WebVTT") << u"container=webm;x4codec=3;"_s + kSource.chopped(1) + kSubtitles
                                         << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s
                                         << opus << kMaps + u"-map 0:2 -c:s webvtt "_s + kKeep
                                         << u"Picture subtitles left out: 0:3 (hdmv_pgs_subtitle) (WebM holds text "
                                            u"subtitles only)"_s;
    // The analysed video stream is the one converted: a cover picture or a later, larger picture is not.
    QTest::newRow("cover picture first, second video later")
        << u"container=mkv;streams=Stream #0:0: Video: mjpeg (Baseline), yuvj420p, 600x600 (attached pic)|"
           u"Stream #0:1: Video: h264 (High), yuv420p, 160x120, 25 fps|Stream #0:2(eng): Audio: aac (LC), 48000 Hz, "
           u"stereo, fltp|Stream #0:3: Video: h264 (High), yuv420p, 2048x1536, 1 fps;audio=2/48000/128/2"_s
        << x264 + u" -crf 23"_s << aac << u"-map 0:1 -map 0:2 "_s + kKeep << QString();
    // track=2 picks the second listed audio stream, 0:2, in place of 0:1.
    QTest::newRow("second audio track chosen")
        << u"container=mp4;track=2;streams=Stream #0:0: Video: h264, yuv420p, 160x120|Stream #0:1(eng): Audio: aac, "
           u"48000 Hz, stereo, fltp|Stream #0:2(deu): Audio: aac, 48000 Hz, stereo, fltp;audio=2/48000/128/1+2/48000/128/2"_s
        << x264 + u" -crf 23"_s << aac << u"-map 0:0 -map 0:2 "_s + kKeep + u' ' + kFast << QString();

    // Opus takes more than two channels in the Vorbis layouts only; others are converted, with a note.
    const QString vp9 = u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s;
    // %1 is the source's channel layout and %2 its channel count; the source's AC-3 runs at 448
    // kb/s.
    const QString surround = u"container=webm;x4codec=3;streams=Stream #0:0: Video: h264, yuv420p, 160x120|"
                             u"Stream #0:1: Audio: ac3, 48000 Hz, %1, fltp, 448 kb/s;audio=%2/48000/448/1"_s;
    // A 6-channel source gets Opus at 256k, and the 5.1(side) layout is reformatted to 5.1 with a
    // note.
    QTest::newRow("Opus from 5.1(side)")
        << surround.arg(u"5.1(side)"_s, u"6"_s) << vp9 << u"-c:a libopus -b:a 256k -af aformat=channel_layouts=5.1"_s
        << kMaps + kKeep
        << u"Opus takes 6 channels in the layout 5.1 only: the source's 5.1(side) is converted to it"_s;
    // Plain 5.1 already fits, so there is no filter and no note.
    QTest::newRow("Opus from 5.1") << surround.arg(u"5.1"_s, u"6"_s) << vp9 << u"-c:a libopus -b:a 256k"_s
                                   << kMaps + kKeep << QString();
    // The volume and the layout conversion share one -af chain, with the volume first.
    QTest::newRow("Opus from 7.1 with the volume")
        << surround.arg(u"7.1(wide)"_s, u"8"_s) + u";volume=150"_s << vp9
        << u"-c:a libopus -b:a 256k -af volume=1.50,aformat=channel_layouts=7.1"_s << kMaps + kKeep
        << u"Opus takes 8 channels in the layout 7.1 only: the source's 7.1(wide) is converted to it"_s;
    // More than eight channels are mixed down to the 7.1 layout, with a note.
    QTest::newRow("Opus from 16 channels")
        << surround.arg(u"16 channels"_s, u"16"_s) << vp9 << u"-c:a libopus -b:a 256k -af aformat=channel_layouts=7.1"_s
        << kMaps + kKeep << u"Opus takes at most eight channels: the source's 16 channels are mixed down to 7.1"_s;
    // Six channels are the user's choice here, not the source's, so -ac 6 and the 5.1 layout are
    // added without a note.
    QTest::newRow("Opus, six channels chosen")
        << surround.arg(u"stereo"_s, u"2"_s) + u";achannels=3"_s << vp9
        << u"-c:a libopus -b:a 256k -ac 6 -af aformat=channel_layouts=5.1"_s << kMaps + kKeep << QString();
    // track=1 maps the video and that track, then each subtitle.
    QTest::newRow("chosen track maps the video and the track")
        << u"container=mkv;track=1;"_s + kSource.chopped(1) + kSubtitles << x264 + u" -crf 23"_s << aac
        << u"-map 0:0 -map 0:1 -map 0:2 -map 0:3 -c:s copy "_s + kKeep << QString();
    // With subtitles set to NONE, -sn and -map_chapters -1 appear, and kKeep's -map_metadata 0 is
    // gone too.
    QTest::newRow("nothing kept") << u"container=mp4;x4subs=NONE;"_s + kSource.chopped(1) + kSubtitles
                                  << x264 + u" -crf 23"_s << aac << kMaps + u"-sn -map_chapters -1 "_s + kFast
                                  << QString();

    // Track choices: every kept audio track takes the page's codec; subtitles by language; burned in.
    const QString x264q = x264 + u" -crf 23"_s;
    // x4audio=all maps every audio stream with the optional 0:a?, and each subtitle is mapped by
    // index and copied in MKV.
    QTest::newRow("all audio tracks, all subtitles")
        << u"container=mkv;x4audio=all;"_s + kTracks << x264q << aac
        << u"-map 0:0 -map 0:a? -map 0:3 -map 0:4 -map 0:5 -c:s copy "_s + kKeep << QString();
    // "DEU" matches the (deu) track 0:2 regardless of case, and "fra, deu" is read despite the
    // space. The French ass 0:4 is kept, and the German dvd_subtitle is a picture, so MP4 leaves
    // it out with a note.
    QTest::newRow("audio of one language, subtitles of two")
        << u"container=mp4;x4audio=DEU;x4subs=fra, deu;"_s + kTracks << x264q << aac
        << u"-map 0:0 -map 0:2 -map 0:4 -c:s mov_text "_s + kKeep + u' ' + kFast
        << u"Picture subtitles left out: 0:5 (dvd_subtitle) (MP4 holds text subtitles only)"_s;
    // When no audio track is in the listed languages, the first one is mapped through the optional
    // 0:a:0?, with a note.
    QTest::newRow("no audio of the languages: the first, with a note")
        << u"container=mkv;x4audio=ita,spa;x4subs=none;"_s + kTracks << x264q << aac
        << u"-map 0:0 -map 0:a:0? -map_chapters -1"_s << u"No audio track in ita,spa: the first audio track is kept"_s;
    // Without video, no video stream is mapped at all.
    QTest::newRow("all audio, no subtitles, no video")
        << u"container=mkv;x4audio=ALL;x4subs=NONE;x4novideo=1;"_s + kTracks << u"-vn"_s << aac
        << u"-map 0:a? -map_chapters -1"_s << QString();
    // The subtitles filter reads the source file itself. Its apostrophe, brackets and comma are
    // backslash-escaped for the filter graph, si=0 names the first subtitle stream, and the
    // graph's [vout] output is mapped together with the first audio.
    QTest::newRow("burn a text subtitle: the name escaped for the filter graph")
        << u"container=mkv;x4burn=1;file=/m/a b/it's [1], x.mkv;"_s + kTracks << x264q << aac
        << u"-filter_complex \"[0:0]subtitles=filename=/m/a b/it\\\\\\'s \\[1\\]\\, x.mkv:si=0[vout]\" "
           u"-map [vout] -map 0:a:0? "_s +
               kKeep
        << QString();
    // x4subs=deu selects 0:5, a picture subtitle, so it is overlaid onto 0:0 before the scale to
    // 320:240 that the res keys ask for.
    QTest::newRow("burn the first subtitle of a language: a picture, before scaling")
        << u"container=mp4;x4burn=1;x4subs=deu;res=1;resw=320;resh=240;"_s + kTracks << x264q << aac
        << u"-filter_complex \"[0:0][0:5]overlay,scale=320:240[vout]\" -map [vout] -map 0:a:0? "_s + kKeep + u' ' +
               kFast
        << QString();
    // The source has no subtitle, so the plain maps are kept with a note.
    QTest::newRow("burn without subtitles")
        << u"container=mkv;x4burn=1;x4audio=all"_s << x264q << aac << u"-map 0:0 -map 0:a? "_s + kKeep
        << u"No subtitle to burn into the picture"_s;
    // A language that is no code rejects the plan with a message and leaves AdvParams empty.
    QTest::newRow("languages that are no codes")
        << u"container=mkv;x4audio=English!;"_s + kTracks << x264q << aac << QString()
        << u"Languages: English!\nLanguages are ISO 639 codes separated by commas, e.g. eng,deu!"_s;
    // Burning from a name that holds a double quote is refused with a message, and AdvParams is
    // left empty.
    QTest::newRow("burning from a name with a double quote")
        << u"container=mkv;x4burn=1;file=/m/say \"hi\".mkv;"_s + kTracks << x264q << aac << QString()
        << u"Subtitles cannot be burned in from a file whose name holds a double quote:\n/m/say \"hi\".mkv"_s;

    // A cover picture listed first is no picture to convert: the plan takes the first real video stream.
    QTest::newRow("all audio tracks after a cover picture")
        << u"container=mkv;x4audio=all;x4subs=none;streams=Stream #0:0: Video: mjpeg (Baseline), yuvj420p, "
           u"300x300 (attached pic)|Stream #0:1: Video: h264 (High), yuv420p, 160x120, 25 fps|"
           u"Stream #0:2(eng): Audio: aac (LC), 48000 Hz, stereo, fltp;"_s
        << x264q << aac << u"-map 0:1 -map 0:a? -map_chapters -1"_s << QString();

    // Refused: a clear message, never a command the tool rejects.
    QTest::newRow("WebM refuses H.264") << u"container=webm"_s << u"ERROR"_s << opus << kMaps + kKeep
                                        << u"WebM cannot hold this video codec!\nWebM holds AV1 and VP9 only."_s;
    // The video piece is still built; only the audio column fails.
    QTest::newRow("WebM refuses AC-3") << u"container=webm;x4codec=3;acodec=3"_s
                                       << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s
                                       << u"ERROR"_s << kMaps + kKeep << u"WebM cannot hold this audio codec!"_s;
    QTest::newRow("MP4 refuses WMA") << u"container=mp4;acodec=6"_s << x264 + u" -crf 23"_s << u"ERROR"_s
                                     << kMaps + kKeep + u' ' + kFast << u"MP4 cannot hold this audio codec!"_s;
    // Copy is checked against the source's codec: h264 cannot be copied into WebM.
    QTest::newRow("WebM refuses copying H.264") << u"container=webm;x4codec=4"_s << u"ERROR"_s << opus << kMaps + kKeep
                                                << u"The source's h264 stream cannot be copied into WebM!"_s;
    QTest::newRow("WebM refuses copying AAC")
        << u"container=webm;x4codec=3;acodec=8"_s
        << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s << u"ERROR"_s << kMaps + kKeep
        << u"The source's aac stream cannot be copied into WebM!"_s;
    // encoders= limits the installed encoders; without libsvtav1, the AV1 choice fails.
    QTest::newRow("missing encoder") << u"container=mkv;x4codec=2;encoders=libx264,aac"_s << u"ERROR"_s << aac
                                     << kMaps + kKeep << u"The installed FFmpeg has no libsvtav1 encoder!"_s;
    QTest::newRow("missing audio encoder")
        << u"container=webm;x4codec=3;encoders=libvpx-vp9,aac"_s
        << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s << u"ERROR"_s << kMaps + kKeep
        << u"The installed FFmpeg has no libopus encoder!"_s;
    // The quality range follows the codec: 0 to 51 for x264 here, 0 to 63 for SVT-AV1 in the next
    // row.
    QTest::newRow("quality above the scale") << u"container=mkv;x4quality=52"_s << u"ERROR"_s << aac << kMaps + kKeep
                                             << u"Quality: 52\nQuality must be a whole number from 0 to 51!"_s;
    QTest::newRow("quality not a number")
        << u"container=mkv;x4codec=2;x4quality=good"_s << u"ERROR"_s << aac << kMaps + kKeep
        << u"Quality: good\nQuality must be a whole number from 0 to 63!"_s;
    // Preset 8 exists for SVT-AV1 but not for x264.
    QTest::newRow("preset of another codec") << u"container=mkv;x4preset=8"_s << u"ERROR"_s << aac << kMaps + kKeep
                                             << u"Speed preset: 8\nThe chosen codec has no such preset!"_s;
    // The codec piece stays and only the parameters fail, which the check writes as "-c:a libopus
    // ERROR".
    QTest::newRow("Opus at 44.1 kHz")
        << u"container=webm;x4codec=3;asampling=44100"_s
        << u"-c:v libvpx-vp9 -deadline good -cpu-used 2 -row-mt 1 -crf 31 -b:v 0"_s << u"-c:a libopus ERROR"_s
        << kMaps + kKeep << u"Sampling rate: 44100\nOpus takes 8000, 12000, 16000, 24000 or 48000 Hz only!"_s;
    // Without a container key, the AVI page builds the command: libxvid at 500k (kSource's
    // sbitrate) and no kKeep or kFast.
    QTest::newRow("AVI refuses Opus") << u"acodec=9"_s << u"-c:v libxvid -b:v 500k -r 25.000"_s << u"ERROR"_s
                                      << kMaps.trimmed()
                                      << u"Opus and FLAC can be written to MP4, MKV and WebM files only!"_s;
}

// Builds the whole outcome once, then runs each builder on its own. A builder's IsError decides
// whether a column reads ERROR, because the outcome leaves a rejected piece empty.
void TestMp4Params::pieces()
{
    QFETCH(QString, spec);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(QString, container);
    QFETCH(QString, message);
    // Row keys come after kSource, so any key the row gives again overrides kSource's value.
    const SettingsCase c(kSource + spec);
    const TPiecesOutcome o = c.build([](const TBuildContext &ctx) { return BuildCommandPieces(ctx, false); });
    // A rejected piece is left empty by the command-line text's rules; "ERROR" stands for it here.
    const auto piece = [](const QString &codec, const QString &params) {
        // Trimming drops the space when the parameters are empty, for example "-c:a copy".
        return QString(codec + u' ' + params).trimmed();
    };
    const TBuildResult v = c.build(GetVideoCodecStr);
    const TBuildResult vp = c.build(GetVideoParamsStr);
    const TBuildResult a = c.build(GetAudioCodecStr);
    const TBuildResult ap = c.build(GetAudioParamsStr);
    QCOMPARE(v.IsError() || vp.IsError() ? u"ERROR"_s : piece(o.Pieces.VCodec, o.Pieces.VParams), video);
    // If only the parameters fail, the codec is still compared, followed by " ERROR".
    QCOMPARE(a.IsError() ? u"ERROR"_s
                         : (ap.IsError() ? o.Pieces.ACodec + u" ERROR"_s : piece(o.Pieces.ACodec, o.Pieces.AParams)),
             audio);
    QCOMPARE(o.Pieces.AdvParams, container);
    const QStringList said = o.Messages + o.Notes;
    QCOMPARE(said.value(0), message);
    // Each row expects at most one message or note in all.
    QVERIFY(said.size() <= 1);
}

// Two passes run only for x264 and VP9 at a bitrate with x4pass2 on; quality mode, x265, SVT-AV1,
// copy and an unticked box give one pass.
void TestMp4Params::twoPasses_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<bool>("runs");
    QTest::newRow("x264 at a bitrate") << u"container=mp4;x4rate=b;x4pass2=1"_s << true;
    QTest::newRow("VP9 at a bitrate") << u"container=webm;x4codec=3;x4rate=b;x4pass2=1"_s << true;
    QTest::newRow("at a constant quality") << u"container=mp4;x4pass2=1"_s << false;
    QTest::newRow("x265 has no passes in FFmpeg") << u"container=mkv;x4codec=1;x4rate=b;x4pass2=1"_s << false;
    QTest::newRow("SVT-AV1 neither") << u"container=mkv;x4codec=2;x4rate=b;x4pass2=1"_s << false;
    QTest::newRow("copy") << u"container=mkv;x4codec=4;x4rate=b;x4pass2=1"_s << false;
    QTest::newRow("box off") << u"container=mkv;x4rate=b"_s << false;
}

void TestMp4Params::twoPasses()
{
    QFETCH(QString, spec);
    QFETCH(bool, runs);
    const SettingsCase c(spec);
    // The answer depends on both the settings and the enabling computed from them.
    QCOMPARE(RunsTwoPasses(c.settings, c.enabling()), runs);
    QVERIFY(!UsesSpeedPreset(c.settings)); // the page sets its own presets
}

// Each stream entry yields its index, kind, codec and lowercased language. The entry "Guess ..."
// yields nothing.
void TestMp4Params::sourceStreams()
{
    // Stream 12 carries a hexadecimal id and an upper-case language, GER.
    const SettingsCase c(kSource.chopped(1) + kSubtitles.chopped(1) +
                         u"|Stream #0:12[0x1e0](GER): Data: bin_data|Guess ...|Stream #0:13: Attachment: ttf"_s);
    const QList<TSourceStream> streams = SourceStreams(c.info);
    // The language from "(eng)", also after a hexadecimal id.
    const QList<TSourceStream> expected{{0, u"Video"_s, u"h264"_s},
                                        {1, u"Audio"_s, u"aac"_s, u"eng"_s},
                                        {2, u"Subtitle"_s, u"subrip"_s, u"eng"_s},
                                        {3, u"Subtitle"_s, u"hdmv_pgs_subtitle"_s},
                                        {12, u"Data"_s, u"bin_data"_s, u"ger"_s},
                                        {13, u"Attachment"_s, u"ttf"_s}};
    QCOMPARE(streams, expected);
    // ass counts as a text subtitle, while dvd_subtitle is a picture.
    QVERIFY(IsTextSubtitleCodec(u"ass"_s));
    QVERIFY(!IsTextSubtitleCodec(u"dvd_subtitle"_s));
}

// MKV and WebM share the ofMp4 page but keep their own name and extension. Names are trimmed and
// matched without regard to case; unknown or empty names fall back to AVI.
void TestMp4Params::outputNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("extension");
    QTest::newRow("AVI") << u"AVI"_s << int(TOutputFormat::ofAvi) << u"AVI"_s << u".avi"_s;
    QTest::newRow("mpg in lower case") << u"mpg"_s << int(TOutputFormat::ofMpg) << u"MPG"_s << u".mpg"_s;
    QTest::newRow("mp4") << u" Mp4 "_s << int(TOutputFormat::ofMp4) << u"MP4"_s << u".mp4"_s;
    QTest::newRow("MKV") << u"MKV"_s << int(TOutputFormat::ofMp4) << u"MKV"_s << u".mkv"_s;
    QTest::newRow("webm") << u"webm"_s << int(TOutputFormat::ofMp4) << u"WEBM"_s << u".webm"_s;
    QTest::newRow("anything else is AVI") << u"MOV"_s << int(TOutputFormat::ofAvi) << u"AVI"_s << u".avi"_s;
    QTest::newRow("empty is AVI") << QString() << int(TOutputFormat::ofAvi) << u"AVI"_s << u".avi"_s;
}

void TestMp4Params::outputNames()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(QString, written);
    QFETCH(QString, extension);
    TConversionSettings s;
    // Starting at MPG makes a fall back to AVI a visible change rather than a leftover default.
    s.OutputFormat = TOutputFormat::ofMpg;
    SetOutputFormatByName(s, name);
    QCOMPARE(int(s.OutputFormat), page);
    QCOMPARE(OutputFormatName(s), written);
    QCOMPARE(OutputFileExtension(s), extension);
}

void TestMp4Params::containerAudio()
{
    // Each container offers only what it can hold; the AVI and MPG pages keep their old list.
    const auto offered = [](const QString &format) {
        TConversionSettings s;
        SetOutputFormatByName(s, format);
        QList<int> list;
        // Asks about every codec index from 0 up to AudioCodecCount - 1.
        for (int i = 0; i < AudioCodecCount; ++i) {
            if (ContainerTakesAudio(s, i))
                list << i;
        }
        return list;
    };
    QCOMPARE(offered(u"MP4"_s), (QList<int>{acAuto, acMp3, acAc3, acAac, acCopy, acOpus, acFlac}));
    QCOMPARE(offered(u"WEBM"_s), (QList<int>{acAuto, acCopy, acOpus}));
    // MKV takes every audio codec.
    QCOMPARE(offered(u"MKV"_s).size(), int(AudioCodecCount));
    QCOMPARE(offered(u"AVI"_s), (QList<int>{acAuto, acMp3, acMp2, acAc3, acAac, acWma1, acWma2, acPcm, acCopy}));
    // Auto stands for AAC in MKV and Opus in WebM.
    QCOMPARE(Mp4AutoAudioCodec(mcMkv), int(acAac));
    QCOMPARE(Mp4AutoAudioCodec(mcWebm), int(acOpus));
}

QTEST_GUILESS_MAIN(TestMp4Params)
#include "tst_mp4_params.moc"
