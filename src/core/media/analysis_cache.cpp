/*
 * Remembers video-analysis results per file, kind and pair of tool paths, with one mutex guarding
 * the map. FileStamp reduces a file to its size and nanosecond modification time. find returns a
 * record only while that stamp still matches, and store accepts a record only when the file kept
 * the stamp taken before analysing. AnalyzeWithFFmpegCached runs these steps in order: look up,
 * stamp, analyse, store.
 */
#include "core/media/analysis_cache.h"

#include "core/app/app_params.h"
#include "core/media/file_analysis.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

TFileStamp FileStamp(const QString &fileName)
{
    struct stat st {
    };
    // An empty name, a failed stat or anything but a regular file gives the invalid stamp with
    // Size -1.
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Example: 5 s and 7 ns give an MTimeNs of 5000000007.
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

QString TAnalysisCache::key(const QString &fileName, TAnalysisKind kind, const QString &tools)
{
    // Using the absolute path lets a relative and an absolute name of one file share a record.
    return QString::number(int(kind)) + u'\n' + tools + u'\n' + QFileInfo(fileName).absoluteFilePath();
}

bool TAnalysisCache::find(const QString &fileName, TAnalysisKind kind, const QString &tools, TVideoFileInfo &vfi) const
{
    // The stat happens before the lock is taken.
    const TFileStamp now = FileStamp(fileName);
    if (!now.isValid())
        return false;
    const QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(key(fileName, kind, tools));
    // A stale record stays until a store replaces it or eviction drops it. A hit leaves Serial as
    // it is, so eviction goes by when a record was stored, not when it was used.
    if (it == m_entries.cend() || !(it->Stamp == now))
        return false;
    vfi = it->Info;
    return true;
}

void TAnalysisCache::store(const QString &fileName, TAnalysisKind kind, const QString &tools, const TFileStamp &before,
                           const TVideoFileInfo &vfi)
{
    if (!before.isValid() || !(FileStamp(fileName) == before))
        return;
    const QMutexLocker lock(&m_mutex);
    if (m_entries.size() >= MaxEntries) {
        QList<quint64> serials;
        serials.reserve(m_entries.size());
        for (const Entry &e : std::as_const(m_entries))
            serials.append(e.Serial);
        // Example at 4000 records: the serial at sorted position 1000 becomes the limit. Since
        // serials are distinct, the 1001 records at or below it go, leaving 2999 before the
        // insert.
        std::nth_element(serials.begin(), serials.begin() + serials.size() / 4, serials.end());
        const quint64 limit = serials.at(serials.size() / 4);
        m_entries.removeIf([limit](const QHash<QString, Entry>::iterator &e) { return e->Serial <= limit; });
    }
    m_entries.insert(key(fileName, kind, tools), Entry{before, vfi, ++m_serial});
}

void TAnalysisCache::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

int TAnalysisCache::size() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

TAnalysisCache &TAnalysisCache::shared()
{
    static TAnalysisCache cache;
    return cache;
}

bool AnalyzeWithFFmpegCached(const QString &fileName, TVideoFileInfo &vfi, TAppParams &p, TAnalysisCache &cache)
{
    const QString ffmpeg = GetFFmpegExe(p);
    const QString mediaInfo = GetMediaInfoDll(p);
    const QString tools = ffmpeg + u'|' + mediaInfo;
    if (cache.find(fileName, TAnalysisKind::akFFmpeg, tools, vfi))
        return true;
    // The stamp is taken before the run so that a file changed during analysis fails store's
    // check. Failed analyses are not stored and run again next time.
    const TFileStamp before = FileStamp(fileName);
    const bool ok = AnalyzeWithFFmpeg(fileName, ffmpeg, mediaInfo, vfi, AnalysisDeadline(p));
    if (ok)
        cache.store(fileName, TAnalysisKind::akFFmpeg, tools, before, vfi);
    return ok;
}
