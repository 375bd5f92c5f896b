// A profile with values its controls cannot show: what the controls show is what the record holds and
// what the command line uses.
#include "core/conversion/command_pieces.h"
#include "core/settings/enabling.h"
#include "gui/app/form_main.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestProfileValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outOfRangeValuesShowAsTheRecordHoldsThem()
    {
        QTemporaryDir tmp;
        TFormMainOptions o;
        o.AppDir = tmp.filePath(u"app"_s);
        QDir().mkpath(o.AppDir);
        // No settings are loaded or saved, so the window starts from defaults and the user's files
        // are not touched.
        o.LoadSettings = false;
        o.SaveOnClose = false;
        TFormMain w(o);
        const QString profile = tmp.filePath(u"odd.ini"_s);
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Every value is outside its control's range: video format 7, MPEG version 9, volume 0, 12
        // channels and resolution 400.
        f.write("[MAIN]\r\nOutputFormat=MPG\r\n[MPG]\r\nVideoFormat=7\r\nMPEGVersion=9\r\n"
                "[AUDIO]\r\nVolume=0\r\nAudioChannels=12\r\n[ADVANCED]\r\nResolution=400\r\n");
        f.close();
        w.LoadProfileFile(profile);

        const TConversionSettings &s = w.conversionSettings();
        auto *preset = w.findChild<QComboBox *>(u"cbMpgVideo"_s);
        // Each control's index is compared with the record's field, so loading must leave the
        // control and the record holding the same value.
        QCOMPARE(preset->currentIndex(), s.Mpg.VideoFormat);
        // The out-of-range video format 7 becomes the custom preset.
        QCOMPARE(s.Mpg.VideoFormat, int(mvCustom));
        QCOMPARE(w.findChild<QComboBox *>(u"cbMpegVersion"_s)->currentIndex(), s.Mpg.MPEGVersion);
        QCOMPARE(w.findChild<QComboBox *>(u"cbAudioChannels"_s)->currentIndex(), s.Audio.AudioChannels);
        auto *volume = w.findChild<QSlider *>(u"tbAudioVolume"_s);
        QCOMPARE(volume->value(), s.Audio.Volume);
        // Volume 0 is raised to 1, and the label shows the text for 1.
        QCOMPARE(s.Audio.Volume, 1);
        QCOMPARE(w.findChild<QLabel *>(u"lblAudioVolume"_s)->text(), VolumeLabelText(1));
        auto *resolution = w.findChild<QComboBox *>(u"cbResolution"_s);
        QCOMPARE(resolution->currentIndex(), s.Advanced.Resolution);
        // Resolution 400 falls back to 0.
        QCOMPARE(s.Advanced.Resolution, 0);

        // The command line takes the same values: the custom MPEG-1 codec and the volume of 0.01.
        TVideoFileInfo info;
        const TEnabling en = ComputeEnabling(s);
        // The context is built from the same record the controls show, with its enabling worked
        // out from that record, so the command follows what the user sees.
        const TBuildContext ctx{s, en, info, w.strings(), w.resolutionPresets(), 0, false, 2};
        const TCommandPieces p = BuildCommandPieces(ctx, false).Pieces;
        QCOMPARE(p.VCodec, u"-c:v mpeg1video"_s);
        QVERIFY2(p.AParams.contains(u"volume=0.01"_s), qPrintable(p.AParams));
    }
};

QTEST_MAIN(TestProfileValues)
#include "tst_profile_values.moc"
