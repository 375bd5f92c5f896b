#include "gui/app/app_windows.h"

#include "core/media/file_analysis.h"
#include "gui/conversion/conversion_controller.h"
#include "gui/conversion/form_cmd_line.h"
#include "gui/conversion/form_errors.h"
#include "gui/conversion/form_progress.h"
#include "gui/media/file_list_view.h"
#include "gui/media/form_file_info.h"
#include "gui/windows/form_about.h"
#include "gui/windows/form_check_update.h"
#include "gui/windows/form_options.h"
#include "gui/windows/form_tools_info.h"

#include <QAction>
#include <QComboBox>

using namespace Qt::StringLiterals;

TAppWindows::TAppWindows(const TFormMainOptions &options)
    : m_main(std::make_unique<TFormMain>(options))
{
    TFormMain &w = *m_main;
    TAppParams &p = w.appParams();
    TAppStrings &s = w.strings();

    // The order of creation is the order of Part one of the start-up: about, (progress), options,
    // file information, (errors), command line, tools information, update check.
    m_about = new TFormAbout(s, &w);
    m_about->setWindowFlag(Qt::Window);
    m_about->setCloseShortcut(w.action(u"actAbout"_s)->shortcut());
    m_conversion = new TConversionController(w); // the progress and error-log windows
    TFormOptionsSources sources;
    sources.GridLayout = [&w] { return w.gridLayout(); };
    sources.DefaultVideoCodec = [&w] { return w.defaultVideoCodec(); };
    sources.SshLogins = [&w] { return w.sshLogins(); };
    m_options = new TFormOptions(p, s, w.langIniList(), sources, &w);
    m_options->setCloseShortcut(w.action(u"actShowOptions"_s)->shortcut());
    m_fileInfo = new TFormFileInfo(p, s, &w);
    m_fileInfo->setWindowFlag(Qt::Window);
    m_cmdLine = new TFormCmdLine(p, s, &w);
    m_cmdLine->setWindowFlag(Qt::Window);
    m_toolsInfo = new TFormToolsInfo(p, s, &w);
    m_checkUpdate = new TFormCheckUpdate(p, s, &w);

    // Stay on top follows the main window; these hide with it when it goes to the tray.
    w.registerSecondaryWindow(m_options, true);
    w.registerSecondaryWindow(m_fileInfo, false);
    w.registerSecondaryWindow(m_cmdLine, false);
    w.registerSecondaryWindow(m_about, true);
    w.registerSecondaryWindow(m_toolsInfo, true);
    w.registerSecondaryWindow(m_checkUpdate, false);

    QObject::connect(&w, &TFormMain::aboutRequested, m_about, [this] {
        m_about->ShowToolVersions(m_main->appParams());
        m_about->show();
        m_about->raise();
    });
    QObject::connect(&w, &TFormMain::showOptionsRequested, m_options, [this] {
        m_options->show();
        m_options->raise();
        m_options->activateWindow();
    });
    QObject::connect(m_options, &TFormOptions::gridLayoutChanged, &w, &TFormMain::applyGridLayout);
    QObject::connect(m_options, &TFormOptions::defaultVideoCodecChanged, &w, &TFormMain::setDefaultVideoCodec);
    QObject::connect(m_options, &TFormOptions::sshLoginsChanged, &w, &TFormMain::setSshLogins);
    // The options window has applied the new strings to itself; the others follow in a fixed order.
    QObject::connect(m_options, &TFormOptions::languageChanged, &w, [this] {
        const TAppStrings &strings = m_main->strings();
        m_main->SetLang();
        m_main->InitControls(); // the texts that follow the state, and the footer
        m_conversion->formProgress()->SetLang();
        m_about->SetLang(strings);
        m_conversion->formErrors()->SetLang();
        m_fileInfo->SetLang();
        m_cmdLine->SetLang();
        m_toolsInfo->SetLang(strings);
        m_checkUpdate->SetLang(strings);
    });
    // A column shown or hidden from the main window shows in the open options window at once.
    for (QAction *a : w.actionRegistry().all()) {
        if (a->objectName().startsWith(u"actCol"_s) && a->objectName().endsWith(u"Visible"_s))
            QObject::connect(a, &QAction::triggered, m_options, [this] {
                if (m_options->isVisible())
                    m_options->InitControls();
            });
    }
    QObject::connect(&w, &TFormMain::toolsInfoRequested, m_toolsInfo, [this] { m_toolsInfo->ShowToolsInfo(); });
    QObject::connect(&w, &TFormMain::checkUpdateRequested, m_checkUpdate, [this] { m_checkUpdate->Open(); });
    QObject::connect(&w, &TFormMain::showHideFileInfoRequested, m_fileInfo,
                     [this] { m_fileInfo->ShowHide(m_main->GetNgFullFileName(m_main->selectedRow())); });
    QObject::connect(&w, &TFormMain::showCmdLineRequested, m_cmdLine, [this] {
        if (m_cmdLine->isVisible()) {
            m_cmdLine->hide();
            return;
        }
        showCmdLine(m_main->selectedRow());
    });
    QObject::connect(&w, &TFormMain::selectedRowSettled, &w, [this](int row) { refreshSelected(row); });
    // The shown command line never goes stale: a change of a codec or a quality shows at once.
    QObject::connect(&w, &TFormMain::conversionSettingsChanged, m_cmdLine, [this] {
        if (m_cmdLine->isVisible())
            m_cmdLine->ShowCommandLine(cmdLineRequest(m_main->selectedRow()));
    });
}

TAppWindows::~TAppWindows() = default;

TCmdLineRequest TAppWindows::cmdLineRequest(int row) const
{
    TCmdLineRequest request;
    request.Settings = m_main->conversionSettings();
    request.AudioTrackNo = m_main->audioTrackIndex();
    request.ResolutionPresets = m_main->resolutionPresets();
    request.InputFile = m_main->GetNgFullFileName(row); // empty for no row: the placeholders
    return request;
}

void TAppWindows::showCmdLine(int row)
{
    m_cmdLine->ShowCommandLine(cmdLineRequest(row));
    m_cmdLine->show();
    m_cmdLine->raise();
}

void TAppWindows::refreshSelected(int row)
{
    if (m_cmdLine->isVisible())
        showCmdLine(row);
    if (!m_main->IsValidRowIndex(row))
        return;
    if (m_fileInfo->isVisible())
        m_fileInfo->ShowFile(m_main->GetNgFullFileName(row));
}
