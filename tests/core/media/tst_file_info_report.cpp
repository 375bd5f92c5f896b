/*
 * Checks the plain-text file information report and the value texts it shares with the window. A
 * fixture record is rendered by GetInfoAsText and compared line by line. Section rules are probed
 * by changing stream counts and file size, the value-text helpers are checked for defaults and
 * localisation, and SplitStreamLine is tried on FFmpeg stream lines with and without a second
 * colon. initTestCase writes a small real file so the CRC32 line has a known value, and the C
 * locale is set before the run and restored after each test so number formats stay fixed.
 */
#include "core/app/web_links.h"
#include "core/localization/app_strings.h"
#include "core/media/file_info_report.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFileInfoReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void wholeReport();
    void headingsAndSections_data();
    void headingsAndSections();
    void valueTexts();
    void localeDecimalSeparator();
    void splitStreamLine_data();
    void splitStreamLine();

private:
    TVideoFileInfo fixture() const;
    QTemporaryDir m_dir;
    QString m_file;
    // Default-constructed strings, which give the English labels used in the expected lines.
    TAppStrings m_strings;
};

void TestFileInfoReport::initTestCase()
{
    QLocale::setDefault(QLocale::c()); // a run under another locale must not change the expected texts
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(u"clip.mp4"_s);
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("123456789"); // CRC-32 CBF43926
}

// Qt Test calls this after each test function. It undoes the German locale that
// localeDecimalSeparator sets, so later tests again format numbers in the C locale.
void TestFileInfoReport::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

// One video stream and two audio streams, the second knowing only its codec and index 12. ScanType
// carries surrounding spaces, and the third FFmpeg line lacks a second colon, so the report's
// trimming and splitting rules are exercised.
TVideoFileInfo TestFileInfoReport::fixture() const
{
    TVideoFileInfo vfi;
    // The report's CRC32 is read from this file on disk, which is why its name is the fixture's
    // FileName.
    vfi.FileName = m_file;
    vfi.FileSize = 9;
    vfi.DurationStr = u"00:00:10.50"_s;
    vfi.OverallBitrate = 1234;
    vfi.Format = u"AVI"_s;
    vfi.FormatInfo = u"Audio Video Interleave"_s;
    vfi.EncodedApplication = u"Lavf59"_s;
    vfi.NumberOfDataStreams = 3;
    vfi.NumberOfVideoStreams = 1;
    vfi.NumberOfAudioStreams = 2;
    TVideoStreamInfo &v = vfi.VideoStreams[0];
    v.Codec = u"AVC"_s;
    v.CodecID = u"avc1"_s;
    v.Profile = u"High@L3"_s;
    v.Bitrate = 1100;
    v.Width = 1920;
    v.Height = 1080;
    v.DARStr = u"16:9"_s;
    v.FPS = 25;
    v.ScanType = u" Progressive "_s;
    v.PixelFormat = u"yuv420p"_s;
    v.BitsPerPixel = 0.02122;
    v.Frames = 12345;
    v.StreamSize = 1000;
    v.StreamSizeStr = u"1.5 MB"_s;
    v.StreamSizeInPercent = 80;
    v.EncodedLibrary = u"x264"_s;
    TAudioStreamInfo &a = vfi.AudioStreams[0];
    a.Codec = u"AAC"_s;
    a.CodecID = u"mp4a"_s;
    a.Profile = u"LC"_s;
    a.Bitrate = 128;
    a.BitrateMode = u"CBR"_s;
    a.Channels = 2;
    a.SamplingRate = 48000;
    a.BitsPerSample = 16;
    a.Frames = 480000;
    a.VideoDelay = -40;
    a.Language = u"English"_s;
    a.StreamSizeStr = u"160 KB"_s;
    a.StreamSizeInPercent = 10;
    a.StreamIndex = 1;
    vfi.AudioStreams[1].Codec = u"AC-3"_s;
    vfi.AudioStreams[1].StreamIndex = 12;
    vfi.StreamsStr[0] = {true, u"Stream #0:0(und): Video: h264 (High), yuv420p"_s};
    vfi.StreamsStr[1] = {true, u"Stream #0:1(eng): Audio: aac"_s};
    vfi.StreamsStr[2] = {true, u"Stream #0:12 without a second colon"_s};
    vfi.MediaInfoFull = u"General\nFormat : AVI\n"_s;
    return vfi;
}

void TestFileInfoReport::wholeReport()
{
    // Sections are divided by a line of 71 dashes.
    const QString dash(71, u'-');
    const QStringList expected{
        u"Halvex 1.17  [64-bit] - Video file information report"_s,
        QString::fromUtf16(WebHomePage),
        QString(),
        u"File: "_s + m_file,
        QString(),
        dash,
        u"GENERAL INFO"_s,
        QString(),
        u"File size: 9 bytes ( 9 bytes)"_s,
        u"CRC32: $CBF43926"_s,
        u"Duration: 00:00:10.50"_s,
        u"Overall bitrate: 1 234 kbit/s"_s,
        u"Format: AVI (Audio Video Interleave)"_s,
        u"Encoded application: Lavf59"_s,
        u"Number of all data streams: 3"_s,
        u"Number of video streams: 1"_s,
        u"Number of audio streams: 2"_s,
        QString(),
        dash,
        u"VIDEO STREAM"_s,
        QString(),
        u"Video codec: AVC"_s,
        u"Profile: High@L3"_s,
        u"Bitrate: 1 100 kbit/s"_s,
        u"Resolution: 1 920 x 1 080"_s,
        u"Display aspect: 16:9"_s,
        u"Frames / second: 25.00"_s,
        u"Scan type: progressive"_s,
        u"Pixel format: yuv420p"_s,
        u"Bits per pixel: 0.021"_s,
        u"Frames:~ 12 345"_s,
        u"Stream size: 1.5 MB (80%)"_s,
        u"Encoded library: x264"_s,
        u"Stream index: 0"_s,
        QString(),
        dash,
        u"AUDIO STREAM 1"_s,
        u"Audio codec: AAC"_s,
        u"Profile: LC"_s,
        u"Bitrate: 128 kbit/s  CBR"_s,
        u"Channels: 2"_s,
        u"Sampling rate: 48 000 Hz"_s,
        u"Bits per sample: 16"_s,
        u"Samples:~ 480 000"_s,
        u"Video delay: -40 ms"_s,
        u"Language: English"_s,
        u"Stream size: 160 KB (10%)"_s,
        u"Encoded library: "_s,
        u"Stream index: 1"_s,
        QString(),
        dash,
        u"AUDIO STREAM 2"_s,
        u"Audio codec: AC-3"_s,
        u"Profile: "_s,
        u"Bitrate: "_s,
        u"Channels: 0"_s,
        u"Sampling rate: "_s,
        u"Bits per sample: "_s,
        u"Samples:~ 0"_s,
        u"Video delay: 0 ms"_s,
        u"Language: "_s,
        u"Stream size: "_s,
        u"Encoded library: "_s,
        u"Stream index: 12"_s,
        QString(),
        dash,
        u"DATA STREAMS:   (FFmpeg)"_s,
        u"   1: Stream #0:0(und) - Video: h264 (High), yuv420p"_s,
        u"   2: Stream #0:1(eng) - Audio: aac"_s,
        u"   3:  - Stream #0:12 without a second colon"_s,
        QString(),
        dash,
        u"MediaInfo"_s,
        QString(),
        u"General"_s,
        u"Format : AVI"_s,
    };
    // The third argument becomes the report's first line, followed by the home-page link.
    const QString report = GetInfoAsText(fixture(), m_strings, u"Halvex 1.17  [64-bit]"_s);
    QVERIFY(report.endsWith(u"\r\n"_s));
    // Every line must end in CRLF: the pattern finds a bare LF, including any from the LF-only
    // MediaInfo text.
    QVERIFY(!report.contains(QRegularExpression(u"[^\r]\n"_s)));
    // chopped(2) drops the final CRLF so that the split yields no trailing empty item.
    QCOMPARE(report.chopped(2).split(u"\r\n"_s), expected);
}

// Each row changes the fixture's stream counts and file size and lists texts that must or must not
// appear. The CRLF around the headings makes them match whole lines only.
void TestFileInfoReport::headingsAndSections_data()
{
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("audios");
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("two video streams numbered")
        << 2 << 1 << qint64(9) << QStringList{u"\r\nVIDEO STREAM 1\r\n"_s, u"\r\nVIDEO STREAM 2\r\n"_s}
        << QStringList{u"\r\nVIDEO STREAM\r\n"_s};
    QTest::newRow("no audio section") << 1 << 0 << qint64(9) << QStringList{u"\r\nVIDEO STREAM\r\n"_s}
                                      << QStringList{u"AUDIO STREAM"_s};
    QTest::newRow("no video section") << 0 << 1 << qint64(9) << QStringList{u"AUDIO STREAM 1"_s}
                                      << QStringList{u"VIDEO STREAM"_s, u"Video codec:"_s};
    // 300 MiB = 314572800 bytes still gets a CRC; one byte more drops the CRC line and shows the
    // size as "(300.00 MB)".
    QTest::newRow("CRC up to 300 MiB") << 1 << 1 << qint64(314572800) << QStringList{u"CRC32: $CBF43926"_s}
                                       << QStringList{};
    QTest::newRow("no CRC above 300 MiB")
        << 1 << 1 << qint64(314572801) << QStringList{u"(300.00 MB)"_s} << QStringList{u"CRC32"_s};
    // The counts exceed what the report prints: sections stop at VIDEO STREAM 10 and AUDIO STREAM
    // 48.
    QTest::newRow("stream counts above the records")
        << 12 << 50 << qint64(9) << QStringList{u"VIDEO STREAM 10\r\n"_s, u"AUDIO STREAM 48\r\n"_s}
        << QStringList{u"VIDEO STREAM 11"_s, u"AUDIO STREAM 49"_s};
}

void TestFileInfoReport::headingsAndSections()
{
    QFETCH(int, videos);
    QFETCH(int, audios);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    TVideoFileInfo vfi = fixture();
    vfi.NumberOfVideoStreams = quint8(videos);
    vfi.NumberOfAudioStreams = quint8(audios);
    QFETCH(qint64, fileSize);
    vfi.FileSize = fileSize;
    const QString report = GetInfoAsText(vfi, m_strings, u"Halvex"_s);
    for (const QString &text : present)
        QVERIFY2(report.contains(text), qPrintable(text));
    for (const QString &text : absent)
        QVERIFY2(!report.contains(text), qPrintable(text));
}

// With a default video stream, resolution and frame rate still print zeros, while bitrate, bits
// per pixel and stream size stay blank.
void TestFileInfoReport::valueTexts()
{
    // The window's texts differ from the report's: the codec carries its ID, the size both forms.
    const TVideoFileInfo vfi = fixture();
    // Here the space sits before the first size ("9 bytes (9 bytes)"), whereas the report line has
    // it inside the parentheses.
    QCOMPARE(GeneralValueTexts(vfi).FileSize, u" 9 bytes (9 bytes)"_s);
    QCOMPARE(VideoValueTexts(vfi.VideoStreams[0], m_strings).Codec, u"AVC (ID: avc1)"_s);
    QCOMPARE(AudioValueTexts(vfi.AudioStreams[0]).Codec, u"AAC (ID: mp4a)"_s);

    TVideoStreamInfo v;
    v.ScanType = u"MBAFF"_s;
    const TVideoValueTexts t = VideoValueTexts(v, m_strings);
    QCOMPARE(t.ScanType, u"MBAFF"_s);
    QCOMPARE(t.Resolution, u"0 x 0"_s);
    QCOMPARE(t.FPS, u"0.00"_s);
    QVERIFY(t.Bitrate.isEmpty());
    QVERIFY(t.BitsPerPixel.isEmpty());
    QVERIFY(t.StreamSize.isEmpty());

    TAudioStreamInfo a;
    a.StreamSizeStr = u"0"_s;
    a.StreamSizeInPercent = 5;
    // A stream size text of "0" blanks the field even when a percentage is set.
    QVERIFY(AudioValueTexts(a).StreamSize.isEmpty());

    // A copy with a changed interlaced label. "INTERLACED" still maps to that label, so the
    // scan-type match ignores case, and an unknown value such as "MBAFF" is passed through as it
    // is.
    TAppStrings german = m_strings;
    german.FileInfo.ScanType_Interlaced = u"Zeilensprung"_s;
    v.ScanType = u"INTERLACED"_s;
    QCOMPARE(VideoValueTexts(v, german).ScanType, u"Zeilensprung"_s);
}

void TestFileInfoReport::localeDecimalSeparator()
{
    // Under the German locale the decimal separator is a comma and no group separator is added:
    // 1234.5 gives "1234,50" and 0.1234 gives "0,123".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TVideoStreamInfo v;
    v.FPS = 1234.5;
    v.BitsPerPixel = 0.1234;
    const TVideoValueTexts t = VideoValueTexts(v, m_strings);
    QCOMPARE(t.FPS, u"1234,50"_s);
    QCOMPARE(t.BitsPerPixel, u"0,123"_s);
}

// A line is split at its second colon and the ": " after it is removed. A bracketed id such as
// "[0x2]" adds no colon. With one colon or none, the stream part is empty and the whole line
// becomes the details.
void TestFileInfoReport::splitStreamLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("details");
    QTest::newRow("two colons") << u"Stream #0:0(und): Video: h264 (High)"_s << u"Stream #0:0(und)"_s
                                << u"Video: h264 (High)"_s;
    QTest::newRow("with id") << u"Stream #0:1[0x2](eng): Audio: aac"_s << u"Stream #0:1[0x2](eng)"_s << u"Audio: aac"_s;
    QTest::newRow("one colon") << u"Stream #0:3 odd"_s << QString() << u"Stream #0:3 odd"_s;
    QTest::newRow("no colon") << u"odd"_s << QString() << u"odd"_s;
}

void TestFileInfoReport::splitStreamLine()
{
    QFETCH(QString, line);
    // SplitStreamLine returns a pair: the stream identifier and the rest of the line.
    const auto [stream, details] = SplitStreamLine(line);
    QTEST(stream, "stream");
    QTEST(details, "details");
}

// A GUI-less main suffices, since only QCoreApplication facilities are used.
QTEST_GUILESS_MAIN(TestFileInfoReport)
#include "tst_file_info_report.moc"
