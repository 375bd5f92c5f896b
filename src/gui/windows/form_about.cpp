/*
 * Builds and shows the about window's HTML: a fixed template whose placeholders are replaced with
 * the program's values, the translated donation text and the versions of the two external tools,
 * shown in a read-only text browser. The constructor sets up the browser and a close action, then
 * SetLang stores the donation text and fill() renders the page. ShowToolVersions asks for both
 * versions on a worker thread and renders again only if its answer belongs to the latest request.
 * After every render and every hover change, styleLinks recolours the anchor ranges in the
 * document. Clicked links go to OpenWebPage rather than being followed by the browser.
 */
#include "gui/windows/form_about.h"

#include "core/app/app_params.h"
#include "core/app/tools_info.h"
#include "core/app/update_check.h"
#include "core/localization/app_strings.h"
#include "core/media/mediainfo_library.h"
#include "gui/conversion/ui_services.h"
#include "gui/shared/gui_helpers.h"
#include "gui/windows/window_support.h"

#include <QAction>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Four centred blocks; fonts fall back to what a Linux desktop has.
const QString httText = uR"(<table width="100%" cellspacing="0" cellpadding="12" style="border-collapse: collapse;">
<tr><td align="center" bgcolor="#FDF4B7" style="color: #000000; font-family: Verdana, 'DejaVu Sans', sans-serif; font-size: 10pt;">
<p align="center" style="font-family: Tahoma, 'DejaVu Sans', sans-serif; font-size: 14pt; font-weight: bold; margin: 0;">%APP_NAME%</p>
<p align="center" style="margin: 0;">&nbsp;</p>
<p align="center" style="font-size: 11pt; margin: 0; white-space: pre;">Version %APP_VERSION%</p>
<p align="center" style="font-size: 10pt; margin: 0;">%APP_DATE%</p>
<p align="center" style="font-size: 10pt; margin: 0;">%APP_LICENSE%</p>
<p align="center" style="font-size: 10pt; margin: 0;">%APP_AUTHOR%</p>
<p align="center" style="margin: 0;">&nbsp;</p>
<p align="center" style="margin: 0;"><a href="%APP_URL%">%APP_URL%</a></p>
<p align="center" style="margin: 0;"><a href="%DONATION_URL%"><b>%DONATION%</b></a></p>
</td></tr>
<tr><td align="center" bgcolor="#C8E9FD" style="border-top: 2px solid #9ED9FC; color: #000000; font-family: Verdana, 'DejaVu Sans', sans-serif; font-size: 10pt;">
<p align="center" style="font-family: Tahoma, 'DejaVu Sans', sans-serif; font-size: 13pt; font-weight: bold; margin: 0;">FFmpeg</p>
<p align="center" style="font-family: Consolas, 'DejaVu Sans Mono', monospace; font-size: 11pt; margin: 0;">%FFMPEG_VERSION%</p>
<p align="center" style="margin: 0;"><a href="https://ffmpeg.org/">https://ffmpeg.org</a></p>
</td></tr>
<tr><td align="center" bgcolor="#EEDBEE" style="border-top: 2px solid #DDB9DD; color: #000000; font-family: Verdana, 'DejaVu Sans', sans-serif; font-size: 10pt;">
<p align="center" style="font-family: Tahoma, 'DejaVu Sans', sans-serif; font-size: 13pt; font-weight: bold; margin: 0;">MediaInfo</p>
<p align="center" style="font-family: Consolas, 'DejaVu Sans Mono', monospace; font-size: 11pt; margin: 0;">%MEDIAINFO_VERSION%</p>
<p align="center" style="margin: 0;"><a href="https://mediaarea.net/MediaInfo">https://mediaarea.net/MediaInfo</a></p>
</td></tr>
<tr><td align="center" bgcolor="#D2E8DA" style="border-top: 2px solid #A9D3BA; color: #000000; font-family: Verdana, 'DejaVu Sans', sans-serif; font-size: 10pt;">
<p align="center" style="font-size: 10pt; font-weight: bold; margin: 0;">Other open source projects used in the program</p>
<p align="center" style="margin: 0;">&bull; <a href="https://www.qt.io/">Qt</a> &nbsp; &bull; <a href="https://zlib.net/">zlib</a></p>
</td></tr>
</table>)"_s;

// ShowToolVersions puts this text in place of a version string that came back empty.
QString ToolNotFoundText()
{
    return u"(not found)"_s;
}

// Values that come from outside the template (the donation text and the tool versions) are
// HTML-escaped before they go into the markup, so a version such as "a<b" is inserted as "a&lt;b".
// Keys that are not in the template are skipped.
QString FillAboutText(const QString &tmpl, const QString &donation, const QString &ffmpegVersion,
                      const QString &mediaInfoVersion)
{
    // The width goes after the version with two spaces between them, so version "1.0" and width
    // "64" give "1.0  64-bit". The version paragraph has white-space: pre, so both spaces are
    // shown.
    const QString width = SharedToolBits();
    const QList<QPair<QString, QString>> values = {
        {u"%APP_NAME%"_s, u"Halvex"_s},
        {u"%APP_VERSION%"_s, QString::fromUtf16(AppVersion) + u"  "_s + width + u"-bit"_s},
        {u"%APP_DATE%"_s, u"2021.01.22"_s},
        {u"%APP_LICENSE%"_s, u"Freeware"_s},
        {u"%APP_AUTHOR%"_s, u"Norvane"_s},
        {u"%FFMPEG_VERSION%"_s, ffmpegVersion.toHtmlEscaped()},
        {u"%MEDIAINFO_VERSION%"_s, u"MediaInfo "_s + mediaInfoVersion.toHtmlEscaped()},
        {u"%DONATION_URL%"_s, QString::fromUtf16(AboutDonationPage)},
        {u"%DONATION%"_s, donation.toHtmlEscaped()},
    };
    QString text = tmpl;
    // This key is replaced before the loop and at every place it occurs, because the template uses
    // it both as the link's href and as its visible text.
    text.replace(u"%APP_URL%"_s, QString::fromUtf16(AboutHomePage), Qt::CaseInsensitive);
    for (const auto &[key, value] : values) {
        // The search is case-insensitive and only the first match is replaced, which is enough for
        // keys that occur once in the template.
        const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.replace(at, key.size(), value);
    }
    return text;
}

TFormAbout::TFormAbout(const TAppStrings &strings, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"FormAbout"_s);
    prepareAuxWindow(this);
    setFixedSize(563, 547);

    htt = new QTextBrowser(this);
    htt->setObjectName(u"htt"_s);
    // The browser neither navigates nor opens URLs itself, so anchorClicked below is the only
    // route a click takes.
    htt->setOpenLinks(false);
    htt->setFrameShape(QFrame::NoFrame);
    // With no document margin, the coloured table cells reach the edges of the window.
    htt->document()->setDocumentMargin(0);
    // The last block runs on to the bottom of the fixed-size window.
    QPalette pal = htt->palette();
    // This is the same colour as the last cell's bgcolor in the template.
    pal.setColor(QPalette::Base, rgbColor(0xD2E8DA));
    htt->setPalette(pal);
    // This matches the normal colour in styleLinks, so links look the same before and after its
    // first pass.
    htt->document()->setDefaultStyleSheet(u"a { color: #015CB8; text-decoration: none; }"_s);
    // The window opens the link itself first, then reports it.
    connect(htt, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        OpenWebPage(this, url);
        Q_EMIT linkOpened(url);
    });
    // An empty URL reaches styleLinks as "no link hovered", and every link gets the normal colour
    // back.
    connect(htt, &QTextBrowser::highlighted, this, [this](const QUrl &url) { styleLinks(url); });

    actClose = new QAction(this);
    actClose->setObjectName(u"actClose"_s);
    // This is the default close key; setCloseShortcut replaces it with the main window's "About"
    // key.
    actClose->setShortcut(QKeySequence(u"Ctrl+Shift+F1"_s));
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    // The action is added to the dialog so that its shortcut works while this window has focus.
    addAction(actClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(htt);

    // SetLang also performs the first render, using empty tool versions until ShowToolVersions
    // answers.
    SetLang(strings);
}

void TFormAbout::SetLang(const TAppStrings &strings)
{
    setWindowTitle(strings.About.Caption);
    m_donation = strings.About.Donation;
    fill();
}

void TFormAbout::fill()
{
    // The filled HTML is kept so that aboutHtml() returns exactly what is shown.
    m_html = FillAboutText(httText, m_donation, m_ffmpegVersion, m_mediaInfoVersion);
    htt->setHtml(m_html);
    // setHtml rebuilds the document and drops earlier colour changes, so link styling has to be
    // applied again after every render.
    styleLinks({});
}

void TFormAbout::ShowToolVersions(const TAppParams &params)
{
    // Each call gets a new number. If call 1 finishes after call 2, its request 1 is not equal to
    // m_versionRequest 2, so its result is dropped below.
    const quint64 request = ++m_versionRequest;
    RunInWorker(
        this,
        [p = params]() mutable {
            // "5.1.4-0+deb12u1 Copyright (c) ..." gives its first word.
            const QString ffmpeg = GetFFmpegVersionLine(GetFFmpegExe(p)).section(u' ', 0, 0);
            const QString mediaInfo = GetMediaInfoVersion(GetMediaInfoDll(p));
            // The list always has exactly two entries, in the order ffmpeg then MediaInfo, which
            // versions.at(0) and at(1) rely on.
            return QStringList{ffmpeg.isEmpty() ? ToolNotFoundText() : ffmpeg,
                               mediaInfo.isEmpty() ? ToolNotFoundText() : mediaInfo};
        },
        [this, request](const QStringList &versions) {
            if (request != m_versionRequest)
                return;
            m_ffmpegVersion = versions.at(0);
            m_mediaInfoVersion = versions.at(1);
            fill();
            // The signal is emitted only for the latest request, after the new text has been
            // rendered.
            Q_EMIT toolVersionsShown();
        });
}

void TFormAbout::setCloseShortcut(const QKeySequence &shortcut)
{
    actClose->setShortcut(shortcut);
}

void TFormAbout::styleLinks(const QUrl &hovered)
{
    // The text view knows no hover style: the link under the mouse is recoloured in the document.
    QTextDocument *doc = htt->document();
    struct Link {
        int from, to;
        bool hot;
    };
    QList<Link> links;
    // Ranges are collected first and edited in a second pass, so the fragment iteration never runs
    // over a document that is being changed.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat current = fragment.charFormat();
            // A link is hot only when its href equals the hovered URL; with an empty URL, no link
            // is hot.
            if (current.isAnchor())
                links.append({fragment.position(), fragment.position() + fragment.length(),
                              !hovered.isEmpty() && QUrl(current.anchorHref()) == hovered});
        }
    }
    QTextCursor cursor(doc);
    // All of the format merges form one edit block, so the document records them as a single
    // change.
    cursor.beginEditBlock();
    for (const Link &l : links) {
        QTextCharFormat f;
        f.setForeground(l.hot ? rgbColor(0xE60000) : rgbColor(0x015CB8));
        f.setFontUnderline(l.hot);
        cursor.setPosition(l.from);
        cursor.setPosition(l.to, QTextCursor::KeepAnchor);
        // mergeCharFormat changes only the colour and the underline and keeps the anchor
        // properties of each range.
        cursor.mergeCharFormat(f);
    }
    cursor.endEditBlock();
}
