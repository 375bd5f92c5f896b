// The advanced part of the settings panel: cropping, resolution, filters, additional parameters,
// audio track, video tag and interlacing.
#pragma once

#include "gui/settings/settings_panel.h"

class QBoxLayout;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class TAdvancedPanel final : public TSettingsPanel
{
    Q_OBJECT
public:
    explicit TAdvancedPanel(const TSettingsPanelContext &ctx, QWidget *parent = nullptr);
    // The lists that come from files: resolution presets and video tags; and the memo's font.
    void prepare(const QStringList &resolutionPresets, const QStringList &videoTags, const QFont &paramsFont);
    void fillLists() override;
    void settingsToControls() override;
    void applyEnabling(const TEnabling &e) override;
    void setLang() override;

    // The audio-track list is rebuilt for every selected file and is not part of the record.
    int audioTrackIndex() const;
    int audioTrackCount() const;
    void setAudioTrackIndex(int index);
    void setAudioTracks(const QStringList &items, int index);

Q_SIGNALS:
    void ffmpegHelpRequested(); // btnFFParams

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Cropping and resolution, the video tag and deinterlacing: side by side where the width holds
    // both, else one under the other.
    QBoxLayout *m_top = nullptr;
    QBoxLayout *m_tagRow = nullptr;
    void arrangeRows();
    QStringList m_resolutionPresets;
    QGroupBox *gbCropping, *gbResolution;
    QSpinBox *spedCropTop, *spedCropBottom, *spedCropLeft, *spedCropRight, *spedResWidth, *spedResHeight;
    QLabel *lblCropTop, *lblCropBottom, *lblCropLeft, *lblCropRight, *lblResWidth, *lblResHeight, *lblResX;
    QComboBox *cbResolution;
    QCheckBox *chBrightness, *chSaturation, *chFlipHorizontal, *chFlipVertical, *chRotate, *chNegative,
        *chConvertColors;
    QSlider *tbBrightness, *tbSaturation;
    QLabel *lblBrightness, *lblSaturation;
    QComboBox *cbRotate, *cbConvertColors;
    QLabel *lblFFmpegParams;
    QPlainTextEdit *meParams;
    QPushButton *btnFFParams;
    QLabel *lblAudioTrackNo;
    QComboBox *cbAudioTrackNo;
    QCheckBox *chVideoFourcc;
    QLabel *lblVideoFourcc;
    QComboBox *cbVideoTag;
    QPushButton *btnVideoTagInfo;
    QLabel *lblInterlacing;
    QComboBox *cbInterlacing;
};
