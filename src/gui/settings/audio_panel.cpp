/*
 * Builds the audio page of the settings panel and keeps it in step with settings().Audio. Each
 * control writes its own field through onEdit as soon as it changes, and settingsToControls copies
 * the record back into the controls. fillLists fills the lists from strings(), and setLang calls
 * it after relabelling, then passes bitrate and sampling through IntegerOrAuto. applyEnabling
 * applies a TEnabling that is passed in and refreshes the volume label. markCodecItems, run from
 * applyEnabling and setEncoders, marks codec entries that the output container refuses or whose
 * encoder is missing from the list given to setEncoders.
 */
#include "gui/settings/audio_panel.h"

#include "core/persistence/profiles.h"
#include "core/settings/mp4_params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

using namespace Qt::StringLiterals;
using namespace panelui;

TAudioPanel::TAudioPanel(const TSettingsPanelContext &ctx, QWidget *parent)
    : TSettingsPanel(ctx, parent)
{
    setObjectName(u"pnAudioBody"_s);
    // The lists passed true are the ones whose text, not index, goes into the record: bitrate and
    // sampling.
    cbAudioCodec = combo(u"cbAudioCodec", false);
    cbAudioBitrate = combo(u"cbAudioBitrate", true);
    cbAudioSampling = combo(u"cbAudioSampling", true);
    cbAudioChannels = combo(u"cbAudioChannels", false);
    lblAudioCodec = label(u"lblAudioCodec");
    lblAudioBitrate = label(u"lblAudioBitrate");
    lblAudioBitrateUnit = label(u"lblAudioBitrateUnit");
    lblAudioBitrateUnit->setText(u"kbit/s"_s);
    btnInfoAudioBitrates = named(new QPushButton(u"Info"_s), u"btnInfoAudioBitrates");
    fitButtonToText(btnInfoAudioBitrates);
    lblAudioSampling = label(u"lblAudioSampling");
    lblAudioSamplingUnit = label(u"lblAudioSamplingUnit");
    lblAudioSamplingUnit->setText(u"Hz"_s);
    lblAudioChannels = label(u"lblAudioChannels");
    lblAudioVolumeInfo = label(u"lblAudioVolumeInfo");
    lblAudioVolume = label(u"lblAudioVolume");
    tbAudioVolume = named(new QSlider(Qt::Horizontal), u"tbAudioVolume");
    // Audio.Volume holds the raw slider value. The text beside the slider comes from
    // VolumeLabelText in applyEnabling, so it changes only when applyEnabling runs.
    tbAudioVolume->setRange(1, 300);
    tbAudioVolume->setPageStep(10);
    chAudioDontCopy = check(u"chAudioDontCopy");

    // The grid has four columns: label, field, unit and Info button. Column 1 takes the extra
    // width, and the empty row 7 takes the spare height so the rows stay packed at the top.
    auto *g = new QGridLayout(this);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(4);
    // The codec names are the longest texts of the panel: they get a row of their own under their
    // label, so that the labels' column and theirs do not add up.
    g->addWidget(lblAudioCodec, 0, 0, 1, 4);
    g->addWidget(cbAudioCodec, 1, 0, 1, 4);
    g->addWidget(lblAudioBitrate, 2, 0);
    g->addWidget(cbAudioBitrate, 2, 1);
    g->addWidget(lblAudioBitrateUnit, 2, 2);
    g->addWidget(btnInfoAudioBitrates, 2, 3);
    g->addWidget(lblAudioSampling, 3, 0);
    g->addWidget(cbAudioSampling, 3, 1);
    g->addWidget(lblAudioSamplingUnit, 3, 2);
    g->addWidget(lblAudioChannels, 4, 0);
    g->addWidget(cbAudioChannels, 4, 1);
    g->addWidget(lblAudioVolumeInfo, 5, 0);
    g->addWidget(tbAudioVolume, 5, 1);
    g->addWidget(lblAudioVolume, 5, 2, 1, 2);
    g->addWidget(chAudioDontCopy, 6, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setRowStretch(7, 1);

    // Codec and channels are stored as list indexes, so the list order has to match the index
    // values the record uses, such as acAuto and acCopy.
    onEdit(cbAudioCodec, &QComboBox::currentIndexChanged, [this](int i) { settings().Audio.AudioCodec = i; });
    onEdit(cbAudioBitrate, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Audio.AudioBitrate = t; });
    onEdit(cbAudioSampling, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Audio.AudioSampling = t; });
    onEdit(cbAudioChannels, &QComboBox::currentIndexChanged, [this](int i) { settings().Audio.AudioChannels = i; });
    onEdit(chAudioDontCopy, &QCheckBox::toggled, [this](bool on) { settings().Audio.DoNotCopyAudio = on; });
    onEdit(tbAudioVolume, &QSlider::valueChanged, [this](int v) { settings().Audio.Volume = v; });
    // The button only re-emits a signal; whoever owns the panel shows the bitrate information.
    connect(btnInfoAudioBitrates, &QPushButton::clicked, this, &TAudioPanel::bitratesInfoRequested);
}

void TAudioPanel::fillLists()
{
    fillCombo(cbAudioCodec, AudioCodecList(strings()));
    fillCombo(cbAudioBitrate, AudioBitrateList(strings()));
    fillCombo(cbAudioSampling, AudioSamplingList(strings()));
    fillCombo(cbAudioChannels, AudioChannelsList(strings()));
}

void TAudioPanel::settingsToControls()
{
    const TAudioSettings &a = settings().Audio;
    setComboIndex(cbAudioCodec, a.AudioCodec);
    setComboText(cbAudioBitrate, a.AudioBitrate);
    setComboText(cbAudioSampling, a.AudioSampling);
    setComboIndex(cbAudioChannels, a.AudioChannels);
    chAudioDontCopy->setChecked(a.DoNotCopyAudio);
    tbAudioVolume->setValue(a.Volume);
}

void TAudioPanel::applyEnabling(const TEnabling &e)
{
    panelui::setEnabled(e.chAudioDontCopy, {chAudioDontCopy});
    panelui::setEnabled(e.cbAudioCodec, {cbAudioCodec, lblAudioCodec});
    panelui::setEnabled(e.cbAudioBitrate, {cbAudioBitrate, lblAudioBitrate, lblAudioBitrateUnit});
    panelui::setEnabled(e.cbAudioSampling, {cbAudioSampling, lblAudioSampling, lblAudioSamplingUnit});
    panelui::setEnabled(e.cbAudioChannels, {cbAudioChannels, lblAudioChannels});
    panelui::setEnabled(e.tbAudioVolume, {tbAudioVolume, lblAudioVolume, lblAudioVolumeInfo});
    lblAudioVolume->setText(VolumeLabelText(settings().Audio.Volume));
    // The codec hints depend on OutputFormat and on the MP4 container in the record, and either
    // may have changed since the last call.
    markCodecItems();
}

void TAudioPanel::setEncoders(const QStringList &encoders)
{
    // An empty list turns the missing-encoder check off, because that hint needs m_encoders to be
    // non-empty.
    m_encoders = encoders;
    markCodecItems();
}

void TAudioPanel::markCodecItems()
{
    const bool mp4Page = settings().OutputFormat == TOutputFormat::ofMp4;
    // The probe is a copy, so each codec index can be tried without touching the real record.
    // Mp4AudioEncoderName and ContainerTakesAudio read the whole record, not just the codec.
    TConversionSettings probe = settings();
    // The loop stops at whichever is smaller, the item count or AudioCodecCount.
    for (int i = 0; i < cbAudioCodec->count() && i < AudioCodecCount; ++i) {
        probe.Audio.AudioCodec = i;
        const QString encoder = mp4Page ? Mp4AudioEncoderName(probe) : GetSelectedAudioCodecStr(i, false);
        QString hint;
        // A container refusal wins over a missing encoder. Auto and Copy never get the
        // missing-encoder hint.
        if (!ContainerTakesAudio(probe, i))
            hint = mp4Page ? FormatLangStr(strings().Main.Mp4ContainerRefusesAudio,
                                           Mp4ContainerList().value(probe.Mp4.Container))
                           : strings().Main.AudioCodecNeedsMp4Page;
        else if (i != acAuto && i != acCopy && !m_encoders.isEmpty() && !m_encoders.contains(encoder))
            hint = FormatLangStr(strings().Main.EncoderMissing, encoder);
        // Every item gets this call, so an empty hint makes the item available again and clears an
        // earlier mark.
        setItemAvailable(cbAudioCodec, i, hint.isEmpty(), hint);
    }
}

void TAudioPanel::setLang()
{
    const TMainModuleStrings &s = strings().Main;
    chAudioDontCopy->setText(s.chAudioDontCopy);
    lblAudioCodec->setText(s.lblAudioCodec);
    lblAudioBitrate->setText(s.lblAudioBitrate);
    lblAudioSampling->setText(s.lblAudioSampling);
    lblAudioChannels->setText(s.lblAudioChannels);
    lblAudioVolumeInfo->setText(s.lblAudioVolume);
    // The lists are refilled after the labels, and the two text fields that stand for numbers are
    // normalised afterwards.
    fillLists();
    TAudioSettings &a = settings().Audio;
    a.AudioBitrate = IntegerOrAuto(a.AudioBitrate, strings());
    a.AudioSampling = IntegerOrAuto(a.AudioSampling, strings());
}
