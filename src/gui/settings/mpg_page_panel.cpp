/*
 * Builds the MPG page and binds its controls to the Mpg part of the shared settings record. The
 * constructor creates the named controls, lays them out and connects each one to a record field
 * through onEdit, so the user's edits reach the record and the window's own updates do not.
 * fillLists puts the translated entries into the lists and settingsToControls shows the record.
 * applyEnabling switches controls from the enabling result and rewrites the info line. setLang
 * sets the texts of the new language, refills the lists and rewrites the record's automatic
 * entries.
 */
#include "gui/settings/mpg_page_panel.h"

#include "core/persistence/profiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace panelui;

TMpgPagePanel::TMpgPagePanel(const TSettingsPanelContext &ctx, QWidget *parent)
    : TSettingsPanel(ctx, parent)
{
    setObjectName(u"tsMpg"_s);
    cbMpgVideo = combo(u"cbMpgVideo", false);
    cbMpegVersion = combo(u"cbMpegVersion", false);
    // The bitrate and frame-rate lists are editable, so a value can be typed; their record fields
    // hold text, not an index.
    cbMpgVideoBitrate = combo(u"cbMpgVideoBitrate", true);
    cbMpgVideoFPS = combo(u"cbMpgVideoFPS", true);
    chMpgVideo2Pass = check(u"chMpgVideo2Pass");
    chMpgVideoDontCopy = check(u"chMpgVideoDontCopy");
    lblMpgVideo = label(u"lblMpgVideo");
    lblMpgInfo = label(u"lblMpgInfo");
    lblMpegVersion = label(u"lblMpegVersion");
    lblMpgVideoBitrate = label(u"lblMpgVideoBitrate");
    lblMpgVideoBitrateUnit = label(u"lblMpgVideoBitrateUnit");
    // The unit is the same in every language, so it is set once here and not in setLang.
    lblMpgVideoBitrateUnit->setText(u"kbit/s"_s);
    lblMpgVideoFPS = label(u"lblMpgVideoFPS");

    // Labels sit in column 0, controls in column 1 and the unit in column 2. The format list and
    // the info text span columns 1 to 3, and the check boxes span all four. Columns 1 and 3 share
    // the spare width, and the empty row 7 takes the spare height, so the rows stay at the top.
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 6, 6, 6);
    g->setVerticalSpacing(4);
    g->addWidget(lblMpgVideo, 0, 0);
    g->addWidget(cbMpgVideo, 0, 1, 1, 3);
    g->addWidget(lblMpgInfo, 1, 1, 1, 3);
    g->addWidget(lblMpegVersion, 2, 0);
    g->addWidget(cbMpegVersion, 2, 1);
    g->addWidget(lblMpgVideoBitrate, 3, 0);
    g->addWidget(cbMpgVideoBitrate, 3, 1);
    g->addWidget(lblMpgVideoBitrateUnit, 3, 2);
    g->addWidget(lblMpgVideoFPS, 4, 0);
    g->addWidget(cbMpgVideoFPS, 4, 1);
    g->addWidget(chMpgVideo2Pass, 5, 0, 1, 4);
    g->addWidget(chMpgVideoDontCopy, 6, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);

    // The format and version lists store the chosen index. The editable lists store their text at
    // each change, typed characters included.
    onEdit(cbMpgVideo, &QComboBox::currentIndexChanged, [this](int i) { settings().Mpg.VideoFormat = i; });
    onEdit(cbMpegVersion, &QComboBox::currentIndexChanged, [this](int i) { settings().Mpg.MPEGVersion = i; });
    onEdit(cbMpgVideoBitrate, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Mpg.VideoBitrate = t; });
    onEdit(cbMpgVideoFPS, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Mpg.VideoFPS = t; });
    onEdit(chMpgVideo2Pass, &QCheckBox::toggled, [this](bool on) { settings().Mpg.Video2Pass = on; });
    onEdit(chMpgVideoDontCopy, &QCheckBox::toggled, [this](bool on) { settings().Mpg.DoNotCopyVideo = on; });
}

void TMpgPagePanel::fillLists()
{
    fillCombo(cbMpgVideo, MpgVideoList(strings()));
    fillCombo(cbMpegVersion, MpegVersionList());
    fillCombo(cbMpgVideoBitrate, MpgVideoBitrateList(strings()));
    fillCombo(cbMpgVideoFPS, VideoFpsList(strings()));
}

void TMpgPagePanel::settingsToControls()
{
    const TMpgSettings &m = settings().Mpg;
    // Both setters block the box's signals. An index outside the list shows no selection, and a
    // stored text with no matching entry is still shown in an editable list.
    setComboIndex(cbMpgVideo, m.VideoFormat);
    setComboIndex(cbMpegVersion, m.MPEGVersion);
    setComboText(cbMpgVideoBitrate, m.VideoBitrate);
    setComboText(cbMpgVideoFPS, m.VideoFPS);
    chMpgVideo2Pass->setChecked(m.Video2Pass);
    chMpgVideoDontCopy->setChecked(m.DoNotCopyVideo);
}

void TMpgPagePanel::applyEnabling(const TEnabling &e)
{
    // Each flag of the enabling result switches a control together with its labels. The "don't
    // copy" box has no flag and stays as it is.
    panelui::setEnabled(e.cbMpgVideo, {cbMpgVideo, lblMpgVideo, lblMpgInfo});
    panelui::setEnabled(e.cbMpgVideoBitrate, {cbMpgVideoBitrate, lblMpgVideoBitrate, lblMpgVideoBitrateUnit});
    panelui::setEnabled(e.cbMpgVideoFPS, {cbMpgVideoFPS, lblMpgVideoFPS});
    panelui::setEnabled(e.cbMpegVersion, {cbMpegVersion, lblMpegVersion});
    panelui::setEnabled(e.chMpgVideo2Pass, {chMpgVideo2Pass});
    // The info line depends on the chosen format, so it is rewritten together with the enabling.
    lblMpgInfo->setText(MpgInfoText(settings().Mpg.VideoFormat, strings()));
}

void TMpgPagePanel::setLang()
{
    const TMainModuleStrings &s = strings().Main;
    chMpgVideo2Pass->setText(s.chMpgVideo2Pass);
    chMpgVideoDontCopy->setText(s.chMpgVideoDontCopy);
    lblMpgVideo->setText(s.lblMpgVideo);
    lblMpegVersion->setText(s.lblMpegVersion);
    lblMpgVideoBitrate->setText(s.lblMpgVideoBitrate);
    lblMpgVideoFPS->setText(s.lblMpgVideoFPS);
    lblMpgInfo->setText(MpgInfoText(settings().Mpg.VideoFormat, strings()));
    // The lists are refilled after the labels; when the entry count is unchanged, fillCombo
    // replaces the texts in place and keeps the selection.
    fillLists();
    // The record itself is rewritten, with no settingsEdited signal, so that an automatic bitrate
    // or frame rate takes the new word for "Auto". numberOrAuto keeps a number and turns an empty
    // text, "-1" or the old word into the new one.
    TMpgSettings &m = settings().Mpg;
    m.VideoBitrate = IntegerOrAuto(m.VideoBitrate, strings());
    m.VideoFPS = numberOrAuto(m.VideoFPS, strings());
}
