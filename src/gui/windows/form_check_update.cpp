/*
 * Shows the installed version, the latest version and a read-only status box whose text and
 * colours describe an update check. Open clears the status and starts a one-second single-shot
 * timer that triggers Check now. actCheckNowExecute then starts a download of the version file,
 * and its finished signal reaches onDownloaded. onDownloaded shows the reply, has
 * EvaluateVersionFile judge it, sets the label, colours and download button from the outcome, and
 * emits checkFinished. While a download is running, further checks return at once. m_strings keeps
 * pointing at the strings passed last, so they must outlive the window.
 */
#include "gui/windows/form_check_update.h"

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "gui/conversion/ui_services.h"
#include "gui/windows/window_support.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The version file URL is taken from the settings once; setVersionFileUrl can change it later.
TFormCheckUpdate::TFormCheckUpdate(const TAppParams &params, const TAppStrings &strings, QWidget *parent)
    : QDialog(parent)
    , m_strings(&strings)
    , m_versionFileUrl(VersionFileUrl(params))
{
    setObjectName(u"FormCheckUpdate"_s);
    prepareAuxWindow(this);
    resize(480, 280);

    // Builds a bold label whose text can be selected with the mouse, for the version values.
    auto bold = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblUserVersionCaption = new QLabel(this);
    lblUserVersionCaption->setObjectName(u"lblUserVersionCaption"_s);
    lblUserVersion = bold(u"lblUserVersion"_s);
    // The installed version never changes, so it is set only here, unlike the latest version.
    lblUserVersion->setText(QString::fromUtf16(AppVersion));
    lblLatestVersionCaption = new QLabel(this);
    lblLatestVersionCaption->setObjectName(u"lblLatestVersionCaption"_s);
    lblLatestVersion = bold(u"lblLatestVersion"_s);

    auto *versions = new QGridLayout;
    versions->addWidget(lblUserVersionCaption, 0, 0);
    versions->addWidget(lblUserVersion, 0, 1);
    versions->addWidget(lblLatestVersionCaption, 1, 0);
    versions->addWidget(lblLatestVersion, 1, 1);
    versions->setColumnStretch(1, 1);

    me = new QPlainTextEdit(this);
    me->setObjectName(u"me"_s);
    me->setReadOnly(true);
    me->setFont(monospaceFont(params));
    me->setAutoFillBackground(true);

    actCheckNow = new QAction(this);
    actCheckNow->setObjectName(u"actCheckNow"_s);
    actGoToDownloadPage = new QAction(this);
    actGoToDownloadPage->setObjectName(u"actGoToDownloadPage"_s);
    actClose = new QAction(this);
    actClose->setObjectName(u"actClose"_s);
    connect(actCheckNow, &QAction::triggered, this, &TFormCheckUpdate::actCheckNowExecute);
    connect(actGoToDownloadPage, &QAction::triggered, this, &TFormCheckUpdate::actGoToDownloadPageExecute);
    connect(actClose, &QAction::triggered, this, &QDialog::close);

    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const QString &name, QAction *a) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        // No button becomes the default, so Enter in the window does not press one.
        b->setAutoDefault(false);
        bindButtonToAction(b, a);
        bar->addWidget(b);
        return b;
    };
    button(u"btnCheckNow"_s, actCheckNow);
    button(u"btnDownload"_s, actGoToDownloadPage);
    bar->addStretch(1);
    button(u"btnClose"_s, actClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(me, 1);
    layout->addLayout(bar);

    tmCheckUpdate.setObjectName(u"tmCheckUpdate"_s);
    // One check, started one second after Open; it does not repeat.
    tmCheckUpdate.setSingleShot(true);
    tmCheckUpdate.setInterval(1000);
    connect(&tmCheckUpdate, &QTimer::timeout, this, [this] {
        tmCheckUpdate.stop();
        // The timer goes through the same action as a click, so both paths share
        // actCheckNowExecute's guard.
        actCheckNow->trigger();
    });
    connect(&m_download, &TTextDownload::finished, this, &TFormCheckUpdate::onDownloaded);

    // Start-up state: no latest version, no status text, and no download button until an update is
    // found.
    lblLatestVersion->clear();
    me->clear();
    actGoToDownloadPage->setVisible(false);
    SetLang(strings);

    // The colours are set after the widgets exist. None and NoUpdates use the application's text
    // colour, so they follow the theme.
    const QColor windowText = QApplication::palette().color(QPalette::Text);
    StatusNone = {Qt::white, windowText};
    StatusFailed = {rgbColor(0xFADADA), rgbColor(0x4F0B0B)};
    StatusNoUpdates = {Qt::white, windowText};
    StatusUpdateAvailable = {rgbColor(0xE6F0E3), rgbColor(0x1D2F1A)};
    SetStatusColors(StatusNone);
}

void TFormCheckUpdate::SetLang(const TAppStrings &strings)
{
    // The pointer is kept for the messages onDownloaded writes later, in whichever language was
    // set last.
    m_strings = &strings;
    const TCheckUpdateModuleStrings &s = strings.CheckUpdate;
    setWindowTitle(s.Caption);
    // The close text comes from the ToolsInfo strings, not from CheckUpdate.
    actClose->setText(strings.ToolsInfo.actClose);
    actClose->setToolTip(strings.ToolsInfo.actClose);
    lblUserVersionCaption->setText(s.lblUserVersion);
    lblLatestVersionCaption->setText(s.lblLatestVersion);
    actCheckNow->setText(s.CheckNow);
    actCheckNow->setToolTip(s.CheckNow);
    actGoToDownloadPage->setText(s.btnDownload);
    actGoToDownloadPage->setToolTip(s.GoToDownloadPage);
}

void TFormCheckUpdate::SetStatusColors(const TStatusColors &colors)
{
    QPalette pal = me->palette();
    // All three colour groups are set, so the status colours stay when the window is inactive or
    // the box is disabled.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, colors.Background);
        pal.setColor(g, QPalette::Text, colors.Font);
    }
    me->setPalette(pal);
}

void TFormCheckUpdate::ClearStatus()
{
    SetStatusColors(StatusNone);
    me->clear();
    actGoToDownloadPage->setVisible(false);
}

void TFormCheckUpdate::Open()
{
    // Reopening the window clears the old result and restarts the one-second wait.
    ClearStatus();
    tmCheckUpdate.start();
    show();
    raise();
    activateWindow();
}

void TFormCheckUpdate::actCheckNowExecute()
{
    // A click during a running download is ignored, not queued.
    if (m_download.isRunning())
        return;
    // Stopping the timer here means a click before the second has passed does not lead to a second
    // check.
    tmCheckUpdate.stop();
    ClearStatus();
    // The button stays disabled until onDownloaded enables it again, whatever the outcome.
    actCheckNow->setEnabled(false);
    lblLatestVersion->clear();
    setStatusText(FormatLangStr(m_strings->CheckUpdate.CheckingUpdates));
    m_download.start(m_versionFileUrl);
}

void TFormCheckUpdate::onDownloaded(const QString &text)
{
    const TCheckUpdateModuleStrings &s = m_strings->CheckUpdate;
    // What the server sent goes below the waiting message before it is judged.
    if (!text.isEmpty()) {
        static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
        // Line endings are normalised, so "a\r\nb" is shown as "a\nb". An empty reply adds nothing
        // and is only judged.
        setStatusText(FormatLangStr(s.CheckingUpdates) + u'\n' + text.split(lineBreak).join(u'\n'));
    }
    // Every outcome below replaces the status text, so the raw reply shown above stays visible
    // only until the result is written.
    const TUpdateCheckOutcome out = EvaluateVersionFile(text);
    switch (out.Result) {
    case TUpdateCheckResult::ConnectionFailed:
        setStatusText(FormatLangStr(s.ConnectionFailed));
        SetStatusColors(StatusFailed);
        break;
    case TUpdateCheckResult::CannotCheck:
        setStatusText(FormatLangStr(s.CannotCheck));
        SetStatusColors(StatusFailed);
        break;
    case TUpdateCheckResult::UpdateAvailable:
        lblLatestVersion->setText(out.LastVersion);
        SetStatusColors(StatusUpdateAvailable);
        setStatusText(FormatLangStr(s.UpdatesAvailable) + u"\n\nLatestVersion="_s + out.LastVersion +
                      u"\nReleaseDate="_s + out.ReleaseDate);
        actGoToDownloadPage->setVisible(true);
        break;
    case TUpdateCheckResult::NoUpdates:
        lblLatestVersion->setText(out.LastVersion);
        SetStatusColors(StatusNoUpdates);
        setStatusText(FormatLangStr(s.NoUpdates));
        break;
    }
    actCheckNow->setEnabled(true);
    Q_EMIT checkFinished(out.Result);
}

void TFormCheckUpdate::actGoToDownloadPageExecute()
{
    // The download page address is derived from the version file's URL, so a changed version file
    // URL moves it too.
    OpenWebPage(this, DownloadPageUrl(m_versionFileUrl), TUiServices::standard(), m_strings->Main.NoWebBrowser);
}

void TFormCheckUpdate::setStatusText(const QString &text)
{
    me->setPlainText(text);
}
