#include "core/conversion/output_names.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstOutputNames : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void touch(const QString &name)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void heldWrittenAndOnDisk()
    {
        TOutputNames names;
        const QString a = path(u"a.avi"_s);
        QVERIFY(!names.isTaken(a));
        QCOMPARE(names.uniqueName(a), a);

        // a.mp4 is converting into a.avi: a.mkv's a.avi is taken although no file is there yet.
        names.hold(a);
        QVERIFY(names.isHeld(a));
        QVERIFY(names.isTaken(a));
        QCOMPARE(names.uniqueName(a), path(u"a_001.avi"_s));
        names.hold(path(u"a_001.avi"_s));
        QCOMPARE(names.uniqueName(a), path(u"a_002.avi"_s));

        // a.mp4 failed: its name is free again.
        names.release(a, false);
        QVERIFY(!names.isTaken(a));
        // a_001.avi was written: it stays taken for the rest of the batch even after the file went away.
        names.release(path(u"a_001.avi"_s), true);
        QVERIFY(names.isWritten(path(u"a_001.avi"_s)));
        QVERIFY(names.isTaken(path(u"a_001.avi"_s)));

        touch(u"b.avi"_s);
        touch(u"b_001.avi"_s);
        names.hold(path(u"b_002.avi"_s));
        QCOMPARE(names.uniqueName(path(u"b.avi"_s)), path(u"b_003.avi"_s));

        names.clear();
        QVERIFY(!names.isTaken(path(u"a_001.avi"_s)));
    }

    void extensionRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unique");
        QTest::newRow("plain") << u"/x/clip.avi"_s << u"/x/clip_001.avi"_s;
        QTest::newRow("no extension") << u"/x/clip"_s << u"/x/clip_001"_s;
        QTest::newRow("leading dot is the name") << u"/x/.hidden"_s << u"/x/.hidden_001"_s;
        QTest::newRow("dot in the folder") << u"/x.d/clip"_s << u"/x.d/clip_001"_s;
        // 125 two-byte letters and ".avi" fill 254 bytes: the counter takes the end of the stem.
        QTest::newRow("at the byte limit") << u"/x/"_s + QString(125, QChar(0x17C)) + u".avi"_s
                                           << u"/x/"_s + QString(123, QChar(0x17C)) + u"_001.avi"_s;
    }
    void extensionRules()
    {
        QFETCH(QString, name);
        TOutputNames names;
        names.hold(name);
        QTEST(names.uniqueName(name), "unique");
    }
};

QTEST_GUILESS_MAIN(TstOutputNames)
#include "tst_output_names.moc"
