// The AVI page of the settings panel: codec, bitrate, frame rate, aspect, threads and 2-pass.
#pragma once

#include "gui/settings/settings_panel.h"

class TAviPagePanel final : public TSettingsPanel
{
    Q_OBJECT
public:
    explicit TAviPagePanel(const TSettingsPanelContext &ctx, QWidget *parent = nullptr);
    void fillLists() override;
    void settingsToControls() override;
    void applyEnabling(const TEnabling &e) override;
    void setLang() override;

private:
    QComboBox *cbAviVideoCodec, *cbAviVideoThreads, *cbAviVideoBitrate, *cbAviVideoFPS, *cbAviVideoAspect;
    QCheckBox *chAviVideo2Pass, *chAviVideoDontCopy;
    QLabel *lblAviVideoCodec, *lblAviVideoThreads, *lblAviVideoBitrate, *lblAviVideoBitrateUnit, *lblAviVideoFPS,
        *lblAviVideoAspect;
};
