// The MP4 page of the settings panel: MP4, MKV or WebM with H.264, H.265, AV1 or VP9 at a constant
// quality or an average bitrate, speed preset, frame rate, aspect, 2-pass and what is kept of the source.
#pragma once

#include "gui/settings/settings_panel.h"

class QLineEdit;
class QSpinBox;

class TMp4PagePanel final : public TSettingsPanel
{
    Q_OBJECT
public:
    explicit TMp4PagePanel(const TSettingsPanelContext &ctx, QWidget *parent = nullptr);
    void fillLists() override;
    void settingsToControls() override;
    void applyEnabling(const TEnabling &e) override;
    void setLang() override;
    void setEncoders(const QStringList &encoders) override;

private:
    // A track list and its languages edit write one record field: the list's word, or the languages typed.
    void bindTracks(QComboBox *list, QLineEdit *languages, QString TMp4Settings::*field, const QStringList &words);
    void fillCodecLists(); // quality and preset lists of the chosen codec
    void markCodecItems(); // codecs the container or the installed tool cannot take

    QStringList m_encoders;
    QComboBox *cbMp4Container, *cbMp4VideoCodec, *cbMp4RateControl, *cbMp4Quality, *cbMp4VideoBitrate, *cbMp4Preset,
        *cbMp4VideoFPS, *cbMp4VideoAspect;
    QCheckBox *chMp4Video2Pass, *chMp4VideoDontCopy, *chMp4BurnSubtitles, *chMp4Chunks;
    QSpinBox *spMp4ChunkSeconds;
    QLabel *lblMp4ChunkSeconds;
    QComboBox *cbMp4AudioTracks, *cbMp4SubtitleTracks;
    QLineEdit *edMp4AudioLanguages, *edMp4SubtitleLanguages;
    QLabel *lblMp4AudioTracks, *lblMp4SubtitleTracks;
    QLabel *lblMp4Container, *lblMp4VideoCodec, *lblMp4RateControl, *lblMp4Quality, *lblMp4VideoBitrate,
        *lblMp4VideoBitrateUnit, *lblMp4Preset, *lblMp4VideoFPS, *lblMp4VideoAspect;
};
