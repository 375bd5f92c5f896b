// Copy and paste of the settings groups: what survives, what the checks turn into "Auto", the page
// switch and the audio-track range.
#include "core/localization/app_strings.h"
#include "core/persistence/copy_buffers.h"
#include "core/persistence/profiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sets every group to values that differ from the defaults. A field lost on copy or paste then
// shows up when whole structures are compared.
TConversionSettings typedSettings(const TAppStrings &strings)
{
    TConversionSettings s = DefaultConversionSettings(strings);
    // "2345" is typed and not a list entry, so its bitrate index is expected to be -1, while
    // 23.976 matches an entry.
    s.Avi = {vcWmv2, u"2345"_s, u"23.976"_s, u"2.35:1"_s, true, true, u"3"_s};
    s.Mpg = {mvPalDvd, 1, u"4500"_s, u"29,97"_s, true, false};
    s.Audio = {acMp2, u"224"_s, u"44100"_s, 2, true, 175};
    TAdvancedSettings &a = s.Advanced;
    a.AdditionalParams = {u"-g 250"_s, u"-bf 2"_s};
    a.Interlacing = 1;
    a.Resolution = 4;
    a.ResWidth = 640;
    a.ResHeight = 360;
    a.CropTop = 8;
    a.CropBottom = 8;
    a.CropLeft = 16;
    a.CropRight = 16;
    a.ForceVideoTag = true;
    a.VideoTag = u"DX50"_s;
    a.Brightness = true;
    a.BrightnessValue = 5;
    a.Saturation = true;
    a.SaturationValue = 20;
    a.FlipHorizontal = true;
    a.FlipVertical = true;
    a.Negative = true;
    a.Rotate = true;
    a.RotateValue = u"90"_s;
    a.ConvertColors = true;
    a.ConvertColorsValue = 1;
    return s;
}

} // namespace

class TestCopyBuffers : public QObject
{
    Q_OBJECT

private:
    // A default-constructed string set, passed wherever the copy and paste calls need strings.
    TAppStrings m_english;

private Q_SLOTS:
    void buffersStartEmpty()
    {
        // A new buffer has no group marked as copied and holds value-initialised parameters.
        const TCopyBuffers b;
        QVERIFY(!b.AviCopied && !b.MpgCopied && !b.AudioCopied && !b.AdvancedCopied);
        QCOMPARE(b.CopyParams_AVI, TCopyParams_AVI{});
        QCOMPARE(b.CopyParams_Advanced.cbRotate_Text, QString());
    }

    void copyAndPasteEveryGroup()
    {
        const TConversionSettings typed = typedSettings(m_english);
        TCopyBuffers b;
        CopyVideoSettings_Avi(b, typed.Avi, m_english);
        CopyVideoSettings_Mpg(b, typed.Mpg, m_english);
        CopyAudioSettings(b, typed.Audio, m_english);
        // 2 is the audio track index stored with the advanced group. It comes back in track when
        // pasted with a count of 3.
        CopyAdvancedSettings(b, typed.Advanced, 2);
        QVERIFY(b.AviCopied && b.MpgCopied && b.AudioCopied && b.AdvancedCopied);
        QCOMPARE(b.CopyParams_AVI.cbAViVideoBitrate_Index, -1); // typed, not a list entry
        QVERIFY(b.CopyParams_AVI.cbAviVideoFPS_Index > 0);      // 23.976 is one
        QCOMPARE(b.CopyParams_MPG.cbMpgVideoBitrate_Text, u"4500"_s);

        // A copy taken before a profile is loaded still pastes the copied values afterwards.
        QTemporaryDir dir;
        const QString profile = dir.filePath(u"p.ini"_s);
        // Loading the default profile resets s completely. This shows the buffer no longer depends
        // on the settings it was copied from.
        QVERIFY(SaveProfile(profile, DefaultConversionSettings(m_english), m_english));
        TConversionSettings s = typed;
        QVERIFY(LoadProfile(profile, s, m_english, vcXvid));
        QCOMPARE(s, DefaultConversionSettings(m_english));

        int track = 0;
        // Each video paste also switches the output page, to MPG and then to AVI. Because AVI is
        // pasted last, the expected settings end on ofAvi.
        PasteVideoSettings_Mpg(b, s, m_english);
        QCOMPARE(s.OutputFormat, TOutputFormat::ofMpg);
        PasteVideoSettings_Avi(b, s, m_english);
        QCOMPARE(s.OutputFormat, TOutputFormat::ofAvi);
        PasteAudioSettings(b, s.Audio, m_english);
        PasteAdvancedSettings(b, s.Advanced, track, 3);
        TConversionSettings expected = typed;
        expected.OutputFormat = TOutputFormat::ofAvi;
        QCOMPARE(s, expected);
        QCOMPARE(track, 2);

        // Pasting does not use the buffer up.
        s = DefaultConversionSettings(m_english);
        PasteVideoSettings_Mpg(b, s, m_english);
        QCOMPARE(s.Mpg, typed.Mpg);
    }

    void pasteChecksTexts_data()
    {
        QTest::addColumn<QString>("threads");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QString>("aspect");
        QTest::addColumn<QString>("expected"); // threads|bitrate|fps|aspect after the paste
        // Expected is the four fields joined with '|'. The English auto word and texts that are
        // not numbers both become the German auto word. "$4", "0x10", "1e1" and "4/3" are
        // accepted. An empty frame rate stays empty, while the other empty fields become the auto
        // word.
        QTest::newRow("typed values survive")
            << u"4"_s << u"4500"_s << u"23.976"_s << u"16:9"_s << u"4|4500|23.976|16:9"_s;
        QTest::newRow("English Auto becomes the new word")
            << u"Auto"_s << u"Auto"_s << u"Auto"_s << u"Auto"_s << u"Automatisch|Automatisch|Automatisch|Automatisch"_s;
        QTest::newRow("not numbers") << u"four"_s << u"12a"_s << u"25 fps"_s << u"16:9:1"_s
                                     << u"Automatisch|Automatisch|Automatisch|Automatisch"_s;
        QTest::newRow("hexadecimal integers pass")
            << u"$4"_s << u"0x10"_s << u"1e1"_s << u"4/3"_s << u"$4|0x10|1e1|4/3"_s;
        QTest::newRow("empty frame rate passes")
            << u""_s << u""_s << u""_s << u""_s << u"Automatisch|Automatisch||Automatisch"_s;
    }
    void pasteChecksTexts()
    {
        QFETCH(QString, threads);
        QFETCH(QString, bitrate);
        QFETCH(QString, fps);
        QFETCH(QString, aspect);
        QFETCH(QString, expected);
        TCopyBuffers b;
        TAviSettings avi;
        avi.EncoderThreads = threads;
        avi.VideoBitrate = bitrate;
        avi.VideoFPS = fps;
        avi.VideoAspect = aspect;
        CopyVideoSettings_Avi(b, avi, m_english);

        TAppStrings german;
        german.Main.Auto = u"Automatisch"_s;
        TConversionSettings s = DefaultConversionSettings(german);
        // Starting from the MPG page shows that pasting the AVI group switches to AVI.
        s.OutputFormat = TOutputFormat::ofMpg;
        PasteVideoSettings_Avi(b, s, german);
        QCOMPARE(QStringList({s.Avi.EncoderThreads, s.Avi.VideoBitrate, s.Avi.VideoFPS, s.Avi.VideoAspect}).join(u'|'),
                 expected);
        QCOMPARE(s.OutputFormat, TOutputFormat::ofAvi);

        // The MPG group checks its bitrate and frame rate the same way.
        TMpgSettings mpg;
        mpg.VideoBitrate = bitrate;
        mpg.VideoFPS = fps;
        CopyVideoSettings_Mpg(b, mpg, m_english);
        PasteVideoSettings_Mpg(b, s, german);
        const QStringList parts = expected.split(u'|');
        QCOMPARE(s.Mpg.VideoBitrate, parts[1]);
        QCOMPARE(s.Mpg.VideoFPS, parts[2]);
    }

    void numberTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // The rows accept a point or a comma but not both, at most one point and one exponent, and
        // a sign only at the start. The empty text counts as a number, while a trailing blank or a
        // word does not.
        QTest::newRow("23.976") << u"23.976"_s << true;
        QTest::newRow("29,97") << u"29,97"_s << true;
        QTest::newRow("leading plus") << u"+25"_s << true;
        QTest::newRow("leading minus") << u"-25"_s << true;
        QTest::newRow("exponent") << u"2.5E1"_s << true;
        QTest::newRow("empty") << u""_s << true;
        QTest::newRow("both separators") << u"1.000,5"_s << false;
        QTest::newRow("two points") << u"1.2.3"_s << false;
        QTest::newRow("two exponents") << u"1e1e1"_s << false;
        QTest::newRow("minus inside") << u"2-5"_s << false;
        QTest::newRow("plus and minus") << u"+-5"_s << false;
        QTest::newRow("blank") << u"25 "_s << false;
        QTest::newRow("word") << u"Auto"_s << false;
    }
    void numberTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(LooksLikeNumber(text), number);
    }

    void audioTrackIndexRange_data()
    {
        QTest::addColumn<int>("copied");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        // A copied track that fits below count is taken as is. One that does not fit, like 3 with
        // count 2, or -1 gives 0, and so does an empty list.
        QTest::newRow("third track, file with one track") << 3 << 2 << 0;
        QTest::newRow("third track, file with three tracks") << 3 << 4 << 3;
        QTest::newRow("last entry") << 1 << 2 << 1;
        QTest::newRow("nothing selected") << -1 << 4 << 0;
        QTest::newRow("empty list") << 0 << 0 << 0;
    }
    void audioTrackIndexRange()
    {
        QFETCH(int, copied);
        QFETCH(int, count);
        QFETCH(int, selected);
        TCopyBuffers b;
        CopyAdvancedSettings(b, TAdvancedSettings{}, copied);
        TAdvancedSettings adv;
        // 7 is preset so that every row shows the index is always written.
        int track = 7;
        PasteAdvancedSettings(b, adv, track, count);
        QCOMPARE(track, selected);
    }

    void defaultsAndPages()
    {
        TConversionSettings s = typedSettings(m_english);
        s.OutputFormat = TOutputFormat::ofAvi;
        // Each reset function restores its own group only. The video ones also switch the output
        // page, and the advanced one resets the track index to 0.
        DefaultVideoSettings_Mpg(s, m_english);
        QCOMPARE(s.OutputFormat, TOutputFormat::ofMpg);
        QCOMPARE(s.Mpg, DefaultConversionSettings(m_english).Mpg);
        DefaultVideoSettings_Avi(s, m_english, vcH264);
        QCOMPARE(s.OutputFormat, TOutputFormat::ofAvi);
        QCOMPARE(s.Avi.VideoCodec, int(vcH264));
        int track = 2;
        DefaultAdvancedSettings(s.Advanced, track);
        QCOMPARE(track, 0);
        QCOMPARE(s.Advanced, TAdvancedSettings{});
        DefaultAudioSettings(s.Audio, m_english);
        QCOMPARE(s.Audio, DefaultConversionSettings(m_english).Audio);
    }
};

// Runs the copy-buffer tests without a GUI application.
QTEST_GUILESS_MAIN(TestCopyBuffers)
#include "tst_copy_buffers.moc"
