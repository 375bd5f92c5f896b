// The MPG page of the settings panel: DVD presets or custom MPEG-1/2 with bitrate, frame rate and 2-pass.
#pragma once

#include "gui/settings/settings_panel.h"

class TMpgPagePanel final : public TSettingsPanel
{
    Q_OBJECT
public:
    explicit TMpgPagePanel(const TSettingsPanelContext &ctx, QWidget *parent = nullptr);
    void fillLists() override;
    void settingsToControls() override;
    void applyEnabling(const TEnabling &e) override;
    void setLang() override;

private:
    QComboBox *cbMpgVideo, *cbMpegVersion, *cbMpgVideoBitrate, *cbMpgVideoFPS;
    QCheckBox *chMpgVideo2Pass, *chMpgVideoDontCopy;
    QLabel *lblMpgVideo, *lblMpgInfo, *lblMpegVersion, *lblMpgVideoBitrate, *lblMpgVideoBitrateUnit, *lblMpgVideoFPS;
};
