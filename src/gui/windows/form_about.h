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

// The about text's template: placeholders "%NAME%" stand for the values below.
extern const QString httText;

// The template with its placeholders filled (without case): "%APP_URL%" everywhere, each other
// placeholder at its first place. donation: the about table's Donation text.
QString FillAboutText(const QString &tmpl, const QString &donation);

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

Q_SIGNALS:
    // A link was clicked; the window has asked the system to open it.
    void linkOpened(const QUrl &url);

private:
    void styleLinks(const QUrl &hovered);

    QString m_html;
    QTextBrowser *htt = nullptr;
    QAction *actClose = nullptr;
};
