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
    void statusLine_data();
    void statusLine();
    void hiddenOutputMemo();
    void shownOutputIsFiltered();
    void toolTextIsNeverMarkup();
};

void TstEncoderOutput::filter_data()
{
    QTest::addColumn<QStringList>("in");
    QTest::addColumn<QStringList>("out");

    QTest::newRow("blank lines go") << QStringList{u""_s, u"   "_s, u"keep"_s, u"\t"_s} << QStringList{u"keep"_s};
    QTest::newRow("banner glued to progress")
        << QStringList{u"FFmpeg version 0.6, Copyright (c) 2000-2010 (www.ffmpeg.org)frame=   25 fps=0.0 q=1.6"_s}
        << QStringList{u"frame=   25 fps=0.0 q=1.6"_s};
    QTest::newRow("begins ignores case") << QStringList{u"ffmpeg version 5.1.9-0+deb12u1 Copyright"_s,
                                                        u"PRESS [Q] TO STOP, [?] for help"_s,
                                                        u"  LIBAVUTIL      57. 28.100"_s}
                                         << QStringList{};
    QTest::newRow("begins means at the start") << QStringList{u"x Press [q] to stop"_s, u"libavutil 57"_s}
                                               << QStringList{u"x Press [q] to stop"_s, u"libavutil 57"_s};
    QTest::newRow("contains respects case")
        << QStringList{u"[mp3 @ 0x1] Header missing"_s, u"[mp3 @ 0x1] header missing"_s}
        << QStringList{u"[mp3 @ 0x1] header missing"_s};
    QTest::newRow("two texts need both")
        << QStringList{u"[h263 @ 0x5] warning, clipping 1 dct coefficients to -127..127"_s, u"[h263 @ 0x5] other"_s,
                       u"[mpeg4 @ 0x2] Error at MB: 12"_s, u"Error at MB: 12"_s}
        << QStringList{u"[h263 @ 0x5] other"_s, u"Error at MB: 12"_s};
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
    FilterEncoderOutput(lines);
    QCOMPARE(lines, QStringList{});
}

void TstEncoderOutput::scan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("speed"); // the text inside the speed box, empty when none
    QTest::addColumn<QString>("size");

    QTest::newRow("ffmpeg 5.1 kB")
        << QStringList{u"frame=   25 fps=0.0 q=1.6 Lsize=      87kB time=00:00:01.01 bitrate= 701.2kbits/s speed=70.2x    "_s}
        << false << qint64(25) << u"0.0"_s << u"70.2x"_s << u"<b>87.00 KB</b>"_s;
    QTest::newRow("newer KiB")
        << QStringList{u"frame=  50 fps= 49 q=2.0 size=     256KiB time=00:00:02.00 bitrate=1000kbits/s speed=1.96x"_s}
        << false << qint64(50) << u"49"_s << u"1.96x"_s << u"<b>256.00 KB</b>"_s;
    QTest::newRow("1024kB is a megabyte") << QStringList{u"frame= 7 fps=3 q=1 size=    1024kB time=0 speed=1x"_s}
                                          << false << qint64(7) << u"3"_s << u"1x"_s << u"<b>1.00 MB</b>"_s;
    QTest::newRow("size without unit is not taken") << QStringList{u"frame= 7 fps=3 q=1 size=N/A time=0 speed=N/A"_s}
                                                    << false << qint64(7) << u"3"_s << u"N/A"_s << QString();
    QTest::newRow("non-numeric size kept as text")
        << QStringList{u"size=abcKB x"_s} << false << qint64(0) << QString() << QString() << u"abc"_s;
    QTest::newRow("size beyond 64 bits of bytes kept as text")
        << QStringList{u"frame= 7 fps=3 q=1 size=    0000000000000000000248191152060861944KiB time=0"_s} << false
        << qint64(7) << u"3"_s << QString() << u"0000000000000000000248191152060861944"_s;
    QTest::newRow("audio only has no frame")
        << QStringList{u"size=      48kB time=00:00:01.00 bitrate= 388.2kbits/s speed= 105x    "_s} << false
        << qint64(0) << QString() << u"105x"_s << u"<b>48.00 KB</b>"_s;
    QTest::newRow("first line of the list wins")
        << QStringList{u"frame=  10 fps=5 q=1 size=1kB speed=1x"_s, u"frame=  20 fps=6 q=1 size=2kB speed=2x"_s}
        << false << qint64(10) << u"5"_s << u"1x"_s << u"<b>1.00 KB</b>"_s;
    QTest::newRow("frame any case, fps at line end keeps old")
        << QStringList{u"FRAME=  12 fps=30"_s} << false << qint64(12) << QString() << QString() << QString();
    QTest::newRow("frame without fps is not read")
        << QStringList{u"frame=  12 q=1"_s} << false << qint64(0) << QString() << QString() << QString();
    QTest::newRow("multiple frames ends the scan")
        << QStringList{u"frame=  12 fps=3 q=1"_s, u"multiple frames in a packet from stream 0"_s} << true << qint64(0)
        << QString() << QString() << QString();
}

void TstEncoderOutput::scan()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, suppressed);
    QFETCH(qint64, frame);
    QFETCH(QString, fps);
    QFETCH(QString, speed);
    QFETCH(QString, size);
    const TProgressScan s = ScanProgress(lines);
    QCOMPARE(s.Suppressed, suppressed);
    QCOMPARE(s.Frame, frame);
    QCOMPARE(s.FpsText, fps);
    QCOMPARE(s.SpeedPart, speed.isEmpty()
                              ? QString()
                              : u" <b><font bgcolor=\"#496954\" color=\"#E0EBE0\">  "_s + speed + u"  </font></b> "_s);
    QCOMPARE(s.SizePart, size);
}

void TstEncoderOutput::percent_data()
{
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<quint32>("frames");
    QTest::addColumn<int>("percent");
    QTest::newRow("no frame") << qint64(0) << 25u << 0;
    QTest::newRow("F = 0") << qint64(10) << 0u << 0;
    QTest::newRow("middle") << qint64(13) << 25u << 52;
    QTest::newRow("half to even down") << qint64(1) << 8u << 12;
    QTest::newRow("half to even up") << qint64(3) << 8u << 38;
    QTest::newRow("beyond F") << qint64(30) << 25u << 100;
}

void TstEncoderOutput::percent()
{
    QFETCH(qint64, frame);
    QFETCH(quint32, frames);
    QFETCH(int, percent);
    QCOMPARE(ProgressPercent(frame, frames), percent);
}

void TstEncoderOutput::statusLine_data()
{
    QTest::addColumn<bool>("audioOnly");
    QTest::addColumn<bool>("twoPass");
    QTest::addColumn<int>("passNo");
    QTest::addColumn<QString>("expected");

    const QStringList progress{u"frame=   13 fps=6.5 q=1 size=      64kB time=0 speed=0.26x"_s};
    const QString speed = u" <b><font bgcolor=\"#496954\" color=\"#E0EBE0\">  0.26x  </font></b> "_s;
    const QString sep = u"    ::    "_s;
    QTest::newRow("one pass") << false << false << 1
                              << u"Converting file: <b>3</b> / <b>10</b>"_s + sep + u"Speed: "_s + speed +
                                     u" ( 6.5 frames/sec )"_s + sep + u"Frame: 13 / ~25"_s + sep + u"<b>64.00 KB</b>"_s;
    QTest::newRow("two passes, pass 1")
        << false << true << 1
        << u"Converting file: <b>3</b> / <b>10</b>  <font bgcolor=\"#D63D16\" color=\"#FAD3C9\"><b>  pass 1  </b></font> "_s +
               sep + u"Speed: "_s + speed + u" (6.5 frames/sec)"_s + sep + u"Frame: 13 / ~25"_s + sep +
               u"<b>64.00 KB</b>"_s;
    QTest::newRow("two passes, pass 2")
        << false << true << 2
        << u"Converting file: <b>3</b> / <b>10</b>  <font bgcolor=\"#2462C8\" color=\"#D5EBFD\"><b>  pass 2  </b></font> "_s +
               sep + u"Speed: "_s + speed + u" (6.5 frames/sec)"_s + sep + u"Frame: 13 / ~25"_s + sep +
               u"<b>64.00 KB</b>"_s;
    QTest::newRow("audio only") << true << false << 1 << u"Converting file: 3 / 10"_s;
}

void TstEncoderOutput::statusLine()
{
    QFETCH(bool, audioOnly);
    QFETCH(bool, twoPass);
    QFETCH(int, passNo);
    QFETCH(QString, expected);
    QStringList lines{u"frame=   13 fps=6.5 q=1 size=      64kB time=0 speed=0.26x"_s};
    TStatusContext ctx{3, 10, audioOnly, twoPass, passNo, 25};
    const TProgressUpdate u = ConsoleProgressUpdate(lines, ctx, false);
    QCOMPARE(u.StatusLine, expected);
    QCOMPARE(u.Percent, audioOnly ? 0 : 52);
    QCOMPARE(ProgressTitleText(3, 10, 42), u"(3/10) 42 % - Halvex"_s);
}

void TstEncoderOutput::hiddenOutputMemo()
{
    TStatusContext ctx{1, 1, false, false, 1, 25};
    QStringList lines{u"Input #0, avi, from 'a.avi':"_s, u"frame=   13 fps=6.5 q=1 size=64kB time=0 speed=1x"_s};
    QCOMPARE(ConsoleProgressUpdate(lines, ctx, true).MemoText, u"Please wait..."_s);

    lines << u"video:28kB audio:48kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 14.8%"_s;
    QCOMPARE(ConsoleProgressUpdate(lines, ctx, true).MemoText, lines.join(u'\n'));

    QStringList done{u"frame=   25 fps=6.5 q=1 size=64kB time=0 speed=1x"_s};
    QCOMPARE(ConsoleProgressUpdate(done, ctx, true).MemoText, done.join(u'\n'));

    // With the output hidden the list is not filtered, so this line keeps every later update away.
    QStringList multiple{u"Multiple frames in a packet from stream 1"_s,
                         u"frame=   13 fps=6.5 q=1 size=64kB speed=1x"_s};
    QVERIFY(ConsoleProgressUpdate(multiple, ctx, true).Suppressed);
    QCOMPARE(multiple.size(), 2);
}

void TstEncoderOutput::shownOutputIsFiltered()
{
    TStatusContext ctx{1, 1, false, false, 1, 0};
    QStringList lines{u"Multiple frames in a packet from stream 1"_s, u""_s,
                      u"frame=   13 fps=6.5 q=1 size=64kB time=0 speed=1x"_s};
    const TProgressUpdate u = ConsoleProgressUpdate(lines, ctx, false);
    QVERIFY(!u.Suppressed);
    QCOMPARE(u.MemoText, u"frame=   13 fps=6.5 q=1 size=64kB time=0 speed=1x"_s);
    QCOMPARE(u.Percent, 0); // F = 0: the bar stays
    QVERIFY(u.StatusLine.contains(u"Frame: 13 / ~0"_s));
}

// Any line of the tool's may hold "speed=" or "size=", the line quoting a file name among them; what it
// contributes to the status label is text, never markup.
void TstEncoderOutput::toolTextIsNeverMarkup()
{
    QStringList lines{u"Input #0, mov, from '/v/a speed=<img src=x> size=<a href=y>kB .mp4':"_s,
                      u"frame=   13 fps=<i>1 q=1 size=64kB time=0 speed=1x"_s};
    const TProgressUpdate u = ConsoleProgressUpdate(lines, TStatusContext{1, 1, false, false, 1, 25}, false);
    QVERIFY2(!u.StatusLine.contains(u"<img"_s) && !u.StatusLine.contains(u"<a "_s) && !u.StatusLine.contains(u"<i>"_s),
             qPrintable(u.StatusLine));
    QVERIFY(u.StatusLine.contains(u"  &lt;img src=x&gt; size=&lt;a href=y&gt;kB .mp4':  "_s));
    QVERIFY(u.StatusLine.endsWith(u"    ::    &lt;a href=y&gt;"_s));
    QVERIFY(u.StatusLine.contains(u" ( &lt;i&gt;1 frames/sec )"_s));
}

QTEST_GUILESS_MAIN(TstEncoderOutput)
#include "tst_encoder_output.moc"
