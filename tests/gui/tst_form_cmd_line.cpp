// The command-line window: placeholders without a selection, the quoted file with one, two passes and a
// rejected value.
#include "core/app/app_params.h"
#include "core/settings/conversion_settings.h"
#include "gui/conversion/form_cmd_line.h"
#include "gui/conversion/ui_services.h"
#include "support/test_media.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Records warnings and opens no dialogs. Questions are answered no, the save dialog returns an
// empty name, and powerOff returns false.
struct TRecordingServices final : TUiServices {
    QStringList warnings;
    void warning(QWidget *, const QString &text) override { warnings << text; }
    void error(QWidget *, const QString &) override {}
    bool question(QWidget *, const QString &) override { return false; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *) override
    {
        return {};
    }
    bool powerOff() override { return false; }
};

} // namespace

class TestFormCmdLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void placeholdersWithoutSelection();
    void quotedFileOnBothPassLines();
    void passesAsAConversionRunsThem_data();
    void passesAsAConversionRunsThem();
    void rejectedValueIsLeftOut();

private:
    QString build(TFormCmdLine &w, const TConversionSettings &s, const QString &input);
    // Holds the test clip and is removed with the test object.
    QTemporaryDir m_dir;
    QString m_clip;
    TAppParams m_params;
    TAppStrings m_strings;
};

void TestFormCmdLine::initTestCase()
{
    InitAppParams(m_params, QCoreApplication::applicationDirPath());
    QVERIFY(!GetFFmpegExe(m_params).isEmpty());
    // The space, apostrophe and dollar sign in the name test how the shown line quotes the file.
    m_clip = m_dir.filePath(u"my clip's $name.mp4"_s);
    // The clip has MPEG-4 video and AAC audio.
    QVERIFY(testsupport::makeMedia(m_clip, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s}));
}

QString TestFormCmdLine::build(TFormCmdLine &w, const TConversionSettings &s, const QString &input)
{
    // The spy exists before ShowCommandLine, so it catches a signal emitted during the call. On a
    // timeout, a marker text is returned so that the checks fail with readable output.
    QSignalSpy shown(&w, &TFormCmdLine::textShown);
    TCmdLineRequest r;
    r.Settings = s;
    r.InputFile = input;
    w.ShowCommandLine(r);
    if (!shown.wait(30000))
        return u"(no text)"_s;
    return w.memo()->toPlainText();
}

void TestFormCmdLine::placeholdersWithoutSelection()
{
    TFormCmdLine w(m_params, m_strings);
    // An empty input gives the <input_file> placeholder; the output is always <output_file>.
    const QString text = build(w, DefaultConversionSettings(m_strings), QString());
    QVERIFY2(text.startsWith(u"-y -i <input_file> "_s), qPrintable(text));
    QVERIFY(text.endsWith(u" <output_file>"_s));
    // No run of three spaces may appear anywhere in the line.
    QVERIFY(!text.contains(u"   "_s));
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), u"FFmpeg command-line parameters"_s);
    QCOMPARE(w.memo()->palette().color(QPalette::Base), QColor(0xFF, 0xF4, 0xDF));
}

void TestFormCmdLine::quotedFileOnBothPassLines()
{
    TFormCmdLine w(m_params, m_strings);
    TConversionSettings s = DefaultConversionSettings(m_strings);
    s.Avi.Video2Pass = true;
    const QString text = build(w, s, m_clip);
    // Two passes give three lines: pass 1, an empty line, and pass 2.
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), QString());
    for (int i : {0, 2}) {
        // The file name appears unchanged inside double quotes on both pass lines.
        QVERIFY2(lines.at(i).startsWith(u"-y -i \""_s + m_clip + u"\" "_s), qPrintable(lines.at(i)));
        QVERIFY(lines.at(i).endsWith(u" <output_file>"_s));
    }
    QVERIFY(lines.at(0).contains(u" -pass 1 "_s));
    QVERIFY(lines.at(2).contains(u" -pass 2 "_s));
}

void TestFormCmdLine::passesAsAConversionRunsThem_data()
{
    QTest::addColumn<bool>("mpg");
    QTest::addColumn<int>("aviCodec");
    QTest::addColumn<bool>("noVideo");
    QTest::addColumn<int>("lines");
    // Two passes give three lines. When video is not copied, or when the AVI codec is WMV 1, only
    // one line is built.
    QTest::newRow("AVI, Xvid") << false << int(vcXvid) << false << 3;
    QTest::newRow("AVI without video") << false << int(vcXvid) << true << 1;
    QTest::newRow("AVI, WMV 1 runs one pass") << false << int(vcWmv1) << false << 1;
    QTest::newRow("MPG") << true << int(vcXvid) << false << 3;
    QTest::newRow("MPG without video") << true << int(vcXvid) << true << 1;
}

// The box asks for two passes; the text shows what the batch file holds and the conversion runs.
void TestFormCmdLine::passesAsAConversionRunsThem()
{
    QFETCH(bool, mpg);
    QFETCH(int, aviCodec);
    QFETCH(bool, noVideo);
    TFormCmdLine w(m_params, m_strings);
    TConversionSettings s = DefaultConversionSettings(m_strings);
    s.OutputFormat = mpg ? TOutputFormat::ofMpg : TOutputFormat::ofAvi;
    s.Avi.Video2Pass = s.Mpg.Video2Pass = true;
    s.Avi.VideoCodec = aviCodec;
    s.Avi.DoNotCopyVideo = s.Mpg.DoNotCopyVideo = noVideo;
    const QString text = build(w, s, QString());
    QTEST(int(text.split(u'\n').size()), "lines");
    // "-pass" appears exactly when there is a line break, so a one-line result never carries a
    // pass option.
    QCOMPARE(text.contains(u"-pass"_s), text.contains(u'\n'));
}

void TestFormCmdLine::rejectedValueIsLeftOut()
{
    TFormCmdLine w(m_params, m_strings);
    TRecordingServices services;
    w.setServices(&services);
    TConversionSettings s = DefaultConversionSettings(m_strings);
    // "12x" is rejected with one warning, and the line is still built without it.
    s.Avi.VideoBitrate = u"12x"_s;
    const QString text = build(w, s, QString());
    QCOMPARE(services.warnings.size(), 1);
    QVERIFY(!text.contains(u"12x"_s));
    QVERIFY(text.startsWith(u"-y -i <input_file> "_s));

    // The same window is reused. A valid bitrate appears in the line and adds no warning.
    s.Avi.VideoBitrate = u"1200"_s;
    QVERIFY(build(w, s, QString()).contains(u"1200"_s));
    QCOMPARE(services.warnings.size(), 1);
}

QTEST_MAIN(TestFormCmdLine)
#include "tst_form_cmd_line.moc"
