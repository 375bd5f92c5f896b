/*
 * Builds the advanced encoding settings panel: cropping, output resolution, picture filters, extra
 * FFmpeg parameters, audio track choice, a forced video tag and interlacing. The constructor lays
 * out the controls and ties each edit through onEdit to a field of settings().Advanced, while
 * settingsToControls carries those fields back into the controls. applyEnabling switches controls
 * together with their labels from a TEnabling. prepare fills the lists and keeps the resolution
 * presets, which setLang reuses when it retranslates and refills them. Two rows, the top groups
 * and the tag and interlacing frames, are set side by side or stacked by arrangeRows whenever the
 * parent widget is resized.
 */
#include "gui/settings/advanced_panel.h"

#include "core/app/web_links.h"
#include "gui/shared/list_delegates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace panelui;

// Creates, lays out and wires every control, but fills no list: the rotation, tag, audio, colour,
// interlacing and resolution lists stay empty until prepare.
TAdvancedPanel::TAdvancedPanel(const TSettingsPanelContext &ctx, QWidget *parent)
    : TSettingsPanel(ctx, parent)
{
    setObjectName(u"pnAdvancedContent"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(4);

    // A box layout rather than a fixed horizontal one, so that arrangeRows can turn it to
    // top-to-bottom; it only joins the column further down.
    m_top = new QBoxLayout(QBoxLayout::LeftToRight);
    gbCropping = named(new QGroupBox, u"gbCropping");
    spedCropTop = spin(u"spedCropTop", 0, 5000, 8);
    spedCropBottom = spin(u"spedCropBottom", 0, 5000, 8);
    spedCropLeft = spin(u"spedCropLeft", 0, 5000, 8);
    spedCropRight = spin(u"spedCropRight", 0, 5000, 8);
    lblCropTop = label(u"lblCropTop");
    lblCropBottom = label(u"lblCropBottom");
    lblCropLeft = label(u"lblCropLeft");
    lblCropRight = label(u"lblCropRight");
    {
        auto *g = new QGridLayout(gbCropping);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(lblCropTop, 0, 0);
        g->addWidget(spedCropTop, 0, 1);
        g->addWidget(lblCropBottom, 0, 2);
        g->addWidget(spedCropBottom, 0, 3);
        g->addWidget(lblCropLeft, 1, 0);
        g->addWidget(spedCropLeft, 1, 1);
        g->addWidget(lblCropRight, 1, 2);
        g->addWidget(spedCropRight, 1, 3);
    }
    gbResolution = named(new QGroupBox, u"gbResolution");
    cbResolution = combo(u"cbResolution", false);
    cbResolution->setItemDelegate(new TResolutionItemDelegate(cbResolution));
    spedResWidth = spin(u"spedResWidth", 2, 30000, 2);
    spedResHeight = spin(u"spedResHeight", 2, 30000, 2);
    lblResWidth = label(u"lblResWidth");
    lblResHeight = label(u"lblResHeight");
    lblResX = label(u"lblResX");
    // A fixed "X" between the two sizes; setLang leaves it alone, so it is never translated.
    lblResX->setText(u"X"_s);
    {
        auto *g = new QGridLayout(gbResolution);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(cbResolution, 0, 0, 1, 3);
        g->addWidget(lblResWidth, 1, 0);
        g->addWidget(lblResHeight, 1, 2);
        g->addWidget(spedResWidth, 2, 0);
        g->addWidget(lblResX, 2, 1);
        g->addWidget(spedResHeight, 2, 2);
    }
    m_top->addWidget(gbCropping);
    m_top->addWidget(gbResolution, 1);
    column->addLayout(m_top);

    auto *filters = named(new QFrame, u"pnFilters");
    filters->setFrameShape(QFrame::StyledPanel);
    chBrightness = check(u"chBrightness");
    chSaturation = check(u"chSaturation");
    tbBrightness = named(new QSlider(Qt::Horizontal), u"tbBrightness");
    // The slider positions are stored in the settings as they are; the labels beside them show
    // TrackBarValueText of the stored value.
    tbBrightness->setRange(-20, 20);
    tbSaturation = named(new QSlider(Qt::Horizontal), u"tbSaturation");
    tbSaturation->setRange(1, 30);
    lblBrightness = label(u"lblBrightness");
    lblSaturation = label(u"lblSaturation");
    lblBrightness->setMinimumWidth(30);
    lblSaturation->setMinimumWidth(30);
    chFlipHorizontal = check(u"chFlipHorizontal");
    chFlipVertical = check(u"chFlipVertical");
    chRotate = check(u"chRotate");
    cbRotate = combo(u"cbRotate", true);
    chNegative = check(u"chNegative");
    chConvertColors = check(u"chConvertColors");
    cbConvertColors = combo(u"cbConvertColors", false);
    {
        auto *g = new QGridLayout(filters);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(chBrightness, 0, 0);
        g->addWidget(tbBrightness, 0, 1);
        g->addWidget(lblBrightness, 0, 2);
        g->addWidget(chSaturation, 1, 0);
        g->addWidget(tbSaturation, 1, 1);
        g->addWidget(lblSaturation, 1, 2);
        g->addWidget(chFlipHorizontal, 2, 0);
        g->addWidget(chFlipVertical, 2, 1, 1, 2);
        g->addWidget(chRotate, 3, 0);
        // The lists reach under the sliders' values: their longest entries need that room.
        g->addWidget(cbRotate, 3, 1, 1, 2);
        g->addWidget(chNegative, 4, 0);
        g->addWidget(chConvertColors, 5, 0);
        g->addWidget(cbConvertColors, 5, 1, 1, 2);
        // Only the middle column stretches, so the sliders and lists take any extra width while
        // the check boxes and value labels keep their natural width.
        g->setColumnStretch(1, 1);
    }
    column->addWidget(filters);

    lblFFmpegParams = label(u"lblFFmpegParams");
    // The longest caption of the panel: it wraps rather than widen the panel past a small screen.
    lblFFmpegParams->setWordWrap(true);
    btnFFParams = named(new QPushButton(u"Info"_s), u"btnFFParams");
    fitButtonToText(btnFFParams);
    meParams = named(new QPlainTextEdit, u"meParams");
    // A tab character means nothing to the tool; Tab moves on as in every other field.
    meParams->setTabChangesFocus(true);
    // A fixed height keeps the field at a few lines whatever the panel's height; longer text
    // scrolls inside it.
    meParams->setFixedHeight(44);
    {
        auto *h = new QHBoxLayout;
        h->addWidget(lblFFmpegParams, 1);
        h->addWidget(btnFFParams);
        column->addLayout(h);
        column->addWidget(meParams);
    }
    lblAudioTrackNo = label(u"lblAudioTrackNo");
    cbAudioTrackNo = combo(u"cbAudioTrackNo", false);
    // The file's track descriptions run long: the list takes the panel's width rather than widen it
    // (its open list shows them whole); only the first entry, the program's own, sets its minimum.
    cbAudioTrackNo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbAudioTrackNo->setMinimumContentsLength(1);
    column->addWidget(lblAudioTrackNo);
    column->addWidget(cbAudioTrackNo);

    m_tagRow = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *tagBox = named(new QFrame, u"pnVideoTag");
    tagBox->setFrameShape(QFrame::StyledPanel);
    chVideoFourcc = check(u"chVideoFourcc");
    lblVideoFourcc = label(u"lblVideoFourcc");
    lblVideoFourcc->setText(u"(fourcc):"_s);
    cbVideoTag = combo(u"cbVideoTag", true);
    // A video tag (fourcc) is four characters, so typing stops at four.
    cbVideoTag->lineEdit()->setMaxLength(4);
    btnVideoTagInfo = named(new QPushButton(u"Info"_s), u"btnVideoTagInfo");
    fitButtonToText(btnVideoTagInfo);
    {
        auto *g = new QGridLayout(tagBox);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(chVideoFourcc, 0, 0, 1, 3);
        g->addWidget(lblVideoFourcc, 1, 0);
        g->addWidget(cbVideoTag, 1, 1);
        g->addWidget(btnVideoTagInfo, 1, 2);
    }
    auto *interBox = named(new QFrame, u"pnInterlacing");
    interBox->setFrameShape(QFrame::StyledPanel);
    lblInterlacing = label(u"lblInterlacing");
    cbInterlacing = combo(u"cbInterlacing", false);
    {
        auto *g = new QVBoxLayout(interBox);
        g->setContentsMargins(4, 4, 4, 4);
        g->addWidget(lblInterlacing);
        g->addWidget(cbInterlacing);
        g->addStretch(1);
    }
    // Equal stretch: side by side, the two frames share the row's width evenly.
    m_tagRow->addWidget(tagBox, 1);
    m_tagRow->addWidget(interBox, 1);
    column->addLayout(m_tagRow);
    // The final stretch takes any spare height, keeping the groups together at the top.
    column->addStretch(1);

    // The list index itself is stored, so the order of the entries built by ResolutionList must
    // match what the settings expect.
    onEdit(cbResolution, &QComboBox::currentIndexChanged, [this](int i) { settings().Advanced.Resolution = i; });
    onEdit(spedResWidth, &QSpinBox::valueChanged, [this](int v) { settings().Advanced.ResWidth = v; });
    onEdit(spedResHeight, &QSpinBox::valueChanged, [this](int v) { settings().Advanced.ResHeight = v; });
    onEdit(chVideoFourcc, &QCheckBox::toggled, [this](bool on) { settings().Advanced.ForceVideoTag = on; });
    // The tag is stored as typed, with every keystroke, so a partly typed tag is also written to
    // the settings.
    onEdit(cbVideoTag, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Advanced.VideoTag = t; });
    onEdit(spedCropTop, &QSpinBox::valueChanged, [this](int v) { settings().Advanced.CropTop = v; });
    onEdit(spedCropBottom, &QSpinBox::valueChanged, [this](int v) { settings().Advanced.CropBottom = v; });
    onEdit(spedCropLeft, &QSpinBox::valueChanged, [this](int v) { settings().Advanced.CropLeft = v; });
    onEdit(spedCropRight, &QSpinBox::valueChanged, [this](int v) { settings().Advanced.CropRight = v; });
    onEdit(cbInterlacing, &QComboBox::currentIndexChanged, [this](int i) { settings().Advanced.Interlacing = i; });
    onEdit(chConvertColors, &QCheckBox::toggled, [this](bool on) { settings().Advanced.ConvertColors = on; });
    onEdit(cbConvertColors, &QComboBox::currentIndexChanged,
           [this](int i) { settings().Advanced.ConvertColorsValue = i; });
    onEdit(chBrightness, &QCheckBox::toggled, [this](bool on) { settings().Advanced.Brightness = on; });
    onEdit(tbBrightness, &QSlider::valueChanged, [this](int v) { settings().Advanced.BrightnessValue = v; });
    onEdit(chSaturation, &QCheckBox::toggled, [this](bool on) { settings().Advanced.Saturation = on; });
    onEdit(tbSaturation, &QSlider::valueChanged, [this](int v) { settings().Advanced.SaturationValue = v; });
    onEdit(chFlipHorizontal, &QCheckBox::toggled, [this](bool on) { settings().Advanced.FlipHorizontal = on; });
    onEdit(chFlipVertical, &QCheckBox::toggled, [this](bool on) { settings().Advanced.FlipVertical = on; });
    onEdit(chNegative, &QCheckBox::toggled, [this](bool on) { settings().Advanced.Negative = on; });
    onEdit(chRotate, &QCheckBox::toggled, [this](bool on) { settings().Advanced.Rotate = on; });
    onEdit(cbRotate, &QComboBox::currentTextChanged, [this](const QString &t) { settings().Advanced.RotateValue = t; });
    // An empty field gives an empty list instead of one empty entry; otherwise each line becomes
    // one entry, blank lines included: "-a\n\n-b" gives "-a", "" and "-b".
    onEdit(meParams, &QPlainTextEdit::textChanged, [this] {
        const QString t = meParams->toPlainText();
        settings().Advanced.AdditionalParams = t.isEmpty() ? QStringList() : t.split(u'\n');
    });

    // Opens the fourcc page with the desktop's default handler; WebFourccPage is a UTF-16
    // constant.
    connect(btnVideoTagInfo, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromUtf16(WebFourccPage))); });
    // The panel shows no help itself; it only raises ffmpegHelpRequested for whoever is connected
    // to it.
    connect(btnFFParams, &QPushButton::clicked, this, &TAdvancedPanel::ffmpegHelpRequested);
}

void TAdvancedPanel::prepare(const QStringList &resolutionPresets, const QStringList &videoTags,
                             const QFont &paramsFont)
{
    // Kept because fillLists runs again on every language change and builds the resolution list
    // from these presets.
    m_resolutionPresets = resolutionPresets;
    fillCombo(cbRotate, RotateList());
    fillCombo(cbVideoTag, videoTags);
    // The audio list starts with just the automatic entry; setAudioTracks later replaces the whole
    // list.
    fillCombo(cbAudioTrackNo, {AudioTrackAutoItem(strings())});
    meParams->setFont(paramsFont);
    fillLists();
}

bool TAdvancedPanel::event(QEvent *event)
{
    // The room is the parent's (a scroll area's viewport): the panel itself never gets narrower than
    // its layout, so its own width cannot tell.
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    // ParentAboutToChange arrives while parentWidget is still the old parent and ParentChange once
    // it is the new one, so the filter moves with the panel each time it is reparented.
    if (event->type() == QEvent::ParentChange && parentWidget())
        parentWidget()->installEventFilter(this);
    return TSettingsPanel::event(event);
}

bool TAdvancedPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only a resize of the current parent matters; all events go on to the base filter either way.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        arrangeRows();
    return TSettingsPanel::eventFilter(watched, event);
}

void TAdvancedPanel::arrangeRows()
{
    // Long translations make the groups of a row wider than a small screen leaves the panel: stacked,
    // the panel scrolls down as it already does instead of sideways.
    const QWidget *room = parentWidget() ? parentWidget() : this;
    const QMargins m = layout()->contentsMargins();
    for (QBoxLayout *row : {m_top, m_tagRow}) {
        // The width the row needs side by side: the column's side margins, the gaps between items
        // and each widget's minimum width. With margins of 2 and 2, a spacing of 4 and minimum
        // widths of 200 and 250, it comes to 458; a room 450 wide stacks the row.
        int sideBySide = m.left() + m.right() + row->spacing() * (row->count() - 1);
        for (int i = 0; i < row->count(); ++i)
            if (QWidget *w = row->itemAt(i)->widget())
                sideBySide += w->minimumSizeHint().width();
        const auto direction = room->width() >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Set only on a change, so a plain resize does not trigger another layout pass for a row
        // that already has the right direction.
        if (row->direction() != direction)
            row->setDirection(direction);
    }
}

// The three lists whose entries come from the language strings; setLang calls this again to
// rebuild them in the new language.
void TAdvancedPanel::fillLists()
{
    fillCombo(cbConvertColors, ConvertColorsList(strings()));
    fillCombo(cbInterlacing, InterlacingList(strings()));
    fillCombo(cbResolution, ResolutionList(strings(), m_resolutionPresets));
}

void TAdvancedPanel::settingsToControls()
{
    const TAdvancedSettings &a = settings().Advanced;
    setComboIndex(cbResolution, a.Resolution);
    spedResWidth->setValue(a.ResWidth);
    spedResHeight->setValue(a.ResHeight);
    chVideoFourcc->setChecked(a.ForceVideoTag);
    setComboText(cbVideoTag, a.VideoTag);
    spedCropTop->setValue(a.CropTop);
    spedCropBottom->setValue(a.CropBottom);
    spedCropLeft->setValue(a.CropLeft);
    spedCropRight->setValue(a.CropRight);
    // The parameter lines come back as one newline-joined text, the reverse of the split in the
    // text handler.
    const QString memo = a.AdditionalParams.join(u'\n');
    // Compared first because setPlainText resets the cursor and the undo history and emits
    // textChanged again even when the text is the same.
    if (meParams->toPlainText() != memo)
        meParams->setPlainText(memo);
    setComboIndex(cbInterlacing, a.Interlacing);
    chConvertColors->setChecked(a.ConvertColors);
    setComboIndex(cbConvertColors, a.ConvertColorsValue);
    chBrightness->setChecked(a.Brightness);
    tbBrightness->setValue(a.BrightnessValue);
    chSaturation->setChecked(a.Saturation);
    tbSaturation->setValue(a.SaturationValue);
    chFlipHorizontal->setChecked(a.FlipHorizontal);
    chFlipVertical->setChecked(a.FlipVertical);
    chNegative->setChecked(a.Negative);
    chRotate->setChecked(a.Rotate);
    setComboText(cbRotate, a.RotateValue);
}

// Each flag switches a control together with the labels that belong to it; the "X" between the
// sizes follows the width field.
void TAdvancedPanel::applyEnabling(const TEnabling &e)
{
    panelui::setEnabled(e.cbAudioTrackNo, {cbAudioTrackNo, lblAudioTrackNo});
    panelui::setEnabled(e.cbInterlacing, {cbInterlacing, lblInterlacing});
    panelui::setEnabled(e.chVideoFourcc, {chVideoFourcc, lblVideoFourcc});
    panelui::setEnabled(e.cbVideoTag, {cbVideoTag});
    panelui::setEnabled(e.cbResolution, {cbResolution});
    panelui::setEnabled(e.spedResWidth, {spedResWidth, lblResWidth, lblResX});
    panelui::setEnabled(e.spedResHeight, {spedResHeight, lblResHeight});
    panelui::setEnabled(e.spedCropTop, {spedCropTop, lblCropTop});
    panelui::setEnabled(e.spedCropBottom, {spedCropBottom, lblCropBottom});
    panelui::setEnabled(e.spedCropLeft, {spedCropLeft, lblCropLeft});
    panelui::setEnabled(e.spedCropRight, {spedCropRight, lblCropRight});
    panelui::setEnabled(e.chConvertColors, {chConvertColors});
    panelui::setEnabled(e.cbConvertColors, {cbConvertColors});
    panelui::setEnabled(e.chBrightness, {chBrightness});
    panelui::setEnabled(e.tbBrightness, {tbBrightness, lblBrightness});
    panelui::setEnabled(e.chSaturation, {chSaturation});
    panelui::setEnabled(e.tbSaturation, {tbSaturation, lblSaturation});
    panelui::setEnabled(e.chFlipHorizontal, {chFlipHorizontal});
    panelui::setEnabled(e.chFlipVertical, {chFlipVertical});
    panelui::setEnabled(e.chNegative, {chNegative});
    panelui::setEnabled(e.chRotate, {chRotate});
    panelui::setEnabled(e.cbRotate, {cbRotate});
    // The value labels are rewritten from the stored settings, not from the sliders, each time the
    // enabling is applied.
    lblBrightness->setText(TrackBarValueText(settings().Advanced.BrightnessValue));
    lblSaturation->setText(TrackBarValueText(settings().Advanced.SaturationValue));
}

// Retitles the controls from the main module's strings; the "Info" buttons, the "X" and the
// "(fourcc):" label keep their fixed text.
void TAdvancedPanel::setLang()
{
    const TMainModuleStrings &s = strings().Main;
    chConvertColors->setText(s.chConvertColors);
    chBrightness->setText(s.chBrightness);
    chSaturation->setText(s.chSaturation);
    chFlipHorizontal->setText(s.chFlipHorizontal);
    chFlipVertical->setText(s.chFlipVertical);
    chNegative->setText(s.chNegative);
    chRotate->setText(s.chRotate);
    chVideoFourcc->setText(s.chVideoFourcc);
    gbResolution->setTitle(s.gbResolution);
    gbCropping->setTitle(s.gbCropping);
    lblInterlacing->setText(s.gbInterlacing);
    lblResWidth->setText(s.edResWidth);
    lblResHeight->setText(s.edResHeight);
    lblCropTop->setText(s.edCropTop);
    lblCropBottom->setText(s.edCropBottom);
    lblCropLeft->setText(s.edCropLeft);
    lblCropRight->setText(s.edCropRight);
    lblFFmpegParams->setText(s.gbFFmpegParams);
    lblAudioTrackNo->setText(s.gbAudioTrackNo);
    fillLists();
    // Only the first entry, the automatic one, is retranslated; the file's track descriptions
    // after it stay as they are. The count check covers an empty list.
    if (cbAudioTrackNo->count() > 0)
        cbAudioTrackNo->setItemText(0, AudioTrackAutoItem(strings()));
    // The combo box is sized to fit the automatic entry only, so long track descriptions never set
    // its width.
    fitComboToText(cbAudioTrackNo, AudioTrackAutoItem(strings()));
    // Called last, after every caption has its new text, since the minimum widths it adds up
    // depend on those texts.
    arrangeRows(); // the texts of the new language set the width the groups need
}

// After prepare, index 0 is the automatic entry; after setAudioTracks, it is whatever entry the
// caller put first.
int TAdvancedPanel::audioTrackIndex() const
{
    return cbAudioTrackNo->currentIndex();
}

int TAdvancedPanel::audioTrackCount() const
{
    return cbAudioTrackNo->count();
}

void TAdvancedPanel::setAudioTrackIndex(int index)
{
    setComboIndex(cbAudioTrackNo, index);
}

void TAdvancedPanel::setAudioTracks(const QStringList &items, int index)
{
    // The blocker silences the combo box while it is cleared and refilled, so the in-between empty
    // state and the new index reach no connected slot.
    const QSignalBlocker block(cbAudioTrackNo);
    cbAudioTrackNo->clear();
    cbAudioTrackNo->addItems(items);
    cbAudioTrackNo->setCurrentIndex(index);
}
