// The tools information window: the report on the system's tools, on none, and on a PE file.
#include "core/app/app_params.h"
#include "core/app/tools_info.h"
#include "core/localization/app_strings.h"
#include "gui/windows/form_tools_info.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// With HALVEX_SCREENSHOT_DIR set, the window as the user sees it is saved there as NAME.png.
void saveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    // Nothing is saved unless the variable is set and not empty.
    if (!dir.isEmpty())
        w->grab().save(dir + u'/' + name + u".png"_s);
}

// A minimal 64-bit PE library: DOS header, signature, file header, PE32+ optional header, no sections.
QByteArray pe64Library()
{
    // 64-byte DOS header + 4-byte signature + 20-byte file header + 240-byte optional header = 328
    // bytes, the size peLibrary expects in the report.
    QByteArray b(64 + 4 + 20 + 240, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // Offset 60 of the DOS header holds the offset of the PE signature, here 64, straight after
    // the DOS header.
    qToLittleEndian<quint32>(64, b.data() + 60);
    b.replace(64, 4, QByteArray("PE\0\0", 4));
    // The file header starts at 68, after the 4-byte signature; its machine field is at 0, the
    // optional header size at 16 and the characteristics at 18.
    qToLittleEndian<quint16>(0x8664, b.data() + 68);      // AMD64
    qToLittleEndian<quint16>(240, b.data() + 68 + 16);    // SizeOfOptionalHeader
    qToLittleEndian<quint16>(0x2022, b.data() + 68 + 18); // DLL, executable image
    // The optional header starts at 88 = 68 + 20, and its first field is this magic value.
    qToLittleEndian<quint16>(0x020B, b.data() + 88);      // PE32+
    return b;
}

QString report(TFormToolsInfo &w)
{
    // The window builds the report after it is shown and announces it with reportReady; the wait
    // allows up to 60 seconds.
    QSignalSpy ready(&w, &TFormToolsInfo::reportReady);
    w.ShowToolsInfo();
    // Marker strings are returned instead of failing, so the caller's comparison prints what went
    // wrong.
    if (!w.isVisible())
        return u"<window not shown>"_s;
    if (!ready.wait(60000))
        return u"<no report>"_s;
    return w.reportText();
}

// A label right-aligned in the report's column of 18, and the blank after it.
QString col(const QString &label)
{
    // 18 columns plus the blank put each value at column 19, which is why peLibrary reads the CRC
    // with mid(19).
    return label.rightJustified(18) + u' ';
}

QString normalized(QString s)
{
    // Reports may use CRLF, so both sides are compared with LF only.
    return s.replace(u"\r\n"_s, u"\n"_s);
}

} // namespace

class TestFormToolsInfo : public QObject
{
    Q_OBJECT
private:
    TAppStrings m_strings;
    // One temporary app folder is shared by all tests and passed to InitAppParams.
    QTemporaryDir m_appDir;

private Q_SLOTS:
    void systemTools()
    {
        TAppParams p;
        InitAppParams(p, m_appDir.path());
        TFormToolsInfo w(p, m_strings);
        const QString text = report(w);
        // The lookup's results reach the live parameters.
        QVERIFY(!p.ffmpeg.isEmpty());
        QVERIFY(!p.MediaInfoDll.isEmpty());
        saveScreenshot(&w, u"tools_info"_s);
        // The window shows exactly the text ToolsInfoTextFor builds from the paths the lookup
        // found, apart from line endings.
        QCOMPARE(normalized(text), normalized(ToolsInfoTextFor(p.ffmpeg, p.MediaInfoDll)));
        QVERIFY(text.startsWith(u"FFmpeg\n"_s + col(u"File name:"_s) + p.ffmpeg + u"\n"_s));
        QVERIFY2(text.contains(col(u"Binary type:"_s) + u"64-bit "_s), qPrintable(text));
        // The test expects the system's ffmpeg to be a 64-bit ELF binary.
        QVERIFY2(text.contains(u"ELF64"_s), qPrintable(text));
        QVERIFY2(text.contains(col(u"FFmpeg version:"_s)), qPrintable(text));
        QVERIFY(text.contains(u"\nMediaInfo\n"_s + col(u"File name:"_s) + p.MediaInfoDll + u"\n"_s));
    }

    void noTools()
    {
        TAppParams p;
        InitAppParams(p, m_appDir.path());
        TFormToolsInfo w(p, m_strings);
        // The builder receives the window's live params, so clearing the paths here also empties
        // p, as checked below.
        w.setReportBuilder([](TAppParams &params) {
            params.ffmpeg.clear();
            params.MediaInfoDll.clear();
            return ToolsInfoTextFor({}, {});
        });
        const QString line(83, u'-');
        // With no paths, each section is its title, an empty line and the 83-dash separator, with
        // nothing in between.
        QCOMPARE(report(w).split(u'\n'), QStringList({u"FFmpeg"_s, QString(), line, u"MediaInfo"_s, QString(), line}));
        QVERIFY(p.ffmpeg.isEmpty());
    }

    void peLibrary()
    {
        QTemporaryDir dir;
        const QString dll = dir.filePath(u"MediaInfo.dll"_s);
        QFile f(dll);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pe64Library());
        f.close();

        TAppParams p;
        InitAppParams(p, m_appDir.path());
        p.MediaInfoDll = dll; // the configured path comes first
        TFormToolsInfo w(p, m_strings);
        const QStringList lines = report(w).split(u'\n');
        const qsizetype at = lines.indexOf(u"MediaInfo"_s);
        QVERIFY(at > 0);
        // The CRC value is copied from the report itself because it is not computed here; only its
        // '$' prefix is checked below.
        QCOMPARE(lines.mid(at + 1, 4),
                 QStringList({col(u"File name:"_s) + dll, col(u"File size:"_s) + u"328 bytes (328 bytes)"_s,
                              col(u"File CRC32:"_s) + lines.value(at + 3).mid(19),
                              col(u"Binary type:"_s) + u"64-bit Library / Win PE32+ / AMD64 (x64)"_s}));
        QVERIFY(lines.value(at + 3).mid(19).startsWith(u'$'));
        // The separator follows right after the four lines about the file.
        QCOMPARE(lines.value(at + 5), QString(83, u'-'));
    }

    void windowAndKeys()
    {
        TAppParams p;
        InitAppParams(p, m_appDir.path());
        TFormToolsInfo w(p, m_strings);
        // The builder's CRLF text must reach report() as LF lines.
        w.setReportBuilder([](TAppParams &) { return u"line one\r\nline two"_s; });
        QCOMPARE(w.windowTitle(), u"Tools info"_s);
        QCOMPARE(w.minimumSize(), QSize(300, 200));
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(w.findChild<QPushButton *>(u"btnClose"_s)->text(), u"Close"_s);
        QCOMPARE(report(w), u"line one\nline two"_s);
        QVERIFY(QTest::qWaitForWindowActive(&w));

        auto *me = w.findChild<QPlainTextEdit *>(u"me"_s);
        QVERIFY(me->isReadOnly());
        me->setFocus();
        QTest::keySequence(&w, QKeySequence::SelectAll);
        // QPlainTextEdit reports line breaks in a selection as U+2029, the Unicode paragraph
        // separator.
        QCOMPARE(me->textCursor().selectedText(), u"line one\u2029line two"_s);

        // Escape closes the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestFormToolsInfo)
#include "tst_form_tools_info.moc"
