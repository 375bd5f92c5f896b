// The file information window over a real file analysed by ffmpeg and MediaInfo.
#include "core/app/app_params.h"
#include "core/media/file_analysis.h"
#include "gui/media/form_file_info.h"
#include "support/test_media.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// initTestCase builds one real media file that the analysing tests share; the other tests drive
// the window directly.
class TestFormFileInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showsFileWithTwoAudioStreams();
    void reportSavedWithByteOrderMarkAndCopiedWithout();
    void fileWithoutAudioAndOddStreamLines();
    void longValuesEndInAnEllipsisWithTheirHint();
    void percentColours_data();
    void percentColours();

private:
    // Each shown value is a QLabel named after its caption with "Value" appended. If that label is
    // missing, findChild returns null and the test crashes.
    QString value(TFormFileInfo &w, const QString &id) { return w.findChild<QLabel *>(id + u"Value"_s)->text(); }
    QTemporaryDir m_dir;
    QString m_twoAudio;
    TAppParams m_params;
    TAppStrings m_strings;
};

void TestFormFileInfo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The ffmpeg executable is looked up from the application directory; without it the media file
    // cannot be made.
    InitAppParams(m_params, QCoreApplication::applicationDirPath());
    QVERIFY(!GetFFmpegExe(m_params).isEmpty());
    m_twoAudio = m_dir.filePath(u"movie.mkv"_s);
    // Makes one second of a 160x120 test picture at 25 fps plus two sine tones at 44100 and 22050
    // Hz, each input mapped as its own stream. Video is encoded as mpeg4 and audio as mp2, and
    // ffmpeg must exit with 0.
    QCOMPARE(testsupport::runFfmpeg({u"-f"_s,   u"lavfi"_s, u"-i"_s,   u"testsrc=size=160x120:rate=25:duration=1"_s,
                                     u"-f"_s,   u"lavfi"_s, u"-i"_s,   u"sine=sample_rate=44100:duration=1"_s,
                                     u"-f"_s,   u"lavfi"_s, u"-i"_s,   u"sine=sample_rate=22050:duration=1"_s,
                                     u"-map"_s, u"0"_s,     u"-map"_s, u"1"_s,
                                     u"-map"_s, u"2"_s,     u"-c:v"_s, u"mpeg4"_s,
                                     u"-c:a"_s, u"mp2"_s,   m_twoAudio}),
             0);
}

void TestFormFileInfo::showsFileWithTwoAudioStreams()
{
    TFormFileInfo w(m_params, m_strings);
    w.show();
    // ShowFile analyses in the background and emits filled once the labels are set; the spy waits
    // up to 30 seconds for it.
    QSignalSpy filled(&w, &TFormFileInfo::filled);
    w.ShowFile(m_twoAudio);
    QVERIFY(filled.wait(30000));

    // The title is the caption, the short file name and the size in KB, joined by "   ::   ".
    QVERIFY(w.windowTitle().startsWith(u"Video file properties   ::   movie.mkv   ::   "_s));
    QVERIFY(w.windowTitle().endsWith(u" KB"_s));
    auto *audioList = w.findChild<QComboBox *>(u"cbAudioStreamNo"_s);
    auto *videoList = w.findChild<QComboBox *>(u"cbVideoStreamNo"_s);
    // With two audio streams the audio list is enabled, while the video list, which has a single
    // entry, is disabled.
    QCOMPARE(audioList->count(), 2);
    QVERIFY(audioList->isEnabled());
    QCOMPARE(videoList->count(), 1);
    QVERIFY(!videoList->isEnabled());
    QCOMPARE(value(w, u"lblNumberOfAudioStreams"_s), u"2"_s);
    QCOMPARE(value(w, u"lblNumberOfVideoStreams"_s), u"1"_s);
    QCOMPARE(value(w, u"lblResolution"_s), u"160 x 120"_s);
    // The first audio stream's rate is shown with a space as the thousands separator.
    QCOMPARE(value(w, u"lblSamplingRate"_s), u"44 100 Hz"_s);
    QVERIFY(!value(w, u"lblVideoCodec"_s).isEmpty());
    QCOMPARE(w.findChild<QGroupBox *>(u"gbDataStreams"_s)->title(), u"Data streams   (FFmpeg)"_s);

    // The table has one row per stream line from ffmpeg. Column 0 holds the "Stream #0:0" part and
    // column 1 the rest, starting with the stream type; row 0 is the video and row 2 the second
    // audio stream.
    auto *ng = w.findChild<QTableWidget *>(u"ng"_s);
    QVERIFY(ng->rowCount() >= 3);
    QVERIFY(ng->item(0, 0)->text().startsWith(u"Stream #0:0"_s));
    QVERIFY(ng->item(0, 1)->text().startsWith(u"Video:"_s));
    QVERIFY(ng->item(2, 1)->text().startsWith(u"Audio:"_s));

    // The second audio stream: analysed again, the video choice kept.
    audioList->setCurrentIndex(1);
    // Picking the second audio stream runs the analysis again, so filled must fire a second time;
    // afterwards both lists keep their choices.
    QVERIFY(filled.wait(30000));
    QCOMPARE(value(w, u"lblSamplingRate"_s), u"22 050 Hz"_s);
    QCOMPARE(audioList->currentIndex(), 1);
    QCOMPARE(videoList->currentIndex(), 0);
}

void TestFormFileInfo::reportSavedWithByteOrderMarkAndCopiedWithout()
{
    TFormFileInfo w(m_params, m_strings);
    QSignalSpy filled(&w, &TFormFileInfo::filled);
    w.ShowFile(m_twoAudio);
    QVERIFY(filled.wait(30000));

    const QString target = m_dir.filePath(u"movie.mkv_info.txt"_s);
    QSignalSpy saved(&w, &TFormFileInfo::reportSaved);
    // saveReport also works in the background and names the written file in reportSaved.
    w.saveReport(target);
    QVERIFY(saved.wait(30000));
    QCOMPARE(saved.first().first().toString(), target);
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The saved report starts with the UTF-8 byte order mark, followed by the program's name and
    // version.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "Halvex 1.17"));
    QVERIFY(bytes.endsWith("\r\n"));
    // The three mark bytes are skipped before decoding. Lines end in CRLF, and each audio stream
    // has its own numbered section.
    const QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY(text.contains(u"\r\nVIDEO STREAM\r\n"_s));
    QVERIFY(text.contains(u"\r\nAUDIO STREAM 1\r\n"_s));
    QVERIFY(text.contains(u"\r\nAUDIO STREAM 2\r\n"_s));
    QVERIFY(text.contains(u"\r\nCRC32: $"_s));

    QSignalSpy copied(&w, &TFormFileInfo::reportCopied);
    // The clipboard copy holds the same report but without the byte order mark.
    w.copyToClipboard();
    QVERIFY(copied.wait(30000));
    const QString clip = QApplication::clipboard()->text();
    QVERIFY(clip.startsWith(u"Halvex 1.17"_s));
    QVERIFY(clip.contains(u"AUDIO STREAM 2"_s));
}

void TestFormFileInfo::fileWithoutAudioAndOddStreamLines()
{
    TFormFileInfo w(m_params, m_strings);
    // A hand-filled record, shown through UpdateList without any analysis.
    TVideoFileInfo vfi;
    InitVideoFileInfo(vfi);
    vfi.FileName = u"/videos/clip.avi"_s;
    vfi.FileSize = 2048;
    vfi.NumberOfVideoStreams = 2;
    vfi.VideoStreams[0] = {};
    vfi.VideoStreams[0].Exists = true;
    vfi.VideoStreams[0].Codec = u"MPEG-4 Visual"_s;
    vfi.VideoStreams[0].CodecID = u"FMP4"_s;
    vfi.VideoStreams[1] = vfi.VideoStreams[0];
    vfi.VideoStreams[1].Codec = u"AVC"_s;
    vfi.VideoStreams[1].CodecID.clear();
    vfi.StreamsStr[0] = {true, u"Stream #0:0: Video: mpeg4, yuv420p"_s};
    // A line without a "Stream" prefix, containing only one colon.
    vfi.StreamsStr[1] = {true, u"Metadata only: one colon"_s};

    // Going by the results, the last argument picks the video stream counted from one. Here 2
    // selects the second stream, whose codec AVC has no ID and is therefore shown bare.
    w.UpdateList(vfi, 0, 2);
    auto *audioList = w.findChild<QComboBox *>(u"cbAudioStreamNo"_s);
    // With no audio streams, the list is empty and disabled and the audio labels are blank.
    QCOMPARE(audioList->count(), 0);
    QVERIFY(!audioList->isEnabled());
    QCOMPARE(value(w, u"lblAudioCodec"_s), QString());
    QCOMPARE(value(w, u"lblSamplingRate"_s), QString());
    QCOMPARE(value(w, u"lblVideoCodec"_s), u"AVC"_s);
    QCOMPARE(w.findChild<QComboBox *>(u"cbVideoStreamNo"_s)->currentIndex(), 1);

    auto *ng = w.findChild<QTableWidget *>(u"ng"_s);
    QCOMPARE(ng->rowCount(), 2);
    // A "Stream" line is split after its stream number. The other line goes whole into column 1,
    // leaving column 0 empty.
    QCOMPARE(ng->item(0, 0)->text(), u"Stream #0:0"_s);
    QCOMPARE(ng->item(0, 1)->text(), u"Video: mpeg4, yuv420p"_s);
    QCOMPARE(ng->item(1, 0)->text(), QString());
    QCOMPARE(ng->item(1, 1)->text(), u"Metadata only: one colon"_s);

    w.UpdateList(vfi, 1, 1);
    // The first video stream has a codec ID, which is shown in brackets after the codec.
    QCOMPARE(value(w, u"lblVideoCodec"_s), u"MPEG-4 Visual (ID: FMP4)"_s);
    // ClearAll blanks the labels and empties the table.
    w.ClearAll();
    QCOMPARE(value(w, u"lblVideoCodec"_s), QString());
    QCOMPARE(ng->rowCount(), 0);
}

// A value wider than its place is cut with an ellipsis and shows the whole value as its hint; a short one
// has no hint.
void TestFormFileInfo::longValuesEndInAnEllipsisWithTheirHint()
{
    const QString longCodec = u"V_MPEG4/ISO/AVC with a profile name that runs far beyond the panel"_s;
    TFormFileInfo w(m_params, m_strings);
    // The analyser runs the real ffmpeg analysis and then swaps in a codec name too long for its
    // label.
    w.setAnalyser([longCodec](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        const bool ok = AnalyzeWithFFmpeg(file, vfi, p);
        vfi.VideoStreams[0].Codec = longCodec;
        return ok;
    });
    w.show();
    QSignalSpy filled(&w, &TFormFileInfo::filled);
    w.ShowFile(m_twoAudio);
    QVERIFY(filled.wait(30000));
    auto *codec = w.findChild<QLabel *>(u"lblVideoCodecValue"_s);
    // The label's text keeps the whole value and is wider than the label's contents, and the hint
    // repeats that text. The short resolution value gets no hint.
    QVERIFY(codec->text().startsWith(longCodec));
    QVERIFY(codec->fontMetrics().horizontalAdvance(codec->text()) > codec->contentsRect().width());
    QCOMPARE(codec->toolTip(), codec->text());
    auto *resolution = w.findChild<QLabel *>(u"lblResolutionValue"_s);
    QCOMPARE(resolution->text(), u"160 x 120"_s);
    QVERIFY(resolution->toolTip().isEmpty());
}

void TestFormFileInfo::percentColours_data()
{
    QTest::addColumn<QColor>("in");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("darker");
    QTest::addColumn<QColor>("out");
    // The expected values fit subtracting the truncated share: 252 − trunc(252·28/100) = 252 − 70
    // = 182, 16 − 4 = 12, and 3 − 0 = 3.
    QTest::newRow("darker truncates") << QColor(0xFC, 0x10, 0x03) << 28 << true << QColor(182, 12, 3);
    // The expected values fit adding the truncated share and clamping: 252 + 7 = 259 becomes 255,
    // and 237 + 7 = 244.
    QTest::newRow("lighter clamps at 255") << QColor(0xFC, 0xED, 0xED) << 3 << false << QColor(255, 244, 244);
    // Any share of zero is zero, so black is unchanged.
    QTest::newRow("black stays black") << QColor(0, 0, 0) << 50 << false << QColor(0, 0, 0);
}

void TestFormFileInfo::percentColours()
{
    QFETCH(QColor, in);
    QFETCH(int, percent);
    QFETCH(bool, darker);
    QFETCH(QColor, out);
    // The row's darker flag chooses which of the two functions is checked.
    QCOMPARE(darker ? DarkerByPercent(in, percent) : LighterByPercent(in, percent), out);
}

QTEST_MAIN(TestFormFileInfo)
#include "tst_form_file_info.moc"
