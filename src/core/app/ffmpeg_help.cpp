/*
 * Finds or produces a file holding the encoder's long help text. EnsureFFmpegHelpFile tries the
 * file beside the tool first. It then tries a cache file whose name FFmpegHelpCacheFile derives
 * from the tool's path, size and modification time. Only when neither exists does it run the tool
 * with "-hide_banner -h long" and save the output there.
 */
#include "core/app/ffmpeg_help.h"

#include "core/support/child_process.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

using namespace Qt::StringLiterals;

QString FFmpegHelpFileBesideTool(const QString &ffmpegExe)
{
    return QFileInfo(ffmpegExe).absolutePath() + u"/ffmpeg_HELP_long.txt"_s;
}

QString FFmpegHelpCacheFile(const QString &ffmpegExe, const QString &cacheDir)
{
    const QFileInfo tool(ffmpegExe);
    // The key looks like "/opt/ff/ffmpeg|81234567|<ms since epoch>"; a replaced tool changes its
    // size or date, and with it the file name.
    const QString key = tool.absoluteFilePath() + u'|' + QString::number(tool.size()) + u'|' +
                        QString::number(tool.lastModified().toMSecsSinceEpoch());
    // Only the first 12 hex digits of the SHA-1 are kept, so names look like "ffmpeg_HELP_long-<12
    // hex>.txt".
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(cacheDir).filePath(u"ffmpeg_HELP_long-"_s + QString::fromLatin1(hash) + u".txt"_s);
}

QString EnsureFFmpegHelpFile(const QString &ffmpegExe, const QString &cacheDir, int timeoutMs)
{
    if (ffmpegExe.isEmpty() || !QFileInfo(ffmpegExe).isFile())
        return {};
    const QString beside = FFmpegHelpFileBesideTool(ffmpegExe);
    if (QFileInfo(beside).isFile())
        return beside;
    const QString cached = FFmpegHelpCacheFile(ffmpegExe, cacheDir);
    if (QFileInfo(cached).isFile())
        return cached;

    QProcess proc;
    proc.setProgram(ffmpegExe);
    proc.setArguments({u"-hide_banner"_s, u"-h"_s, u"long"_s});
    // Merged channels, so help text printed on stderr is captured along with stdout.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    if (!RunToEnd(proc, timeoutMs) || proc.exitCode() != 0)
        return {};
    const QByteArray text = proc.readAll();
    // Blank output is not cached, so a later call runs the tool again.
    if (text.trimmed().isEmpty())
        return {};
    if (!QDir().mkpath(cacheDir))
        return {};
    // Written whole or not at all: a half-written file would be taken as the help next time.
    QSaveFile out(cached);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return {};
    return cached;
}
