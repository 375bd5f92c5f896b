// halvex-cli tools: the report names the system's ffmpeg and MediaInfo library.
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the built CLI's tools command as a child process and checks the plain-text report it
// prints.
class TestCliTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void systemToolsFound()
    {
        QProcess cli;
        cli.start(QStringLiteral(HALVEX_CLI), {u"tools"_s});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        // Lines must end in a bare newline, since the exact-line checks below end their expected
        // text with "\n".
        QVERIFY2(!out.contains(u'\r'), qPrintable(out));
        // The report is split on rules of 83 dashes, so three pieces mean exactly two rules: the
        // FFmpeg block, the MediaInfo block, then what follows the last rule.
        const QStringList blocks = out.split(QString(83, u'-'));
        QCOMPARE(blocks.size(), 3);
        QVERIFY2(blocks[0].startsWith(u"FFmpeg\n        File name: "_s), qPrintable(out));
        // These expected strings tie the test to a 64-bit x86 Linux build.
        QVERIFY2(blocks[0].contains(u"      Binary type: 64-bit Executable / ELF64 / AMD64 (x64)\n"_s),
                 qPrintable(out));
        QVERIFY2(blocks[0].contains(QRegularExpression(u"\n   FFmpeg version: \\d+\\.\\d"_s)), qPrintable(out));
        // The second block starts with the newline left after the first rule, and the MediaInfo
        // file name must be an absolute path.
        QVERIFY2(blocks[1].startsWith(u"\nMediaInfo\n        File name: /"_s), qPrintable(out));
        QVERIFY2(blocks[1].contains(u"libmediainfo.so.0"_s), qPrintable(out));
        QVERIFY2(blocks[1].contains(u"      Binary type: 64-bit Library / ELF64 / AMD64 (x64)\n"_s), qPrintable(out));
        QVERIFY(blocks[1].contains(QRegularExpression(u"       File CRC32: \\$[0-9A-F]{8}\n"_s)));
        // The library's own word on its version, as no version resource tells it on Linux.
        QVERIFY2(blocks[1].contains(QRegularExpression(u"\nMediaInfo version: \\d+\\.\\d+"_s)), qPrintable(out));
    }

    void rejectsArguments()
    {
        QProcess cli;
        cli.start(QStringLiteral(HALVEX_CLI), {u"tools"_s, u"extra"_s});
        QVERIFY(cli.waitForFinished(60000));
        // An extra argument must end the run with exit code 2, distinct from the 0 of a normal
        // report.
        QCOMPARE(cli.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCliTools)
#include "tst_cli_tools.moc"
