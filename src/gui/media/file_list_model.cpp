/*
 * Keeps one TFileListRow per input file and shows it as a table; each cell's text is derived from
 * the stored values only when the view asks for it. Rows enter through appendFiles, which gives
 * each one an Id. Later analysis results reach their row through setFileInfo, which looks the Id
 * up in m_rowOfId, and batch results arrive through setStatus. Every method that changes Checked
 * flags keeps m_checkedCount in step and emits checkedChanged. Sorting, moving and removing rows
 * rebuild m_rowOfId, and sort and move re-point the persistent indexes by Id. retranslate rebuilds
 * the language-dependent texts from the analysis' own words that each row keeps.
 */
#include "gui/media/file_list_model.h"

#include "core/localization/app_strings.h"
#include "core/support/numbers.h"
#include "core/support/procs.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QPalette>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The internal drag format: mimeData writes the dragged row numbers separated by spaces, so rows 3
// and 1 give "3 1 ".
const char *const kRowsMime = "application/x-halvex-file-list-rows";

// The user's locale without group separators, so that a frame rate of 1234.5 shows as "1234.50"
// rather than "1,234.50". It is used for frame rate, bits per pixel and the footer averages.
QLocale plainLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// Zero or negative means unknown, so the cell stays blank instead of showing "0".
QString positiveInt(qint64 v)
{
    return v > 0 ? IntToStrSep(v) : QString();
}

QString positiveSize(qint64 v)
{
    return v > 0 ? FileSizeToStr(v, u" bytes"_s) : QString();
}

// Columns that sort by value rather than by text; sort adds colActive on its own.
bool isNumericColumn(int column)
{
    switch (column) {
    case colNo:
    case colSize:
    case colDuration:
    case colVideoBitrate:
    case colVideoWidth:
    case colVideoHeight:
    case colVideoFPS:
    case colVideoBpp:
    case colVideoStreamSize:
    case colAudioBitrate:
    case colAudioChannels:
    case colAudioSampling:
    case colAudioStreamSize:
        return true;
    default:
        return false;
    }
}

} // namespace

// An index outside 0..FileListColumnCount-1 gives an empty name rather than reading past the
// table.
QString FileListColumnName(int column)
{
    return column >= 0 && column < FileListColumnCount ? GridColumns()[column].Name : QString();
}

QString ColumnVisibleActionName(int column)
{
    // mid(3) drops the first three characters of the column's name before adding the prefix and
    // suffix.
    return u"actCol"_s + FileListColumnName(column).mid(3) + u"Visible"_s;
}

bool FileListColumnVisibleByDefault(int column)
{
    return column >= 0 && column < FileListColumnCount && GridColumns()[column].DefaultVisible;
}

namespace {
// The texts of a row that are in the current language, from what the analysis found.
void TranslateRow(TFileListRow &row, const TAppStrings &strings)
{
    // The analysis' scan type is compared after trimming and lower-casing, so "Interlaced " still
    // maps to the translated word; any other value is shown lower-cased.
    const QString scan = row.VideoScanTypeFound.trimmed().toLower();
    if (scan == u"interlaced"_s)
        row.VideoScanType = strings.FileInfo.ScanType_Interlaced;
    else if (scan == u"progressive"_s)
        row.VideoScanType = strings.FileInfo.ScanType_Progressive;
    else
        row.VideoScanType = scan;
    // The summary starts from the stored codec and bitrate text, while the channel count is added
    // here in the current language, so each retranslation builds it afresh.
    QString summary = row.AudioSummaryFound;
    // Without an audio stream there is no summary, and Audio keeps what it held.
    if (!row.HasAudioSummary)
        return;
    if (row.AudioChannels > 0)
        summary += u", "_s + strings.FileInfo.lblChannels + u' ' + QString::number(row.AudioChannels);
    // When the codec and bitrate are both empty, the text would begin with ", " before the
    // channels; a separator at either end is removed.
    if (summary.startsWith(u", "_s))
        summary.remove(0, 2);
    if (summary.endsWith(u", "_s))
        summary.chop(2);
    row.Audio = summary;
}
} // namespace

// Only the first video and audio stream are read. A kind of stream the file lacks leaves those
// fields unchanged, which for a new row means their defaults.
void FillRowFromFileInfo(TFileListRow &row, const TVideoFileInfo &vfi, const TAppStrings &strings)
{
    row.Duration = vfi.Duration;
    if (vfi.NumberOfVideoStreams > 0) {
        const TVideoStreamInfo &v = vfi.VideoStreams[0];
        row.VideoCodec = v.Codec;
        row.VideoCodecID = v.CodecID;
        row.VideoProfile = v.Profile;
        // A negative bitrate becomes 0, so both the cell and the summary leave it out.
        row.VideoBitrate = qMax<qint32>(0, v.Bitrate);
        row.VideoWidth = v.Width;
        row.VideoHeight = v.Height;
        row.VideoResolution = v.Width > 0 && v.Height > 0
                                  ? IntToStrSep(qint32(v.Width)) + u" x "_s + IntToStrSep(qint32(v.Height))
                                  : QString();
        row.VideoDisplayAspect = v.DARStr;
        row.VideoFPS = v.FPS;
        row.VideoBpp = v.BitsPerPixel;
        row.VideoScanTypeFound = v.ScanType;
        row.VideoStreamSize = v.StreamSize;

        QString summary = v.Codec;
        const QString bitrate = IntToStrSep(row.VideoBitrate);
        // The formatted text is compared with "0", so a zero bitrate is skipped. For example,
        // codec "AVC" with bitrate 0 and a 1920 by 1080 picture gives the codec followed by only
        // the resolution.
        if (bitrate != u"0"_s)
            summary += u", "_s + bitrate + u" kbit/s"_s;
        if (!row.VideoResolution.isEmpty())
            summary += u", "_s + row.VideoResolution;
        row.Video = summary;
    }
    if (vfi.NumberOfAudioStreams > 0) {
        const TAudioStreamInfo &a = vfi.AudioStreams[0];
        QString codec = a.Codec;
        const qsizetype wma = codec.indexOf(u"(Windows Media Audio)"_s);
        // 21 is the length of "(Windows Media Audio)", so exactly that marker is cut before
        // trimming.
        if (wma >= 0)
            codec.remove(wma, 21);
        codec = codec.trimmed();
        // A codec name is shortened to "MP3" when it is MPEG Audio version 1 with profile "Layer
        // 3", or when it carries "(MP3)".
        if (codec.contains(u"MPEG Audio - Version 1"_s) && a.Profile == u"Layer 3"_s)
            codec = u"MP3"_s;
        else if (codec.contains(u"(MP3)"_s))
            codec = u"MP3"_s;
        // An empty codec name leaves the AudioCodec that was there before.
        if (!codec.isEmpty())
            row.AudioCodec = codec;
        row.AudioCodecID = a.CodecID;
        row.AudioProfile = a.Profile;
        row.AudioBitrate = a.Bitrate;
        row.AudioChannels = a.Channels;
        row.AudioSampling = a.SamplingRate;
        row.AudioStreamSize = a.StreamSize;

        QString summary = codec;
        QString bitrate = IntToStrSep(a.Bitrate);
        if (bitrate == u"0"_s)
            bitrate.clear();
        if (!bitrate.isEmpty()) {
            summary += u", "_s + bitrate + u" kbit/s"_s;
            if (!a.BitrateMode.isEmpty())
                summary += u' ' + a.BitrateMode;
        }
        // The stored summary holds codec, bitrate and bitrate mode but not the channels, which
        // TranslateRow adds in the current language.
        row.AudioSummaryFound = summary;
        row.HasAudioSummary = true;
    }
    TranslateRow(row, strings);
}

QStringList CalcFooterTexts(const QList<TFileListRow> &rows, const TAppStrings &strings)
{
    // One text per column, all empty when there are no rows. colNo counts every row and colActive
    // counts the checked ones; the sums and averages cover checked rows only.
    QStringList texts(FileListColumnCount);
    if (rows.isEmpty())
        return texts;
    double size = 0, duration = 0, videoSize = 0, audioSize = 0;
    // Values of zero or less are skipped, so unknown values do not pull an average down: bitrates
    // 1000, 0 and 3000 average to 2000 over two rows.
    struct Avg {
        double sum = 0;
        int count = 0;
        void add(double v)
        {
            if (v > 0) {
                sum += v;
                ++count;
            }
        }
    } videoBitrate, fps, bpp, audioBitrate;
    int checked = 0;
    for (const TFileListRow &r : rows) {
        if (!r.Checked)
            continue;
        ++checked;
        size += double(r.Size);
        duration += r.Duration;
        videoSize += double(r.VideoStreamSize);
        audioSize += double(r.AudioStreamSize);
        videoBitrate.add(r.VideoBitrate);
        fps.add(r.VideoFPS);
        bpp.add(r.VideoBpp);
        audioBitrate.add(r.AudioBitrate);
    }
    texts[colNo] = IntToStrSep(qint32(rows.size()));
    texts[colActive] = IntToStrSep(qint32(checked));
    // The double sums are rounded half to even before formatting; a sum of zero leaves the footer
    // blank.
    auto sizeText = [](double sum) { return sum > 0 ? FileSizeToStr(RoundHalfEven(sum), u" bytes"_s) : QString(); };
    texts[colSize] = sizeText(size);
    texts[colVideoStreamSize] = sizeText(videoSize);
    texts[colAudioStreamSize] = sizeText(audioSize);
    if (duration > 0)
        texts[colDuration] = MsToTimeStr(RoundHalfEven(duration), false);
    const QLocale loc = plainLocale();
    auto avgText = [&](const Avg &a, int decimals) {
        // A positive sum implies a count of at least one, so the division is never by zero.
        return a.sum > 0 ? strings.Main.AverageShort + u"  "_s + loc.toString(a.sum / a.count, 'f', decimals)
                         : QString();
    };
    texts[colVideoBitrate] = avgText(videoBitrate, 2);
    texts[colVideoFPS] = avgText(fps, 2);
    texts[colVideoBpp] = avgText(bpp, 3);
    texts[colAudioBitrate] = avgText(audioBitrate, 2);
    return texts;
}

TFileListModel::TFileListModel(const TAppStrings &strings, QObject *parent)
    : QAbstractTableModel(parent)
    , m_strings(strings)
{
    // With this option every folder gets the same icon rather than its own custom one.
    m_iconProvider.setOptions(QFileIconProvider::DontUseCustomDirectoryIcons);
}

int TFileListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TFileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FileListColumnCount;
}

// The text of one cell, derived from the row's stored values. Unknown numbers give an empty cell,
// and the duration is rounded before MsToTimeStr.
QVariant TFileListModel::displayText(const TFileListRow &r, int column) const
{
    const QLocale loc = plainLocale();
    switch (column) {
    case colNo:
        return IntToStrSep(qint32(r.No));
    case colFileName:
        return r.FileName;
    case colDirectory:
        return r.Directory;
    case colSize:
        return FileSizeToStr(r.Size, u" bytes"_s);
    case colDuration:
        return r.Duration > 0 ? MsToTimeStr(RoundHalfEven(r.Duration), false) : QString();
    case colVideo:
        return r.Video;
    case colVideoCodec:
        return r.VideoCodec;
    case colVideoCodecID:
        return r.VideoCodecID;
    case colVideoProfile:
        return r.VideoProfile;
    case colVideoBitrate:
        return positiveInt(r.VideoBitrate);
    case colVideoWidth:
        return positiveInt(r.VideoWidth);
    case colVideoHeight:
        return positiveInt(r.VideoHeight);
    case colVideoResolution:
        return r.VideoResolution;
    case colVideoDisplayAspect:
        return r.VideoDisplayAspect;
    case colVideoFPS:
        return r.VideoFPS > 0 ? loc.toString(r.VideoFPS, 'f', 2) : QString();
    case colVideoBpp:
        return r.VideoBpp > 0 ? loc.toString(r.VideoBpp, 'f', 3) : QString();
    case colVideoScanType:
        return r.VideoScanType;
    case colVideoStreamSize:
        return positiveSize(r.VideoStreamSize);
    case colAudio:
        return r.Audio;
    case colAudioCodec:
        return r.AudioCodec;
    case colAudioCodecID:
        return r.AudioCodecID;
    case colAudioProfile:
        return r.AudioProfile;
    case colAudioBitrate:
        return positiveInt(r.AudioBitrate);
    case colAudioChannels:
        return positiveInt(r.AudioChannels);
    case colAudioSampling:
        return positiveInt(r.AudioSampling);
    case colAudioStreamSize:
        return positiveSize(r.AudioStreamSize);
    case colStatus:
        return r.Status;
    default:
        return {};
    }
}

QVariant TFileListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end can be asked for while a change is under way; it gets no data.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TFileListRow &r = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(r, column);
    case Qt::CheckStateRole:
        if (column == colActive)
            return r.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (column == colIcon) {
            // Icons are cached by lower-cased suffix, so the first file with a suffix decides the
            // icon for every later one; a name without a dot uses the empty suffix. The cache is
            // mutable because data is const.
            const qsizetype dot = r.FileName.lastIndexOf(u'.');
            const QString suffix = dot >= 0 ? r.FileName.mid(dot + 1).toLower() : QString();
            auto it = m_iconOfSuffix.find(suffix);
            if (it == m_iconOfSuffix.end())
                it = m_iconOfSuffix.insert(suffix, m_iconProvider.icon(QFileInfo(fullFileName(index.row()))));
            return *it;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == colFileName || column == colDirectory || column == colVideo || column == colAudio)
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (!r.Checked)
            return QApplication::palette().color(QPalette::Button);
        return {};
    case Qt::ForegroundRole:
        // The batch's status colour wins over the grey of an unchecked row.
        if (column == colStatus && r.StatusColor.isValid())
            return r.StatusColor;
        if (!r.Checked)
            return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        return {};
    case Qt::ToolTipRole:
        if (column == colFileName || column == colDirectory)
            return fullFileName(index.row());
        return {};
    default:
        return {};
    }
}

bool TFileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check box in colActive can be edited. The change goes through setChecked, so the
    // checked count and checkedChanged stay in step.
    if (!index.isValid() || index.column() != colActive || role != Qt::CheckStateRole)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    setChecked({index.row()}, checked);
    return true;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header shows no row numbers; colNo shows them instead.
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString();
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    const TMainModuleStrings &s = m_strings.Main;
    switch (section) {
    case colNo:
        return s.colNo;
    case colFileName:
        // A leading space on the left-aligned file and folder headers.
        return QString(u' ' + s.colFile);
    case colDirectory:
        return QString(u' ' + s.colDirectory);
    case colSize:
        return s.colSize;
    case colDuration:
        return s.colDuration;
    case colVideo:
        return s.colVideo;
    case colVideoCodec:
        return s.colVideoCodec;
    case colVideoCodecID:
        return s.colVideoCodecID;
    case colVideoProfile:
        return s.colVideoProfile;
    case colVideoBitrate:
        return QString(s.colVideoBitrate + u" [kbit/s]"_s);
    case colVideoWidth:
        return s.colVideoWidth;
    case colVideoHeight:
        return s.colVideoHeight;
    case colVideoResolution:
        return s.colVideoResolution;
    case colVideoDisplayAspect:
        return s.colVideoDisplayAspect;
    case colVideoFPS:
        return s.colVideoFPS;
    case colVideoBpp:
        return s.colVideoBpp;
    case colVideoScanType:
        return s.colVideoScanType;
    case colVideoStreamSize:
        return s.colVideoStreamSize;
    case colAudio:
        return s.colAudio;
    case colAudioCodec:
        return s.colAudioCodec;
    case colAudioCodecID:
        return s.colAudioCodecID;
    case colAudioProfile:
        return s.colAudioProfile;
    case colAudioBitrate:
        return QString(s.colAudioBitrate + u" [kbit/s]"_s);
    case colAudioChannels:
        return s.colAudioChannels;
    case colAudioSampling:
        return QString(s.colAudioSampling + u" [Hz]"_s);
    case colAudioStreamSize:
        return s.colAudioStreamSize;
    case colStatus:
        return s.colStatus;
    default:
        return QString();
    }
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the space outside the rows, so drops there are accepted as
    // well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == colActive)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Numeric columns return raw values so that 9 sorts before 10; every other column sorts by its
// display text.
QVariant TFileListModel::sortKey(const TFileListRow &r, int column) const
{
    switch (column) {
    case colNo:
        return r.No;
    case colActive:
        return int(r.Checked);
    case colSize:
        return r.Size;
    case colDuration:
        return r.Duration;
    case colVideoBitrate:
        return r.VideoBitrate;
    case colVideoWidth:
        return r.VideoWidth;
    case colVideoHeight:
        return r.VideoHeight;
    case colVideoFPS:
        return r.VideoFPS;
    case colVideoBpp:
        return r.VideoBpp;
    case colVideoStreamSize:
        return r.VideoStreamSize;
    case colAudioBitrate:
        return r.AudioBitrate;
    case colAudioChannels:
        return r.AudioChannels;
    case colAudioSampling:
        return r.AudioSampling;
    case colAudioStreamSize:
        return r.AudioStreamSize;
    default:
        return displayText(r, column);
    }
}

void TFileListModel::sort(int column, Qt::SortOrder order)
{
    // The icon column and indexes out of range are not sorted.
    if (column == colIcon || column < 0 || column >= FileListColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection, are remembered by row Id before the sort and
    // mapped back to the rows' new positions afterwards.
    const QModelIndexList before = persistentIndexList();
    QList<quint64> idsBefore;
    idsBefore.reserve(before.size());
    for (const QModelIndex &i : before)
        idsBefore << m_rows.at(i.row()).Id;

    // colActive sorts as 0 or 1 through sortKey.
    const bool numeric = isNumericColumn(column) || column == colActive;
    // A stable sort leaves rows with equal keys in their earlier order, in either direction,
    // because ties return false both ways.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TFileListRow &a, const TFileListRow &b) {
        const QVariant ka = sortKey(a, column);
        const QVariant kb = sortKey(b, column);
        int c;
        if (numeric) {
            const double da = ka.toDouble(), db = kb.toDouble();
            c = da < db ? -1 : (da > db ? 1 : 0);
        } else {
            c = QString::compare(ka.toString(), kb.toString(), Qt::CaseInsensitive);
        }
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // Positions have changed, so the Id lookup has to be rebuilt before rowOfId can map the old
    // indexes.
    rebuildIndex();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOfId(idsBefore.at(i)), before.at(i).column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::DropActions TFileListModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList TFileListModel::mimeTypes() const
{
    return {QString::fromLatin1(kRowsMime), u"text/uri-list"_s};
}

// Each row is written once in the order it is first met, since a selected row arrives once for
// every column. The new QMimeData is handed to Qt's drag code.
QMimeData *TFileListModel::mimeData(const QModelIndexList &indexes) const
{
    auto *mime = new QMimeData;
    QByteArray rowsText;
    QSet<int> seen;
    for (const QModelIndex &i : indexes) {
        if (!seen.contains(i.row())) {
            seen.insert(i.row());
            rowsText += QByteArray::number(i.row()) + ' ';
        }
    }
    mime->setData(QString::fromLatin1(kRowsMime), rowsText);
    return mime;
}

int TFileListModel::rowOfId(quint64 id) const
{
    return m_rowOfId.value(id, -1);
}

quint64 TFileListModel::appendFile(const QString &fullPath, qint64 size, bool checked)
{
    // Ids start at 1, so the 0 that value(0) gives for an empty list is never a real id.
    return appendFiles({{fullPath, size, checked}}).value(0);
}

QList<quint64> TFileListModel::appendFiles(const QList<TNewFile> &files)
{
    QList<quint64> ids;
    if (files.isEmpty())
        return ids;
    ids.reserve(files.size());
    const int first = int(m_rows.size());
    // Rows are always appended at the end, so No is the position plus one.
    beginInsertRows({}, first, first + int(files.size()) - 1);
    for (const TNewFile &f : files) {
        TFileListRow r;
        r.Id = m_nextId++;
        // The path is split at the last '/': "/a/b.mkv" gives "b.mkv" in "/a", and "/x.mkv", with
        // its slash at 0, gives an empty directory, which fullFileName turns back into "/x.mkv".
        const qsizetype slash = f.FullPath.lastIndexOf(u'/');
        r.FileName = f.FullPath.mid(slash + 1);
        r.Directory = slash > 0 ? f.FullPath.left(slash) : QString();
        r.Checked = f.Checked;
        r.Size = f.Size;
        r.Status = m_strings.Main.Ready;
        // The Ready entry is remembered so that retranslate can replace the status text.
        r.StatusText = &TMainModuleStrings::Ready;
        r.No = int(m_rows.size()) + 1;
        m_rowOfId.insert(r.Id, int(m_rows.size()));
        // Duplicates are not refused here; isFileOnList is the caller's test.
        m_paths.insert(pathKey(f.FullPath));
        if (f.Checked)
            ++m_checkedCount;
        ids << r.Id;
        m_rows.append(std::move(r));
    }
    endInsertRows();
    // Emitted even when none of the new rows is checked.
    Q_EMIT checkedChanged();
    return ids;
}

bool TFileListModel::isFileOnList(const QString &fullPath) const
{
    return m_paths.contains(pathKey(fullPath));
}

void TFileListModel::setFileInfo(quint64 id, const TVideoFileInfo &vfi)
{
    // Looked up by Id, so a result that arrives after rows were moved still reaches its row, and
    // one for a removed row is dropped.
    const int r = rowOfId(id);
    if (r < 0)
        return;
    FillRowFromFileInfo(m_rows[r], vfi, m_strings);
    Q_EMIT dataChanged(index(r, 0), index(r, FileListColumnCount - 1));
}

namespace {
// The batch's statuses are string-table entries, "Error" with the exit code after it.
void rememberStatusText(TFileListRow &row, const TMainModuleStrings &s)
{
    row.StatusText = nullptr;
    row.StatusSuffix.clear();
    for (QString TMainModuleStrings::*entry :
         {&TMainModuleStrings::Ready, &TMainModuleStrings::Converting, &TMainModuleStrings::Done,
          &TMainModuleStrings::Skipped, &TMainModuleStrings::OK_Renamed, &TMainModuleStrings::OK_Overwritten,
          &TMainModuleStrings::Aborted}) {
        // Only an exact match with a non-empty entry counts, so an empty status never matches an
        // empty entry.
        if (!(s.*entry).isEmpty() && row.Status == s.*entry) {
            row.StatusText = entry;
            return;
        }
    }
    // "Error" is matched as a prefix: with Error "Error", the status "Error (1)" keeps " (1)" as
    // its suffix.
    if (!s.Error.isEmpty() && row.Status.startsWith(s.Error)) {
        row.StatusText = &TMainModuleStrings::Error;
        row.StatusSuffix = row.Status.mid(s.Error.size());
    }
}
} // namespace

void TFileListModel::setStatus(int r, const QString &status, const QColor &color)
{
    // An out-of-range row is ignored.
    if (!isValidRowIndex(r))
        return;
    m_rows[r].Status = status;
    rememberStatusText(m_rows[r], m_strings.Main);
    m_rows[r].StatusColor = color;
    Q_EMIT dataChanged(index(r, colStatus), index(r, colStatus));
}

QString TFileListModel::fullFileName(int r) const
{
    if (!isValidRowIndex(r))
        return {};
    const TFileListRow &row = m_rows.at(r);
    return row.Directory + u'/' + row.FileName;
}

QString TFileListModel::directory(int r) const
{
    return isValidRowIndex(r) ? m_rows.at(r).Directory : QString();
}

QString TFileListModel::shortFileName(int r) const
{
    return isValidRowIndex(r) ? m_rows.at(r).FileName : QString();
}

void TFileListModel::setChecked(const QList<int> &rowsToSet, bool checked)
{
    int first = INT_MAX, last = -1;
    for (int r : rowsToSet) {
        // Only real changes are counted, so a row listed twice or already in the wanted state
        // leaves the count right.
        if (!isValidRowIndex(r) || m_rows[r].Checked == checked)
            continue;
        m_rows[r].Checked = checked;
        m_checkedCount += checked ? 1 : -1;
        first = qMin(first, r);
        last = qMax(last, r);
    }
    if (last >= 0) {
        // One signal covers the span from the first changed row to the last, including any
        // unchanged rows in between.
        Q_EMIT dataChanged(index(first, 0), index(last, FileListColumnCount - 1));
        Q_EMIT checkedChanged();
    }
}

void TFileListModel::setAllChecked(bool checked)
{
    if (m_rows.isEmpty())
        return;
    for (TFileListRow &r : m_rows)
        r.Checked = checked;
    m_checkedCount = checked ? int(m_rows.size()) : 0;
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, FileListColumnCount - 1));
    Q_EMIT checkedChanged();
}

void TFileListModel::invertChecked()
{
    if (m_rows.isEmpty())
        return;
    for (TFileListRow &r : m_rows)
        r.Checked = !r.Checked;
    // The new count is the complement: five rows with two checked become three checked.
    m_checkedCount = int(m_rows.size()) - m_checkedCount;
    Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, FileListColumnCount - 1));
    Q_EMIT checkedChanged();
}

void TFileListModel::removeChecked()
{
    QList<int> checked;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].Checked)
            checked << r;
    removeRowList(checked);
}

// The list is sorted, its duplicates are dropped and rows out of range are discarded before
// anything is removed.
void TFileListModel::removeRowList(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int r) { return !isValidRowIndex(r); });
    if (rows.isEmpty())
        return;
    // Removing every row becomes a model reset.
    if (rows.size() == m_rows.size()) {
        clear();
        return;
    }
    // Runs of neighbouring rows from the last to the first, so that each removal is one model change.
    qsizetype i = rows.size() - 1;
    // Runs are taken from the end, so removing a later run never shifts the indexes of an earlier
    // one: rows 2, 3, 4 and 7 are removed as 7..7, then 2..4.
    while (i >= 0) {
        const int last = rows[i];
        int first = last;
        while (i > 0 && rows[i - 1] == first - 1) {
            --i;
            --first;
        }
        --i;
        beginRemoveRows({}, first, last);
        for (int r = first; r <= last; ++r) {
            // The paths and the checked count are updated while the rows still exist, since
            // fullFileName reads the row.
            m_paths.remove(pathKey(fullFileName(r)));
            if (m_rows[r].Checked)
                --m_checkedCount;
        }
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }
    rebuildIndex();
    renumber();
    Q_EMIT checkedChanged();
}

void TFileListModel::clear()
{
    // m_nextId is kept, so ids stay unique across clears.
    beginResetModel();
    m_rows.clear();
    m_paths.clear();
    m_rowOfId.clear();
    m_checkedCount = 0;
    m_iconOfSuffix.clear();
    endResetModel();
    Q_EMIT checkedChanged();
}

// No follows each row's current position.
void TFileListModel::renumber()
{
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i].No = i + 1;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, colNo), index(int(m_rows.size()) - 1, colNo));
}

void TFileListModel::moveRowsTo(QList<int> rowsToMove, int destination)
{
    // The list is normalised the same way as in removeRowList before anything moves.
    std::sort(rowsToMove.begin(), rowsToMove.end());
    rowsToMove.erase(std::unique(rowsToMove.begin(), rowsToMove.end()), rowsToMove.end());
    rowsToMove.erase(
        std::remove_if(rowsToMove.begin(), rowsToMove.end(), [this](int r) { return !isValidRowIndex(r); }),
        rowsToMove.end());
    if (rowsToMove.isEmpty())
        return;
    destination = qBound(0, destination, int(m_rows.size()));
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QList<quint64> idsBefore;
    for (const QModelIndex &i : before)
        idsBefore << m_rows.at(i.row()).Id;
    QList<TFileListRow> moving;
    int dest = destination;
    // Rows are taken from the last to the first, and dest drops for each row taken from above it.
    // With five rows, moving 1 and 3 to 4 leaves dest 2, and inserting there gives the order 0, 2,
    // 1, 3, 4.
    for (int i = int(rowsToMove.size()) - 1; i >= 0; --i) {
        const int r = rowsToMove.at(i);
        moving.prepend(m_rows.takeAt(r));
        if (r < dest)
            --dest;
    }
    for (qsizetype i = 0; i < moving.size(); ++i)
        m_rows.insert(dest + i, moving.at(i));
    // No is not renumbered here; only the Id lookup and the persistent indexes are updated.
    rebuildIndex();
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOfId(idsBefore.at(i)), before.at(i).column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

void TFileListModel::retranslate()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, FileListColumnCount - 1);
    for (TFileListRow &row : m_rows) {
        // A status built from a table entry is rebuilt as the entry's new text plus the kept
        // suffix; a status of no entry is left as it is.
        if (row.StatusText)
            row.Status = m_strings.Main.*row.StatusText + row.StatusSuffix;
        TranslateRow(row, m_strings);
    }
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, FileListColumnCount - 1));
}

// Maps each Id to its current position. It is called after every reorder or removal; appendFiles
// adds its entries one by one instead.
void TFileListModel::rebuildIndex()
{
    m_rowOfId.clear();
    m_rowOfId.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOfId.insert(m_rows.at(i).Id, i);
}
