// The update check window: asks the product's site for the newest version and offers its download page.
#pragma once

#include "core/app/update_check.h"

#include <QColor>
#include <QDialog>
#include <QTimer>
#include <QUrl>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TAppStrings;
struct TAppParams;

struct TStatusColors {
    QColor Background;
    QColor Font;
};

class TFormCheckUpdate final : public QDialog
{
    Q_OBJECT
public:
    TFormCheckUpdate(const TAppParams &params, const TAppStrings &strings, QWidget *parent = nullptr);

    void SetLang(const TAppStrings &strings);
    void SetStatusColors(const TStatusColors &colors);
    void ClearStatus();

    // The main window's "Check for updates...": a clean status, the check a second later, the window shown.
    void Open();
    // "Check now": one check; checkFinished() reports its end.
    void actCheckNowExecute();
    void actGoToDownloadPageExecute();

    // Where the version file lies (the settings' address unless set here) and the request's time limit.
    void setVersionFileUrl(const QUrl &url) { m_versionFileUrl = url; }
    QUrl versionFileUrl() const { return m_versionFileUrl; }
    void setRequestTimeout(int ms) { m_download.setTimeout(ms); }

    TStatusColors StatusNone, StatusFailed, StatusNoUpdates, StatusUpdateAvailable;

Q_SIGNALS:
    void checkFinished(TUpdateCheckResult result);

private:
    void onDownloaded(const QString &text);
    void setStatusText(const QString &text);

    const TAppStrings *m_strings;
    QUrl m_versionFileUrl;
    TTextDownload m_download;
    QTimer tmCheckUpdate;

    QLabel *lblUserVersionCaption = nullptr, *lblUserVersion = nullptr;
    QLabel *lblLatestVersionCaption = nullptr, *lblLatestVersion = nullptr;
    QPlainTextEdit *me = nullptr;
    QAction *actCheckNow = nullptr, *actGoToDownloadPage = nullptr, *actClose = nullptr;
};
