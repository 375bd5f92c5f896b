// The update check without a window: the version file's address, the request, the version file and
// the comparison of versions.
#pragma once

#include "core/app/web_links.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
struct TAppParams;

// The program's own version, as the update check compares it.
inline constexpr auto AppVersion = u"1.17";

inline constexpr auto DefaultVersionFileUrl = WebVersionFile;
// Key in section MAIN of the settings file that may point the check at another version file.
inline constexpr auto VersionFileUrlKey = u"UpdateCheckUrl";
inline constexpr auto UpdateUserAgent = u"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)";
// Only this much of the version file is read; a version file is a few lines.
inline constexpr int MaxVersionFileBytes = 1024;

// The version file's address: the settings file's UpdateCheckUrl when it is an http or https address,
// otherwise DefaultVersionFileUrl.
QUrl VersionFileUrl(const TAppParams &p);
// The download page: the folder that holds the version file.
QUrl DownloadPageUrl(const QUrl &versionFileUrl);

// Compares dot-separated versions part by part as numbers ("1.2" < "1.17" < "1.18"); a missing part
// counts as 0. Within a part the leading digits count first, then what follows them as text.
// Returns <0, 0 or >0.
int CompareVersions(const QString &a, const QString &b);

// The bytes read turned into text: at most MaxVersionFileBytes, up to the first zero byte, UTF-8
// (the 8-bit code page here) with a byte-order mark dropped.
QString DecodeVersionFileBytes(const QByteArray &bytes);

enum class TUpdateCheckResult { ConnectionFailed, CannotCheck, NoUpdates, UpdateAvailable };

struct TUpdateCheckOutcome {
    TUpdateCheckResult Result = TUpdateCheckResult::ConnectionFailed;
    QString LastVersion; // "LastVersion" of section "VersionInfo"; set for NoUpdates and UpdateAvailable
    QString ReleaseDate; // "ReleaseDate" of the same section, empty when missing
};

// Judges the text read: empty means nothing could be read; without section "VersionInfo" or with an
// empty "LastVersion" it cannot be used; otherwise the versions decide.
TUpdateCheckOutcome EvaluateVersionFile(const QString &text,
                                        const QString &ownVersion = QString::fromUtf16(AppVersion));

// One HTTP GET of a small text, asynchronous: finished() carries at most MaxVersionFileBytes of the
// body as text, or an empty text when nothing could be read (no connection, refused, time limit).
// The body of an HTTP error page counts as read: it is the caller's to judge.
class TTextDownload final : public QObject
{
    Q_OBJECT
public:
    explicit TTextDownload(QObject *parent = nullptr);
    ~TTextDownload() override;

    // The whole request ends after this time with an empty text.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Starts the request; a request still running is abandoned first (it reports nothing).
    void start(const QUrl &url);
    bool isRunning() const { return m_reply != nullptr; }

Q_SIGNALS:
    void finished(const QString &text);

private:
    void readAvailable();
    void complete(bool readSomething);

    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_data;
    int m_timeoutMs = 15000;
};
