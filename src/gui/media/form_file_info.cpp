/*
 * A window that shows the analysis of one media file: file and folder links, a general panel in
 * two columns, video and audio panels each with a stream chooser, and a table of stream lines.
 * Captions and value labels come from tables that pair an object name with a member of the
 * file-info strings, and SetLang and UpdateList find them by that id through two maps. ShowFile
 * runs the injectable analyser in a worker and bumps a request counter, so only the newest result
 * reaches UpdateList. Copy and save rerun the analysis in a worker to build a text report.
 */
#include "gui/media/form_file_info.h"

#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/media/file_info_report.h"
#include "core/support/procs.h"
#include "gui/conversion/ui_services.h"
#include "gui/shared/gui_helpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The design size is both the minimum and the initial size. The window may grow at most 300 px
// wider.
constexpr int kDesignWidth = 693;
constexpr int kDesignHeight = 626;
// The codec colours tint the codec values and, darkened, the stream-line text. The panel colours
// fill the stream panels and the table gradients.
const QColor kVideoCodecColor(0xFC, 0x10, 0x03);
const QColor kAudioCodecColor(0x2B, 0x7D, 0x4B);
const QColor kVideoPanelColor(0xFC, 0xED, 0xED);
const QColor kAudioPanelColor(0xE8, 0xF4, 0xEC);

using TText = QString TFileInfoModuleStrings::*;
struct TCaption {
    const char16_t *Id;
    TText Text;
};

// The member name becomes both the UTF-16 id and the member pointer, so the two cannot drift
// apart. Example: CAPTION(lblFPS) gives {u"lblFPS", &TFileInfoModuleStrings::lblFPS}.
#define CAPTION(id)                                                                                                    \
    TCaption                                                                                                           \
    {                                                                                                                  \
        u## #id, &TFileInfoModuleStrings::id                                                                           \
    }
// Values are assigned to these tables by index in UpdateList, so each table's order and length
// must match the list built there: 8 general, 13 video and 12 audio values.
const TCaption kGeneralCaptions[] = {CAPTION(lblFileSize),
                                     CAPTION(lblDuration),
                                     CAPTION(lblOverallBitrate),
                                     CAPTION(lblFormat),
                                     CAPTION(lblEncodedApplication),
                                     CAPTION(lblNumberOfDataStreams),
                                     CAPTION(lblNumberOfVideoStreams),
                                     CAPTION(lblNumberOfAudioStreams)};
const TCaption kVideoCaptions[] = {
    CAPTION(lblVideoCodec),      CAPTION(lblVideoProfile),       CAPTION(lblVideoBitrate),
    CAPTION(lblResolution),      CAPTION(lblDisplayAspectRatio), CAPTION(lblFPS),
    CAPTION(lblScanType),        CAPTION(lblPixelFormat),        CAPTION(lblBitsPerPixel),
    CAPTION(lblVideoFrames),     CAPTION(lblVideoStreamSize),    CAPTION(lblVideoEncodedLibrary),
    CAPTION(lblVideoStreamIndex)};
const TCaption kAudioCaptions[] = {
    CAPTION(lblAudioCodec),      CAPTION(lblAudioProfile),        CAPTION(lblAudioBitrate),
    CAPTION(lblChannels),        CAPTION(lblSamplingRate),        CAPTION(lblBitsPerSample),
    CAPTION(lblAudioFrames),     CAPTION(lblVideoDelay),          CAPTION(lblAudioLanguage),
    CAPTION(lblAudioStreamSize), CAPTION(lblAudioEncodedLibrary), CAPTION(lblAudioStreamIndex)};
const TCaption kTopCaptions[] = {CAPTION(lblFileName), CAPTION(lblDirectory)};
#undef CAPTION

// The ids in table order, used by createPanel to lay out labels.
template <std::size_t N> QList<QString> Ids(const TCaption (&captions)[N])
{
    QList<QString> ids;
    for (const TCaption &c : captions)
        ids << QString::fromUtf16(c.Id);
    return ids;
}

// "Text files (*.TXT)" as a Qt filter that finds the files whatever the case of their extension.
QString DialogFilter(const QString &text, const QString &ext)
{
    // Everything from the first '(' on is dropped. Example: "Text files (*.TXT)" with "txt" gives
    // "Text files (*.txt *.TXT)".
    const QString name = text.section(u'(', 0, 0).trimmed();
    return name + u" (*."_s + ext + u" *."_s + ext.toUpper() + u')';
}

} // namespace

// A path shown as a link, shortened with an ellipsis inside the path when it does not fit.
class TPathLinkLabel final : public QLabel
{
public:
    explicit TPathLinkLabel(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::RichText);
        // The ignored horizontal size policy keeps a long path from widening the window. The link
        // opens m_target, the full path, not the shortened text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
        connect(this, &QLabel::linkActivated, this, [this] {
            if (!m_target.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(m_target));
        });
    }
    void setPath(const QString &shown, const QString &target)
    {
        m_shown = shown;
        m_target = target;
        setToolTip(shown);
        relayout();
    }
    QString shownText() const { return m_shown; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    void relayout()
    {
        if (m_shown.isEmpty()) {
            setText(QString());
            return;
        }
        // The path is shortened in the middle to the label's width minus 4, never below 20 px. It
        // is HTML-escaped so that a '<' or '&' in a path is not read as markup.
        const QString elided = fontMetrics().elidedText(m_shown, Qt::ElideMiddle, std::max(20, width() - 4));
        setText(u"<a href=\"open\">"_s + elided.toHtmlEscaped() + u"</a>"_s);
    }
    QString m_shown;
    QString m_target;
};

// A value that does not fit its place ends in an ellipsis and shows the whole value as its hint.
class TValueLabel final : public QLabel
{
public:
    explicit TValueLabel(QWidget *parent)
        : QLabel(parent)
    {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setValue(const QString &value)
    {
        setText(value);
        updateHint();
    }
    // Compares the full text's width with the contents width, so the answer changes on each
    // resize.
    bool isElided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateHint();
    }
    void paintEvent(QPaintEvent *event) override
    {
        // Text that fits uses the normal QLabel painting. Only too-long text is drawn by hand,
        // elided on the right.
        if (!isElided()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        const QRect r = contentsRect();
        style()->drawItemText(&p, r, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
    }

private:
    // The tooltip carries the whole value only while it is elided. Both setValue and resizeEvent
    // recompute it.
    void updateHint() { setToolTip(isElided() ? text() : QString()); }
};

namespace {

// The details column: video and audio lines on a gradient of their panel's colour.
class TStreamDetailsDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only unselected cells of the details column are custom painted. Selected rows keep the
        // standard selection look.
        if (index.column() != 1 || (option.state & QStyle::State_Selected)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = index.data().toString();
        QColor textColor(0x33, 0x33, 0x33);
        QColor panel;
        // The panel is chosen by a "Video" or "Audio" prefix in any case. Other lines get no panel
        // and the default dark grey text.
        if (text.startsWith(u"Video"_s, Qt::CaseInsensitive)) {
            panel = kVideoPanelColor;
            textColor = DarkerByPercent(kVideoCodecColor, 28);
        } else if (text.startsWith(u"Audio"_s, Qt::CaseInsensitive)) {
            panel = kAudioPanelColor;
            textColor = DarkerByPercent(kAudioCodecColor, 28);
        }
        painter->save();
        if (panel.isValid()) {
            // The gradient runs from the panel colour 3 % lighter at the top to 5 % darker at the
            // bottom. The rectangle grows by 1 px on each side to cover the cell's grid lines. The
            // border is 14 % darker than the light colour.
            const QColor light = LighterByPercent(panel, 3);
            const QRect r = option.rect.adjusted(-1, -1, 1, 1);
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            gradient.setColorAt(0, light);
            gradient.setColorAt(1, DarkerByPercent(panel, 5));
            painter->fillRect(r, gradient);
            painter->setPen(DarkerByPercent(light, 14));
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->setFont(option.font);
        painter->setPen(textColor);
        // The text is inset 4 px on the left and 2 px on the right, then elided to that width.
        const QRect textRect = option.rect.adjusted(4, 0, -2, 0);
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

} // namespace

QColor DarkerByPercent(const QColor &c, int percent)
{
    // Each channel loses percent of itself, with integer division, and is clamped to 0..255.
    // Example: 200 at 28 % gives 200 - 56 = 144. The result is opaque whatever the input's alpha.
    auto ch = [percent](int v) { return std::clamp(v - v * percent / 100, 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

QColor LighterByPercent(const QColor &c, int percent)
{
    // Example: 250 at 3 % gives 250 + 7 = 257, which is clamped to 255.
    auto ch = [percent](int v) { return std::clamp(v + v * percent / 100, 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

TFormFileInfo::TFormFileInfo(TAppParams &params, const TAppStrings &strings, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_params(params)
    , m_strings(strings)
    , m_services(&TUiServices::standard())
{
    setObjectName(u"FormFileInfo"_s);
    // The default analyser uses the cached FFmpeg analysis. Tests or callers may replace
    // m_analyser.
    m_analyser = [](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeWithFFmpegCached(file, vfi, p);
    };
    InitVideoFileInfo(m_vfi);
    // The controls must exist before SetLang fills their captions and ClearAll empties their
    // values.
    createControls();
    setMinimumSize(kDesignWidth, kDesignHeight);
    setMaximumWidth(kDesignWidth + 300);
    resize(kDesignWidth, kDesignHeight);
    SetLang();
    ClearAll();
}

TFormFileInfo::~TFormFileInfo() = default;

void TFormFileInfo::setServices(TUiServices *services)
{
    // Passing null restores the standard services.
    m_services = services ? services : &TUiServices::standard();
}

QGroupBox *TFormFileInfo::createPanel(const QString &name, const QList<QString> &ids, QComboBox *streamList)
{
    auto *box = new QGroupBox(this);
    box->setObjectName(name);
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    int row = 0;
    if (streamList) {
        grid->addWidget(streamList, row++, 1, Qt::AlignLeft);
        streamList->setMinimumWidth(60);
    }
    // The general panel puts its eight values in two columns.
    const int perColumn = streamList ? int(ids.size()) : (int(ids.size()) + 1) / 2;
    for (int i = 0; i < ids.size(); ++i) {
        const QString &id = ids.at(i);
        auto *caption = new QLabel(box);
        caption->setObjectName(id);
        auto *value = new TValueLabel(box);
        // The value label's object name is the caption id plus "Value". Both labels are registered
        // under the bare id.
        value->setObjectName(id + u"Value"_s);
        m_captions.insert(id, caption);
        m_values.insert(id, value);
        const int r = row + i % perColumn;
        const int c = (i / perColumn) * 2;
        grid->addWidget(caption, r, c);
        grid->addWidget(value, r, c + 1);
        grid->setColumnStretch(c + 1, 1);
    }
    // The stretch row after the last value keeps the rows packed at the top.
    grid->setRowStretch(row + perColumn, 1);
    return box;
}

void TFormFileInfo::createControls()
{
    auto *top = new QWidget(this);
    top->setObjectName(u"pnTop"_s);
    auto *topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(4, 4, 4, 0);
    lblFileNameLink = new TPathLinkLabel(top);
    lblFileNameLink->setObjectName(u"lblFileNameLink"_s);
    lblDirectoryLink = new TPathLinkLabel(top);
    lblDirectoryLink->setObjectName(u"lblDirectoryLink"_s);
    // The top captions are registered in m_captions, so SetLang translates them. The two link
    // labels are not in m_values, so ClearAll clears them separately.
    for (int i = 0; i < 2; ++i) {
        const QString id = QString::fromUtf16(kTopCaptions[i].Id);
        auto *caption = new QLabel(top);
        caption->setObjectName(id);
        m_captions.insert(id, caption);
        topGrid->addWidget(caption, i, 0);
        topGrid->addWidget(i == 0 ? lblFileNameLink : lblDirectoryLink, i, 1);
    }
    topGrid->setColumnStretch(1, 1);
    QFont bold = lblFileNameLink->font();
    bold.setBold(true);
    lblFileNameLink->setFont(bold);

    gbGeneralInfo = createPanel(u"gbGeneralInfo"_s, Ids(kGeneralCaptions), nullptr);

    cbVideoStreamNo = new QComboBox(this);
    cbVideoStreamNo->setObjectName(u"cbVideoStreamNo"_s);
    cbAudioStreamNo = new QComboBox(this);
    cbAudioStreamNo->setObjectName(u"cbAudioStreamNo"_s);
    gbVideoStream = createPanel(u"gbVideoStream"_s, Ids(kVideoCaptions), cbVideoStreamNo);
    gbAudioStream = createPanel(u"gbAudioStream"_s, Ids(kAudioCaptions), cbAudioStreamNo);
    auto panelColor = [](QGroupBox *box, const QColor &color) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, color);
        box->setPalette(pal);
        box->setAutoFillBackground(true);
    };
    panelColor(gbVideoStream, kVideoPanelColor);
    panelColor(gbAudioStream, kAudioPanelColor);
    auto codecColor = [](QLabel *label, const QColor &color) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    };
    codecColor(m_values.value(u"lblVideoCodec"_s), kVideoCodecColor);
    codecColor(m_values.value(u"lblAudioCodec"_s), kAudioCodecColor);
    // Both choosers share one slot, which reads both current indexes.
    connect(cbVideoStreamNo, &QComboBox::currentIndexChanged, this, &TFormFileInfo::streamChoiceChanged);
    connect(cbAudioStreamNo, &QComboBox::currentIndexChanged, this, &TFormFileInfo::streamChoiceChanged);

    gbDataStreams = new QGroupBox(this);
    gbDataStreams->setObjectName(u"gbDataStreams"_s);
    auto *dataLayout = new QVBoxLayout(gbDataStreams);
    ng = new QTableWidget(0, 2, gbDataStreams);
    ng->setObjectName(u"ng"_s);
    ng->verticalHeader()->hide();
    ng->setShowGrid(true);
    ng->setSelectionBehavior(QAbstractItemView::SelectRows);
    ng->setSelectionMode(QAbstractItemView::SingleSelection);
    ng->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ng->setWordWrap(false);
    ng->horizontalHeader()->setSectionsMovable(false);
    // The stream column fits its contents, and the details column takes the remaining width.
    ng->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ng->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ng->verticalHeader()->setDefaultSectionSize(ng->fontMetrics().height() + 6);
    ng->setItemDelegate(new TStreamDetailsDelegate(ng));
    dataLayout->addWidget(ng);

    actCopyToClipboard = AddWindowAction(this, u"actCopyToClipboard"_s);
    actSave = AddWindowAction(this, u"actSave"_s);
    actClose = AddWindowAction(this, u"actClose"_s);
    // Escape closes the window through the same path as Close.
    actEsc = AddWindowAction(this, u"actEsc"_s, QKeySequence(Qt::Key_Escape));
    connect(actCopyToClipboard, &QAction::triggered, this, &TFormFileInfo::copyToClipboard);
    connect(actSave, &QAction::triggered, this, &TFormFileInfo::actSaveExecute);
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(actEsc, &QAction::triggered, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    btnCopy = new QPushButton(this);
    btnCopy->setObjectName(u"btnCopy"_s);
    btnSave = new QPushButton(this);
    btnSave->setObjectName(u"btnSave"_s);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(u"btnClose"_s);
    // The buttons trigger the actions, so a button and its shortcut run the same code.
    connect(btnCopy, &QPushButton::clicked, actCopyToClipboard, &QAction::trigger);
    connect(btnSave, &QPushButton::clicked, actSave, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, actClose, &QAction::trigger);
    buttons->addStretch(1);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *streams = new QHBoxLayout;
    streams->addWidget(gbVideoStream, 1);
    streams->addWidget(gbAudioStream, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(top);
    layout->addWidget(gbGeneralInfo);
    layout->addLayout(streams);
    layout->addWidget(gbDataStreams, 1);
    layout->addLayout(buttons);
}

void TFormFileInfo::SetLang()
{
    const TFileInfoModuleStrings &s = m_strings.FileInfo;
    auto apply = [this, &s](const auto &captions) {
        // Each label is found by its id, and its text is read through the table's member pointer.
        for (const TCaption &c : captions)
            if (QLabel *l = m_captions.value(QString::fromUtf16(c.Id)))
                l->setText(s.*c.Text);
    };
    apply(kTopCaptions);
    apply(kGeneralCaptions);
    apply(kVideoCaptions);
    apply(kAudioCaptions);
    // A shown file keeps its name and size in the caption.
    setWindowTitle(isVisible() && !m_fileName.isEmpty() ? s.Caption + m_captionFile : s.Caption);
    gbGeneralInfo->setTitle(s.gbGeneralInfo);
    gbVideoStream->setTitle(s.gbVideoStream);
    gbAudioStream->setTitle(s.gbAudioStream);
    QString dataTitle = s.lblDataStreams;
    // A trailing colon is cut before the suffix is appended. Example: "Data streams:" becomes
    // "Data streams   (FFmpeg)".
    if (dataTitle.endsWith(u':'))
        dataTitle.chop(1);
    gbDataStreams->setTitle(dataTitle + u"   (FFmpeg)"_s);
    ng->setHorizontalHeaderLabels({s.ColumnTitle_Stream, s.ColumnTitle_Details});
    actClose->setText(s.actClose);
    actSave->setText(s.actSave);
    actCopyToClipboard->setText(s.actCopy);
    actCopyToClipboard->setToolTip(s.actCopy);
    btnCopy->setText(s.btnCopy);
    btnCopy->setToolTip(s.actCopy);
    btnSave->setText(s.actSave);
    btnClose->setText(s.actClose);
}

void TFormFileInfo::ClearAll()
{
    // Empties the links, every value label and the stream table. The choosers, m_fileName and
    // m_vfi stay as they were.
    lblFileNameLink->setPath({}, {});
    lblDirectoryLink->setPath({}, {});
    for (TValueLabel *value : std::as_const(m_values))
        value->setValue({});
    ng->setRowCount(0);
}

void TFormFileInfo::setValue(const QString &id, const QString &text)
{
    if (TValueLabel *l = m_values.value(id))
        l->setValue(text);
}

void TFormFileInfo::UpdateList(const TVideoFileInfo &vfi, int AudioStreamNo, int VideoStreamNo)
{
    ClearAll();
    // Stream numbers are 1-based, and anything below 1 becomes 1.
    AudioStreamNo = std::max(AudioStreamNo, 1);
    VideoStreamNo = std::max(VideoStreamNo, 1);

    // Clearing and refilling the choosers emits currentIndexChanged. m_filling makes
    // streamChoiceChanged ignore those signals, which would otherwise start another ShowFile.
    m_filling = true;
    auto fillList = [](QComboBox *list, int count, int chosen) {
        list->clear();
        for (int i = 1; i <= count; ++i)
            list->addItem(QString::number(i));
        // Example: with 3 streams and stream 2 chosen, index 1 is selected. A choice beyond the
        // count leaves no selection. A chooser is enabled only for two or more streams.
        list->setCurrentIndex(chosen <= count ? chosen - 1 : -1);
        list->setEnabled(count >= 2);
    };
    fillList(cbAudioStreamNo, vfi.NumberOfAudioStreams, AudioStreamNo);
    fillList(cbVideoStreamNo, vfi.NumberOfVideoStreams, VideoStreamNo);
    m_filling = false;

    const QFileInfo fi(vfi.FileName);
    lblFileNameLink->setPath(fi.fileName(), vfi.FileName);
    // The folder is shown with native separators but opened with Qt's own path.
    lblDirectoryLink->setPath(QDir::toNativeSeparators(fi.absolutePath()), fi.absolutePath());

    const TGeneralValueTexts g = GeneralValueTexts(vfi);
    const QStringList general = {g.FileSize,
                                 g.Duration,
                                 g.OverallBitrate,
                                 g.Format,
                                 g.EncodedApplication,
                                 g.NumberOfDataStreams,
                                 g.NumberOfVideoStreams,
                                 g.NumberOfAudioStreams};
    // Relies on kGeneralCaptions being at least as long as this list.
    for (qsizetype i = 0; i < general.size(); ++i)
        setValue(QString::fromUtf16(kGeneralCaptions[i].Id), general.at(i));

    // Only the first records exist for files with more streams than the record holds; higher
    // numbers show empty values.
    if (VideoStreamNo <= vfi.NumberOfVideoStreams && VideoStreamNo <= int(vfi.VideoStreams.size())) {
        const TVideoValueTexts v = VideoValueTexts(vfi.VideoStreams[VideoStreamNo - 1], m_strings);
        const QStringList video = {v.Codec,      v.Profile,        v.Bitrate,     v.Resolution,   v.DisplayAspect,
                                   v.FPS,        v.ScanType,       v.PixelFormat, v.BitsPerPixel, v.Frames,
                                   v.StreamSize, v.EncodedLibrary, v.StreamIndex};
        for (qsizetype i = 0; i < video.size(); ++i)
            setValue(QString::fromUtf16(kVideoCaptions[i].Id), video.at(i));
    }
    if (AudioStreamNo <= vfi.NumberOfAudioStreams && AudioStreamNo <= int(vfi.AudioStreams.size())) {
        const TAudioValueTexts a = AudioValueTexts(vfi.AudioStreams[AudioStreamNo - 1]);
        const QStringList audio = {a.Codec,   a.Profile,    a.Bitrate,  a.Channels,   a.SamplingRate,   a.BitsPerSample,
                                   a.Samples, a.VideoDelay, a.Language, a.StreamSize, a.EncodedLibrary, a.StreamIndex};
        for (qsizetype i = 0; i < audio.size(); ++i)
            setValue(QString::fromUtf16(kAudioCaptions[i].Id), audio.at(i));
    }

    for (const TSTreamInfoStr &line : vfi.StreamsStr) {
        // Lines for missing streams and empty lines are skipped. SplitStreamLine's two parts fill
        // the two columns.
        if (!line.StreamExists || line.Str1.isEmpty())
            continue;
        const auto [stream, details] = SplitStreamLine(line.Str1);
        const int r = ng->rowCount();
        ng->insertRow(r);
        ng->setItem(r, 0, new QTableWidgetItem(stream));
        ng->setItem(r, 1, new QTableWidgetItem(details));
    }
}

void TFormFileInfo::ShowHide(const QString &fileName)
{
    setWindowTitle(m_strings.FileInfo.Caption);
    // The call toggles the window. A hide, or a show with no file, stops after the title is reset
    // to the plain caption.
    setVisible(!isVisible());
    if (!isVisible() || fileName.isEmpty())
        return;
    raise();
    // Without an FFmpeg executable, the window shows a warning and analyses nothing.
    if (GetFFmpegExe(m_params).isEmpty()) {
        m_services->warning(this, FFmpegNotFoundText(m_strings)); // above this window, which stays on top
        return;
    }
    ShowFile(fileName);
}

void TFormFileInfo::ShowFile(const QString &fileName, int audioStreamNo, int videoStreamNo)
{
    // Each call takes a new request number. Example: ShowFile of A takes 5 and ShowFile of B takes
    // 6, so when A's result arrives later, 5 ≠ 6 and it is dropped.
    const quint64 request = ++m_request;
    RunInWorker(
        this,
        [analyser = m_analyser, params = m_params, fileName]() mutable {
            TVideoFileInfo vfi;
            InitVideoFileInfo(vfi);
            analyser(fileName, vfi, params);
            // When the analyser leaves the name empty, the requested file name is used.
            if (vfi.FileName.isEmpty())
                vfi.FileName = fileName;
            return vfi;
        },
        [this, request, fileName, audioStreamNo, videoStreamNo](const TVideoFileInfo &vfi) {
            if (request != m_request)
                return; // a newer fill is under way
            m_fileName = fileName;
            m_vfi = vfi;
            // The size comes from the analysis when it is positive, otherwise from the file
            // system.
            const qint64 size = vfi.FileSize > 0 ? vfi.FileSize : QFileInfo(fileName).size();
            m_captionFile =
                u"   ::   "_s + QFileInfo(fileName).fileName() + u"   ::   "_s + FileSizeToStr(size, u" bytes"_s);
            setWindowTitle(m_strings.FileInfo.Caption + m_captionFile);
            UpdateList(vfi, audioStreamNo, videoStreamNo);
            Q_EMIT filled();
        });
}

void TFormFileInfo::streamChoiceChanged()
{
    // Ignored while UpdateList refills the choosers, or before any file has been shown.
    if (m_filling || m_fileName.isEmpty())
        return;
    // A chooser with no selection has index -1, which becomes 0 here and then 1 in UpdateList.
    ShowFile(m_fileName, cbAudioStreamNo->currentIndex() + 1, cbVideoStreamNo->currentIndex() + 1);
}

void TFormFileInfo::buildReport(std::function<void(const QString &report)> done)
{
    // With no file shown, done is never called.
    if (m_fileName.isEmpty())
        return;
    RunInWorker(
        this,
        [analyser = m_analyser, params = m_params, strings = m_strings, file = m_fileName]() mutable {
            TVideoFileInfo vfi;
            InitVideoFileInfo(vfi);
            analyser(file, vfi, params);
            if (vfi.FileName.isEmpty())
                vfi.FileName = file;
            return GetInfoAsText(vfi, strings, AppCaption());
        },
        std::move(done));
}

void TFormFileInfo::copyToClipboard()
{
    buildReport([this](const QString &report) {
        QApplication::clipboard()->setText(report);
        Q_EMIT reportCopied();
    });
}

void TFormFileInfo::saveReport(const QString &fileName)
{
    buildReport([this, fileName](const QString &report) {
        QSaveFile f(fileName);
        // Any failure to open, or to commit, sets ok to false. QSaveFile then leaves any earlier
        // file in place.
        bool ok = f.open(QIODevice::WriteOnly);
        if (ok) {
            f.write("\xEF\xBB\xBF");
            f.write(report.toUtf8());
            ok = f.commit();
        }
        if (!ok)
            m_services->error(this, f.errorString());
        // An empty name tells listeners that the save failed.
        Q_EMIT reportSaved(ok ? fileName : QString());
    });
}

void TFormFileInfo::actSaveExecute()
{
    if (m_fileName.isEmpty())
        return;
    const QFileInfo fi(m_fileName);
    const QString chosen = m_services->saveFileName(this, fi.absolutePath(), fi.fileName() + u"_info.txt"_s,
                                                    DialogFilter(m_strings.FileInfo.dlgSaveFilter, u"txt"_s));
    if (!chosen.isEmpty())
        saveReport(chosen);
}

void TFormFileInfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is centred over its owner only on its first show. Later shows keep the place the
    // user left it.
    if (!m_placed) {
        m_placed = true;
        CenterOverOwner(this);
    }
}
