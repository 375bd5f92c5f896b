/*
 * Builds the main window's actions from a table of names and key texts, keeps them in a hash by
 * object name, and sets their captions for the current language. createStandardActions has to run
 * before setLang and before any lookup by name, because action() returns null for an unknown name
 * and setLang calls through its result without a check. Actions made elsewhere join through insert
 * or addFollower and from then on take part in setAllEnabled. Menus are built from lists of names,
 * and each entry is taken from the same hash.
 */
#include "gui/app/action_registry.h"

#include "core/app/web_links.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
// Name becomes the action's objectName; an empty Key string turns into an empty QKeySequence, so
// add sets no shortcut.
struct TActionEntry {
    const char16_t *Name;
    const char16_t *Key; // empty: none
};

// Every action of the window, with the keys that users know.
constexpr TActionEntry kActions[] = {
    {u"actConvert", u"Ctrl+E"},
    {u"actSaveBat", u""},
    {u"actShowOptions", u"F12"},
    {u"actShowProgressWindow", u"F8"},
    {u"actShowHideFileInfo", u"F10"},
    {u"actShowHideFormErrors", u"F11"},
    {u"actShowCmdLine", u"F2"},
    {u"actToolsInfo", u"Ctrl+Shift+I"},
    {u"actCheckUpdate", u"Ctrl+Shift+U"},
    {u"actAbout", u"Ctrl+Shift+F1"},
    {u"actHelp", u"F1"},
    {u"actGoToHomePage", u""},
    {u"actGoToDonation", u""},
    {u"actGoToFacebook", u""},
    {u"actGoToTwitter", u""},
    {u"actStayOnTop", u""},
    {u"actMinimizeToTray", u"Ctrl+Shift+M"},
    {u"actShowHideMainWindow", u""},
    {u"actEsc", u"Esc"},
    {u"actExit", u""},
    {u"actShowHideBottomPanel", u""},
    {u"actAddFiles", u"Ctrl+O"},
    {u"actAddFolder", u"Ctrl+F"},
    {u"actRemoveChecked", u""},
    {u"actClearFileList", u""},
    {u"actCheckAll", u"Ctrl+A"},
    {u"actUncheckAll", u""},
    {u"actInvertSelection", u"Ctrl+I"},
    {u"actCheckSelected", u""},
    {u"actUncheckSelected", u""},
    {u"actLoadFileList", u"Ctrl+Shift+O"},
    {u"actSaveFileList", u"Ctrl+Shift+S"},
    {u"actExploreDirectory", u""},
    {u"actLoadProfile", u"Ctrl+P"},
    {u"actSaveProfile", u"Ctrl+S"},
    {u"actLoadSelectedProfile", u""},
    {u"actSetDefaultEncoderSettings", u""},
    {u"actBrowseOutDir", u""},
    {u"actExploreOutDir", u""},
    {u"actCopyVideoSettings_Avi", u""},
    {u"actPasteVideoSettings_Avi", u""},
    {u"actDefaultVideoSettings_Avi", u""},
    {u"actCopyVideoSettings_Mpg", u""},
    {u"actPasteVideoSettings_Mpg", u""},
    {u"actDefaultVideoSettings_Mpg", u""},
    {u"actCopyVideoSettings_Mp4", u""},
    {u"actPasteVideoSettings_Mp4", u""},
    {u"actDefaultVideoSettings_Mp4", u""},
    {u"actCopyAudioSettings", u""},
    {u"actPasteAudioSettings", u""},
    {u"actDefaultAudioSettings", u""},
    {u"actCopyAdvancedSettings", u""},
    {u"actPasteAdvancedSettings", u""},
    {u"actDefaultAdvancedSettings", u""},
};

// Text is a pointer to a member of TMainModuleStrings, so one table reads the caption from
// whatever strings object setLang is given. When Hint is true the same text also becomes the
// tooltip; the copy, paste and default entries get a caption only.
struct TCaptionEntry {
    const char16_t *Name;
    QString TMainModuleStrings::*Text;
    bool Hint; // the caption is the hint too
};

// Each name here has to be in kActions as well, since setLang looks it up and uses the result
// directly. Two entries take captions from other items: the bottom panel toggle uses
// pnConversionSettings and Help uses mnuHelp.
const TCaptionEntry kCaptions[] = {
    {u"actCopyVideoSettings_Avi", &TMainModuleStrings::CopyVideoSettings_AVI, false},
    {u"actPasteVideoSettings_Avi", &TMainModuleStrings::PasteVideoSettings_AVI, false},
    {u"actDefaultVideoSettings_Avi", &TMainModuleStrings::DefaultVideoSettings_AVI, false},
    {u"actCopyVideoSettings_Mpg", &TMainModuleStrings::CopyVideoSettings_MPG, false},
    {u"actPasteVideoSettings_Mpg", &TMainModuleStrings::PasteVideoSettings_MPG, false},
    {u"actDefaultVideoSettings_Mpg", &TMainModuleStrings::DefaultVideoSettings_MPG, false},
    {u"actCopyVideoSettings_Mp4", &TMainModuleStrings::CopyVideoSettings_MP4, false},
    {u"actPasteVideoSettings_Mp4", &TMainModuleStrings::PasteVideoSettings_MP4, false},
    {u"actDefaultVideoSettings_Mp4", &TMainModuleStrings::DefaultVideoSettings_MP4, false},
    {u"actCopyAudioSettings", &TMainModuleStrings::CopyAudioSettings, false},
    {u"actPasteAudioSettings", &TMainModuleStrings::PasteAudioSettings, false},
    {u"actDefaultAudioSettings", &TMainModuleStrings::DefaultAudioSettings, false},
    {u"actCopyAdvancedSettings", &TMainModuleStrings::CopyAdvancedSettings, false},
    {u"actPasteAdvancedSettings", &TMainModuleStrings::PasteAdvancedSettings, false},
    {u"actDefaultAdvancedSettings", &TMainModuleStrings::DefaultAdvancedSettings, false},
    {u"actToolsInfo", &TMainModuleStrings::actToolsInfo, true},
    {u"actStayOnTop", &TMainModuleStrings::actStayOnTop, true},
    {u"actShowCmdLine", &TMainModuleStrings::actShowCmdLine, true},
    {u"actLoadSelectedProfile", &TMainModuleStrings::actLoadSelectedProfile, true},
    {u"actConvert", &TMainModuleStrings::actConvert, true},
    {u"actMinimizeToTray", &TMainModuleStrings::actMinimizeToTray, true},
    {u"actExit", &TMainModuleStrings::actExit, true},
    {u"actLoadProfile", &TMainModuleStrings::actLoadProfile, true},
    {u"actSaveProfile", &TMainModuleStrings::actSaveProfile, true},
    {u"actAddFiles", &TMainModuleStrings::actAddFiles, true},
    {u"actAddFolder", &TMainModuleStrings::actAddFolder, true},
    {u"actRemoveChecked", &TMainModuleStrings::actRemoveChecked, true},
    {u"actLoadFileList", &TMainModuleStrings::actLoadFileList, true},
    {u"actSaveFileList", &TMainModuleStrings::actSaveFileList, true},
    {u"actCheckAll", &TMainModuleStrings::actCheckAll, true},
    {u"actUncheckAll", &TMainModuleStrings::actUncheckAll, true},
    {u"actInvertSelection", &TMainModuleStrings::actInvertSelection, true},
    {u"actCheckSelected", &TMainModuleStrings::actCheckSelected, true},
    {u"actUncheckSelected", &TMainModuleStrings::actUncheckSelected, true},
    {u"actClearFileList", &TMainModuleStrings::actClearFileList, true},
    {u"actGoToHomePage", &TMainModuleStrings::actGoToHomePage, true},
    {u"actAbout", &TMainModuleStrings::actAbout, true},
    {u"actShowOptions", &TMainModuleStrings::actShowOptions, true},
    {u"actBrowseOutDir", &TMainModuleStrings::actBrowseOutDir, true},
    {u"actExploreOutDir", &TMainModuleStrings::actExploreOutDir, true},
    {u"actSetDefaultEncoderSettings", &TMainModuleStrings::actSetDefaultEncoderSettings, true},
    {u"actShowHideFormErrors", &TMainModuleStrings::actShowHideFormErrors, true},
    {u"actShowHideFileInfo", &TMainModuleStrings::actShowHideFileInfo, true},
    {u"actShowHideBottomPanel", &TMainModuleStrings::pnConversionSettings, true},
    {u"actShowProgressWindow", &TMainModuleStrings::actShowProgressWindow, true},
    {u"actCheckUpdate", &TMainModuleStrings::actCheckUpdate, true},
    {u"actSaveBat", &TMainModuleStrings::actSaveBAT, true},
    {u"actHelp", &TMainModuleStrings::mnuHelp, true},
};
} // namespace

// The window is the QObject parent, so the registry is destroyed with it. The actions themselves
// are parented to the window, not to the registry.
TActionRegistry::TActionRegistry(QWidget *window)
    : QObject(window)
    , m_window(window)
{}

void TActionRegistry::createStandardActions()
{
    // Each entry gets a new QAction through add. A repeated name would replace the earlier hash
    // entry, while both actions would stay on the window.
    for (const TActionEntry &entry : kActions) {
        const QString key = QString::fromUtf16(entry.Key);
        add(QString::fromUtf16(entry.Name), key.isEmpty() ? QKeySequence() : QKeySequence(key));
    }
    // These two are missing from kCaptions, so the fixed texts set here are never overwritten by
    // setLang.
    action(u"actGoToFacebook"_s)->setText(u"Facebook"_s);
    action(u"actGoToTwitter"_s)->setText(u"Twitter"_s);
    action(u"actStayOnTop"_s)->setCheckable(true);
    // The bottom panel toggle is the only action here that starts checked.
    QAction *bottom = action(u"actShowHideBottomPanel"_s);
    bottom->setCheckable(true);
    bottom->setChecked(true);
    // Nothing to paste until something was copied.
    for (const char16_t *paste : {u"actPasteVideoSettings_Avi", u"actPasteVideoSettings_Mpg",
                                  u"actPasteVideoSettings_Mp4", u"actPasteAudioSettings", u"actPasteAdvancedSettings"})
        setEnabled(QString::fromUtf16(paste), false);
}

// The action is parented to the window and also added to it. Its key therefore works without a
// menu, and the action lives as long as the window.
QAction *TActionRegistry::add(const QString &name, const QKeySequence &key)
{
    auto *a = new QAction(m_window);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    m_window->addAction(a); // shortcuts work while the menus are closed
    // An existing entry under the same name is replaced.
    m_actions.insert(name, a);
    return a;
}

// The key is the objectName at the moment of the call. Renaming the action later does not move it
// in the hash, and an action with no name is stored under the empty key.
void TActionRegistry::insert(QAction *action)
{
    m_actions.insert(action->objectName(), action);
}

// The follower copies the leader's enabled state now and again on every changed signal of the
// leader, which also fires for text or checked changes. It goes only into menus that hold the
// leader at this moment, so a menu built later does not get it. If the leader is not registered,
// the follower is only inserted.
void TActionRegistry::addFollower(QAction *added, const QString &leaderName)
{
    insert(added);
    QAction *leader = action(leaderName);
    if (!leader)
        return;
    added->setEnabled(leader->isEnabled());
    connect(leader, &QAction::changed, added, [added, leader] { added->setEnabled(leader->isEnabled()); });
    const QList<QObject *> places = leader->associatedObjects();
    for (QObject *place : places) {
        auto *m = qobject_cast<QMenu *>(place);
        if (!m)
            continue;
        const QList<QAction *> items = m->actions();
        // Inserting before the item that follows the leader puts the follower right after it. For
        // items [A, leader, B] it goes before B; when the leader is last, nullptr appends it.
        const qsizetype at = items.indexOf(leader);
        m->insertAction(at + 1 < items.size() ? items.at(at + 1) : nullptr, added);
    }
}

void TActionRegistry::setEnabled(const QString &name, bool on)
{
    // An unknown name is ignored.
    if (QAction *a = action(name))
        a->setEnabled(on);
}

void TActionRegistry::setAllEnabled(bool on)
{
    // std::as_const keeps the range loop from detaching the hash.
    for (QAction *a : std::as_const(m_actions))
        a->setEnabled(on);
}

// The new menu belongs to parent. The actions are shared, so one action can appear in several
// menus built this way.
QMenu *TActionRegistry::menu(QWidget *parent, const QString &objectName,
                             std::initializer_list<const char16_t *> names) const
{
    auto *m = new QMenu(parent);
    m->setObjectName(objectName);
    fillMenu(m, names);
    return m;
}

void TActionRegistry::fillMenu(QMenu *m, std::initializer_list<const char16_t *> names) const
{
    // Names are added in the order given; nullptr and the empty string both produce a separator.
    for (const char16_t *n : names) {
        if (n == nullptr || *n == 0)
            m->addSeparator();
        else
            m->addAction(action(QString::fromUtf16(n)));
    }
}

void TActionRegistry::setLang(const TAppStrings &strings)
{
    // Every captioned action is looked up by name here, so a missing entry in kActions would mean
    // a call through a null pointer.
    for (const TCaptionEntry &entry : kCaptions) {
        QAction *a = action(QString::fromUtf16(entry.Name));
        a->setText(strings.Main.*entry.Text);
        if (entry.Hint)
            a->setToolTip(strings.Main.*entry.Text);
    }
    // The home page hint is the link constant and is not translated. The donation action takes its
    // caption from the About strings instead of the main ones.
    action(u"actGoToHomePage"_s)->setToolTip(QString::fromUtf16(WebHomePage));
    action(u"actGoToDonation"_s)->setText(strings.About.Donation);
    action(u"actGoToDonation"_s)->setToolTip(strings.About.Donation);
}
