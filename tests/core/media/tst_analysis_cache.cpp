// Reusing an analysis: the same file unchanged gives the stored record, a changed one is analysed anew.
#include "core/app/app_params.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "support/test_media.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A default record whose first video codec serves as a tag, so a result taken from the cache can
// be told apart from a fresh one.
TVideoFileInfo marked(const QString &codec)
{
    TVideoFileInfo vfi;
    InitVideoFileInfo(vfi);
    vfi.VideoStreams[0].Exists = true;
    vfi.VideoStreams[0].Codec = codec;
    return vfi;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TstAnalysisCache : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Each row alters one part of what a stored record is matched on: analysis kind, tools string,
    // file size, modification time or the file's existence.
    void sameFileSameKindOnly_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("found");
        QTest::newRow("unchanged") << u"none"_s << true;
        QTest::newRow("other kind") << u"kind"_s << false;
        QTest::newRow("other tools") << u"tools"_s << false;
        QTest::newRow("size changed") << u"size"_s << false;
        QTest::newRow("same size, newer time") << u"mtime"_s << false;
        QTest::newRow("file gone") << u"gone"_s << false;
    }
    // The record is stored with a stamp taken just now, then one change is made; only the
    // unchanged row may find it and read back h264.
    void sameFileSameKindOnly()
    {
        QFETCH(QString, change);
        const QString file = m_dir.filePath(u"clip.bin"_s);
        writeBytes(file, "abcdef");
        TAnalysisCache cache;
        cache.store(file, TAnalysisKind::akFFmpeg, u"ff|mi"_s, FileStamp(file), marked(u"h264"_s));

        TAnalysisKind kind = TAnalysisKind::akFFmpeg;
        QString tools = u"ff|mi"_s;
        if (change == u"kind"_s)
            kind = TAnalysisKind::akFull;
        else if (change == u"tools"_s)
            tools = u"other|mi"_s;
        else if (change == u"size"_s)
            writeBytes(file, "abcdefg");
        else if (change == u"mtime"_s) {
            // Same size as before; only the modification time, moved a minute ahead, differs.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        } else if (change == u"gone"_s)
            QVERIFY(QFile::remove(file));

        TVideoFileInfo vfi;
        QFETCH(bool, found);
        QCOMPARE(cache.find(file, kind, tools, vfi), found);
        if (found)
            QCOMPARE(vfi.VideoStreams[0].Codec, u"h264"_s);
    }

    // store keeps nothing when the given stamp no longer matches the file: it was taken at 3 bytes
    // and the file now has 6. A stamp of a missing file is refused too.
    void fileChangedDuringTheAnalysisIsNotKept()
    {
        const QString file = m_dir.filePath(u"growing.bin"_s);
        writeBytes(file, "abc");
        const TFileStamp before = FileStamp(file);
        writeBytes(file, "abcdef");
        TAnalysisCache cache;
        cache.store(file, TAnalysisKind::akFFmpeg, u"t"_s, before, marked(u"old"_s));
        QCOMPARE(cache.size(), 0);
        cache.store(file, TAnalysisKind::akFFmpeg, u"t"_s, FileStamp(m_dir.filePath(u"missing"_s)), marked(u"x"_s));
        QCOMPARE(cache.size(), 0);
    }

    // Storing MaxEntries + 1 records under distinct tools strings overfills the cache; afterwards
    // it holds fewer than MaxEntries, so more than one old record goes, the first (tools 0) among
    // them, while the newest stays.
    void oldestGoWhenFull()
    {
        TAnalysisCache cache;
        const QString file = m_dir.filePath(u"many.bin"_s);
        writeBytes(file, "x");
        const TFileStamp stamp = FileStamp(file);
        for (int i = 0; i <= TAnalysisCache::MaxEntries; ++i)
            cache.store(file, TAnalysisKind::akQuick, QString::number(i), stamp, marked(QString::number(i)));
        QVERIFY(cache.size() < TAnalysisCache::MaxEntries);
        TVideoFileInfo vfi;
        QVERIFY(!cache.find(file, TAnalysisKind::akQuick, u"0"_s, vfi));
        QVERIFY(cache.find(file, TAnalysisKind::akQuick, QString::number(TAnalysisCache::MaxEntries), vfi));
    }

    // The real tools: the second analysis of an unchanged clip is the stored one; touching the file
    // brings a fresh analysis.
    void ffmpegAnalysisReused()
    {
        const QString clip = m_dir.filePath(u"clip.mp4"_s);
        // Analyses a generated H.264 clip, expected 160 pixels wide; the first call analyses and
        // stores one record.
        QVERIFY(testsupport::makeMedia(clip, {u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s}));
        TAppParams p;
        InitAppParams(p, QCoreApplication::applicationDirPath());
        TAnalysisCache cache;
        TVideoFileInfo first;
        QVERIFY(AnalyzeWithFFmpegCached(clip, first, p, cache));
        QCOMPARE(first.VideoStreams[0].Width, quint16(160));
        QCOMPARE(cache.size(), 1);

        // Doctor the stored record through the same key: a hit shows it.
        TAppParams lookup = p;
        // The key must match the one AnalyzeWithFFmpegCached uses, the ffmpeg path and MediaInfo
        // library path joined by |, or the doctored record would not be found.
        const QString tools = GetFFmpegExe(lookup) + u'|' + GetMediaInfoDll(lookup);
        TVideoFileInfo doctored = first;
        // A width no real analysis of this clip gives, so reading 4242 back proves a cache hit.
        doctored.VideoStreams[0].Width = 4242;
        cache.store(clip, TAnalysisKind::akFFmpeg, tools, FileStamp(clip), doctored);
        TVideoFileInfo second;
        QVERIFY(AnalyzeWithFFmpegCached(clip, second, p, cache));
        QCOMPARE(second.VideoStreams[0].Width, quint16(4242));

        QFile f(clip);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Moving the modification time an hour back changes the stamp, so the next call analyses
        // again and reports 160.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        f.close();
        TVideoFileInfo third;
        QVERIFY(AnalyzeWithFFmpegCached(clip, third, p, cache));
        QCOMPARE(third.VideoStreams[0].Width, quint16(160));
    }
};

QTEST_GUILESS_MAIN(TstAnalysisCache)
#include "tst_analysis_cache.moc"
