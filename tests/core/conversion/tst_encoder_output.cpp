/*
 * Checks the handling of the encoder's console output. FilterEncoderOutput removes blank lines and
 * lines that match a noise table in place. ScanProgress reads the frame count, fps, speed, size
 * and time from progress lines. ProgressPercent turns a frame count into a rounded percentage. The
 * table rows pin the matching rules: start-of-line rules ignore case, contained-text rules respect
 * case, and some rules need two texts. One slot feeds a sample line for each noise rule.
 */
#include "core/conversion/encoder_output.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstEncoderOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filter_data();
    void filter();
    void filterRemovesEveryNoiseRule();
    void scan_data();
    void scan();
    void percent_data();
    void percent();
    void scanGivesNumbers();
};

void TstEncoderOutput::filter_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");

    // Lines holding only spaces or tabs count as blank and are removed.
    QTest::newRow("blank lines go") << QStringList{u""_s, u"   "_s, u"keep"_s, u"\t"_s} << QStringList{u"keep"_s};
    // A banner glued to the front of a progress line is cut off, and the progress part from
    // "frame=" on is kept.
    QTest::newRow("banner glued to progress")
        << QStringList{u"FFmpeg version 0.6, Copyright (c) 2000-2010 (www.ffmpeg.org)frame=   25 fps=0.0 q=1.6"_s}
        << QStringList{u"frame=   25 fps=0.0 q=1.6"_s};
    // Start-of-line rules match regardless of case, including the indented library-version line.
    QTest::newRow("begins ignores case") << QStringList{u"ffmpeg version 5.1.9-0+deb12u1 Copyright"_s,
                                                        u"PRESS [Q] TO STOP, [?] for help"_s,
                                                        u"  LIBAVUTIL      57. 28.100"_s}
                                         << QStringList{};
    // A phrase that appears after other text stays, and so does a libavutil line without the
    // indentation of the removed one.
    QTest::newRow("begins means at the start") << QStringList{u"x Press [q] to stop"_s, u"libavutil 57"_s}
                                               << QStringList{u"x Press [q] to stop"_s, u"libavutil 57"_s};
    // Only the capitalised "Header missing" is removed; the lowercase variant survives.
    QTest::newRow("contains respects case")
        << QStringList{u"[mp3 @ 0x1] Header missing"_s, u"[mp3 @ 0x1] header missing"_s}
        << QStringList{u"[mp3 @ 0x1] header missing"_s};
    // A line is removed only when it holds every text of its rule: the bare "Error at MB" and the
    // h263 line without the clipping text both stay.
    QTest::newRow("two texts need both")
        << QStringList{u"[h263 @ 0x5] warning, clipping 1 dct coefficients to -127..127"_s, u"[h263 @ 0x5] other"_s,
                       u"[mpeg4 @ 0x2] Error at MB: 12"_s, u"Error at MB: 12"_s}
        << QStringList{u"[h263 @ 0x5] other"_s, u"Error at MB: 12"_s};
    // Ordinary stream, progress and error lines pass through unchanged, trailing blanks included.
    QTest::newRow("real lines stay")
        << QStringList{u"  Stream #0:0: Video: mpeg4 (FMP4 / 0x34504D46), yuv420p, 160x120"_s,
                       u"frame=   25 fps=0.0 q=1.6 Lsize=      87kB time=00:00:01.01 bitrate= 701.2kbits/s speed=70.2x    "_s,
                       u"Unrecognized option 'bogus'."_s}
        << QStringList{
               u"  Stream #0:0: Video: mpeg4 (FMP4 / 0x34504D46), yuv420p, 160x120"_s,
               u"frame=   25 fps=0.0 q=1.6 Lsize=      87kB time=00:00:01.01 bitrate= 701.2kbits/s speed=70.2x    "_s,
               u"Unrecognized option 'bogus'."_s};
}

void TstEncoderOutput::filter()
{
    QFETCH(QStringList, in);
    QFETCH(QStringList, out);
    // The list is filtered in place, so the result is compared in the same variable.
    FilterEncoderOutput(in);
    QCOMPARE(in, out);
}

// One sample line per rule of the noise table, so that a typo in a rule shows up.
void TstEncoderOutput::filterRemovesEveryNoiseRule()
{
    QStringList lines{
        u"FFmpeg version SVN-r25512"_s,
        u"  configuration: --enable-gpl"_s,
        u"  built with gcc 4.4.2"_s,
        u"  libavutil     50.32. 0"_s,
        u"  libavcodec    52.92. 0"_s,
        u"  libavresample  1. 0. 0"_s,
        u"  libavformat   52.83. 0"_s,
        u"  libavdevice   52. 2. 2"_s,
        u"  libswscale     0.12. 0"_s,
        u"  libpostproc   51. 2. 0"_s,
        u"  built on Oct 10 2010"_s,
        u"  libavcore      0. 9. 1"_s,
        u"  libavfilter    1.52. 0"_s,
        u"  libswresample  4.  7.100"_s,
        u"Unable to parse option value \"x\""_s,
        u"Multiple frames in a packet from stream 1"_s,
        u"[mpeg4 @ 01478BD0] frame skip"_s,
        u"-async is forwarded to lavfi similarly to -af aresample=async=1"_s,
        u"x Note: libopencore_amrnb supports dtx"_s,
        u"[h263 @ 0] warning, clipping 3"_s,
        u"The requested thread algorithm is not supported with this thread library."_s,
        u"Buffering several frames is not supported. Please consume all available frames"_s,
        u"Warning, extension is not supported"_s,
        u"[vcd @ 0] buffer underflow i=0"_s,
        u"[mpeg4 @ 0] Error at MB: 5"_s,
        u"[mpeg4 @ 0] concealing 12 DC"_s,
        u"ff asf skip 3"_s,
        u"ff asf bad header 1"_s,
        u"freeing incomplete packet size 20"_s,
        u"    Last message repeated 3 times"_s,
        u"Invalid and inefficient vfw-avi packed B frames detected"_s,
        u"[mpeg @ 0] Invalid timestamps stream=0"_s,
        u"Press [q] to stop, [?] for help"_s,
        u"x.avi: Invalid data found when processing input"_s,
        u"[mp3 @ 0] Header missing"_s,
        u"start time is not set in estimate_timings_from_pts"_s,
        u"Consider increasing the value for the 'analyzeduration'"_s,
        u"[mpegts @ 0] hdmv_pgs_subtitle"_s,
        u"Application provided invalid, non monotonically increasing dts"_s,
        u"Non-monotonous DTS in output stream 0:1"_s,
        u"Queue input is backward in time"_s,
        u"Past duration 0.99 too large"_s,
        u"x Not yet implemented in FFmpeg, patches welcome"_s,
        u"Update your FFmpeg version to the newest one from Git."_s,
        u"[amrnb @ 0] Corrupt bitstream"_s,
        u"Using AVStream.codec to pass codec parameters to muxers is deprecated"_s,
        u"[x] warning: clipping 1 dct coefficients to -255..255"_s,
        u"video_delay is larger in decoder than demuxer 1 > 0."_s,
        u"If you want to help, upload a sample"_s,
        u"overread 3, enddists: 1"_s,
        u"pts has no value"_s,
        u"Invalid pixel aspect ratio 1/0, reducing"_s,
    };
    // Every sample must match some rule; any line left over here points at the rule it was written
    // for.
    FilterEncoderOutput(lines);
    QCOMPARE(lines, QStringList{});
}

void TstEncoderOutput::scan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("speed"); // as the tool wrote it, empty when none
    QTest::addColumn<QString>("size");  // the size as the tool wrote it, without its unit
    // A kB or KiB size counts 1024 bytes per unit.
    QTest::addColumn<qint64>("bytes");  // -1: not a number of bytes

    QTest::newRow("ffmpeg 5.1 kB")
        << QStringList{u"frame=   25 fps=0.0 q=1.6 Lsize=      87kB time=00:00:01.01 bitrate= 701.2kbits/s speed=70.2x    "_s}
        << false << qint64(25) << u"0.0"_s << u"70.2x"_s << u"87"_s << qint64(87 * 1024);
    QTest::newRow("newer KiB")
        << QStringList{u"frame=  50 fps= 49 q=2.0 size=     256KiB time=00:00:02.00 bitrate=1000kbits/s speed=1.96x"_s}
        << false << qint64(50) << u"49"_s << u"1.96x"_s << u"256"_s << qint64(256 * 1024);
    // 1024 kB is converted to bytes (1048576), while the size text stays "1024".
    QTest::newRow("1024kB is a megabyte")
        << QStringList{u"frame= 7 fps=3 q=1 size=    1024kB time=0 speed=1x"_s} << false << qint64(7) << u"3"_s
        << u"1x"_s << u"1024"_s << qint64(1024 * 1024);
    // A size with no number and unit gives no size text and -1 bytes, while a speed of N/A is kept
    // as text.
    QTest::newRow("size without unit is not taken")
        << QStringList{u"frame= 7 fps=3 q=1 size=N/A time=0 speed=N/A"_s} << false << qint64(7) << u"3"_s << u"N/A"_s
        << QString() << qint64(-1);
    // A non-numeric value with a unit is kept as text with -1 bytes; missing fields leave the
    // frame at 0 and the texts empty.
    QTest::newRow("non-numeric size kept as text")
        << QStringList{u"size=abcKB x"_s} << false << qint64(0) << QString() << QString() << u"abc"_s << qint64(-1);
    // The digit text, leading zeros included, is kept, but a byte count too large for 64 bits is
    // reported as -1.
    QTest::newRow("size beyond 64 bits of bytes kept as text")
        << QStringList{u"frame= 7 fps=3 q=1 size=    0000000000000000000248191152060861944KiB time=0"_s} << false
        << qint64(7) << u"3"_s << QString() << u"0000000000000000000248191152060861944"_s << qint64(-1);
    // Without a frame field the frame stays 0 and fps stays empty, and the blank after "speed="
    // does not stop the speed being read.
    QTest::newRow("audio only has no frame")
        << QStringList{u"size=      48kB time=00:00:01.00 bitrate= 388.2kbits/s speed= 105x    "_s} << false
        << qint64(0) << QString() << u"105x"_s << u"48"_s << qint64(48 * 1024);
    // Only the first line's values are taken, even though the second has larger figures.
    QTest::newRow("first line of the list wins")
        << QStringList{u"frame=  10 fps=5 q=1 size=1kB speed=1x"_s, u"frame=  20 fps=6 q=1 size=2kB speed=2x"_s}
        << false << qint64(10) << u"5"_s << u"1x"_s << u"1"_s << qint64(1024);
    // The frame key matches in upper case; an fps value at the very end of the line, with no blank
    // after it, is not taken.
    QTest::newRow("frame any case, fps at line end keeps old")
        << QStringList{u"FRAME=  12 fps=30"_s} << false << qint64(12) << QString() << QString() << QString()
        << qint64(-1);
    // A frame count is accepted only when fps appears on the line as well.
    QTest::newRow("frame without fps is not read")
        << QStringList{u"frame=  12 q=1"_s} << false << qint64(0) << QString() << QString() << QString() << qint64(-1);
    // A "multiple frames" line sets Suppressed and clears every value, even the frame from the
    // line before it.
    QTest::newRow("multiple frames ends the scan")
        << QStringList{u"frame=  12 fps=3 q=1"_s, u"multiple frames in a packet from stream 0"_s} << true << qint64(0)
        << QString() << QString() << QString() << qint64(-1);
}

void TstEncoderOutput::scan()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, suppressed);
    QFETCH(qint64, frame);
    QFETCH(QString, fps);
    QFETCH(QString, speed);
    QFETCH(QString, size);
    QFETCH(qint64, bytes);
    const TProgressScan s = ScanProgress(lines);
    QCOMPARE(s.Suppressed, suppressed);
    QCOMPARE(s.Frame, frame);
    QCOMPARE(s.FpsText, fps);
    QCOMPARE(s.SpeedText, speed);
    QCOMPARE(s.SizeText, size);
    QCOMPARE(s.SizeBytes, bytes);
}

// The figures a terminal or a script reads: numbers, not the tool's texts.
void TstEncoderOutput::scanGivesNumbers()
{
    const TProgressScan s = ScanProgress(
        {u"frame=  489 fps= 69 q=28.0 size=    1024kB time=00:01:02.50 bitrate= 701.2kbits/s speed=2.89x"_s});
    QCOMPARE(s.Fps, 69.0);
    QCOMPARE(s.Speed, 2.89);
    // 00:01:02.50 is 62 s plus 500 ms, i.e. 62500 ms.
    QCOMPARE(s.TimeMs, qint64(62500));
    const TProgressScan none = ScanProgress({u"frame= 1 fps=N/A q=0 size=N/A time=-00:00:00.01 speed=N/A"_s});
    // Speed N/A gives -1, and a negative time gives -1 ms.
    QCOMPARE(none.Speed, -1.0);
    QCOMPARE(none.TimeMs, qint64(-1));
}

void TstEncoderOutput::percent_data()
{
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<quint32>("frames");
    QTest::addColumn<int>("percent");
    QTest::newRow("no frame") << qint64(0) << 25u << 0;
    // With zero total frames the result is 0, with no division.
    QTest::newRow("F = 0") << qint64(10) << 0u << 0;
    // 13 of 25 is exactly 52 %.
    QTest::newRow("middle") << qint64(13) << 25u << 52;
    // 1/8 is 12.5 %, which rounds down to the even 12, while 3/8 is 37.5 % and rounds up to the
    // even 38.
    QTest::newRow("half to even down") << qint64(1) << 8u << 12;
    QTest::newRow("half to even up") << qint64(3) << 8u << 38;
    // A frame count past the total is capped at 100.
    QTest::newRow("beyond F") << qint64(30) << 25u << 100;
}

void TstEncoderOutput::percent()
{
    QFETCH(qint64, frame);
    QFETCH(quint32, frames);
    QFETCH(int, percent);
    QCOMPARE(ProgressPercent(frame, frames), percent);
}

QTEST_GUILESS_MAIN(TstEncoderOutput)
#include "tst_encoder_output.moc"
