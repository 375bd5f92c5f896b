/*
 * Table-driven tests of the rules that switch the conversion-settings controls on and off. Each
 * row pairs a SettingsCase spec with the space-separated names of the controls expected to be off.
 * rules() builds the TEnabling for the spec and turns it into that text with offControls. Because
 * offControls checks the members in a fixed order, the expected names must be written in that same
 * order, and the shared fragments are ordered to fit it.
 */
#include "settings_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The names of the controls that are off (disabled, or hidden for the threads list).
QString offControls(const TEnabling &e)
{
    // The macro appends the member's own spelling for each false flag, so the result names exactly
    // the off controls in the order of the checks below; a member added to TEnabling without a
    // line here stays untested.
    QStringList off;
#define HALVEX_CHECK(member)                                                                                           \
    if (!e.member)                                                                                                     \
        off << QStringLiteral(#member);
    HALVEX_CHECK(cbMpgVideo)
    HALVEX_CHECK(cbMpgVideoBitrate)
    HALVEX_CHECK(cbMpgVideoFPS)
    HALVEX_CHECK(cbMpegVersion)
    HALVEX_CHECK(chMpgVideo2Pass)
    HALVEX_CHECK(cbAviVideoCodec)
    HALVEX_CHECK(cbAviVideoBitrate)
    HALVEX_CHECK(cbAviVideoFPS)
    HALVEX_CHECK(cbAviVideoAspect)
    HALVEX_CHECK(cbAviVideoThreads)
    HALVEX_CHECK(cbAviVideoThreadsVisible)
    HALVEX_CHECK(chAviVideo2Pass)
    HALVEX_CHECK(chAudioDontCopy)
    HALVEX_CHECK(cbAudioCodec)
    HALVEX_CHECK(cbAudioBitrate)
    HALVEX_CHECK(cbAudioSampling)
    HALVEX_CHECK(cbAudioChannels)
    HALVEX_CHECK(tbAudioVolume)
    HALVEX_CHECK(cbAudioTrackNo)
    HALVEX_CHECK(cbInterlacing)
    HALVEX_CHECK(chVideoFourcc)
    HALVEX_CHECK(cbVideoTag)
    HALVEX_CHECK(cbResolution)
    HALVEX_CHECK(spedResWidth)
    HALVEX_CHECK(spedResHeight)
    HALVEX_CHECK(spedCropTop)
    HALVEX_CHECK(spedCropBottom)
    HALVEX_CHECK(spedCropLeft)
    HALVEX_CHECK(spedCropRight)
    HALVEX_CHECK(chConvertColors)
    HALVEX_CHECK(cbConvertColors)
    HALVEX_CHECK(chBrightness)
    HALVEX_CHECK(tbBrightness)
    HALVEX_CHECK(chSaturation)
    HALVEX_CHECK(tbSaturation)
    HALVEX_CHECK(chFlipHorizontal)
    HALVEX_CHECK(chFlipVertical)
    HALVEX_CHECK(chNegative)
    HALVEX_CHECK(chRotate)
    HALVEX_CHECK(cbRotate)
#undef HALVEX_CHECK
    return off.join(u' ');
}

// Value controls of unchecked boxes, off in every default state.
const QString kValues = u"cbConvertColors tbBrightness tbSaturation cbRotate"_s;
// Width and height fields: off in the defaults, on with res=1 (Custom) unless a DVD preset is
// chosen.
const QString kResSize = u"spedResWidth spedResHeight"_s;
// The four crop fields, off whenever the video is copied, dropped or fixed by a DVD preset.
const QString kCrop = u"spedCropTop spedCropBottom spedCropLeft spedCropRight"_s;
// Every filter box with its value control, in member order.
const QString kAllFilters = u"chConvertColors cbConvertColors chBrightness tbBrightness chSaturation tbSaturation "
                            "chFlipHorizontal chFlipVertical chNegative chRotate cbRotate"_s;
} // namespace

class TestEnabling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
};

void TestEnabling::rules_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("off");

    // With the defaults only the threads list's visibility, the tag field, the size fields and the
    // four filter values are off; cbAviVideoThreads itself stays enabled.
    QTest::newRow("defaults") << QString() << u"cbAviVideoThreadsVisible cbVideoTag "_s + kResSize + u' ' + kValues;
    // vcodec=2 is H.264, the only codec in these rows that makes the threads list visible.
    QTest::newRow("h264 shows threads") << u"vcodec=2"_s << u"cbVideoTag "_s + kResSize + u' ' + kValues;
    // HuffYUV additionally switches off the bitrate list.
    QTest::newRow("huffyuv") << u"vcodec=8"_s
                             << u"cbAviVideoBitrate cbAviVideoThreadsVisible cbVideoTag "_s + kResSize + u' ' + kValues;
    // The tag stays, everything that needs re-encoding goes.
    QTest::newRow("copy codec") << u"vcodec=9;forcetag=1"_s
                                << u"cbAviVideoBitrate cbAviVideoFPS cbAviVideoAspect cbAviVideoThreadsVisible "
                                   "cbInterlacing cbResolution "_s +
                                       kResSize + u' ' + kCrop + u' ' + kAllFilters;
    // Without video every AVI video control and every filter is off, while the audio controls stay
    // on.
    QTest::newRow("avi without video")
        << u"novideo=1"_s
        << u"cbAviVideoCodec cbAviVideoBitrate cbAviVideoFPS cbAviVideoAspect "
           "cbAviVideoThreads cbAviVideoThreadsVisible chAviVideo2Pass cbInterlacing chVideoFourcc "
           "cbVideoTag cbResolution "_s +
               kResSize + u' ' + kCrop + u' ' + kAllFilters;
    // Checking the custom size, the tag and each filter box enables their value controls, leaving
    // only the threads list hidden.
    QTest::newRow("custom size, tag and filters checked")
        << u"res=1;forcetag=1;colors=1;bright=3;sat=4;rotate=90"_s << u"cbAviVideoThreadsVisible"_s;
    // A DVD preset fixes bitrate, frame rate, MPEG version, the whole audio group, interlacing,
    // tag and size, yet the filter boxes stay usable.
    QTest::newRow("pal dvd") << u"page=mpg;mformat=0"_s
                             << u"cbMpgVideoBitrate cbMpgVideoFPS cbMpegVersion cbAviVideoThreadsVisible "
                                "chAudioDontCopy cbAudioCodec cbAudioBitrate cbAudioSampling cbAudioChannels "
                                "tbAudioVolume cbAudioTrackNo cbInterlacing chVideoFourcc cbVideoTag cbResolution "_s +
                                    kResSize + u' ' + kCrop + u' ' + kValues;
    // The preset keeps the size fields off even with res=1 chosen.
    QTest::newRow("dvd preset ignores a custom size") << u"page=mpg;mformat=1;res=1"_s
                                                      << u"cbMpgVideoBitrate cbMpgVideoFPS cbMpegVersion "
                                                         "cbAviVideoThreadsVisible chAudioDontCopy cbAudioCodec "
                                                         "cbAudioBitrate cbAudioSampling cbAudioChannels "
                                                         "tbAudioVolume cbAudioTrackNo cbInterlacing chVideoFourcc "
                                                         "cbVideoTag cbResolution "_s +
                                                             kResSize + u' ' + kCrop + u' ' + kValues;
    // On a custom MPEG format cbVideoTag stays off, while res=1 turns the size fields on.
    QTest::newRow("mpg custom") << u"page=mpg;res=1"_s << u"cbAviVideoThreadsVisible cbVideoTag "_s + kValues;
    QTest::newRow("mpg without video")
        << u"page=mpg;mnovideo=1;res=1"_s
        << u"cbMpgVideo cbMpgVideoBitrate cbMpgVideoFPS cbMpegVersion chMpgVideo2Pass "
           "cbAviVideoThreadsVisible cbInterlacing chVideoFourcc cbVideoTag cbResolution "_s +
               kResSize + u' ' + kCrop + u' ' + kAllFilters;
    // AVI choices switch off only the AVI controls while the MPEG page is active; the filters stay
    // as on the default MPG page.
    QTest::newRow("avi settings do not matter on mpg") << u"page=mpg;novideo=1;vcodec=9"_s
                                                       << u"cbAviVideoCodec cbAviVideoBitrate cbAviVideoFPS "
                                                          "cbAviVideoAspect cbAviVideoThreads "
                                                          "cbAviVideoThreadsVisible chAviVideo2Pass cbVideoTag "_s +
                                                              kResSize + u' ' + kValues;
    // Without audio the audio controls from the codec onwards go off, and so does cbInterlacing;
    // chAudioDontCopy stays on.
    QTest::newRow("no audio") << u"noaudio=1"_s
                              << u"cbAviVideoThreadsVisible cbAudioCodec cbAudioBitrate cbAudioSampling "
                                 "cbAudioChannels tbAudioVolume cbAudioTrackNo cbInterlacing cbVideoTag "_s +
                                     kResSize + u' ' + kValues;
    // PCM (acodec=7) has no bitrate to choose.
    QTest::newRow("pcm") << u"acodec=7"_s
                         << u"cbAviVideoThreadsVisible cbAudioBitrate cbVideoTag "_s + kResSize + u' ' + kValues;
    // Copying audio (acodec=8) switches off bitrate, sampling, channels and volume, but the track
    // choice stays on.
    QTest::newRow("audio copy") << u"acodec=8"_s
                                << u"cbAviVideoThreadsVisible cbAudioBitrate cbAudioSampling cbAudioChannels "
                                   "tbAudioVolume cbVideoTag "_s +
                                       kResSize + u' ' + kValues;
}

void TestEnabling::rules()
{
    QFETCH(QString, spec);
    QFETCH(QString, off);
    // Comparing one joined string makes a failing row show every differing name at once.
    QCOMPARE(offControls(SettingsCase(spec).enabling()), off);
}

QTEST_GUILESS_MAIN(TestEnabling)
#include "tst_enabling.moc"
