// Analyses already made, for the same file unchanged: the batch's analysis before each file reuses the
// file list's analysis of the same kind instead of running the tool again.
#pragma once

#include "core/media/video_file_info.h"

#include <QHash>
#include <QMutex>
#include <QString>

struct TAppParams;

enum class TAnalysisKind { akQuick, akFull, akFFmpeg };

// What tells that a file is unchanged: its size and its modification time to the nanosecond.
struct TFileStamp {
    qint64 Size = -1; // -1: the file could not be read
    qint64 MTimeNs = 0;
    bool isValid() const { return Size >= 0; }
    bool operator==(const TFileStamp &) const = default;
};
TFileStamp FileStamp(const QString &fileName);

// Thread-safe; the worker threads of the list and of the batch share one.
class TAnalysisCache
{
public:
    // True (with the record) when an analysis of `kind` by the same tools exists for the file as it is now.
    bool find(const QString &fileName, TAnalysisKind kind, const QString &tools, TVideoFileInfo &vfi) const;
    // Keeps the record when the file still has the stamp it had before the analysis began (a file that
    // changed meanwhile may have been read half old, half new).
    void store(const QString &fileName, TAnalysisKind kind, const QString &tools, const TFileStamp &before,
               const TVideoFileInfo &vfi);
    void clear();
    int size() const;

    // Beyond this many records the oldest quarter goes.
    static constexpr int MaxEntries = 4000;

    static TAnalysisCache &shared();

private:
    struct Entry {
        TFileStamp Stamp;
        TVideoFileInfo Info;
        quint64 Serial = 0;
    };
    static QString key(const QString &fileName, TAnalysisKind kind, const QString &tools);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    quint64 m_serial = 0;
};

// AnalyzeWithFFmpeg through a cache (the shared one by default): a hit runs no tool. The key holds both
// tools' paths, since another FFmpeg or MediaInfo may read the file differently.
bool AnalyzeWithFFmpegCached(const QString &fileName, TVideoFileInfo &vfi, TAppParams &p,
                             TAnalysisCache &cache = TAnalysisCache::shared());
