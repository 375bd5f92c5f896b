// The about window: name, version, licence, author, links, the external tools and the projects used.
#pragma once

#include "core/app/web_links.h"

#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <QUrl>

class QAction;
class QTextBrowser;
class TAppStrings;
struct TAppParams;

// The about text's template: placeholders "%NAME%" stand for the values below.
extern const QString httText;

// The template with its placeholders filled (without case): "%APP_URL%" everywhere, each other
// placeholder at its first place. donation: the about table's Donation text; the versions are those of
// the tools in use ("MediaInfo " goes before the MediaInfo version).
QString FillAboutText(const QString &tmpl, const QString &donation, const QString &ffmpegVersion,
                      const QString &mediaInfoVersion);

// What the about window shows for a tool that was not found.
QString ToolNotFoundText();

inline constexpr auto AboutHomePage = WebHomePage;
inline constexpr auto AboutDonationPage = WebDonationPage;

class TFormAbout final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAbout(const TAppStrings &strings, QWidget *parent = nullptr);

    // The caption and the text again, in the new language.
    void SetLang(const TAppStrings &strings);
    // The main window's "About..." shortcut, so that the key that opens the window closes it too.
    void setCloseShortcut(const QKeySequence &shortcut);
    QString aboutHtml() const { return m_html; }
    // Looks up both tools as a conversion would and asks them their versions (in a worker thread);
    // toolVersionsShown() follows.
    void ShowToolVersions(const TAppParams &params);

Q_SIGNALS:
    void toolVersionsShown();
    // A link was clicked; the window has asked the system to open it.
    void linkOpened(const QUrl &url);

private:
    void styleLinks(const QUrl &hovered);

    void fill();

    QString m_html;
    QString m_donation;
    QString m_ffmpegVersion;
    QString m_mediaInfoVersion;
    quint64 m_versionRequest = 0;
    QTextBrowser *htt = nullptr;
    QAction *actClose = nullptr;
};
