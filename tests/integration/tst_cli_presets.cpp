// The terminal program's built-in presets: listed by "profiles", and each one converts a 720p clip
// into a file that plays, named on the command line.
#include "support/program_run.h"
#include "support/test_media.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Runs the terminal program named by HALVEX_CLI with the given arguments; every test reads the
// exit code and the captured standard output and error from the returned run.
testsupport::ProgramRun runCli(const QStringList &args)
{
    return testsupport::runProgram(QStringLiteral(HALVEX_CLI), args);
}
} // namespace

class TstCliPresets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Made once for all tests: a one-second 1280x720 clip with H.264 video and AAC audio, kept in
    // m_dir until the test object goes. The space in its name reaches every convert call below.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(u"clip 720p.mkv"_s);
        QVERIFY(testsupport::makeMedia(m_clip, {u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"aac"_s}, 1.0, u"1280x720"_s));
    }

    void listed()
    {
        const auto plain = runCli({u"profiles"_s});
        QCOMPARE(plain.code, 0);
        // One preset name per line; SkipEmptyParts drops the empty piece after the final newline,
        // so the count is the number of names.
        const QStringList names = plain.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(names.size() >= 6, qPrintable(plain.out));
        QCOMPARE(names.first(), u"MP4 H.264 + AAC"_s);

        const auto json = runCli({u"profiles"_s, u"--json"_s});
        QCOMPARE(json.code, 0);
        const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
        // Both listings must name the same presets, so the JSON array has as many entries as the
        // plain output has lines, and its first entry matches the first plain name.
        QCOMPARE(list.size(), names.size());
        const QJsonObject first = list.first().toObject();
        QCOMPARE(first.value(u"name"_s).toString(), names.first());
        QVERIFY(first.value(u"builtIn"_s).toBool());
        QCOMPARE(first.value(u"format"_s).toString(), u"MP4"_s);
        QVERIFY(!first.value(u"description"_s).toString().isEmpty());
        // Each listed preset points at a file that exists on disk.
        QVERIFY(QFileInfo::exists(first.value(u"file"_s).toString()));

        // An option that profiles does not take is a usage error, exit code 2, as for an unknown
        // profile below.
        QCOMPARE(runCli({u"profiles"_s, u"--all"_s}).code, 2);
    }

    // The rows come from the program's own JSON listing, so each built-in preset it lists gets a
    // row without editing the tables here. A name missing from codecs gets empty strings from
    // QHash::value, and eachConverts then skips the codec checks; a format missing from extensions
    // gives an empty extension.
    void eachConverts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        const auto run = runCli({u"profiles"_s, u"--json"_s});
        const QJsonArray list = QJsonDocument::fromJson(run.out.toUtf8()).array();
        const QHash<QString, QString> extensions{{u"MP4"_s, u".mp4"_s},
                                                 {u"MKV"_s, u".mkv"_s},
                                                 {u"WEBM"_s, u".webm"_s},
                                                 {u"MPG"_s, u".mpg"_s},
                                                 {u"AVI"_s, u".avi"_s}};
        const QHash<QString, QPair<QString, QString>> codecs{
            {u"MP4 H.264 + AAC"_s, {u"h264"_s, u"aac"_s}},
            {u"MP4 H.265 + AAC"_s, {u"hevc"_s, u"aac"_s}},
            {u"MKV AV1 + Opus"_s, {u"av1"_s, u"opus"_s}},
            {u"WebM VP9 + Opus"_s, {u"vp9"_s, u"opus"_s}},
            {u"MKV: keep the video, convert the audio"_s, {u"h264"_s, u"aac"_s}},
            {u"DVD MPG PAL"_s, {u"mpeg2video"_s, u"ac3"_s}},
            {u"DVD MPG NTSC"_s, {u"mpeg2video"_s, u"ac3"_s}},
            {u"AVI Xvid + MP3"_s, {u"mpeg4"_s, u"mp3"_s}}};
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            // Presets that are not built in are left out.
            if (!o.value(u"builtIn"_s).toBool())
                continue;
            const QString name = o.value(u"name"_s).toString();
            // The preset name is also the row's name, so a failing row names its preset.
            QTest::newRow(qPrintable(name)) << name << extensions.value(o.value(u"format"_s).toString())
                                            << codecs.value(name).first << codecs.value(name).second;
        }
    }

    void eachConverts()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QTemporaryDir out;
        // A name in another case finds the preset too.
        const auto r = runCli({u"convert"_s, u"--profile"_s, name.toLower(), u"--out"_s, out.path(), m_clip});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        // The output keeps the clip's base name and takes the preset's extension: for format MP4,
        // "clip 720p" plus ".mp4".
        const QString output = out.filePath(u"clip 720p"_s + extension);
        // On failure the message lists what did land in the output folder.
        QVERIFY2(QFileInfo::exists(output), qPrintable(QDir(out.path()).entryList().join(u' ')));
        if (!video.isEmpty()) {
            QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), video);
            QCOMPARE(testsupport::probe(output, u"a:0"_s, u"codec_name"_s), audio);
        }
        const double duration = testsupport::probeFormat(output, u"duration"_s).toDouble();
        // The output must last within 0.3 s of the one-second source: 1.25 passes, 1.35 fails.
        QVERIFY2(qAbs(duration - 1.0) < 0.3, qPrintable(QString::number(duration)));
    }

    // "--profile FILE" still reads the file; a name that is neither a profile nor a file is refused.
    void fileOrUnknownName()
    {
        const QString profile = m_dir.filePath(u"mine.ini"_s);
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[MAIN]\nOutputFormat=MKV\n");
        f.close();
        const auto byFile = runCli({u"cmdline"_s, u"--profile"_s, profile});
        QCOMPARE(byFile.code, 0);
        // A file that sets only OutputFormat=MKV still gives a command line with libx264 as the
        // video encoder.
        QVERIFY2(byFile.out.contains(u"-c:v libx264"_s), qPrintable(byFile.out));
        const auto unknown = runCli({u"cmdline"_s, u"--profile"_s, u"No such preset"_s});
        QCOMPARE(unknown.code, 2);
        // The refusal names the name it could not find.
        QVERIFY(unknown.err.contains(u"No such preset"_s));
    }

private:
    QTemporaryDir m_dir;
    QString m_clip;
};

QTEST_GUILESS_MAIN(TstCliPresets)
#include "tst_cli_presets.moc"
