/*
 * Builds the MP4 page of the settings panel. Each control writes its field of settings().Mp4
 * through onEdit, and settingsToControls copies the record back. Changing the container or the
 * codec also corrects the fields that depend on it, including Audio.AudioCodec, and emits
 * recordChanged. The quality and preset lists depend on the chosen codec and are rebuilt by
 * fillCodecLists. markCodecItems marks the video codecs that the container refuses or whose
 * encoder is missing. Each track list and its languages edit write a single string field through
 * bindTracks.
 */
#include "gui/settings/mp4_page_panel.h"

#include "core/persistence/profiles.h"
#include "core/support/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace panelui;

TMp4PagePanel::TMp4PagePanel(const TSettingsPanelContext &ctx, QWidget *parent)
    : TSettingsPanel(ctx, parent)
{
    setObjectName(u"tsMp4"_s);
    cbMp4Container = combo(u"cbMp4Container", false);
    cbMp4VideoCodec = combo(u"cbMp4VideoCodec", false);
    cbMp4RateControl = combo(u"cbMp4RateControl", false);
    cbMp4Quality = combo(u"cbMp4Quality", true);
    cbMp4VideoBitrate = combo(u"cbMp4VideoBitrate", true);
    cbMp4Preset = combo(u"cbMp4Preset", false);
    cbMp4VideoFPS = combo(u"cbMp4VideoFPS", true);
    cbMp4VideoAspect = combo(u"cbMp4VideoAspect", true);
    chMp4Video2Pass = check(u"chMp4Video2Pass");
    chMp4VideoDontCopy = check(u"chMp4VideoDontCopy");
    chMp4BurnSubtitles = check(u"chMp4BurnSubtitles");
    chMp4Chunks = check(u"chMp4Chunks");
    spMp4ChunkSeconds = named(new QSpinBox, u"spMp4ChunkSeconds");
    // The box starts at DefaultChunkSeconds, so it shows a length even while chunks are off and
    // the record holds 0.
    spMp4ChunkSeconds->setRange(2, MaxChunkSeconds);
    spMp4ChunkSeconds->setValue(DefaultChunkSeconds);
    lblMp4ChunkSeconds = label(u"lblMp4ChunkSeconds");
    cbMp4AudioTracks = combo(u"cbMp4AudioTracks", false);
    cbMp4SubtitleTracks = combo(u"cbMp4SubtitleTracks", false);
    edMp4AudioLanguages = named(new QLineEdit, u"edMp4AudioLanguages");
    edMp4SubtitleLanguages = named(new QLineEdit, u"edMp4SubtitleLanguages");
    for (QLineEdit *ed : {edMp4AudioLanguages, edMp4SubtitleLanguages}) {
        ed->setPlaceholderText(u"eng,deu"_s);
        ed->setMinimumWidth(56);
    }
    lblMp4AudioTracks = label(u"lblMp4AudioTracks");
    lblMp4SubtitleTracks = label(u"lblMp4SubtitleTracks");
    lblMp4Container = label(u"lblMp4Container");
    lblMp4VideoCodec = label(u"lblMp4VideoCodec");
    lblMp4RateControl = label(u"lblMp4RateControl");
    lblMp4Quality = label(u"lblMp4Quality");
    lblMp4VideoBitrate = label(u"lblMp4VideoBitrate");
    lblMp4VideoBitrateUnit = label(u"lblMp4VideoBitrateUnit");
    lblMp4VideoBitrateUnit->setText(u"kbit/s"_s);
    lblMp4Preset = label(u"lblMp4Preset");
    lblMp4VideoFPS = label(u"lblMp4VideoFPS");
    lblMp4VideoAspect = label(u"lblMp4VideoAspect");

    // The grid has three columns: label, field and unit. The row counter is advanced by hand
    // between the helper calls.
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 2, 6, 2);
    g->setVerticalSpacing(1);
    int row = 0;
    // addRow never advances row, so two calls without ++row between them share a row. Quality and
    // bitrate rely on this.
    const auto addRow = [&](QLabel *label, QWidget *field, QWidget *unit = nullptr) {
        g->addWidget(label, row, 0);
        g->addWidget(field, row, 1);
        if (unit)
            g->addWidget(unit, row, 2);
    };
    // The codec and rate-control names are long in some languages: under their labels, across the page,
    // their width and the labels' column do not add up.
    const auto addWideRow = [&](QLabel *label, QWidget *field) {
        // Label and field take two rows, and row is left on the field's row. For example, with row
        // at 1 the label goes to row 1 and the field to row 2, and the following ++row moves on to
        // 3.
        g->addWidget(label, row++, 0, 1, 3);
        g->addWidget(field, row, 0, 1, 3);
    };
    addRow(lblMp4Container, cbMp4Container);
    ++row;
    addWideRow(lblMp4VideoCodec, cbMp4VideoCodec);
    ++row;
    addWideRow(lblMp4RateControl, cbMp4RateControl);
    ++row;
    // Quality and bitrate share a row: the rate control shows one of them.
    addRow(lblMp4Quality, cbMp4Quality);
    // Both fields take the same cells. applyEnabling hides one of them according to the rate
    // control.
    addRow(lblMp4VideoBitrate, cbMp4VideoBitrate, lblMp4VideoBitrateUnit);
    ++row;
    addRow(lblMp4Preset, cbMp4Preset);
    ++row;
    addRow(lblMp4VideoFPS, cbMp4VideoFPS);
    ++row;
    addRow(lblMp4VideoAspect, cbMp4VideoAspect);
    // Each track list with its languages beside it.
    for (auto [lbl, list, languages] :
         {std::tuple{lblMp4AudioTracks, cbMp4AudioTracks, edMp4AudioLanguages},
          std::tuple{lblMp4SubtitleTracks, cbMp4SubtitleTracks, edMp4SubtitleLanguages}}) {
        auto *h = new QHBoxLayout;
        h->setSpacing(3);
        h->addWidget(list, 1);
        h->addWidget(languages, 1);
        // With the rows above, the audio tracks land on row 9 and the subtitle tracks on row 10.
        // The check boxes take rows 11 to 13 and the chunk row takes row 14.
        g->addWidget(lbl, ++row, 0);
        g->addLayout(h, row, 1, 1, 2);
    }
    for (QCheckBox *box : {chMp4Video2Pass, chMp4VideoDontCopy, chMp4BurnSubtitles})
        g->addWidget(box, ++row, 0, 1, 3);
    auto *chunks = new QHBoxLayout;
    chunks->setSpacing(3);
    chunks->addWidget(chMp4Chunks);
    chunks->addWidget(spMp4ChunkSeconds);
    chunks->addWidget(lblMp4ChunkSeconds);
    chunks->addStretch(1);
    g->addLayout(chunks, ++row, 0, 1, 3);
    g->setColumnStretch(1, 1);
    // The empty row after the last one takes the spare height.
    g->setRowStretch(row + 1, 1);

    // A container or codec that does not suit the choices made so far puts those choices right, so
    // that the page never holds what the builders would refuse.
    onEdit(cbMp4Container, &QComboBox::currentIndexChanged, [this](int i) {
        TConversionSettings &s = settings();
        s.Mp4.Container = i;
        // If the new container refuses the current video codec, the codec falls back to mvcVp9.
        // The audio check then runs against the record with the new container already stored, and
        // a refused audio codec falls back to acAuto.
        if (!Mp4ContainerTakesVideo(i, s.Mp4.VideoCodec))
            s.Mp4.VideoCodec = mvcVp9;
        if (!ContainerTakesAudio(s, s.Audio.AudioCodec))
            s.Audio.AudioCodec = acAuto;
        // Fields beyond this control's own may have changed, so the whole record is reported as
        // changed.
        Q_EMIT recordChanged();
    });
    onEdit(cbMp4VideoCodec, &QComboBox::currentIndexChanged, [this](int i) {
        TMp4Settings &m = settings().Mp4;
        m.VideoCodec = i;
        // The preset is compared trimmed and case-insensitively with the new codec's presets; if
        // it is not among them, it becomes Auto.
        if (!Mp4Presets(i).contains(m.Preset.trimmed(), Qt::CaseInsensitive))
            m.Preset = strings().Main.Auto;
        // Only a numeric quality above the codec's maximum is reset. For example, "40" against a
        // maximum of 30 becomes Auto, while a non-numeric text such as Auto is left as it is.
        const auto q = TryStrToInt(m.Quality.trimmed());
        if (q && *q > Mp4MaxQuality(i))
            m.Quality = strings().Main.Auto;
        Q_EMIT recordChanged();
    });
    onEdit(cbMp4RateControl, &QComboBox::currentIndexChanged, [this](int i) { settings().Mp4.RateControl = i; });
    onEdit(cbMp4Quality, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Mp4.Quality = t; });
    onEdit(cbMp4VideoBitrate, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Mp4.VideoBitrate = t; });
    onEdit(cbMp4Preset, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Mp4.Preset = t; });
    onEdit(cbMp4VideoFPS, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Mp4.VideoFPS = t; });
    onEdit(cbMp4VideoAspect, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Mp4.VideoAspect = t; });
    onEdit(chMp4Video2Pass, &QCheckBox::toggled, [this](bool on) { settings().Mp4.Video2Pass = on; });
    onEdit(chMp4VideoDontCopy, &QCheckBox::toggled, [this](bool on) { settings().Mp4.DoNotCopyVideo = on; });
    onEdit(chMp4BurnSubtitles, &QCheckBox::toggled, [this](bool on) { settings().Mp4.BurnSubtitles = on; });
    // The length stays in its box while chunks are off; the record holds 0 then.
    onEdit(chMp4Chunks, &QCheckBox::toggled,
           [this](bool on) { settings().Mp4.ChunkSeconds = on ? spMp4ChunkSeconds->value() : 0; });
    // Changing the length while chunks are off leaves the record at 0.
    onEdit(spMp4ChunkSeconds, &QSpinBox::valueChanged, [this](int seconds) {
        if (chMp4Chunks->isChecked())
            settings().Mp4.ChunkSeconds = seconds;
    });
    // List indexes 0 and 1 map to fixed words: CHOSEN and ALL for audio, ALL and NONE for
    // subtitles. Any other index stores the languages typed in the edit.
    bindTracks(cbMp4AudioTracks, edMp4AudioLanguages, &TMp4Settings::AudioTracks, {u"CHOSEN"_s, u"ALL"_s});
    bindTracks(cbMp4SubtitleTracks, edMp4SubtitleLanguages, &TMp4Settings::SubtitleTracks, {u"ALL"_s, u"NONE"_s});
}

void TMp4PagePanel::bindTracks(QComboBox *list, QLineEdit *languages, QString TMp4Settings::*field,
                               const QStringList &words)
{
    // The lambda reads the list index anew on each call, so it gives the same result whether the
    // list or the edit changed. The edit's text is passed through TrackLanguages and joined with
    // commas.
    const auto write = [this, list, languages, field, words] {
        const int i = list->currentIndex();
        settings().Mp4.*field =
            (i >= 0 && i < words.size()) ? words.at(i) : TrackLanguages(languages->text()).join(u',');
    };
    // The list decides which controls apply, so the window takes the change through the enabling rules.
    onEdit(list, &QComboBox::currentIndexChanged, [write](int) { write(); });
    // textEdited fires only when the user types, not on setText, so settingsToControls can fill
    // the edit without writing back to the record.
    onEdit(languages, &QLineEdit::textEdited, [write](const QString &) { write(); });
}

void TMp4PagePanel::fillLists()
{
    // The container list does not take strings(); the other lists are built from the current
    // language.
    fillCombo(cbMp4Container, Mp4ContainerList());
    fillCombo(cbMp4VideoCodec, Mp4VideoCodecList(strings()));
    fillCombo(cbMp4RateControl, Mp4RateControlList(strings()));
    fillCombo(cbMp4VideoBitrate, AviVideoBitrateList(strings()));
    fillCombo(cbMp4VideoFPS, VideoFpsList(strings()));
    fillCombo(cbMp4VideoAspect, VideoAspectList(strings()));
    fillCombo(cbMp4AudioTracks, Mp4AudioTracksList(strings()));
    fillCombo(cbMp4SubtitleTracks, Mp4SubtitleTracksList(strings()));
    // The codec-dependent lists and the codec marks are rebuilt after the fixed lists.
    fillCodecLists();
    markCodecItems();
}

void TMp4PagePanel::fillCodecLists()
{
    // Quality and preset are filled for the codec in the record. The quality tooltip shows that
    // codec's default quality, except for Copy, which gets no tooltip.
    const int codec = settings().Mp4.VideoCodec;
    fillCombo(cbMp4Quality, Mp4QualityList(codec, strings()));
    fillCombo(cbMp4Preset, Mp4PresetList(codec, strings()));
    cbMp4Quality->setToolTip(
        codec == mvcCopy ? QString()
                         : FormatLangStr(strings().Main.Mp4QualityHint, QString::number(Mp4DefaultQuality(codec))));
}

void TMp4PagePanel::markCodecItems()
{
    const int c = settings().Mp4.Container;
    // This loop runs over Mp4VideoCodecCount, not over the list's item count.
    for (int i = 0; i < Mp4VideoCodecCount; ++i) {
        const QString encoder = Mp4VideoEncoderName(i);
        // Copy never counts as missing, and an empty encoder list turns the check off. A missing
        // encoder wins over a container refusal, which is the opposite order to the audio page.
        const bool missing = i != mvcCopy && !m_encoders.isEmpty() && !m_encoders.contains(encoder);
        QString hint;
        if (missing)
            hint = FormatLangStr(strings().Main.EncoderMissing, encoder);
        else if (!Mp4ContainerTakesVideo(c, i))
            hint = FormatLangStr(strings().Main.Mp4ContainerRefusesVideo, Mp4ContainerList().value(c));
        setItemAvailable(cbMp4VideoCodec, i, hint.isEmpty(), hint);
    }
}

void TMp4PagePanel::setEncoders(const QStringList &encoders)
{
    m_encoders = encoders;
    markCodecItems();
}

void TMp4PagePanel::settingsToControls()
{
    const TMp4Settings &m = settings().Mp4;
    // The codec-dependent lists have to match the record's codec before setComboText looks for the
    // stored quality and preset.
    fillCodecLists();
    markCodecItems();
    setComboIndex(cbMp4Container, m.Container);
    setComboIndex(cbMp4VideoCodec, m.VideoCodec);
    setComboIndex(cbMp4RateControl, m.RateControl);
    setComboText(cbMp4Quality, m.Quality);
    setComboText(cbMp4VideoBitrate, m.VideoBitrate);
    setComboText(cbMp4Preset, m.Preset);
    setComboText(cbMp4VideoFPS, m.VideoFPS);
    setComboText(cbMp4VideoAspect, m.VideoAspect);
    chMp4Video2Pass->setChecked(m.Video2Pass);
    chMp4VideoDontCopy->setChecked(m.DoNotCopyVideo);
    chMp4BurnSubtitles->setChecked(m.BurnSubtitles);
    // The chunk box is ticked only for a positive length. A length of 0 leaves the spin box at its
    // last value.
    chMp4Chunks->setChecked(m.ChunkSeconds > 0);
    if (m.ChunkSeconds > 0)
        spMp4ChunkSeconds->setValue(m.ChunkSeconds);
    // The list index comes from the stored string, through Mp4AudioTracksIndex and
    // Mp4SubtitleTracksIndex.
    setComboIndex(cbMp4AudioTracks, Mp4AudioTracksIndex(m.AudioTracks));
    setComboIndex(cbMp4SubtitleTracks, Mp4SubtitleTracksIndex(m.SubtitleTracks));
    // A languages edit keeps what was typed while its list stands elsewhere.
    if (TrackMode(m.AudioTracks) == TTrackMode::tmLanguages)
        edMp4AudioLanguages->setText(m.AudioTracks);
    if (TrackMode(m.SubtitleTracks) == TTrackMode::tmLanguages)
        edMp4SubtitleLanguages->setText(m.SubtitleTracks);
}

void TMp4PagePanel::applyEnabling(const TEnabling &e)
{
    panelui::setEnabled(e.cbMp4VideoCodec, {cbMp4VideoCodec, lblMp4VideoCodec});
    panelui::setEnabled(e.cbMp4RateControl, {cbMp4RateControl, lblMp4RateControl});
    panelui::setEnabled(e.cbMp4Quality, {cbMp4Quality, lblMp4Quality});
    panelui::setEnabled(e.cbMp4VideoBitrate, {cbMp4VideoBitrate, lblMp4VideoBitrate, lblMp4VideoBitrateUnit});
    panelui::setEnabled(e.cbMp4Preset, {cbMp4Preset, lblMp4Preset});
    panelui::setEnabled(e.cbMp4VideoFPS, {cbMp4VideoFPS, lblMp4VideoFPS});
    panelui::setEnabled(e.cbMp4VideoAspect, {cbMp4VideoAspect, lblMp4VideoAspect});
    panelui::setEnabled(e.chMp4Video2Pass, {chMp4Video2Pass});
    panelui::setEnabled(e.cbMp4AudioTracks, {cbMp4AudioTracks, lblMp4AudioTracks});
    panelui::setEnabled(e.edMp4AudioLanguages, {edMp4AudioLanguages});
    panelui::setEnabled(e.cbMp4SubtitleTracks, {cbMp4SubtitleTracks, lblMp4SubtitleTracks});
    panelui::setEnabled(e.edMp4SubtitleLanguages, {edMp4SubtitleLanguages});
    panelui::setEnabled(e.chMp4BurnSubtitles, {chMp4BurnSubtitles});
    // The chunk check box follows the enabling flag alone. The spin box and its label also need
    // the box to be ticked.
    panelui::setEnabled(e.spMp4ChunkSeconds, {chMp4Chunks});
    panelui::setEnabled(e.spMp4ChunkSeconds && chMp4Chunks->isChecked(), {spMp4ChunkSeconds, lblMp4ChunkSeconds});
    // With bitrate rate control, only the bitrate row is visible; with any other value, only the
    // quality row is.
    const bool bitrate = settings().Mp4.RateControl == rcBitrate;
    // The casts give the brace list a single element type, QWidget pointers.
    for (QWidget *w : {static_cast<QWidget *>(cbMp4Quality), static_cast<QWidget *>(lblMp4Quality)})
        w->setVisible(!bitrate);
    for (QWidget *w : {static_cast<QWidget *>(cbMp4VideoBitrate), static_cast<QWidget *>(lblMp4VideoBitrate),
                       static_cast<QWidget *>(lblMp4VideoBitrateUnit)})
        w->setVisible(bitrate);
}

void TMp4PagePanel::setLang()
{
    const TMainModuleStrings &s = strings().Main;
    lblMp4Container->setText(s.lblMp4Container);
    // Captions shared with the AVI page reuse the AVI strings.
    lblMp4VideoCodec->setText(s.lblAviVideoCodec);
    lblMp4RateControl->setText(s.lblMp4RateControl);
    lblMp4Quality->setText(s.lblMp4Quality);
    lblMp4VideoBitrate->setText(s.lblAviVideoBitrate);
    lblMp4Preset->setText(s.lblMp4Preset);
    lblMp4VideoFPS->setText(s.lblAviVideoFPS);
    lblMp4VideoAspect->setText(s.lblAviVideoAspect);
    chMp4Video2Pass->setText(s.chAviVideo2Pass);
    chMp4VideoDontCopy->setText(s.chAviVideoDontCopy);
    chMp4BurnSubtitles->setText(s.chMp4BurnSubtitles);
    chMp4Chunks->setText(s.chMp4Chunks);
    lblMp4ChunkSeconds->setText(s.lblMp4ChunkSeconds);
    for (QWidget *w : {static_cast<QWidget *>(chMp4Chunks), static_cast<QWidget *>(spMp4ChunkSeconds)})
        w->setToolTip(s.Mp4ChunksHint);
    lblMp4AudioTracks->setText(s.lblMp4AudioTracks);
    lblMp4SubtitleTracks->setText(s.lblMp4SubtitleTracks);
    edMp4AudioLanguages->setToolTip(s.Mp4LanguagesHint);
    edMp4SubtitleLanguages->setToolTip(s.Mp4LanguagesHint);
    cbMp4SubtitleTracks->setToolTip(s.Mp4SubtitleTracksHint);

    // The old "Auto" word is read from the aspect list before fillLists replaces it, and it is
    // applied to both VideoAspect and Preset. On the first call the list is empty, so s.Auto is
    // used.
    const QString oldAuto = cbMp4VideoAspect->count() > 0 ? cbMp4VideoAspect->itemText(0) : s.Auto;
    TMp4Settings &m = settings().Mp4;
    for (QString *field : {&m.VideoAspect, &m.Preset}) {
        if (SameTextTrimmed(*field, oldAuto))
            *field = s.Auto;
    }
    fillLists();
    // After the refill, quality and bitrate go through IntegerOrAuto, and the frame rate goes
    // through numberOrAuto.
    m.Quality = IntegerOrAuto(m.Quality, strings());
    m.VideoBitrate = IntegerOrAuto(m.VideoBitrate, strings());
    m.VideoFPS = numberOrAuto(m.VideoFPS, strings());
}
