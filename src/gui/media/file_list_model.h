// The file list: one row per input file with the analysis results spread over its columns.
#pragma once

#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/persistence/settings_file.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QStringList>

class TAppStrings;

// The list's columns are the grid columns of the settings file (one list, in core); the model and the
// view address them by their logical index.
inline constexpr int colNo = int(TGridColumn::colNo);
inline constexpr int colActive = int(TGridColumn::colActive);
inline constexpr int colIcon = int(TGridColumn::colIcon);
inline constexpr int colFileName = int(TGridColumn::colFileName);
inline constexpr int colDirectory = int(TGridColumn::colDirectory);
inline constexpr int colSize = int(TGridColumn::colSize);
inline constexpr int colDuration = int(TGridColumn::colDuration);
inline constexpr int colVideo = int(TGridColumn::colVideo);
inline constexpr int colVideoCodec = int(TGridColumn::colVideoCodec);
inline constexpr int colVideoCodecID = int(TGridColumn::colVideoCodecID);
inline constexpr int colVideoProfile = int(TGridColumn::colVideoProfile);
inline constexpr int colVideoBitrate = int(TGridColumn::colVideoBitrate);
inline constexpr int colVideoWidth = int(TGridColumn::colVideoWidth);
inline constexpr int colVideoHeight = int(TGridColumn::colVideoHeight);
inline constexpr int colVideoResolution = int(TGridColumn::colVideoResolution);
inline constexpr int colVideoDisplayAspect = int(TGridColumn::colVideoDisplayAspect);
inline constexpr int colVideoFPS = int(TGridColumn::colVideoFPS);
inline constexpr int colVideoBpp = int(TGridColumn::colVideoBpp);
inline constexpr int colVideoScanType = int(TGridColumn::colVideoScanType);
inline constexpr int colVideoStreamSize = int(TGridColumn::colVideoStreamSize);
inline constexpr int colAudio = int(TGridColumn::colAudio);
inline constexpr int colAudioCodec = int(TGridColumn::colAudioCodec);
inline constexpr int colAudioCodecID = int(TGridColumn::colAudioCodecID);
inline constexpr int colAudioProfile = int(TGridColumn::colAudioProfile);
inline constexpr int colAudioBitrate = int(TGridColumn::colAudioBitrate);
inline constexpr int colAudioChannels = int(TGridColumn::colAudioChannels);
inline constexpr int colAudioSampling = int(TGridColumn::colAudioSampling);
inline constexpr int colAudioStreamSize = int(TGridColumn::colAudioStreamSize);
inline constexpr int colStatus = int(TGridColumn::colStatus);
inline constexpr int FileListColumnCount = GridColumnCount;

// The column's own name ("colNo", ...), used for the column actions.
QString FileListColumnName(int column);
// The column's visibility action: "actColStatusVisible" for colStatus.
QString ColumnVisibleActionName(int column);
// Visible when the list is first shown.
bool FileListColumnVisibleByDefault(int column);

// The stored values of one row; what a cell shows is derived from them when it is painted.
struct TFileListRow {
    quint64 Id = 0; // stable while rows move, so late analysis results find their row
    int No = 0;
    bool Checked = true;
    QString FileName;
    QString Directory;
    qint64 Size = -1;
    double Duration = 0;
    QString Video, VideoCodec, VideoCodecID, VideoProfile;
    qint32 VideoBitrate = 0;
    int VideoWidth = 0, VideoHeight = 0;
    QString VideoResolution, VideoDisplayAspect;
    double VideoFPS = 0, VideoBpp = 0;
    QString VideoScanType;
    qint64 VideoStreamSize = 0;
    // The analysis' own words behind the texts of the current language, for a change of language.
    QString VideoScanTypeFound, AudioSummaryFound;
    bool HasAudioSummary = false;
    QString Audio, AudioCodec, AudioCodecID, AudioProfile;
    qint32 AudioBitrate = 0;
    int AudioChannels = 0;
    qint32 AudioSampling = 0;
    qint64 AudioStreamSize = 0;
    QString Status;
    QColor StatusColor; // the batch's colour of the status text; invalid: the row's colour
    // The string-table entry the status was made of, and what followed it (" (1)" after "Error"), so
    // that the status follows a change of language; null for a text of no entry.
    QString TMainModuleStrings::*StatusText = nullptr;
    QString StatusSuffix;
};

// Row, checked and selected counts of the list.
struct TGridInfo {
    qint32 RowCount = 0;
    qint32 CheckedCount = 0;
    qint32 UncheckedCount = 0;
    qint32 SelectedCount = 0;
    qint32 SelectedCheckedCount = 0;
    qint32 SelectedUncheckedCount = 0;
};
inline void InitGridInfo(TGridInfo &gi)
{
    gi = TGridInfo{};
}

// Fills the analysis columns of a row from a file's analysis (the first video and audio stream).
void FillRowFromFileInfo(TFileListRow &row, const TVideoFileInfo &vfi, const TAppStrings &strings);

// The footer texts of the columns that have one (empty for the others), over the checked rows.
QStringList CalcFooterTexts(const QList<TFileListRow> &rows, const TAppStrings &strings);

class TFileListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TFileListModel(const TAppStrings &strings, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    const TFileListRow &row(int r) const { return m_rows.at(r); }
    const QList<TFileListRow> &rows() const { return m_rows; }
    int checkedCount() const { return m_checkedCount; }
    bool isValidRowIndex(int r) const { return r >= 0 && r < m_rows.size(); }
    int rowOfId(quint64 id) const; // -1 when the row is gone

    // Appends a row for an existing file and returns its id; the caller has checked the rest.
    quint64 appendFile(const QString &fullPath, qint64 size, bool checked);
    struct TNewFile {
        QString FullPath;
        qint64 Size = -1;
        bool Checked = true;
    };
    // Several rows in one model change; returns their ids in order.
    QList<quint64> appendFiles(const QList<TNewFile> &files);
    bool isFileOnList(const QString &fullPath) const;
    void setFileInfo(quint64 id, const TVideoFileInfo &vfi);
    // The batch's status of a row, in the colour of success or failure.
    void setStatus(int r, const QString &status, const QColor &color = {});
    QString fullFileName(int r) const;
    QString directory(int r) const;
    QString shortFileName(int r) const;

    void setChecked(const QList<int> &rowsToSet, bool checked);
    void setAllChecked(bool checked);
    void invertChecked();
    void removeChecked();
    void removeRowList(QList<int> rows); // by row index, in any order
    void clear();
    void renumber();
    void moveRowsTo(QList<int> rowsToMove, int destination);

    // Header texts and the "Ready" status of new rows follow the language.
    void retranslate();

Q_SIGNALS:
    void checkedChanged();

private:
    QVariant displayText(const TFileListRow &r, int column) const;
    QVariant sortKey(const TFileListRow &r, int column) const;
    void rebuildIndex();
    // File names differ by case on this system: folding case would refuse a second, different file.
    static QString pathKey(const QString &fullPath) { return fullPath; }

    const TAppStrings &m_strings;
    QList<TFileListRow> m_rows;
    QSet<QString> m_paths;         // full paths, for the duplicate test
    QHash<quint64, int> m_rowOfId; // rebuilt after moves and removals
    quint64 m_nextId = 1;
    int m_checkedCount = 0;
    QFileIconProvider m_iconProvider;
    mutable QHash<QString, QIcon> m_iconOfSuffix; // the shell gives one icon per file type
};
