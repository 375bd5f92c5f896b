// The main window's conversion settings panel and output options: building, binding to the settings
// record, the enabling rules, the language and the profiles.
#include "gui/app/form_main.h"

#include "core/app/web_links.h"
#include "core/settings/param_builders.h"
#include "core/support/numbers.h"
#include "gui/app/list_delegates.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T *named(T *w, const char16_t *name)
{
    w->setObjectName(QString::fromUtf16(name));
    return w;
}

QComboBox *combo(const char16_t *name, bool editable)
{
    auto *cb = named(new QComboBox, name);
    cb->setEditable(editable);
    cb->setMaxVisibleItems(20);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(6);
    if (editable)
        cb->setInsertPolicy(QComboBox::NoInsert);
    return cb;
}

QLabel *label(const char16_t *name)
{
    return named(new QLabel, name);
}

QCheckBox *check(const char16_t *name)
{
    return named(new QCheckBox, name);
}

QSpinBox *spin(const char16_t *name, int min, int max, int step)
{
    auto *s = named(new QSpinBox, name);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setAccelerated(true);
    return s;
}

QLabel *headerLabel(const char16_t *name)
{
    auto *l = label(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Puts the items into a list, keeping the selection and the shown text when only texts change.
void fillCombo(QComboBox *cb, const QStringList &items)
{
    const QSignalBlocker block(cb);
    if (cb->count() == items.size()) {
        for (int i = 0; i < items.size(); ++i)
            if (cb->itemText(i) != items.at(i))
                cb->setItemText(i, items.at(i));
        return;
    }
    cb->clear();
    cb->addItems(items);
}

// Shows a text in an editable list: the matching entry when there is one, else the typed text.
void setComboText(QComboBox *cb, const QString &text)
{
    const QSignalBlocker block(cb);
    const int i = cb->findText(text, Qt::MatchFixedString);
    if (i >= 0 && cb->itemText(i) == text)
        cb->setCurrentIndex(i);
    else if (i >= 0 && !cb->isEditable())
        cb->setCurrentIndex(i);
    else
        cb->setEditText(text);
    if (cb->isEditable() && cb->currentText() != text)
        cb->setEditText(text);
}

void setComboIndex(QComboBox *cb, int index)
{
    const QSignalBlocker block(cb);
    cb->setCurrentIndex(index >= 0 && index < cb->count() ? index : -1);
}

QFrame *headerPanel(QLabel *title, QToolButton *menuButton, QWidget *body, const char16_t *name)
{
    auto *panel = named(new QFrame, name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(4, 2, 4, 4);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->addWidget(title, 1);
    if (menuButton)
        head->addWidget(menuButton);
    v->addLayout(head);
    v->addWidget(body, 1);
    return panel;
}

QToolButton *menuButton(const char16_t *name, QMenu *menu)
{
    auto *b = named(new QToolButton, name);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setAutoRaise(true);
    b->setText(u"\u2630"_s);
    b->setFixedSize(22, 18);
    return b;
}

} // namespace

QWidget *TFormMain::createVideoPanel()
{
    pcVideoFormat = named(new QTabWidget, u"pcVideoFormat");
    pcVideoFormat->setDocumentMode(false);

    auto *tsAvi = named(new QWidget, u"tsAvi");
    cbAviVideoCodec = combo(u"cbAviVideoCodec", false);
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
    {
        auto *g = new QGridLayout(tsAvi);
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
    }

    auto *tsMpg = named(new QWidget, u"tsMpg");
    cbMpgVideo = combo(u"cbMpgVideo", false);
    cbMpegVersion = combo(u"cbMpegVersion", false);
    cbMpgVideoBitrate = combo(u"cbMpgVideoBitrate", true);
    cbMpgVideoFPS = combo(u"cbMpgVideoFPS", true);
    chMpgVideo2Pass = check(u"chMpgVideo2Pass");
    chMpgVideoDontCopy = check(u"chMpgVideoDontCopy");
    lblMpgVideo = label(u"lblMpgVideo");
    lblMpgInfo = label(u"lblMpgInfo");
    lblMpegVersion = label(u"lblMpegVersion");
    lblMpgVideoBitrate = label(u"lblMpgVideoBitrate");
    lblMpgVideoBitrateUnit = label(u"lblMpgVideoBitrateUnit");
    lblMpgVideoBitrateUnit->setText(u"kbit/s"_s);
    lblMpgVideoFPS = label(u"lblMpgVideoFPS");
    {
        auto *g = new QGridLayout(tsMpg);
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
    }
    pcVideoFormat->addTab(tsAvi, u"AVI"_s);
    pcVideoFormat->addTab(tsMpg, u"MPG"_s);

    auto *menu = new QMenu(this);
    menu->setObjectName(u"popVideoSettings"_s);
    for (const char16_t *n :
         {u"actCopyVideoSettings_Avi", u"actPasteVideoSettings_Avi", u"actDefaultVideoSettings_Avi", u"",
          u"actCopyVideoSettings_Mpg", u"actPasteVideoSettings_Mpg", u"actDefaultVideoSettings_Mpg"}) {
        if (*n == 0)
            menu->addSeparator();
        else
            menu->addAction(actions.value(QString::fromUtf16(n)));
    }
    sbtnVideoSettings = menuButton(u"sbtnVideoSettings", menu);
    lblHeader_Video = headerLabel(u"lblHeader_Video");
    pnVideo = headerPanel(lblHeader_Video, sbtnVideoSettings, pcVideoFormat, u"pnVideo");
    return pnVideo;
}

QWidget *TFormMain::createAudioPanel()
{
    auto *body = new QWidget;
    cbAudioCodec = combo(u"cbAudioCodec", false);
    cbAudioBitrate = combo(u"cbAudioBitrate", true);
    cbAudioSampling = combo(u"cbAudioSampling", true);
    cbAudioChannels = combo(u"cbAudioChannels", false);
    lblAudioCodec = label(u"lblAudioCodec");
    lblAudioBitrate = label(u"lblAudioBitrate");
    lblAudioBitrateUnit = label(u"lblAudioBitrateUnit");
    lblAudioBitrateUnit->setText(u"kbit/s"_s);
    btnInfoAudioBitrates = named(new QPushButton(u"Info"_s), u"btnInfoAudioBitrates");
    btnInfoAudioBitrates->setFixedWidth(40);
    lblAudioSampling = label(u"lblAudioSampling");
    lblAudioSamplingUnit = label(u"lblAudioSamplingUnit");
    lblAudioSamplingUnit->setText(u"Hz"_s);
    lblAudioChannels = label(u"lblAudioChannels");
    lblAudioVolumeInfo = label(u"lblAudioVolumeInfo");
    lblAudioVolume = label(u"lblAudioVolume");
    tbAudioVolume = named(new QSlider(Qt::Horizontal), u"tbAudioVolume");
    tbAudioVolume->setRange(1, 300);
    tbAudioVolume->setPageStep(10);
    chAudioDontCopy = check(u"chAudioDontCopy");
    auto *g = new QGridLayout(body);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(4);
    g->addWidget(lblAudioCodec, 0, 0);
    g->addWidget(cbAudioCodec, 0, 1, 1, 3);
    g->addWidget(lblAudioBitrate, 1, 0);
    g->addWidget(cbAudioBitrate, 1, 1);
    g->addWidget(lblAudioBitrateUnit, 1, 2);
    g->addWidget(btnInfoAudioBitrates, 1, 3);
    g->addWidget(lblAudioSampling, 2, 0);
    g->addWidget(cbAudioSampling, 2, 1);
    g->addWidget(lblAudioSamplingUnit, 2, 2);
    g->addWidget(lblAudioChannels, 3, 0);
    g->addWidget(cbAudioChannels, 3, 1);
    g->addWidget(lblAudioVolumeInfo, 4, 0);
    g->addWidget(tbAudioVolume, 4, 1);
    g->addWidget(lblAudioVolume, 4, 2, 1, 2);
    g->addWidget(chAudioDontCopy, 5, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setRowStretch(6, 1);

    auto *menu = new QMenu(this);
    menu->setObjectName(u"popAudioSettings"_s);
    for (const char16_t *n : {u"actCopyAudioSettings", u"actPasteAudioSettings", u"actDefaultAudioSettings"})
        menu->addAction(actions.value(QString::fromUtf16(n)));
    sbtnAudioSettings = menuButton(u"sbtnAudioSettings", menu);
    lblHeader_Audio = headerLabel(u"lblHeader_Audio");
    pnAudio = headerPanel(lblHeader_Audio, sbtnAudioSettings, body, u"pnAudio");
    return pnAudio;
}

QWidget *TFormMain::createAdvancedPanel()
{
    auto *content = new QWidget;
    content->setObjectName(u"pnAdvancedContent"_s);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(4);

    auto *top = new QHBoxLayout;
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
    top->addWidget(gbCropping);
    top->addWidget(gbResolution, 1);
    v->addLayout(top);

    auto *filters = named(new QFrame, u"pnFilters");
    filters->setFrameShape(QFrame::StyledPanel);
    chBrightness = check(u"chBrightness");
    chSaturation = check(u"chSaturation");
    tbBrightness = named(new QSlider(Qt::Horizontal), u"tbBrightness");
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
        g->addWidget(chFlipVertical, 2, 1);
        g->addWidget(chRotate, 3, 0);
        g->addWidget(cbRotate, 3, 1);
        g->addWidget(chNegative, 4, 0);
        g->addWidget(chConvertColors, 5, 0);
        g->addWidget(cbConvertColors, 5, 1);
        g->setColumnStretch(1, 1);
    }
    v->addWidget(filters);

    lblFFmpegParams = label(u"lblFFmpegParams");
    btnFFParams = named(new QPushButton(u"Info"_s), u"btnFFParams");
    btnFFParams->setFixedWidth(40);
    meParams = named(new QPlainTextEdit, u"meParams");
    meParams->setFixedHeight(44);
    {
        auto *h = new QHBoxLayout;
        h->addWidget(lblFFmpegParams, 1);
        h->addWidget(btnFFParams);
        v->addLayout(h);
        v->addWidget(meParams);
    }
    lblAudioTrackNo = label(u"lblAudioTrackNo");
    cbAudioTrackNo = combo(u"cbAudioTrackNo", false);
    {
        v->addWidget(lblAudioTrackNo);
        v->addWidget(cbAudioTrackNo);
    }
    auto *tagRow = new QHBoxLayout;
    auto *tagBox = named(new QFrame, u"pnVideoTag");
    tagBox->setFrameShape(QFrame::StyledPanel);
    chVideoFourcc = check(u"chVideoFourcc");
    lblVideoFourcc = label(u"lblVideoFourcc");
    lblVideoFourcc->setText(u"(fourcc):"_s);
    cbVideoTag = combo(u"cbVideoTag", true);
    cbVideoTag->lineEdit()->setMaxLength(4);
    btnVideoTagInfo = named(new QPushButton(u"Info"_s), u"btnVideoTagInfo");
    btnVideoTagInfo->setFixedWidth(40);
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
    tagRow->addWidget(tagBox, 1);
    tagRow->addWidget(interBox, 1);
    v->addLayout(tagRow);
    v->addStretch(1);

    pnAdvancedSettings = named(new QScrollArea, u"pnAdvancedSettings");
    pnAdvancedSettings->setWidget(content);
    pnAdvancedSettings->setWidgetResizable(true);
    pnAdvancedSettings->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnAdvancedSettings->setFrameShape(QFrame::NoFrame);

    auto *menu = new QMenu(this);
    menu->setObjectName(u"popAdvancedSettings"_s);
    for (const char16_t *n : {u"actCopyAdvancedSettings", u"actPasteAdvancedSettings", u"actDefaultAdvancedSettings"})
        menu->addAction(actions.value(QString::fromUtf16(n)));
    sbtnAdvancedSettings = menuButton(u"sbtnAdvancedSettings", menu);
    lblHeader_Advanced = headerLabel(u"lblHeader_Advanced");
    return headerPanel(lblHeader_Advanced, sbtnAdvancedSettings, pnAdvancedSettings, u"pnAdvancedFrame");
}

QWidget *TFormMain::createOutputPanel()
{
    pnMid = named(new QWidget, u"pnMid");
    lblIfOutputExists = label(u"lblIfOutputExists");
    cbOutputExists = combo(u"cbOutputExists", false);
    lblAfterConversion = label(u"lblAfterConversion");
    cbAfterConversion = combo(u"cbAfterConversion", false);
    chKeepDates = check(u"chKeepDates");
    gbOutputDir = named(new QGroupBox, u"gbOutputDir");
    rbOutDirIsInDir = named(new QRadioButton, u"rbOutDirIsInDir");
    rbOutDir = named(new QRadioButton, u"rbOutDir");
    edOutDir = named(new QLineEdit, u"edOutDir");
    btnBrowseOutDir = named(new QPushButton, u"btnBrowseOutDir");
    btnExploreOutDir = named(new QPushButton, u"btnExploreOutDir");
    connect(btnBrowseOutDir, &QPushButton::clicked, actions[u"actBrowseOutDir"_s], &QAction::trigger);
    connect(btnExploreOutDir, &QPushButton::clicked, actions[u"actExploreOutDir"_s], &QAction::trigger);
    {
        auto *g = new QGridLayout(gbOutputDir);
        g->setContentsMargins(6, 2, 6, 4);
        g->addWidget(rbOutDirIsInDir, 0, 0, 1, 3);
        g->addWidget(rbOutDir, 1, 0);
        g->addWidget(edOutDir, 1, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(btnBrowseOutDir);
        buttons->addWidget(btnExploreOutDir);
        g->addLayout(buttons, 1, 2);
        g->setColumnStretch(1, 1);
    }
    auto *h = new QHBoxLayout(pnMid);
    h->setContentsMargins(4, 2, 4, 2);
    auto *left = new QGridLayout;
    left->addWidget(lblIfOutputExists, 0, 0);
    left->addWidget(cbOutputExists, 0, 1);
    left->addWidget(lblAfterConversion, 1, 0);
    left->addWidget(cbAfterConversion, 1, 1);
    left->addWidget(chKeepDates, 2, 0, 1, 2);
    h->addLayout(left);
    h->addWidget(gbOutputDir, 1);
    return pnMid;
}

void TFormMain::createSettingsPanel()
{
    auto *central = new QWidget(this);
    central->setObjectName(u"pnCentral"_s);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    v->addWidget(m_view, 1);

    fpConversionSettings = named(new QFrame, u"fpConversionSettings");
    auto *fv = new QVBoxLayout(fpConversionSettings);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(0);
    m_flipButton = named(new QToolButton, u"btnFlipConversionSettings");
    m_flipButton->setDefaultAction(actions[u"actShowHideBottomPanel"_s]);
    m_flipButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_flipButton->setArrowType(Qt::DownArrow);
    m_flipButton->setAutoRaise(true);
    m_flipButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fv->addWidget(m_flipButton);

    m_settingsBody = new QWidget;
    m_settingsBody->setObjectName(u"pnConversionSettingsBody"_s);
    m_settingsBody->setFixedHeight(280);
    auto *h = new QHBoxLayout(m_settingsBody);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    QWidget *video = createVideoPanel();
    video->setFixedWidth(280);
    h->addWidget(video);
    QWidget *audio = createAudioPanel();
    audio->setFixedWidth(285);
    h->addWidget(audio);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    pnProfile = named(new QFrame, u"pnProfile");
    lblProfile = label(u"lblProfile");
    cbProfileNew = combo(u"cbProfileNew", false);
    cbProfileNew->setItemDelegate(new TProfileItemDelegate(m_profiles, cbProfileNew));
    {
        auto *p = new QHBoxLayout(pnProfile);
        p->setContentsMargins(4, 2, 4, 2);
        p->addWidget(lblProfile);
        p->addWidget(cbProfileNew, 1);
    }
    connect(cbProfileNew, &QComboBox::currentIndexChanged, this, &TFormMain::updateProfileBoxColours);
    right->addWidget(pnProfile);
    right->addWidget(createAdvancedPanel(), 1);
    h->addLayout(right, 1);
    fv->addWidget(m_settingsBody);
    connect(actions[u"actShowHideBottomPanel"_s], &QAction::toggled, this, [this](bool open) {
        m_settingsBody->setVisible(open);
        m_flipButton->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    v->addWidget(fpConversionSettings);
    v->addWidget(createOutputPanel());
    setCentralWidget(central);
}

// ---- binding ---------------------------------------------------------------------------------------

void TFormMain::connectSettingsControls()
{
    // Every user change goes into the record and then through the enabling rules.
    auto changed = [this](auto apply) {
        return [this, apply](auto &&...args) {
            if (m_updatingControls)
                return;
            apply(args...);
            InitControls();
        };
    };
    auto bindText = [&](QComboBox *cb, auto getter) {
        connect(cb, &QComboBox::currentTextChanged, this,
                changed([this, getter](const QString &t) { getter(m_settings) = t; }));
    };
    auto bindIndex = [&](QComboBox *cb, auto getter) {
        connect(cb, &QComboBox::currentIndexChanged, this, changed([this, getter](int i) { getter(m_settings) = i; }));
    };
    auto bindCheck = [&](QCheckBox *ch, auto getter) {
        connect(ch, &QCheckBox::toggled, this, changed([this, getter](bool on) { getter(m_settings) = on; }));
    };
    auto bindSlider = [&](QSlider *tb, auto getter) {
        connect(tb, &QSlider::valueChanged, this, changed([this, getter](int v) { getter(m_settings) = v; }));
    };
    auto bindSpin = [&](QSpinBox *sp, auto getter) {
        connect(sp, &QSpinBox::valueChanged, this, changed([this, getter](int v) { getter(m_settings) = v; }));
    };
#define FIELD(expr)                                                                                                    \
    [](TConversionSettings & s) -> auto &                                                                              \
    {                                                                                                                  \
        return s.expr;                                                                                                 \
    }
    connect(pcVideoFormat, &QTabWidget::currentChanged, this, changed([this](int page) {
                m_settings.OutputFormat = page == 1 ? TOutputFormat::ofMpg : TOutputFormat::ofAvi;
            }));
    bindIndex(cbAviVideoCodec, FIELD(Avi.VideoCodec));
    bindText(cbAviVideoBitrate, FIELD(Avi.VideoBitrate));
    bindText(cbAviVideoFPS, FIELD(Avi.VideoFPS));
    bindText(cbAviVideoAspect, FIELD(Avi.VideoAspect));
    bindText(cbAviVideoThreads, FIELD(Avi.EncoderThreads));
    bindCheck(chAviVideo2Pass, FIELD(Avi.Video2Pass));
    bindCheck(chAviVideoDontCopy, FIELD(Avi.DoNotCopyVideo));
    bindIndex(cbMpgVideo, FIELD(Mpg.VideoFormat));
    bindIndex(cbMpegVersion, FIELD(Mpg.MPEGVersion));
    bindText(cbMpgVideoBitrate, FIELD(Mpg.VideoBitrate));
    bindText(cbMpgVideoFPS, FIELD(Mpg.VideoFPS));
    bindCheck(chMpgVideo2Pass, FIELD(Mpg.Video2Pass));
    bindCheck(chMpgVideoDontCopy, FIELD(Mpg.DoNotCopyVideo));
    bindIndex(cbAudioCodec, FIELD(Audio.AudioCodec));
    bindText(cbAudioBitrate, FIELD(Audio.AudioBitrate));
    bindText(cbAudioSampling, FIELD(Audio.AudioSampling));
    bindIndex(cbAudioChannels, FIELD(Audio.AudioChannels));
    bindCheck(chAudioDontCopy, FIELD(Audio.DoNotCopyAudio));
    bindSlider(tbAudioVolume, FIELD(Audio.Volume));
    bindIndex(cbResolution, FIELD(Advanced.Resolution));
    bindSpin(spedResWidth, FIELD(Advanced.ResWidth));
    bindSpin(spedResHeight, FIELD(Advanced.ResHeight));
    bindCheck(chVideoFourcc, FIELD(Advanced.ForceVideoTag));
    bindText(cbVideoTag, FIELD(Advanced.VideoTag));
    bindSpin(spedCropTop, FIELD(Advanced.CropTop));
    bindSpin(spedCropBottom, FIELD(Advanced.CropBottom));
    bindSpin(spedCropLeft, FIELD(Advanced.CropLeft));
    bindSpin(spedCropRight, FIELD(Advanced.CropRight));
    bindIndex(cbInterlacing, FIELD(Advanced.Interlacing));
    bindCheck(chConvertColors, FIELD(Advanced.ConvertColors));
    bindIndex(cbConvertColors, FIELD(Advanced.ConvertColorsValue));
    bindCheck(chBrightness, FIELD(Advanced.Brightness));
    bindSlider(tbBrightness, FIELD(Advanced.BrightnessValue));
    bindCheck(chSaturation, FIELD(Advanced.Saturation));
    bindSlider(tbSaturation, FIELD(Advanced.SaturationValue));
    bindCheck(chFlipHorizontal, FIELD(Advanced.FlipHorizontal));
    bindCheck(chFlipVertical, FIELD(Advanced.FlipVertical));
    bindCheck(chNegative, FIELD(Advanced.Negative));
    bindCheck(chRotate, FIELD(Advanced.Rotate));
    bindText(cbRotate, FIELD(Advanced.RotateValue));
#undef FIELD
    connect(meParams, &QPlainTextEdit::textChanged, this, changed([this] {
                const QString t = meParams->toPlainText();
                m_settings.Advanced.AdditionalParams = t.isEmpty() ? QStringList() : t.split(u'\n');
            }));
    connect(rbOutDir, &QRadioButton::toggled, this, changed([](bool) {}));

    // Profiles.
    connect(cbProfileNew, &QComboBox::activated, actions[u"actLoadSelectedProfile"_s], &QAction::trigger);
    connect(actions[u"actLoadSelectedProfile"_s], &QAction::triggered, this, [this] {
        const int item = cbProfileNew->currentIndex();
        if (item == 0) {
            LoadProfile(m_params.LastProfileFile, m_settings, m_strings, m_defaultVideoCodec);
            settingsToControls();
            InitControls();
        } else if (item == 1) {
            actions[u"actSetDefaultEncoderSettings"_s]->trigger();
        } else if (item >= 2 && !m_profiles.isEmpty()) {
            const int entry = item - 2 < m_profiles.size() ? item - 2 : 0;
            LoadProfile(QDir(m_params.ProfilesDir).filePath(m_profiles.at(entry).ShortFileName), m_settings, m_strings,
                        m_defaultVideoCodec);
            settingsToControls();
            InitControls();
        }
    });
    connect(actions[u"actSetDefaultEncoderSettings"_s], &QAction::triggered, this, [this] {
        SetDefaultParams(m_settings, m_strings, m_defaultVideoCodec);
        settingsToControls();
        setComboIndex(cbProfileNew, 1);
        InitControls();
    });
    connect(actions[u"actSaveProfile"_s], &QAction::triggered, this, [this] {
        QFileDialog dlg(this, QString(), m_params.ProfilesDir,
                        DialogFilter(m_strings.Main.dlgSaveProfile_Filter, u"ini"_s));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(u"ini"_s);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return;
        SaveProfileFile(dlg.selectedFiles().first());
    });
    connect(actions[u"actLoadProfile"_s], &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), m_params.ProfilesDir,
                                                          DialogFilter(m_strings.Main.dlgOpenProfile_Filter, u"ini"_s));
        if (!file.isEmpty())
            LoadProfileFile(file);
    });

    connectCopyPaste();

    // Output folder.
    connect(actions[u"actBrowseOutDir"_s], &QAction::triggered, this, [this] {
        const QString start = QFileInfo(edOutDir->text()).isDir() ? edOutDir->text() : m_params.AppDir;
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), start);
        if (!dir.isEmpty())
            edOutDir->setText(QDir::toNativeSeparators(dir));
    });
    connect(actions[u"actExploreOutDir"_s], &QAction::triggered, this, [this] {
        const QString dir = QFileInfo(edOutDir->text()).isDir() ? edOutDir->text() : m_params.AppDir;
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    });

    // Info buttons.
    connect(btnVideoTagInfo, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromUtf16(WebFourccPage))); });
    connect(btnInfoAudioBitrates, &QPushButton::clicked, this, [this] {
        WriteAudioBitratesInfoFile(m_params.AudioBitratesTxt); // a failed write is ignored
        if (QFileInfo::exists(m_params.AudioBitratesTxt))
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_params.AudioBitratesTxt));
    });
    connect(btnFFParams, &QPushButton::clicked, this, [this] {
        const QString ffmpeg = GetFFmpegExe(m_params);
        if (ffmpeg.isEmpty())
            return;
        const QString help = QFileInfo(ffmpeg).absolutePath() + u"/ffmpeg_HELP_long.txt"_s;
        if (QFileInfo::exists(help))
            QDesktopServices::openUrl(QUrl::fromLocalFile(help));
    });
}

void TFormMain::setConversionSettings(const TConversionSettings &s)
{
    m_settings = s;
    settingsToControls();
    InitControls();
}

void TFormMain::settingsToControls()
{
    const bool wasUpdating = m_updatingControls;
    m_updatingControls = true;
    const TConversionSettings &s = m_settings;
    {
        const QSignalBlocker b(pcVideoFormat);
        pcVideoFormat->setCurrentIndex(s.OutputFormat == TOutputFormat::ofMpg ? 1 : 0);
    }
    setComboIndex(cbAviVideoCodec, s.Avi.VideoCodec);
    setComboText(cbAviVideoBitrate, s.Avi.VideoBitrate);
    setComboText(cbAviVideoFPS, s.Avi.VideoFPS);
    setComboText(cbAviVideoAspect, s.Avi.VideoAspect);
    setComboText(cbAviVideoThreads, s.Avi.EncoderThreads);
    chAviVideo2Pass->setChecked(s.Avi.Video2Pass);
    chAviVideoDontCopy->setChecked(s.Avi.DoNotCopyVideo);
    setComboIndex(cbMpgVideo, s.Mpg.VideoFormat);
    setComboIndex(cbMpegVersion, s.Mpg.MPEGVersion);
    setComboText(cbMpgVideoBitrate, s.Mpg.VideoBitrate);
    setComboText(cbMpgVideoFPS, s.Mpg.VideoFPS);
    chMpgVideo2Pass->setChecked(s.Mpg.Video2Pass);
    chMpgVideoDontCopy->setChecked(s.Mpg.DoNotCopyVideo);
    setComboIndex(cbAudioCodec, s.Audio.AudioCodec);
    setComboText(cbAudioBitrate, s.Audio.AudioBitrate);
    setComboText(cbAudioSampling, s.Audio.AudioSampling);
    setComboIndex(cbAudioChannels, s.Audio.AudioChannels);
    chAudioDontCopy->setChecked(s.Audio.DoNotCopyAudio);
    tbAudioVolume->setValue(s.Audio.Volume);
    const TAdvancedSettings &a = s.Advanced;
    setComboIndex(cbResolution, a.Resolution);
    spedResWidth->setValue(a.ResWidth);
    spedResHeight->setValue(a.ResHeight);
    chVideoFourcc->setChecked(a.ForceVideoTag);
    setComboText(cbVideoTag, a.VideoTag);
    spedCropTop->setValue(a.CropTop);
    spedCropBottom->setValue(a.CropBottom);
    spedCropLeft->setValue(a.CropLeft);
    spedCropRight->setValue(a.CropRight);
    {
        const QString memo = a.AdditionalParams.join(u'\n');
        if (meParams->toPlainText() != memo)
            meParams->setPlainText(memo);
    }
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
    m_updatingControls = wasUpdating;
}

void TFormMain::applyEnabling()
{
    m_enabling = ComputeEnabling(m_settings);
    const TEnabling &e = m_enabling;
    auto en = [](bool on, std::initializer_list<QWidget *> widgets) {
        for (QWidget *w : widgets)
            w->setEnabled(on);
    };
    en(e.cbMpgVideo, {cbMpgVideo, lblMpgVideo, lblMpgInfo});
    en(e.cbMpgVideoBitrate, {cbMpgVideoBitrate, lblMpgVideoBitrate, lblMpgVideoBitrateUnit});
    en(e.cbMpgVideoFPS, {cbMpgVideoFPS, lblMpgVideoFPS});
    en(e.cbMpegVersion, {cbMpegVersion, lblMpegVersion});
    en(e.chMpgVideo2Pass, {chMpgVideo2Pass});
    lblMpgInfo->setText(MpgInfoText(m_settings.Mpg.VideoFormat, m_strings));

    en(e.cbAviVideoCodec, {cbAviVideoCodec, lblAviVideoCodec});
    en(e.cbAviVideoBitrate, {cbAviVideoBitrate, lblAviVideoBitrate, lblAviVideoBitrateUnit});
    en(e.cbAviVideoFPS, {cbAviVideoFPS, lblAviVideoFPS});
    en(e.cbAviVideoAspect, {cbAviVideoAspect, lblAviVideoAspect});
    en(e.cbAviVideoThreads, {cbAviVideoThreads, lblAviVideoThreads});
    cbAviVideoThreads->setVisible(e.cbAviVideoThreadsVisible);
    lblAviVideoThreads->setVisible(e.cbAviVideoThreadsVisible);
    en(e.chAviVideo2Pass, {chAviVideo2Pass});

    en(e.chAudioDontCopy, {chAudioDontCopy});
    en(e.cbAudioCodec, {cbAudioCodec, lblAudioCodec});
    en(e.cbAudioBitrate, {cbAudioBitrate, lblAudioBitrate, lblAudioBitrateUnit});
    en(e.cbAudioSampling, {cbAudioSampling, lblAudioSampling, lblAudioSamplingUnit});
    en(e.cbAudioChannels, {cbAudioChannels, lblAudioChannels});
    en(e.tbAudioVolume, {tbAudioVolume, lblAudioVolume, lblAudioVolumeInfo});
    en(e.cbAudioTrackNo, {cbAudioTrackNo, lblAudioTrackNo});
    en(e.cbInterlacing, {cbInterlacing, lblInterlacing});
    en(e.chVideoFourcc, {chVideoFourcc, lblVideoFourcc});
    en(e.cbVideoTag, {cbVideoTag});

    en(e.cbResolution, {cbResolution});
    en(e.spedResWidth, {spedResWidth, lblResWidth, lblResX});
    en(e.spedResHeight, {spedResHeight, lblResHeight});
    en(e.spedCropTop, {spedCropTop, lblCropTop});
    en(e.spedCropBottom, {spedCropBottom, lblCropBottom});
    en(e.spedCropLeft, {spedCropLeft, lblCropLeft});
    en(e.spedCropRight, {spedCropRight, lblCropRight});
    en(e.chConvertColors, {chConvertColors});
    en(e.cbConvertColors, {cbConvertColors});
    en(e.chBrightness, {chBrightness});
    en(e.tbBrightness, {tbBrightness, lblBrightness});
    en(e.chSaturation, {chSaturation});
    en(e.tbSaturation, {tbSaturation, lblSaturation});
    en(e.chFlipHorizontal, {chFlipHorizontal});
    en(e.chFlipVertical, {chFlipVertical});
    en(e.chNegative, {chNegative});
    en(e.chRotate, {chRotate});
    en(e.cbRotate, {cbRotate});

    lblAudioVolume->setText(VolumeLabelText(m_settings.Audio.Volume));
    lblBrightness->setText(TrackBarValueText(m_settings.Advanced.BrightnessValue));
    lblSaturation->setText(TrackBarValueText(m_settings.Advanced.SaturationValue));

    const bool ownDir = rbOutDir->isChecked();
    edOutDir->setEnabled(ownDir);
    btnBrowseOutDir->setEnabled(ownDir);
    btnExploreOutDir->setEnabled(ownDir);
    if (!m_allDisabled) {
        actions[u"actBrowseOutDir"_s]->setEnabled(ownDir);
        actions[u"actExploreOutDir"_s]->setEnabled(ownDir);
    }
}

void TFormMain::PrepareControls()
{
    m_resolutionPresets = ReadResolutionPresets(m_params.ResolutionTxt);
    fillCombo(cbAviVideoCodec, AviVideoCodecList(m_strings));
    fillCombo(cbAviVideoBitrate, AviVideoBitrateList(m_strings));
    fillCombo(cbAviVideoFPS, VideoFpsList(m_strings));
    fillCombo(cbAviVideoAspect, VideoAspectList(m_strings));
    fillCombo(cbAviVideoThreads, VideoThreadsList(m_strings));
    fillCombo(cbMpgVideo, MpgVideoList(m_strings));
    fillCombo(cbMpegVersion, MpegVersionList());
    fillCombo(cbMpgVideoBitrate, MpgVideoBitrateList(m_strings));
    fillCombo(cbMpgVideoFPS, VideoFpsList(m_strings));
    fillCombo(cbAudioCodec, AudioCodecList(m_strings));
    fillCombo(cbAudioBitrate, AudioBitrateList(m_strings));
    fillCombo(cbAudioSampling, AudioSamplingList(m_strings));
    fillCombo(cbAudioChannels, AudioChannelsList(m_strings));
    fillCombo(cbInterlacing, InterlacingList(m_strings));
    fillCombo(cbConvertColors, ConvertColorsList(m_strings));
    fillCombo(cbRotate, RotateList());
    fillCombo(cbResolution, ResolutionList(m_strings, m_resolutionPresets));
    fillCombo(cbVideoTag, ReadVideoTags(m_params.FourccTagsFile));
    fillCombo(cbAudioTrackNo, {AudioTrackAutoItem(m_strings)});
    fillCombo(cbOutputExists, {m_strings.Main.cbOutputExists_Rename, m_strings.Main.cbOutputExists_Overwrite,
                               m_strings.Main.cbOutputExists_Skip});
    fillCombo(cbAfterConversion,
              {m_strings.Main.cbAfterConversion_DoNothing, m_strings.Main.cbAfterConversion_CloseApplication,
               m_strings.Main.cbAfterConversion_CloseWindows});
    cbOutputExists->setCurrentIndex(0);
    cbAfterConversion->setCurrentIndex(0);
    rbOutDirIsInDir->setChecked(true);
    edOutDir->setText(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    m_params.MonospaceFont = ChooseMonospaceFont(QFontDatabase::families());
    QFont mono(m_params.MonospaceFont.Name, m_params.MonospaceFont.Size);
    meParams->setFont(mono);
}

TOutputOptions TFormMain::outputOptions() const
{
    TOutputOptions o;
    o.OutputExists = cbOutputExists->currentIndex();
    o.AfterConversion = cbAfterConversion->currentIndex();
    o.OutIn = rbOutDirIsInDir->isChecked();
    o.OutDir = edOutDir->text();
    o.KeepFileDates = chKeepDates->isChecked();
    return o;
}

int TFormMain::audioTrackIndex() const
{
    return cbAudioTrackNo->currentIndex();
}

TMainSettings TFormMain::mainSettings() const
{
    TMainSettings ms;
    const bool maximized = isMaximized();
    ms.Window.Maximized = maximized;
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ms.Window.Left = g.left();
    ms.Window.Top = g.top();
    ms.Window.Width = g.width();
    ms.Window.Height = g.height();
    ms.Output = outputOptions();
    ms.Grid = gridLayout();
    ms.ConversionSettingsExpanded = actions.value(u"actShowHideBottomPanel"_s)->isChecked();
    ms.DefaultVideoCodec = m_defaultVideoCodec;
    ms.OutputFormat = m_settings.OutputFormat;
    if (m_progressSettings)
        ms.Progress = m_progressSettings();
    return ms;
}

void TFormMain::applyMainSettings(const TMainSettings &ms)
{
    setGeometry(ms.Window.Left, ms.Window.Top, ms.Window.Width, ms.Window.Height);
    if (ms.Window.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    setComboIndex(cbOutputExists, ms.Output.OutputExists);
    setComboIndex(cbAfterConversion, ms.Output.AfterConversion);
    (ms.Output.OutIn ? rbOutDirIsInDir : rbOutDir)->setChecked(true);
    if (!ms.Output.OutDir.isEmpty())
        edOutDir->setText(ms.Output.OutDir);
    chKeepDates->setChecked(ms.Output.KeepFileDates);
    applyGridLayout(ms.Grid);
    actions.value(u"actShowHideBottomPanel"_s)->setChecked(ms.ConversionSettingsExpanded);
    m_defaultVideoCodec = ms.DefaultVideoCodec;
    m_settings.OutputFormat = ms.OutputFormat;
}

// ---- copy, paste and defaults of the four groups -------------------------------------------------

void TFormMain::connectCopyPaste()
{
    auto on = [this](const char16_t *name, auto fn) {
        connect(actions[QString::fromUtf16(name)], &QAction::triggered, this, [this, fn] {
            fn();
            settingsToControls();
            refreshPasteActions();
            InitControls();
        });
    };
    on(u"actCopyVideoSettings_Avi", [this] { CopyVideoSettings_Avi(m_copyBuffers, m_settings.Avi, m_strings); });
    on(u"actCopyVideoSettings_Mpg", [this] { CopyVideoSettings_Mpg(m_copyBuffers, m_settings.Mpg, m_strings); });
    on(u"actCopyAudioSettings", [this] { CopyAudioSettings(m_copyBuffers, m_settings.Audio, m_strings); });
    on(u"actCopyAdvancedSettings",
       [this] { CopyAdvancedSettings(m_copyBuffers, m_settings.Advanced, cbAudioTrackNo->currentIndex()); });
    on(u"actPasteVideoSettings_Avi", [this] { PasteVideoSettings_Avi(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteVideoSettings_Mpg", [this] { PasteVideoSettings_Mpg(m_copyBuffers, m_settings, m_strings); });
    on(u"actPasteAudioSettings", [this] { PasteAudioSettings(m_copyBuffers, m_settings.Audio, m_strings); });
    on(u"actPasteAdvancedSettings", [this] {
        int track = cbAudioTrackNo->currentIndex();
        PasteAdvancedSettings(m_copyBuffers, m_settings.Advanced, track, cbAudioTrackNo->count());
        setComboIndex(cbAudioTrackNo, track);
    });
    on(u"actDefaultVideoSettings_Avi",
       [this] { DefaultVideoSettings_Avi(m_settings, m_strings, m_defaultVideoCodec); });
    on(u"actDefaultVideoSettings_Mpg", [this] { DefaultVideoSettings_Mpg(m_settings, m_strings); });
    on(u"actDefaultAudioSettings", [this] { DefaultAudioSettings(m_settings.Audio, m_strings); });
    on(u"actDefaultAdvancedSettings", [this] {
        int track = 0;
        DefaultAdvancedSettings(m_settings.Advanced, track);
        setComboIndex(cbAudioTrackNo, track);
    });
}

void TFormMain::refreshPasteActions()
{
    if (m_allDisabled)
        return;
    actions[u"actPasteVideoSettings_Avi"_s]->setEnabled(m_copyBuffers.AviCopied);
    actions[u"actPasteVideoSettings_Mpg"_s]->setEnabled(m_copyBuffers.MpgCopied);
    actions[u"actPasteAudioSettings"_s]->setEnabled(m_copyBuffers.AudioCopied);
    actions[u"actPasteAdvancedSettings"_s]->setEnabled(m_copyBuffers.AdvancedCopied);
}

// ---- profiles -----------------------------------------------------------------------------------

void TFormMain::GetProfiles()
{
    m_profiles = ::GetProfiles(m_params.ProfilesDir, m_params.LastProfileFile);
    const QSignalBlocker b(cbProfileNew);
    cbProfileNew->clear();
    if (auto *d = dynamic_cast<TProfileItemDelegate *>(cbProfileNew->itemDelegate()))
        d->setProfiles(m_profiles);
    cbProfileNew->addItems(ProfileComboItems(m_profiles, m_strings));
    cbProfileNew->setCurrentIndex(0);
    updateProfileBoxColours();
}

void TFormMain::updateProfileBoxColours()
{
    // The closed box takes the colours of the chosen entry.
    auto *d = dynamic_cast<TProfileItemDelegate *>(cbProfileNew->itemDelegate());
    if (!d)
        return;
    const auto [bg, fg] = d->itemColors(cbProfileNew->currentIndex());
    QPalette pal = cbProfileNew->palette();
    pal.setColor(QPalette::Button, bg);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::ButtonText, fg);
    pal.setColor(QPalette::Text, fg);
    cbProfileNew->setPalette(pal);
}

void TFormMain::LoadProfileFile(const QString &fileName)
{
    LoadProfile(fileName, m_settings, m_strings, m_defaultVideoCodec);
    settingsToControls();
    InitControls();
}

bool TFormMain::SaveProfileFile(const QString &fileName)
{
    QString error;
    if (!SaveProfile(fileName, m_settings, m_strings, &error)) {
        QMessageBox::warning(this, u"Halvex"_s, error);
        return false;
    }
    const QFileInfo saved(fileName);
    if (QDir::cleanPath(saved.absolutePath())
            .compare(QDir::cleanPath(QFileInfo(m_params.ProfilesDir).absoluteFilePath()), Qt::CaseInsensitive) == 0) {
        GetProfiles();
        setComboIndex(cbProfileNew, ProfileComboIndexOf(m_profiles, saved.fileName()));
    }
    return true;
}

// ---- language -------------------------------------------------------------------------------------

void TFormMain::SetLang()
{
    const bool wasUpdating = m_updatingControls;
    m_updatingControls = true;
    const TMainModuleStrings &s = m_strings.Main;
    auto setText = [](auto *w, const QString &t) { w->setText(t); };
    setText(chConvertColors, s.chConvertColors);
    setText(chBrightness, s.chBrightness);
    setText(chSaturation, s.chSaturation);
    setText(chFlipHorizontal, s.chFlipHorizontal);
    setText(chFlipVertical, s.chFlipVertical);
    setText(chNegative, s.chNegative);
    setText(chRotate, s.chRotate);
    setText(chKeepDates, s.chKeepDates);
    chKeepDates->setToolTip(s.KeepDates);
    setText(chAviVideo2Pass, s.chAviVideo2Pass);
    setText(chAviVideoDontCopy, s.chAviVideoDontCopy);
    setText(chMpgVideo2Pass, s.chMpgVideo2Pass);
    setText(chMpgVideoDontCopy, s.chMpgVideoDontCopy);
    setText(chAudioDontCopy, s.chAudioDontCopy);
    setText(chVideoFourcc, s.chVideoFourcc);

    auto caption = [this](const char16_t *name, const QString &t, bool hint = true) {
        QAction *a = actions.value(QString::fromUtf16(name));
        a->setText(t);
        if (hint)
            a->setToolTip(t);
    };
    caption(u"actCopyVideoSettings_Avi", s.CopyVideoSettings_AVI, false);
    caption(u"actPasteVideoSettings_Avi", s.PasteVideoSettings_AVI, false);
    caption(u"actDefaultVideoSettings_Avi", s.DefaultVideoSettings_AVI, false);
    caption(u"actCopyVideoSettings_Mpg", s.CopyVideoSettings_MPG, false);
    caption(u"actPasteVideoSettings_Mpg", s.PasteVideoSettings_MPG, false);
    caption(u"actDefaultVideoSettings_Mpg", s.DefaultVideoSettings_MPG, false);
    caption(u"actCopyAudioSettings", s.CopyAudioSettings, false);
    caption(u"actPasteAudioSettings", s.PasteAudioSettings, false);
    caption(u"actDefaultAudioSettings", s.DefaultAudioSettings, false);
    caption(u"actCopyAdvancedSettings", s.CopyAdvancedSettings, false);
    caption(u"actPasteAdvancedSettings", s.PasteAdvancedSettings, false);
    caption(u"actDefaultAdvancedSettings", s.DefaultAdvancedSettings, false);

    const QHash<int, QString> columnCaptions = {
        {colNo, s.colNo},
        {colIcon, s.colIcon},
        {colDirectory, s.colDirectory},
        {colSize, s.colSize},
        {colDuration, s.colDuration},
        {colVideo, s.colVideo},
        {colVideoCodec, s.colVideoCodec},
        {colVideoCodecID, s.colVideoCodecID},
        {colVideoProfile, s.colVideoProfile},
        {colVideoBitrate, s.colVideoBitrate},
        {colVideoWidth, s.colVideoWidth},
        {colVideoHeight, s.colVideoHeight},
        {colVideoResolution, s.colVideoResolution},
        {colVideoDisplayAspect, s.colVideoDisplayAspect},
        {colVideoFPS, s.colVideoFPS},
        {colVideoScanType, s.colVideoScanType},
        {colVideoBpp, s.colVideoBpp},
        {colVideoStreamSize, s.colVideoStreamSize},
        {colAudio, s.colAudio},
        {colAudioCodec, s.colAudioCodec},
        {colAudioCodecID, s.colAudioCodecID},
        {colAudioProfile, s.colAudioProfile},
        {colAudioBitrate, s.colAudioBitrate},
        {colAudioChannels, s.colAudioChannels},
        {colAudioSampling, s.colAudioSampling},
        {colAudioStreamSize, s.colAudioStreamSize},
        {colStatus, s.colStatus},
    };
    for (auto it = columnCaptions.cbegin(); it != columnCaptions.cend(); ++it) {
        QAction *a = actions.value(ColumnVisibleActionName(it.key()));
        if (a)
            a->setText(it.value());
    }

    caption(u"actToolsInfo", s.actToolsInfo);
    caption(u"actStayOnTop", s.actStayOnTop);
    caption(u"actShowCmdLine", s.actShowCmdLine);
    caption(u"actLoadSelectedProfile", s.actLoadSelectedProfile);
    caption(u"actConvert", s.actConvert);
    caption(u"actMinimizeToTray", s.actMinimizeToTray);
    caption(u"actExit", s.actExit);
    caption(u"actLoadProfile", s.actLoadProfile);
    caption(u"actSaveProfile", s.actSaveProfile);
    caption(u"actAddFiles", s.actAddFiles);
    caption(u"actAddFolder", s.actAddFolder);
    caption(u"actRemoveChecked", s.actRemoveChecked);
    caption(u"actLoadFileList", s.actLoadFileList);
    caption(u"actSaveFileList", s.actSaveFileList);
    caption(u"actCheckAll", s.actCheckAll);
    caption(u"actUncheckAll", s.actUncheckAll);
    caption(u"actInvertSelection", s.actInvertSelection);
    caption(u"actCheckSelected", s.actCheckSelected);
    caption(u"actUncheckSelected", s.actUncheckSelected);
    caption(u"actClearFileList", s.actClearFileList);
    caption(u"actGoToHomePage", s.actGoToHomePage);
    actions[u"actGoToHomePage"_s]->setToolTip(QString::fromUtf16(WebHomePage));
    caption(u"actAbout", s.actAbout);
    caption(u"actShowOptions", s.actShowOptions);
    caption(u"actBrowseOutDir", s.actBrowseOutDir);
    caption(u"actExploreOutDir", s.actExploreOutDir);
    caption(u"actSetDefaultEncoderSettings", s.actSetDefaultEncoderSettings);
    caption(u"actShowHideFormErrors", s.actShowHideFormErrors);
    caption(u"actShowHideFileInfo", s.actShowHideFileInfo);
    caption(u"actShowHideBottomPanel", s.pnConversionSettings);
    caption(u"actShowProgressWindow", s.actShowProgressWindow);
    caption(u"actCheckUpdate", s.actCheckUpdate);
    caption(u"actSaveBat", s.actSaveBAT);
    caption(u"actHelp", s.mnuHelp);
    caption(u"actGoToDonation", m_strings.About.Donation);
    mnuFile->setTitle(s.mnuFile);
    mnuView->setTitle(s.mnuView);
    mnuFileList->setTitle(s.mnuFileList);
    mnuEncoder->setTitle(s.mnuEncoder);
    mnuHelp->setTitle(s.mnuHelp);
    mnuColumnsMenu->setTitle(s.mnuColumns);
    popColumnsSubmenu->setTitle(s.mnuColumns);

    auto toolButton = [this](const char16_t *name, const QString &text, const QString &hint) {
        if (auto *b = tbMain->findChild<QToolButton *>(QString::fromUtf16(name))) {
            b->setText(text);
            b->setToolTip(hint);
        }
    };
    toolButton(u"btnAdd", s.btnAdd, s.actAddFiles);
    toolButton(u"btnAddFolder", s.btnAddFolder, s.actAddFolder);
    toolButton(u"btnRemove", s.btnRemove, s.actRemoveChecked);
    toolButton(u"btnConvert", s.btnConvert, s.actConvert);
    toolButton(u"btnOptions", s.btnOptions, s.actShowOptions);
    toolButton(u"btnFileInfo", s.btnFileInfo, s.actShowHideFileInfo);
    toolButton(u"btnStayOnTop", QString(), s.actStayOnTop);

    lblHeader_Video->setText(s.lblOutputFormatVideoSettings);
    lblHeader_Audio->setText(s.lblAudioSettings);
    lblHeader_Advanced->setText(s.lblAdvancedSettings);
    gbResolution->setTitle(s.gbResolution);
    gbCropping->setTitle(s.gbCropping);
    rbOutDirIsInDir->setText(s.rbOutDirIsInDir);
    rbOutDir->setText(QString());
    gbOutputDir->setTitle(s.OutputDir);
    btnBrowseOutDir->setText(s.actBrowseOutDir);
    btnExploreOutDir->setText(s.actExploreOutDir);
    for (const auto &[l, t] :
         std::initializer_list<std::pair<QLabel *, QString>>{{lblProfile, s.lblProfile},
                                                             {lblIfOutputExists, s.lblIfOutputExists},
                                                             {lblAfterConversion, s.lblAfterConversion},
                                                             {lblAviVideoThreads, s.lblAviVideoThreads},
                                                             {lblAviVideoCodec, s.lblAviVideoCodec},
                                                             {lblAviVideoBitrate, s.lblAviVideoBitrate},
                                                             {lblAviVideoFPS, s.lblAviVideoFPS},
                                                             {lblAviVideoAspect, s.lblAviVideoAspect},
                                                             {lblMpgVideo, s.lblMpgVideo},
                                                             {lblMpegVersion, s.lblMpegVersion},
                                                             {lblMpgVideoBitrate, s.lblMpgVideoBitrate},
                                                             {lblMpgVideoFPS, s.lblMpgVideoFPS},
                                                             {lblAudioCodec, s.lblAudioCodec},
                                                             {lblAudioBitrate, s.lblAudioBitrate},
                                                             {lblAudioSampling, s.lblAudioSampling},
                                                             {lblAudioChannels, s.lblAudioChannels},
                                                             {lblInterlacing, s.gbInterlacing},
                                                             {lblResWidth, s.edResWidth},
                                                             {lblResHeight, s.edResHeight},
                                                             {lblCropTop, s.edCropTop},
                                                             {lblCropBottom, s.edCropBottom},
                                                             {lblCropLeft, s.edCropLeft},
                                                             {lblCropRight, s.edCropRight},
                                                             {lblAudioVolumeInfo, s.lblAudioVolume},
                                                             {lblFFmpegParams, s.gbFFmpegParams},
                                                             {lblAudioTrackNo, s.gbAudioTrackNo}})
        l->setText(t);
    m_model->retranslate();
    m_addFilesFilter = s.dlgOpen_Filter1 + u" (*.mp4 *.m4v *.mp4v);;"_s + s.dlgOpen_Filter2 + u" ("_s +
                       SupportedFilesPattern().replace(u';', u' ') + u')';

    // Lists: translated entries are replaced in place, so that every selection survives.
    fillCombo(cbConvertColors, ConvertColorsList(m_strings));
    fillCombo(cbInterlacing, InterlacingList(m_strings));
    fillCombo(cbAfterConversion,
              {s.cbAfterConversion_DoNothing, s.cbAfterConversion_CloseApplication, s.cbAfterConversion_CloseWindows});
    fillCombo(cbOutputExists, {s.cbOutputExists_Rename, s.cbOutputExists_Overwrite, s.cbOutputExists_Skip});
    fillCombo(cbAviVideoCodec, AviVideoCodecList(m_strings));
    fillCombo(cbAudioCodec, AudioCodecList(m_strings));
    fillCombo(cbMpgVideo, MpgVideoList(m_strings));
    fillCombo(cbResolution, ResolutionList(m_strings, m_resolutionPresets));
    if (cbAudioTrackNo->count() > 0)
        cbAudioTrackNo->setItemText(0, AudioTrackAutoItem(m_strings));
    if (cbProfileNew->count() > 1) {
        const QStringList items = ProfileComboItems({}, m_strings);
        cbProfileNew->setItemText(0, items.value(0));
        cbProfileNew->setItemText(1, items.value(1));
        if (cbProfileNew->currentIndex() < 0)
            setComboIndex(cbProfileNew, 0);
    }
    const QString oldAuto = cbAviVideoAspect->count() > 0 ? cbAviVideoAspect->itemText(0) : s.Auto;
    fillCombo(cbAviVideoAspect, VideoAspectList(m_strings));
    fillCombo(cbAviVideoThreads, VideoThreadsList(m_strings));
    fillCombo(cbAviVideoBitrate, AviVideoBitrateList(m_strings));
    fillCombo(cbMpgVideoBitrate, MpgVideoBitrateList(m_strings));
    fillCombo(cbAudioBitrate, AudioBitrateList(m_strings));
    fillCombo(cbAudioSampling, AudioSamplingList(m_strings));
    fillCombo(cbAviVideoFPS, VideoFpsList(m_strings));
    fillCombo(cbMpgVideoFPS, VideoFpsList(m_strings));
    fillCombo(cbAudioChannels, AudioChannelsList(m_strings));

    // The shown texts: numbers stay, anything else becomes the new word for "Auto".
    // Not the paste test (LooksLikeNumber): that one lets an empty text and "-1" through.
    auto numberOrAuto = [&s](QString &t) {
        const auto v = TryStrToFloat(t);
        if (!v || *v == -1)
            t = s.Auto;
    };
    TConversionSettings &cs = m_settings;
    if (SameTextTrimmed(cs.Avi.VideoAspect, oldAuto))
        cs.Avi.VideoAspect = s.Auto;
    cs.Avi.EncoderThreads = IntegerOrAuto(cs.Avi.EncoderThreads, m_strings);
    cs.Avi.VideoBitrate = IntegerOrAuto(cs.Avi.VideoBitrate, m_strings);
    cs.Mpg.VideoBitrate = IntegerOrAuto(cs.Mpg.VideoBitrate, m_strings);
    cs.Audio.AudioBitrate = IntegerOrAuto(cs.Audio.AudioBitrate, m_strings);
    cs.Audio.AudioSampling = IntegerOrAuto(cs.Audio.AudioSampling, m_strings);
    numberOrAuto(cs.Avi.VideoFPS);
    numberOrAuto(cs.Mpg.VideoFPS);
    settingsToControls();
    pnProfile->update();
    m_updatingControls = wasUpdating;
}
