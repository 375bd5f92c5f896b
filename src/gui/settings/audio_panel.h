// The audio part of the settings panel: codec, bitrate, sampling, channels, volume.
#pragma once

#include "gui/settings/settings_panel.h"

class QPushButton;
class QSlider;

class TAudioPanel final : public TSettingsPanel
{
    Q_OBJECT
public:
    explicit TAudioPanel(const TSettingsPanelContext &ctx, QWidget *parent = nullptr);
    void fillLists() override;
    void settingsToControls() override;
    void applyEnabling(const TEnabling &e) override;
    void setLang() override;
    void setEncoders(const QStringList &encoders) override;

Q_SIGNALS:
    void bitratesInfoRequested(); // btnInfoAudioBitrates

private:
    void markCodecItems(); // codecs the output or the installed tool cannot take

    QStringList m_encoders;
    QComboBox *cbAudioCodec, *cbAudioBitrate, *cbAudioSampling, *cbAudioChannels;
    QLabel *lblAudioCodec, *lblAudioBitrate, *lblAudioBitrateUnit, *lblAudioSampling, *lblAudioSamplingUnit,
        *lblAudioChannels, *lblAudioVolumeInfo, *lblAudioVolume;
    QPushButton *btnInfoAudioBitrates;
    QSlider *tbAudioVolume;
    QCheckBox *chAudioDontCopy;
};
