/*
 * Holds the parts of the update check that need no window: choosing the version file's address,
 * downloading and decoding it, and judging it. TTextDownload runs one GET at a time. The reply's
 * readyRead and finished signals and a single-shot deadline timer all lead to complete().
 * complete() clears m_reply first, so whichever fires first reports and the later ones return
 * early. EvaluateVersionFile then reads the text as INI, and CompareVersions decides.
 */
#include "core/app/update_check.h"

#include "core/app/app_params.h"
#include "core/ini/ini_file.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Only http or https with a host passes, so a file URL or a bare path in the settings falls
    // back to the default.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http"_s || scheme == u"https"_s);
}

// A version part: its leading digits (without leading zeros) and the rest.
struct VersionPart {
    QString digits;
    QString rest;
};

VersionPart splitPart(const QString &part)
{
    const QString t = part.trimmed();
    qsizetype n = 0;
    // Only ASCII digits count, since compareDigits orders digit strings by length and then by
    // character code.
    while (n < t.size() && t.at(n).isDigit() && t.at(n).unicode() < 128)
        ++n;
    QString digits = t.left(n);
    // "007" becomes "7"; a part that is all zeros or has no digits becomes "0", so "", "0" and
    // "00" are equal.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = u"0"_s;
    return {digits, t.mid(n)};
}

// Digit strings of any length compare as numbers without overflowing an integer.
int compareDigits(const QString &a, const QString &b)
{
    // Without leading zeros, a longer string is a larger number: "17" beats "2" by length, and
    // "17" against "18" is decided by the text.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool isLoopback(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host == u"localhost"_s)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QUrl VersionFileUrl(const TAppParams &p)
{
    if (!p.IniName.isEmpty()) {
        const IniFile ini(p.IniName);
        // StrictMode turns malformed text into an invalid URL, which isWebUrl rejects.
        const QUrl configured(ini.readString(u"MAIN"_s, QString::fromUtf16(VersionFileUrlKey)), QUrl::StrictMode);
        if (isWebUrl(configured))
            return configured;
    }
    return QUrl(QString::fromUtf16(DefaultVersionFileUrl));
}

QUrl DownloadPageUrl(const QUrl &versionFileUrl)
{
    // Resolving "." drops the file name: ".../products/halvex/ver.ini" gives
    // ".../products/halvex/".
    return versionFileUrl.resolved(QUrl(u"."_s));
}

int CompareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(u'.');
    const QStringList pb = b.trimmed().split(u'.');
    const qsizetype count = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < count; ++i) {
        // "1.2" against "1.17": 2 and 17 differ in length, so -1. "1.2" against "1.2.0": the
        // missing part splits to digits "0", so they are equal.
        const VersionPart x = splitPart(i < pa.size() ? pa.at(i) : QString());
        const VersionPart y = splitPart(i < pb.size() ? pb.at(i) : QString());
        if (const int c = compareDigits(x.digits, y.digits); c != 0)
            return c;
        // The rest decides only when the numbers tie: "2a" < "2b", and "2" < "2a" because an empty
        // rest sorts first.
        if (const int c = x.rest.compare(y.rest, Qt::CaseInsensitive); c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

QString DecodeVersionFileBytes(const QByteArray &bytes)
{
    QByteArray b = bytes.left(MaxVersionFileBytes);
    // Nothing after the first zero byte reaches the text.
    if (const qsizetype zero = b.indexOf('\0'); zero >= 0)
        b.truncate(zero);
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    return QString::fromUtf8(b);
}

TUpdateCheckOutcome EvaluateVersionFile(const QString &text, const QString &ownVersion)
{
    TUpdateCheckOutcome out;
    // An empty text keeps the default ConnectionFailed.
    if (text.isEmpty())
        return out;
    out.Result = TUpdateCheckResult::CannotCheck;
    const IniFile ini = IniFile::fromText(text);
    const QString section = u"VersionInfo"_s;
    if (!ini.sectionExists(section))
        return out;
    const QString last = ini.readString(section, u"LastVersion"_s);
    if (last.isEmpty())
        return out;
    out.LastVersion = last;
    out.ReleaseDate = ini.readString(section, u"ReleaseDate"_s);
    // An own version that is equal or newer gives NoUpdates.
    out.Result =
        CompareVersions(last, ownVersion) > 0 ? TUpdateCheckResult::UpdateAvailable : TUpdateCheckResult::NoUpdates;
    return out;
}

TTextDownload::TTextDownload(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    // The deadline reports an empty text even when part of the body has arrived.
    connect(&m_deadline, &QTimer::timeout, this, [this] { complete(false); });
}

TTextDownload::~TTextDownload()
{
    if (m_reply) {
        // Disconnecting first keeps the finished signal of the aborted reply from reaching this
        // object while it is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void TTextDownload::start(const QUrl &url)
{
    if (m_reply) {
        QNetworkReply *old = m_reply;
        m_reply = nullptr;
        old->disconnect(this);
        old->abort();
        // deleteLater, since the old reply may still be in one of its own signals.
        old->deleteLater();
    }
    m_data.clear();

    // The system's proxy settings, except for this machine, which no proxy can reach for us.
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (!isLoopback(url)) {
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        if (!proxies.isEmpty())
            proxy = proxies.first();
    }
    m_manager->setProxy(proxy);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromUtf16(UpdateUserAgent));
    request.setRawHeader("Accept", "*/*");
    // Always from the server: a cached old version file would hide a new release.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The transfer timeout reacts to a stalled transfer; m_deadline limits the whole request.
    request.setTransferTimeout(m_timeoutMs);

    m_reply = m_manager->get(request);
    connect(m_reply, &QIODevice::readyRead, this, &TTextDownload::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        readAvailable();
        // readAvailable may already have called complete() at the size limit, which cleared
        // m_reply.
        if (!m_reply)
            return;
        // An answer of the server (with a status) counts, even an error page; a failure to reach it
        // does not.
        const bool answered = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        complete(answered);
    });
    m_deadline.start(m_timeoutMs);
}

void TTextDownload::readAvailable()
{
    if (!m_reply)
        return;
    // With 1000 bytes held, room is 24, so m_data never grows past MaxVersionFileBytes.
    const qint64 room = MaxVersionFileBytes - m_data.size();
    if (room > 0)
        m_data.append(m_reply->read(room));
    if (m_data.size() >= MaxVersionFileBytes)
        complete(true); // the rest is of no interest
}

void TTextDownload::complete(bool readSomething)
{
    // Stopped first, so a later timeout cannot report a second time.
    m_deadline.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // m_reply is cleared before abort(), so any signal the abort raises finds no reply and
        // returns.
        m_reply = nullptr;
        reply->disconnect(this);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    } else {
        return; // already reported
    }
    // A failed or timed-out request gives an empty text even when some bytes arrived.
    const QString text = readSomething ? DecodeVersionFileBytes(m_data) : QString();
    m_data.clear();
    Q_EMIT finished(text);
}
