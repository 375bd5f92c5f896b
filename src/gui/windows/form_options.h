// The options window: language, the file list's look, analysis mode, default AVI encoder, the batch's
// machines, desktop shortcut.
// Every change takes effect at once on the live state; the settings file saves it when the program closes.
#pragma once

#include "core/persistence/settings_file.h"

#include <QDialog>
#include <QKeySequence>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TAppStrings;
class TLangIniList;
struct TAppParams;

// What the options window reads from the main window on every activation.
struct TFormOptionsSources {
    std::function<TGridLayout()> GridLayout; // the live grid's layout
    std::function<int()> DefaultVideoCodec;  // vcXvid or vcH264
    std::function<QStringList()> SshLogins;  // the machines' logins in use
};

class TFormOptions final : public QDialog
{
    Q_OBJECT
public:
    // strings: the program's one string table, switched in place by the language list.
    TFormOptions(TAppParams &params, TAppStrings &strings, const TLangIniList &langList, TFormOptionsSources sources,
                 QWidget *parent = nullptr);

    void SetLang(const TAppStrings &strings);
    // Copies the live state into the controls (on every activation).
    void InitControls();
    void InitCbLanguage();
    // The key of the main window's "Options..." action closes the window too.
    void setCloseShortcut(const QKeySequence &shortcut);
    // The desktop folder for the shortcut; empty: the user's desktop (QStandardPaths).
    void setDesktopDir(const QString &dir) { m_desktopDir = dir; }
    QString desktopDir() const;

    // The entry that stands for the built-in English texts.
    static constexpr auto BuiltInEnglish = u"English";

Q_SIGNALS:
    // The grid must take this layout (font, sizes, options); emitted for every change.
    void gridLayoutChanged(const TGridLayout &layout);
    void defaultVideoCodecChanged(int aviCodecIndex);
    // The strings were switched and this window has applied them; the main window and the others follow.
    void languageChanged();
    void shortcutCreated(const QString &path);
    // The machines' list was edited into logins that all parse (empty: this machine alone).
    void sshLoginsChanged(const QStringList &logins);

protected:
    bool event(QEvent *e) override;

private:
    void createControls();
    void createConversionGroup();
    void createMachinesGroup();
    void sshLoginsEdited();
    // The edit's logins when every line parses; the reasons otherwise.
    bool parseSshLoginsEdit(QStringList &logins, QStringList &reasons) const;
    void fitToTexts();
    void cbLanguageChange(int index);
    void changeGrid(const std::function<void(TGridLayout &)> &change);
    void btnCreateShortcutOnDesktopClick();

    TAppParams &m_params;
    TAppStrings &m_strings;
    const TLangIniList &m_langList;
    TFormOptionsSources m_sources;
    QString m_desktopDir;
    bool m_updating = false;
    bool m_builtInEnglish = true; // cbLanguage's entry 0 is the built-in English

    QGroupBox *gbLanguage = nullptr, *pnFileList = nullptr, *gbConversion = nullptr, *gbMachines = nullptr;
    QPlainTextEdit *edSshLogins = nullptr;
    QLabel *lblSshLoginsHint = nullptr, *lblSshLoginsError = nullptr;
    QComboBox *cbLanguage = nullptr, *cbFileListFont = nullptr, *cbFileListFileAnalysis = nullptr,
              *cbDefaultVideoCodec = nullptr;
    QLabel *lblFileListFontName = nullptr, *lblFileListFontSize = nullptr, *lblFileListRowHeight = nullptr,
           *lblFileListAnalysis = nullptr, *lblDefaultVideoCodec = nullptr;
    QSpinBox *edFileListFontSize = nullptr, *edFileListRowHeight = nullptr, *edConversionJobs = nullptr,
             *edStallTimeout = nullptr;
    QLabel *lblConversionJobs = nullptr, *lblStallTimeout = nullptr;
    QCheckBox *chFileListGridLines = nullptr, *chFileListFooter = nullptr, *chFileListRowIndicator = nullptr,
              *chFileListAllowRowMoving = nullptr, *chFileListAllowColumnMoving = nullptr,
              *chFileListIconClickOpen = nullptr;
    QPushButton *btnCreateShortcutOnDesktop = nullptr, *btnOK = nullptr;
    QAction *actClose = nullptr;
};
