/*
 * Owns the progress and error windows and the two batches, the local engine and the remote one,
 * and starts a batch from the main window's list and options. Both batches report through one
 * presenter, whose signals are routed here to the progress window, the error window, the file list
 * and the main window. A batch addresses files by their index at start; m_rowIds turns that index
 * back into a list row through its Id. m_convertedIds remembers the files converted in this
 * session so that Convert can ask before doing them again. At the end, onFinished shows a desktop
 * notice and the summary bar, and for remote runs onRemoteFinished also carries out the
 * after-conversion choice.
 */
#include "gui/conversion/conversion_controller.h"

#include "core/conversion/batch_figures.h"
#include "core/persistence/settings_file.h"
#include "core/remote/remote_batch.h"
#include "core/settings/conversion_settings.h"
#include "gui/app/form_main.h"
#include "gui/conversion/batch_presenter.h"
#include "gui/conversion/batch_summary_bar.h"
#include "gui/conversion/finished_notice.h"
#include "gui/conversion/form_errors.h"
#include "gui/conversion/form_progress.h"
#include "gui/conversion/ui_services.h"
#include "gui/shared/gui_helpers.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A dialog filter from a string-table text such as "Batch files (*.BAT)", matching either case.
QString DialogFilter(const QString &text, const QString &ext)
{
    // For the text "Batch files (*.BAT)" and the extension "bat", the result is "Batch files
    // (*.bat *.BAT)"; only the part before the first bracket is kept.
    return text.section(u'(', 0, 0).trimmed() + u" (*."_s + ext + u" *."_s + ext.toUpper() + u')';
}

// An index outside 0..last becomes the first choice; with last 2, both 5 and -1 give choice 0.
template <typename E> E ListChoice(int index, int last)
{
    return E(index >= 0 && index <= last ? index : 0);
}

} // namespace

TConversionController::TConversionController(TFormMain &main)
    : QObject(&main)
    , m_main(main)
    , m_services(&TUiServices::standard())
{
    TAppParams &params = main.appParams();
    const TAppStrings &strings = main.strings();
    // The engine is built before the windows because the error window takes the engine's error
    // log, and the remote batch writes into the same log.
    m_engine = new TBatchEngine(params, strings, *this, this);
    m_remote = new TRemoteBatch(params, strings, this);
    // One error log and one error-log window for both.
    m_remote->setErrorLog(&m_engine->ErrorLog());
    m_progress = new TFormProgress(params, strings, &main);
    m_errors = new TFormErrors(m_engine->ErrorLog(), params, strings, &main);
    // Restoring the main window from the tray during a batch shows the progress window again.
    main.registerSecondaryWindow(m_progress, true);
    main.registerSecondaryWindow(m_errors, true);

    connect(&main, &TFormMain::convertRequested, this, &TConversionController::actConvertExecute);
    connect(&main, &TFormMain::saveBatRequested, this, &TConversionController::actSaveBATExecute);
    connect(&main, &TFormMain::showProgressWindowRequested, this, &TConversionController::actShowProgressWindow);
    connect(&main, &TFormMain::showHideFormErrorsRequested, this, &TConversionController::actShowHideFormErrors);

    // Both batches speak through one presenter, which makes the windows' texts of their values.
    m_presenter = new TBatchPresenter(params, strings, this);
    m_presenter->attach(m_engine);
    m_presenter->attach(m_remote);
    connectPresenter();
    // The two batches end differently: the engine goes straight to onFinished, while the remote
    // batch goes through onRemoteFinished, which also runs the after-conversion action.
    connect(m_engine, &TBatch::finished, this, [this](const TBatchResult &result) { onFinished(result); });
    connect(m_remote, &TBatch::finished, this, &TConversionController::onRemoteFinished);
    connect(m_remote, &TRemoteBatch::warning, this, &TConversionController::ShowWarning);
    connect(m_progress, &TFormProgress::jobPicked, m_presenter, &TBatchPresenter::setFocusedRow);
    connect(m_progress, &TFormProgress::hideEncoderOutputChanged, this, [this](bool hide) {
        m_presenter->setHideEncoderOutput(hide);
        m_engine->setHideEncoderOutput(hide);
        m_remote->setHideEncoderOutput(hide);
    });
    for (TBatch *batch : {static_cast<TBatch *>(m_engine), static_cast<TBatch *>(m_remote)}) {
        // Each does nothing outside its own batch.
        connect(m_progress, &TFormProgress::abortRequested, batch, &TBatch::abort);
        connect(&m_main, &TFormMain::closeRequestedDuringConversion, batch, &TBatch::abort);
    }
    connect(&m_main, &TFormMain::closeRequestedDuringConversion, m_progress, &TFormProgress::showAborting);

    // The main window asks for the progress window's settings through this callback whenever it
    // needs them.
    main.setProgressSettingsSource([this] { return progressSettings(); });

    addShellScriptAction();
    m_summary = new TBatchSummaryBar(main.strings(), &main);
    main.addBelowList(m_summary);
    connect(m_summary, &TBatchSummaryBar::openFolderRequested, this,
            [this](const QString &folder) { m_services->openUrl(QUrl::fromLocalFile(folder)); });
    connect(&main, &TFormMain::languageChanged, m_summary, &TBatchSummaryBar::SetLang);
    connect(&main, &TFormMain::languageChanged, m_actSaveShellScript,
            [this] { m_actSaveShellScript->setText(m_main.strings().Main.SaveShellScript); });
    // The summary stays until the list changes or the next batch starts.
    const TFileListModel *model = main.fileListModel();
    connect(model, &QAbstractItemModel::rowsInserted, m_summary, &QWidget::hide);
    connect(model, &QAbstractItemModel::rowsRemoved, m_summary, &QWidget::hide);
    connect(model, &QAbstractItemModel::modelReset, m_summary, &QWidget::hide);
    // The desktop notice falls back to the tray icon's balloon; setNoticeHost can put another host
    // in its place.
    m_standardNotice = std::make_unique<TDesktopNotice>(TrayBalloonFallback(main.trayIcon()));
    m_notice = m_standardNotice.get();
}

TConversionController::~TConversionController() = default;

void TConversionController::connectPresenter()
{
    TBatchPresenter *e = m_presenter;
    connect(e, &TBatchPresenter::busyChanged, this, &TConversionController::onBusyChanged);
    connect(e, &TBatchPresenter::showProgressWindow, this, &TConversionController::actShowProgressWindow);
    connect(e, &TBatchPresenter::progressChanged, m_progress, &TFormProgress::setProgress);
    connect(e, &TBatchPresenter::progressBarVisible, m_progress, &TFormProgress::setProgressBarVisible);
    connect(e, &TBatchPresenter::inputLabel, m_progress, &TFormProgress::setInputText);
    connect(e, &TBatchPresenter::outputLabel, m_progress, &TFormProgress::setOutputMarkup);
    connect(e, &TBatchPresenter::focusedRowChanged, m_progress, &TFormProgress::setPickedJob);
    connect(e, &TBatchPresenter::rowStatus, this, &TConversionController::onRowStatus);
    // Only successful rows outside script runs whose status text is not the skipped text go into
    // m_convertedIds; the last non-empty output name is kept as the summary's folder.
    connect(e, &TBatchPresenter::rowDone, this,
            [this](int row, const QString &, const QString &output, const QString &status, bool ok) {
                onRowDone(row, status, ok);
                if (ok && !m_scriptMode && status != m_main.strings().Main.Skipped && row >= 0 &&
                    row < m_rowIds.size()) {
                    m_convertedIds.insert(m_rowIds.at(row));
                    if (!output.isEmpty())
                        m_lastOutput = output;
                }
            });
    connect(e, &TBatchPresenter::statusLabel, m_progress, &TFormProgress::setStatusMarkup);
    connect(e, &TBatchPresenter::memoText, m_progress, &TFormProgress::setMemoText);
    connect(e, &TBatchPresenter::progressCaption, m_progress, &QWidget::setWindowTitle);
    connect(e, &TBatchPresenter::applicationTitle, &m_main, &QWidget::setWindowTitle);
    connect(e, &TBatchPresenter::abortCaption, m_progress, &TFormProgress::setAbortCaption);
    connect(e, &TBatchPresenter::errorEntryAdded, m_errors, &TFormErrors::refresh);
    // The caption text itself is not used; the count is read from the engine's error log, which
    // both batches share.
    connect(e, &TBatchPresenter::errorLogCaption, this, [this] {
        m_errors->setErrorCount(m_engine->ErrorLog().ErrorCount());
        m_errors->refresh();
    });
    connect(e, &TBatchPresenter::showErrorLog, this, [this] {
        m_errors->show();
        m_errors->raise();
    });
    // The progress window's job line shows only the input's file name, not its folder.
    connect(e, &TBatchPresenter::jobProgress, m_progress,
            [this](int row, const QString &input, int percent, const QString &speed) {
                m_progress->setJobLine(row, QFileInfo(input).fileName(), percent, speed);
            });
    connect(e, &TBatchPresenter::jobEnded, m_progress, &TFormProgress::removeJobLine);
    connect(e, &TBatchPresenter::batchProgress, m_progress, [this](int percent, qint64 elapsedMs, qint64 leftMs) {
        const TProgressModuleStrings &p = m_main.strings().Progress;
        m_progress->setBatchFigures(percent,
                                    BatchTimesText(elapsedMs, leftMs, {p.BatchElapsed, p.BatchLeft, p.TimeUnknown}));
    });
}

bool TConversionController::batchRunning() const
{
    return m_engine->isRunning() || m_remote->isRunning();
}

void TConversionController::setServices(TUiServices *services)
{
    // A null pointer restores the standard services, and the error window is given the same ones.
    m_services = services ? services : &TUiServices::standard();
    m_errors->setServices(m_services);
}

void TConversionController::setNoticeHost(TFinishedNoticeHost *host)
{
    // A null host restores the tray-based notice.
    m_notice = host ? host : m_standardNotice.get();
}

void TConversionController::setAnalyser(const TAnalyser &analyser)
{
    m_engine->setAnalyzer(analyser);
}

void TConversionController::addShellScriptAction()
{
    m_actSaveShellScript = new QAction(m_main.strings().Main.SaveShellScript, &m_main);
    m_actSaveShellScript->setObjectName(u"actSaveShellScript"_s);
    connect(m_actSaveShellScript, &QAction::triggered, this, &TConversionController::actSaveShellScriptExecute);
    // Beside the BAT export in every menu, enabled as it is; the batch disables and enables it with the others.
    m_main.actionRegistry().addFollower(m_actSaveShellScript, u"actSaveBat"_s);
}

// Gathers the options from the main window at the moment of the call; list choices out of range
// fall back to the first entry through ListChoice.
TBatchOptions TConversionController::batchOptions() const
{
    TBatchOptions o;
    o.Settings = m_main.conversionSettings();
    o.AudioTrackNo = m_main.audioTrackIndex();
    o.ResolutionPresets = m_main.resolutionPresets();
    const TOutputOptions out = m_main.outputOptions();
    o.OutDirIsInDir = out.OutIn;
    o.OutDir = out.OutDir;
    o.OutputExists = ListChoice<TOutputExistsPolicy>(out.OutputExists, 2);
    o.AfterConversion = ListChoice<TAfterConversion>(out.AfterConversion, 2);
    o.KeepDates = out.KeepFileDates;
    o.HideEncoderOutput = m_progress->hideEncoderOutput();
    o.Jobs = m_main.appParams().ConversionJobs;
    o.StallTimeoutSec = m_main.appParams().StallTimeoutSec;
    return o;
}

// Returns at once while either batch runs. The run is remote when SSH logins are set and no
// Windows batch file is being written; an unusable login list stops it with a warning that lists
// the parser's reasons. Rows in m_leaveOut go to the batch unchecked, and a duration of 0 or less
// is passed as -1.
void TConversionController::startBatch(const TBatchOptions &options)
{
    if (batchRunning())
        return;
    // The machines convert, or write the job file of a shell script; a Windows batch file stays local.
    QList<TSshLogin> logins;
    const bool remote = !m_main.sshLogins().isEmpty() && options.ScriptMode != TScriptMode::smBat;
    if (remote) {
        QStringList reasons;
        if (!ParseSshLoginList(m_main.sshLogins().join(u'\n'), logins, &reasons) || logins.isEmpty()) {
            ShowWarning(FormatLangStr(m_main.strings().Main.MachinesRefused, reasons.join(u'\n')));
            return;
        }
    }
    const TFileListModel *model = m_main.fileListModel();
    QList<TBatchRow> rows;
    // m_rowIds is rebuilt in list order, so index r of the batch is list row r as it was at this
    // start.
    m_rowIds.clear();
    for (int r = 0; r < model->rowCount(); ++r) {
        const TFileListRow &row = model->row(r);
        const bool checked = row.Checked && !m_leaveOut.contains(row.Id);
        rows.append({model->fullFileName(r), checked, row.Duration > 0 ? qint64(row.Duration) : -1});
        m_rowIds.append(model->row(r).Id);
    }
    m_scriptMode = options.ScriptMode != TScriptMode::smNone;
    m_progress->clearJobLines();
    // Job lines are shown only for real conversions that run remotely or with more than one job.
    m_progress->setJobsVisible(!m_scriptMode && (remote || options.Jobs > 1));
    m_batchClock.start();
    m_presenter->setHideEncoderOutput(options.HideEncoderOutput);
    if (!remote) {
        m_engine->start(rows, options);
        return;
    }
    // The remote batch's after-conversion choice is kept here, because onRemoteFinished carries it
    // out.
    m_remoteAfter = options.AfterConversion;
    m_progress->setInputText(QString());
    m_progress->setOutputMarkup(QString());
    m_progress->setProgressBarVisible(true);
    m_remote->setLogins(logins);
    m_remote->start(rows, options);
}

// With 3 files checked, 2 of which were converted earlier, a "no" leaves those 2 out and converts
// the third; if all 3 were converted before, a "no" starts nothing. m_leaveOut is cleared after
// the start, since only startBatch reads it.
void TConversionController::actConvertExecute()
{
    if (batchRunning())
        return;
    // Rows converted earlier in this session would be converted again into renamed copies: asked first.
    const TFileListModel *model = m_main.fileListModel();
    QSet<quint64> again;
    for (int r = 0; r < model->rowCount(); ++r) {
        const TFileListRow &row = model->row(r);
        if (row.Checked && m_convertedIds.contains(row.Id))
            again.insert(row.Id);
    }
    if (!again.isEmpty() && !m_services->question(&m_main, FormatLangStr(m_main.strings().Main.ConvertAgain,
                                                                         QString::number(again.size())))) {
        if (again.size() == model->checkedCount())
            return;
        m_leaveOut = again;
    }
    startBatch(batchOptions());
    m_leaveOut.clear();
}

// Returns false only when a batch is already running; the script is then written by starting a
// batch in script mode.
bool TConversionController::saveScript(TScriptMode mode, const QString &fileName)
{
    if (batchRunning())
        return false;
    TBatchOptions o = batchOptions();
    o.ScriptMode = mode;
    o.ScriptFile = fileName;
    startBatch(o);
    return true;
}

void TConversionController::actSaveBATExecute()
{
    QString name = m_services->saveFileName(&m_main, m_main.initialFolder(TDialogFolder::SaveBat), QString(),
                                            DialogFilter(m_main.strings().Main.dlgSaveBAT_Filter, u"bat"_s));
    if (name.isEmpty())
        return;
    m_main.setInitialFolder(TDialogFolder::SaveBat, QFileInfo(name).absolutePath());
    // A name typed without an extension gets ".bat", so the file can be run as a batch file.
    if (QFileInfo(name).suffix().isEmpty())
        name += u".bat"_s;
    saveScript(TScriptMode::smBat, name);
}

void TConversionController::actSaveShellScriptExecute()
{
    QString name = m_services->saveFileName(&m_main, m_main.initialFolder(TDialogFolder::SaveBat), QString(),
                                            m_main.strings().Main.ShellScriptsFilter);
    if (name.isEmpty())
        return;
    m_main.setInitialFolder(TDialogFolder::SaveBat, QFileInfo(name).absolutePath());
    // A name without an extension gets ".sh".
    if (QFileInfo(name).suffix().isEmpty())
        name += u".sh"_s;
    saveScript(TScriptMode::smShell, name);
}

void TConversionController::actShowProgressWindow()
{
    m_progress->show();
    m_progress->raise();
}

void TConversionController::actShowHideFormErrors()
{
    m_errors->setVisible(!m_errors->isVisible());
    if (m_errors->isVisible())
        m_errors->raise();
}

// Starting a run hides the last summary and forgets its output folder before the main window
// disables its controls.
void TConversionController::onBusyChanged(bool busy)
{
    m_main.setConversionInProgress(busy);
    if (busy) {
        m_summary->hide();
        m_lastOutput.clear();
    }
    m_progress->setConversionInProgress(busy);
    if (busy)
        m_main.DisableAll();
    else
        m_main.EnableAll();
}

// Indices outside the row list are ignored; the Id finds the row's current position in the list.
void TConversionController::onRowStatus(int row, const QString &status)
{
    if (row < 0 || row >= m_rowIds.size())
        return;
    TFileListModel *model = m_main.fileListModel();
    model->setStatus(model->rowOfId(m_rowIds.at(row)), status);
}

// Script runs leave the list's status and colours untouched.
void TConversionController::onRowDone(int row, const QString &status, bool ok)
{
    if (m_scriptMode || row < 0 || row >= m_rowIds.size())
        return;
    const TAppParams &p = m_main.appParams();
    TFileListModel *model = m_main.fileListModel();
    model->setStatus(model->rowOfId(m_rowIds.at(row)), status, WindowsColor(ok ? p.ColorOK : p.ColorError));
}

// The desktop notice appears only for a real conversion with checked files while the main window
// is not active.
void TConversionController::onFinished(const TBatchResult &result)
{
    // Someone who works in the main window sees the end; someone busy elsewhere is told.
    if (!m_scriptMode && result.CheckedCount > 0 && !m_main.isActiveWindow() && m_notice) {
        const TMainModuleStrings &s = m_main.strings().Main;
        m_notice->showNotice(
            result.Aborted ? s.BatchAborted : s.BatchFinished,
            BatchSummaryParts(s, result.Converted, result.Errors, result.Skipped, m_batchClock.elapsed())
                .join(u", "_s));
    }
    if (!m_scriptMode && result.CheckedCount > 0) {
        // The folder of the files made, else the chosen output folder.
        const TOutputOptions out = m_main.outputOptions();
        // The folder comes from the last file made; otherwise from a separate output folder that
        // exists; otherwise it is empty and the bar shows no open button.
        const QString folder = !m_lastOutput.isEmpty()                       ? QFileInfo(m_lastOutput).absolutePath()
                               : !out.OutIn && QFileInfo(out.OutDir).isDir() ? out.OutDir
                                                                             : QString();
        m_summary->showSummary(result.Aborted, result.Converted, result.Errors, result.Skipped, m_batchClock.elapsed(),
                               folder);
    }
    // The last figures still tell the time left; an aborted batch has none.
    if (result.Aborted && !m_scriptMode)
        m_progress->setBatchEnded(m_main.strings().Main.Aborted + u"    "_s + m_main.strings().Progress.BatchElapsed +
                                  u' ' + FormatClock(m_batchClock.elapsed()));
    // The progress window closes here only when its own close-after-conversion option is set.
    if (m_progress->closeAfterConversion())
        hideProgressAfterConversion();
    Q_EMIT batchFinished(result);
}

void TConversionController::onRemoteFinished(const TBatchResult &result)
{
    onFinished(result);
    // As after a batch here: only a batch that converted everything it was given.
    if (!m_scriptMode && result.CheckedCount > 0 && !result.Aborted && !result.Stopped && result.Errors == 0 &&
        m_remoteAfter != TAfterConversion::acDoNothing)
        AfterConversion(m_remoteAfter);
}

void TConversionController::hideProgressAfterConversion()
{
    m_progress->hide();
    if (!m_main.isMinimized())
        return;
    // A window hidden while its owner is minimised can linger in the task list; the owner is brought back
    // for the moment of hiding and then minimised again, as the user left it (maximised stays maximised).
    m_main.setWindowState(m_main.windowState() & ~Qt::WindowMinimized);
    m_progress->hide();
    m_main.setWindowState(m_main.windowState() | Qt::WindowMinimized);
}

TProgressSettings TConversionController::progressSettings() const
{
    return m_progress->progressSettings();
}

void TConversionController::SetLang()
{
    m_progress->SetLang();
    m_errors->SetLang();
}

QWidget *TConversionController::messageOwner() const
{
    // The progress window stays on top of the main window while it is shown: a box owned by the main
    // window could open behind it, and the program would look frozen.
    if (m_progress->isVisible())
        return m_progress;
    return &m_main;
}

void TConversionController::ShowWarning(const QString &text)
{
    m_services->warning(messageOwner(), text);
}

void TConversionController::ShowError(const QString &text)
{
    m_services->error(messageOwner(), text);
}

bool TConversionController::AskDeletePartialFile(const QString &question)
{
    return m_services->question(messageOwner(), question);
}

// Any choice other than doing nothing closes the main window, and a power-off is requested first;
// the close is queued so that it runs after the current event.
void TConversionController::AfterConversion(TAfterConversion choice)
{
    if (choice == TAfterConversion::acDoNothing)
        return;
    if (choice == TAfterConversion::acPowerOff)
        m_services->powerOff();
    // After the engine has finished its own clean-up.
    QTimer::singleShot(0, &m_main, &QWidget::close);
}
