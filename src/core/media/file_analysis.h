// Analysing a media file with the MediaInfo library, with FFmpeg, or as the file list's option chooses.
// Every analysis blocks (FFmpeg runs as a child process): call them from worker threads, never from a
// GUI thread. A worker should get its own copy of TAppParams, since the tool lookup writes to it.
#pragma once

#include "core/app/app_params.h"
#include "core/media/video_file_info.h"

#include <QList>
#include <QPair>

#include <functional>

struct TAppParams;
enum class TFileAnalysis;

// A value of MediaInfo by stream kind (0 general, 1 video, 2 audio, 3 text, 4 other, 5 image, 6 menu),
// stream number and key name; empty when the library has none.
using MediaInfoGetter = std::function<QString(int kind, int streamNumber, const QString &key)>;

// The conversion rules from MediaInfo's values to the record, over any source of values.
void FillFromMediaInfo(const MediaInfoGetter &get, TVideoFileInfo &vfi);

// The chapters from the menu entries that MediaInfoHandle::chapterEntries gives.
void ApplyMediaInfoChapters(const QList<QPair<QString, QString>> &entries, TVideoFileInfo &vfi);

// "1.25 GiB (95%)" gives "1.25 GB" and 95; a text without "(" is kept whole and the percentage unchanged.
void ApplyStreamSizeString(const QString &text, QString &sizeStr, quint8 &percent);

// Fills the MediaInfo fields of an initialised record. False (record unchanged) when the library is
// missing or cannot be loaded, the file is empty or missing, or the library cannot open it.
bool AnalyzeWithMediaInfo(const QString &fileName, const QString &libraryPath, TVideoFileInfo &vfi);
bool AnalyzeWithMediaInfo(const QString &fileName, TVideoFileInfo &vfi, TAppParams &p);

// The limits of the blocking "ffmpeg -i" run: the whole run, and (when the stall watchdog is on) a
// silence of the stall time.
struct TAnalysisDeadline {
    int TotalMs = DefaultAnalysisTimeoutSec * 1000;
    int SilenceMs = -1; // negative: none
};
// From p.AnalysisTimeoutSec and p.StallTimeoutSec.
TAnalysisDeadline AnalysisDeadline(const TAppParams &p);

// Starts from a fresh record with the file's name and size, reads "ffmpeg -i", then lets MediaInfo
// complete and overwrite it. False when the file or the tool is missing (the record then holds only
// name and size), and when the run passed a limit of `deadline`: it is killed, and the record holds name,
// size and AnalysisProblem ("the analysis (ffmpeg -i) did not end within 60 s").
bool AnalyzeWithFFmpeg(const QString &fileName, const QString &ffmpegExe, const QString &libraryPath,
                       TVideoFileInfo &vfi, const TAnalysisDeadline &deadline = {});
bool AnalyzeWithFFmpeg(const QString &fileName, TVideoFileInfo &vfi, TAppParams &p);

// The file list's choice: faNone only name and size, faQuick MediaInfo, faFull MediaInfo and, when the
// first video stream lacks a bitrate or a frame rate or the file a playing time, FFmpeg. True when an
// analyser produced data.
bool AnalyzeFile(const QString &fileName, TFileAnalysis mode, TVideoFileInfo &vfi, TAppParams &p);
// The same with the tools given; a missing FFmpeg leaves MediaInfo's record as it is.
// An FFmpeg run past its deadline keeps MediaInfo's record and adds its AnalysisProblem.
bool AnalyzeFile(const QString &fileName, TFileAnalysis mode, const QString &ffmpegExe, const QString &libraryPath,
                 TVideoFileInfo &vfi, const TAnalysisDeadline &deadline = {});
