// The about window: the filled template, the four coloured blocks, links and their hover colour.
#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/mediainfo_library.h"
#include "gui/windows/form_about.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

// Receives what the window asks the system to open, so that no browser starts.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // setUrlHandler finds this slot by its name "open", so it must stay a slot with this
    // signature.
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// With HALVEX_SCREENSHOT_DIR set, the window as the user sees it is saved there as NAME.png.
void saveScreenshot(QWidget *w, const QString &name)
{
    // Nothing is saved when the variable is unset or empty.
    const QString dir = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + u'/' + name + u".png"_s);
}

// The first text position of the link with this target.
int linkPosition(const QTextDocument *doc, const QString &href)
{
    // Walks every fragment of every block, where a fragment is a run of text with one format. The
    // start of the first fragment with a matching href is returned, or -1 if none has it.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href)
                return it.fragment().position();
    return -1;
}

QTextCharFormat formatAt(const QTextDocument *doc, int position)
{
    // QTextCursor needs a non-const document; the cursor here only reads from it.
    QTextCursor c(const_cast<QTextDocument *>(doc));
    // charFormat gives the format of the character before the cursor, so moving one past the
    // position reads the character at the position itself.
    c.setPosition(position + 1);
    return c.charFormat();
}

} // namespace

class TestFormAbout : public QObject
{
    Q_OBJECT
private:
    UrlCatcher m_catcher;

private Q_SLOTS:
    void initTestCase()
    {
        // Both schemes are sent to m_catcher for the whole test case and handed back in
        // cleanupTestCase.
        QDesktopServices::setUrlHandler(u"https"_s, &m_catcher, "open");
        QDesktopServices::setUrlHandler(u"http"_s, &m_catcher, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"http"_s);
    }

    // Placeholders match regardless of case. The URL placeholder is filled at every occurrence,
    // while the others are filled only at their first one. The donation text is HTML-escaped, so
    // "&" becomes "&amp;", and the MediaInfo version gets the "MediaInfo " prefix.
    void placeholders_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::addColumn<QString>("filled");
        const QString home = QString::fromUtf16(AboutHomePage);
        QTest::newRow("name and version") << u"%APP_NAME% %APP_VERSION%"_s << u"Halvex 1.17  64-bit"_s;
        QTest::newRow("without case") << u"%app_name%/%App_Date%"_s << u"Halvex/2021.01.22"_s;
        QTest::newRow("url at every place") << u"%APP_URL% %app_url%"_s << home + u" "_s + home;
        QTest::newRow("others at their first place") << u"%APP_NAME% %APP_NAME%"_s << u"Halvex %APP_NAME%"_s;
        QTest::newRow("tools") << u"%FFMPEG_VERSION% | %MEDIAINFO_VERSION%"_s << u"5.1.4 | MediaInfo 23.04"_s;
        QTest::newRow("donation text escaped") << u"%DONATION%"_s << u"A &amp; B"_s;
        QTest::newRow("licence and author") << u"%APP_LICENSE%, %APP_AUTHOR%"_s << u"Freeware, Norvane"_s;
    }
    void placeholders()
    {
        QFETCH(QString, tmpl);
        QFETCH(QString, filled);
        // The arguments after the template are the donation text, the FFmpeg version and the
        // MediaInfo version, as the rows show.
        QCOMPARE(FillAboutText(tmpl, u"A & B"_s, u"5.1.4"_s, u"23.04"_s), filled);
    }

    void window()
    {
        TAppStrings strings;
        TFormAbout w(strings);
        TAppParams params;
        // Setting the parameters from the test binary's folder is what lets the tools be found.
        InitAppParams(params, QCoreApplication::applicationDirPath());
        // ShowToolVersions finishes asynchronously, so the text is read only after
        // toolVersionsShown has fired.
        QSignalSpy versions(&w, &TFormAbout::toolVersionsShown);
        w.ShowToolVersions(params);
        QVERIFY(versions.wait(30000));
        QCOMPARE(w.windowTitle(), u"About"_s);
        QCOMPARE(w.size(), QSize(563, 547));
        // The maximum size equals the size, so the window cannot be enlarged.
        QCOMPARE(w.maximumSize(), QSize(563, 547));
        QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto *htt = w.findChild<QTextBrowser *>(u"htt"_s);
        const QString text = htt->toPlainText();
        for (const QString &part : {u"Halvex"_s, u"Version 1.17  64-bit"_s, u"2021.01.22"_s, u"DONATION"_s,
                                    u"MediaInfo"_s, u"FFmpeg"_s, u"Other open source projects used in the program"_s})
            QVERIFY2(text.contains(part), qPrintable(part));
        QVERIFY2(!text.contains(u'%'), qPrintable(text)); // no placeholder left

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        saveScreenshot(&w, u"about"_s);
        // With RGB32, pixel() gives 0xffRRGGBB, and the mask removes the alpha byte. Only every
        // second pixel in each direction is sampled, so each block must cover at least one sampled
        // pixel.
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        // All four block background colours must appear somewhere in the window.
        for (QRgb block : {0xFDF4B7u, 0xC8E9FDu, 0xEEDBEEu, 0xD2E8DAu})
            QVERIFY2(colours.contains(block), qPrintable(QString::number(block, 16)));
    }

    // The versions are those of the tools the program finds, as the tools themselves tell them.
    void versionsOfTheToolsFound()
    {
        TAppParams params;
        InitAppParams(params, QCoreApplication::applicationDirPath());
        const QString ffmpeg = GetFFmpegExe(params);
        const QString mediaInfo = GetMediaInfoDll(params);
        QVERIFY(!ffmpeg.isEmpty() && !mediaInfo.isEmpty());
        QProcess run;
        run.start(ffmpeg, {u"-version"_s});
        QVERIFY(run.waitForFinished(30000));
        const QString ffmpegVersion = QString::fromUtf8(run.readAllStandardOutput()).section(u' ', 2, 2);
        QVERIFY(!ffmpegVersion.isEmpty());
        const QString mediaInfoVersion = GetMediaInfoVersion(mediaInfo);
        // The version must begin with digits, a dot and digits.
        QVERIFY2(QRegularExpression(u"^\\d+\\.\\d+"_s).match(mediaInfoVersion).hasMatch(),
                 qPrintable(mediaInfoVersion));

        TAppStrings strings;
        TFormAbout w(strings);
        QSignalSpy shown(&w, &TFormAbout::toolVersionsShown);
        w.ShowToolVersions(params);
        QVERIFY(shown.wait(30000));
        const QString text = w.findChild<QTextBrowser *>(u"htt"_s)->toPlainText();
        QVERIFY2(text.contains(ffmpegVersion), qPrintable(text));
        QVERIFY2(text.contains(u"MediaInfo "_s + mediaInfoVersion), qPrintable(text));
        // Neither of these fixed version strings may appear; the shown versions must be the ones
        // the tools report.
        QVERIFY(!text.contains(u"N-100681-g0bee216ad4"_s));
        QVERIFY(!text.contains(u"20.09.0.0"_s));
    }

    void linksOpenAndTurnRedUnderTheMouse()
    {
        TAppStrings strings;
        TFormAbout w(strings);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *htt = w.findChild<QTextBrowser *>(u"htt"_s);
        const QTextDocument *doc = htt->document();
        const QString home = QString::fromUtf16(AboutHomePage);
        const int homeAt = linkPosition(doc, home);
        const int ffmpegAt = linkPosition(doc, u"https://ffmpeg.org/"_s);
        QVERIFY(homeAt >= 0 && ffmpegAt >= 0);
        // Before any hover, links are drawn in the normal link colour without underline.
        QCOMPARE(formatAt(doc, homeAt).foreground().color(), QColor(0x01, 0x5C, 0xB8));
        QVERIFY(!formatAt(doc, homeAt).fontUnderline());

        QTextCursor c(const_cast<QTextDocument *>(doc));
        // Two characters into the link, the centre of the cursor rectangle lies on the link text
        // rather than on its edge.
        c.setPosition(homeAt + 2);
        const QPoint at = htt->cursorRect(c).center();
        // highlighted fires once the pointer is over a link, so waiting on it makes sure the hover
        // was handled before colours are read.
        QSignalSpy highlighted(htt, qOverload<const QUrl &>(&QTextBrowser::highlighted));
        QTest::mouseMove(htt->viewport(), at);
        QTRY_VERIFY(!highlighted.isEmpty());
        // Only the hovered link changes to the hover colour and gains an underline; the FFmpeg
        // link keeps its normal colour.
        QCOMPARE(formatAt(doc, homeAt).foreground().color(), QColor(0xE6, 0x00, 0x00));
        QVERIFY(formatAt(doc, homeAt).fontUnderline());
        QCOMPARE(formatAt(doc, ffmpegAt).foreground().color(), QColor(0x01, 0x5C, 0xB8));

        // The click must both emit linkOpened and reach the system handler, which m_catcher
        // records.
        QSignalSpy opened(&w, &TFormAbout::linkOpened);
        QTest::mouseClick(htt->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toUrl(), QUrl(home));
        QCOMPARE(m_catcher.urls.value(0), QUrl(home));
    }

    void languageAndKeys()
    {
        TAppStrings strings;
        TFormAbout w(strings);
        // The strings are changed after construction, so the new texts appear only through
        // SetLang.
        strings.About.Caption = u"Info"_s;
        strings.About.Donation = u"SPENDE"_s;
        w.SetLang(strings);
        QCOMPARE(w.windowTitle(), u"Info"_s);
        QVERIFY(w.findChild<QTextBrowser *>(u"htt"_s)->toPlainText().contains(u"SPENDE"_s));

        // Each key must hide the window. Every round shows the window again and waits until it is
        // active, so the key goes to it.
        for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(u"Ctrl+Shift+F1"_s)}) {
            w.show();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keySequence(&w, key);
            QVERIFY2(!w.isVisible(), qPrintable(key.toString()));
        }
    }
};

QTEST_MAIN(TestFormAbout)
#include "tst_form_about.moc"
