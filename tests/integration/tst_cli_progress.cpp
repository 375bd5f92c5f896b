// What convert tells while it works: JSON lines for programs, plain status lines for a pipe or a log, only
// the failures with --quiet, the encoder's own lines with --verbose.
#include "support/program_run.h"
#include "support/test_media.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstCliProgress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void jsonLines();
    void plainStatusLines();
    void quietAndVerbose_data();
    void quietAndVerbose();

private:
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_longClip; // long enough for several progress lines
    QString m_broken;   // a media name without media inside: the encoder fails on it
};

void TstCliProgress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath(u"clip.mp4"_s);
    QVERIFY(testsupport::makeMedia(m_clip, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 2.0));
    m_longClip = m_dir.filePath(u"long.mp4"_s);
    QVERIFY(testsupport::makeMedia(m_longClip, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}, 8.0));
    m_broken = m_dir.filePath(u"broken.mp4"_s);
    QFile f(m_broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a video\n");
}

// Every line parses on its own; each file has one start and one end, and its progress between them.
void TstCliProgress::jsonLines()
{
    QTemporaryDir out;
    const testsupport::ProgramRun r =
        testsupport::runProgram(QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--progress=json"_s, u"--out"_s, out.path(),
                                                             m_clip, m_broken, u"--jobs=2"_s});
    QCOMPARE(r.code, 1);
    QList<QJsonObject> events;
    for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), qPrintable(line));
        events << doc.object();
    }
    QVERIFY(events.size() > 4);
    QCOMPARE(events.first()[u"event"_s].toString(), u"batch_start"_s);
    QCOMPARE(events.first()[u"files"_s].toInt(), 2);
    QCOMPARE(events.last()[u"event"_s].toString(), u"batch_end"_s);
    QCOMPARE(events.last()[u"converted"_s].toInt(), 1);
    QCOMPARE(events.last()[u"failed"_s].toInt(), 1);

    for (const QString &file : {m_clip, m_broken}) {
        QStringList kinds;
        QJsonObject end;
        int bestPercent = -1;
        for (const QJsonObject &e : std::as_const(events)) {
            if (e[u"file"_s].toString() != file)
                continue;
            const QString kind = e[u"event"_s].toString();
            if (kinds.isEmpty() || kinds.last() != kind)
                kinds << kind;
            if (kind == u"file_end"_s)
                end = e;
            if (kind == u"file_progress"_s && e[u"status"_s] == u"converting"_s) {
                bestPercent = qMax(bestPercent, e[u"percent"_s].toInt());
                QVERIFY(e.contains(u"speed"_s) && e.contains(u"time_left"_s));
            }
        }
        QCOMPARE(kinds.first(), u"file_start"_s);
        QCOMPARE(kinds.last(), u"file_end"_s);
        QCOMPARE(kinds.count(u"file_end"_s), 1);
        if (file == m_clip) {
            QCOMPARE(end[u"status"_s].toString(), u"done"_s);
            QCOMPARE(end[u"ok"_s].toBool(), true);
            QCOMPARE(end[u"output"_s].toString(), out.filePath(u"clip.avi"_s));
            QVERIFY(QFileInfo(end[u"output"_s].toString()).size() > 0);
            QVERIFY2(bestPercent > 0, qPrintable(r.out));
        } else {
            QCOMPARE(end[u"ok"_s].toBool(true), false);
            QCOMPARE(end[u"status"_s].toString(), u"failed"_s);
        }
    }
}

// Standard error is a pipe here: no line is redrawn, yet a log shows each file's start, its percentage, speed
// and time left, and the batch's figures.
void TstCliProgress::plainStatusLines()
{
    QTemporaryDir out;
    const testsupport::ProgramRun r = testsupport::runProgram(
        QStringLiteral(HALVEX_CLI), {u"convert"_s, u"--out"_s, out.path(), m_longClip, m_broken});
    QCOMPARE(r.code, 1);
    QVERIFY2(!r.err.contains(u'\r') && !r.err.contains(QChar(0x1b)), qPrintable(r.err));
    QVERIFY2(!r.out.contains(u'\r') && !r.out.contains(QChar(0x1b)), qPrintable(r.out));
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(u"Started [1/2]: "_s + m_longClip), qPrintable(r.err));
    static const QRegularExpression progress(uR"(^long\.mp4 \[1/2\]: (\d+) %(, .*)?$)"_s);
    static const QRegularExpression timeLeft(uR"(, [\d.]+x, (\d+:)?\d+:\d\d left$)"_s);
    int withTimeLeft = 0;
    int lastPercent = -1;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = progress.match(line);
        if (!m.hasMatch())
            continue;
        // Each line is news: the percentage never goes back.
        QVERIFY2(m.captured(1).toInt() >= lastPercent, qPrintable(r.err));
        lastPercent = m.captured(1).toInt();
        withTimeLeft += timeLeft.match(line).hasMatch() ? 1 : 0;
    }
    QVERIFY2(lastPercent > 0 && withTimeLeft > 0, qPrintable(r.err));
    static const QRegularExpression batch(uR"(^Batch: 2 of 2 files through, 100 %, \d+:\d\d elapsed)"_s);
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return batch.match(l).hasMatch(); }),
             qPrintable(r.err));
    // The end lines stay on standard output, for scripts.
    QVERIFY2(r.out.contains(u"Done: "_s + m_longClip), qPrintable(r.out));
}

void TstCliProgress::quietAndVerbose_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("doneLine");
    QTest::addColumn<bool>("encoderLines");
    QTest::addColumn<bool>("statusLines");
    QTest::newRow("plain") << QString() << true << false << true;
    QTest::newRow("quiet") << u"--quiet"_s << false << false << false;
    QTest::newRow("verbose") << u"--verbose"_s << true << true << true;
}

void TstCliProgress::quietAndVerbose()
{
    QFETCH(QString, option);
    QFETCH(bool, doneLine);
    QFETCH(bool, encoderLines);
    QFETCH(bool, statusLines);
    QTemporaryDir out;
    QStringList args{u"convert"_s, u"--out"_s, out.path(), m_clip, m_broken};
    if (!option.isEmpty())
        args.insert(1, option);
    const testsupport::ProgramRun r = testsupport::runProgram(QStringLiteral(HALVEX_CLI), args);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out.contains(u"Done: "_s + m_clip), doneLine);
    QVERIFY2(r.out.contains(m_broken), qPrintable(r.out)); // a failure is always told
    // The encoder's own words on the file it converted: its output section.
    QCOMPARE(r.err.contains(u"clip.mp4: Output #0, avi"_s), encoderLines);
    QCOMPARE(r.err.contains(u"Started [1/2]: "_s + m_clip), statusLines);
    QCOMPARE(r.err.contains(u"Batch: "_s), statusLines);
}

QTEST_GUILESS_MAIN(TstCliProgress)
#include "tst_cli_progress.moc"
