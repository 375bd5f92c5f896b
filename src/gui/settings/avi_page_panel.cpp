/*
 * Builds the AVI video page of the settings panel. Each control writes its own field of
 * settings().Avi through onEdit, and settingsToControls copies the record back. Codec is stored as
 * an index; bitrate, frame rate, aspect and threads are stored as text. applyEnabling applies a
 * TEnabling that is passed in, which also decides whether the threads row is shown. setLang
 * relabels the page, refills the lists and carries the aspect's "Auto" word over into the new
 * language.
 */
#include "gui/settings/avi_page_panel.h"

#include "core/persistence/profiles.h"
#include "core/support/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace panelui;

TAviPagePanel::TAviPagePanel(const TSettingsPanelContext &ctx, QWidget *parent)
    : TSettingsPanel(ctx, parent)
{
    setObjectName(u"tsAvi"_s);
    cbAviVideoCodec = combo(u"cbAviVideoCodec", false);
    // The lists passed true are the ones whose text goes into the record; only the codec list,
    // passed false, is read by index.
    cbAviVideoThreads = combo(u"cbAviVideoThreads", true);
    cbAviVideoBitrate = combo(u"cbAviVideoBitrate", true);
    cbAviVideoFPS = combo(u"cbAviVideoFPS", true);
    cbAviVideoAspect = combo(u"cbAviVideoAspect", true);
    chAviVideo2Pass = check(u"chAviVideo2Pass");
    chAviVideoDontCopy = check(u"chAviVideoDontCopy");
    lblAviVideoCodec = label(u"lblAviVideoCodec");
    lblAviVideoThreads = label(u"lblAviVideoThreads");
    lblAviVideoBitrate = label(u"lblAviVideoBitrate");
    lblAviVideoBitrateUnit = label(u"lblAviVideoBitrateUnit");
    lblAviVideoBitrateUnit->setText(u"kbit/s"_s);
    lblAviVideoFPS = label(u"lblAviVideoFPS");
    lblAviVideoAspect = label(u"lblAviVideoAspect");

    // The codec list spans columns 1 to 3. Columns 1 and 3 share the extra width, and the empty
    // row 7 takes the spare height.
    auto *g = new QGridLayout(this);
    g->setContentsMargins(6, 6, 6, 6);
    g->setVerticalSpacing(4);
    g->addWidget(lblAviVideoCodec, 0, 0);
    g->addWidget(cbAviVideoCodec, 0, 1, 1, 3);
    g->addWidget(lblAviVideoBitrate, 1, 0);
    g->addWidget(cbAviVideoBitrate, 1, 1);
    g->addWidget(lblAviVideoBitrateUnit, 1, 2);
    g->addWidget(lblAviVideoFPS, 2, 0);
    g->addWidget(cbAviVideoFPS, 2, 1);
    g->addWidget(lblAviVideoAspect, 3, 0);
    g->addWidget(cbAviVideoAspect, 3, 1);
    g->addWidget(lblAviVideoThreads, 4, 0);
    g->addWidget(cbAviVideoThreads, 4, 1);
    g->addWidget(chAviVideo2Pass, 5, 0, 1, 4);
    g->addWidget(chAviVideoDontCopy, 6, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);

    // VideoCodec is the list index, so the order of AviVideoCodecList has to match the index
    // values the record uses.
    onEdit(cbAviVideoCodec, &QComboBox::currentIndexChanged, [this](int i) { settings().Avi.VideoCodec = i; });
    onEdit(cbAviVideoBitrate, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Avi.VideoBitrate = t; });
    onEdit(cbAviVideoFPS, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Avi.VideoFPS = t; });
    onEdit(cbAviVideoAspect, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Avi.VideoAspect = t; });
    onEdit(cbAviVideoThreads, &QComboBox::currentTextChanged,
           [this](const QString &t) { settings().Avi.EncoderThreads = t; });
    onEdit(chAviVideo2Pass, &QCheckBox::toggled, [this](bool on) { settings().Avi.Video2Pass = on; });
    onEdit(chAviVideoDontCopy, &QCheckBox::toggled, [this](bool on) { settings().Avi.DoNotCopyVideo = on; });
}

void TAviPagePanel::fillLists()
{
    // All five lists are built from strings(), so setLang has to refill them after a language
    // change.
    fillCombo(cbAviVideoCodec, AviVideoCodecList(strings()));
    fillCombo(cbAviVideoBitrate, AviVideoBitrateList(strings()));
    fillCombo(cbAviVideoFPS, VideoFpsList(strings()));
    fillCombo(cbAviVideoAspect, VideoAspectList(strings()));
    fillCombo(cbAviVideoThreads, VideoThreadsList(strings()));
}

void TAviPagePanel::settingsToControls()
{
    const TAviSettings &a = settings().Avi;
    // Only the codec is set by index; the other lists are matched by the text stored in the
    // record.
    setComboIndex(cbAviVideoCodec, a.VideoCodec);
    setComboText(cbAviVideoBitrate, a.VideoBitrate);
    setComboText(cbAviVideoFPS, a.VideoFPS);
    setComboText(cbAviVideoAspect, a.VideoAspect);
    setComboText(cbAviVideoThreads, a.EncoderThreads);
    chAviVideo2Pass->setChecked(a.Video2Pass);
    chAviVideoDontCopy->setChecked(a.DoNotCopyVideo);
}

void TAviPagePanel::applyEnabling(const TEnabling &e)
{
    panelui::setEnabled(e.cbAviVideoCodec, {cbAviVideoCodec, lblAviVideoCodec});
    panelui::setEnabled(e.cbAviVideoBitrate, {cbAviVideoBitrate, lblAviVideoBitrate, lblAviVideoBitrateUnit});
    panelui::setEnabled(e.cbAviVideoFPS, {cbAviVideoFPS, lblAviVideoFPS});
    panelui::setEnabled(e.cbAviVideoAspect, {cbAviVideoAspect, lblAviVideoAspect});
    panelui::setEnabled(e.cbAviVideoThreads, {cbAviVideoThreads, lblAviVideoThreads});
    // Visibility is separate from enabling: the threads label and list are shown or hidden
    // together, whatever their enabled state.
    cbAviVideoThreads->setVisible(e.cbAviVideoThreadsVisible);
    lblAviVideoThreads->setVisible(e.cbAviVideoThreadsVisible);
    panelui::setEnabled(e.chAviVideo2Pass, {chAviVideo2Pass});
}

void TAviPagePanel::setLang()
{
    const TMainModuleStrings &s = strings().Main;
    chAviVideo2Pass->setText(s.chAviVideo2Pass);
    chAviVideoDontCopy->setText(s.chAviVideoDontCopy);
    lblAviVideoThreads->setText(s.lblAviVideoThreads);
    lblAviVideoCodec->setText(s.lblAviVideoCodec);
    lblAviVideoBitrate->setText(s.lblAviVideoBitrate);
    lblAviVideoFPS->setText(s.lblAviVideoFPS);
    lblAviVideoAspect->setText(s.lblAviVideoAspect);

    // The aspect is free text: only the old word for "Auto" becomes the new one.
    const QString oldAuto = cbAviVideoAspect->count() > 0 ? cbAviVideoAspect->itemText(0) : s.Auto;
    // The old word has to be read before the refill, which puts the new language's text at item 0.
    // On the first call the list is empty, so s.Auto is used. For example, if the record holds the
    // old list's first item, give or take case and spaces, it becomes s.Auto.
    fillLists();
    TAviSettings &a = settings().Avi;
    if (SameTextTrimmed(a.VideoAspect, oldAuto))
        a.VideoAspect = s.Auto;
    // Threads and bitrate go through IntegerOrAuto. The frame rate goes through numberOrAuto
    // instead of the integer form.
    a.EncoderThreads = IntegerOrAuto(a.EncoderThreads, strings());
    a.VideoBitrate = IntegerOrAuto(a.VideoBitrate, strings());
    a.VideoFPS = numberOrAuto(a.VideoFPS, strings());
}
