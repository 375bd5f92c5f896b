/*
 * Runs the main window's file list: its model and view, the actions that add, remove, check and
 * save rows, column visibility and layout, and the background analysis of added files. Adds go
 * through a queue of jobs that is worked in slices of kAddSlice paths per turn of the event loop.
 * A folder job waits for a worker-thread scan, and the jobs behind it wait too, so rows keep the
 * order in which they were asked for. Added rows are queued for analysis in batches on the thread
 * pool, and each result is written back to the model by row id. Model and selection changes are
 * merged into one refreshRequested per turn, the current row is reported through
 * selectedRowSettled after a 200 ms pause, and filesAdded is emitted once neither adding nor
 * analysis is pending.
 */
#include "gui/app/file_list_part.h"

#include "gui/app/action_registry.h"

#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"
#include "gui/windows/window_support.h"

#include "core/support/input_file.h"

#include <QAction>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QSet>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

// A piece of work for the add queue: paths to add, or a folder whose scan runs in a worker thread.
struct TFileListPart::TAddJob {
    // Empty for a folder job until its scan finishes.
    QStringList paths;
    // Index of the next path to process; it carries over between slices, so a long job is resumed
    // where the last slice stopped.
    qsizetype next = 0;
    QFutureWatcher<QStringList> *scan = nullptr; // set while a folder is being scanned
    bool fromFolder = false;                     // unsupported entries are dropped before adding
    // AddFolder's finished handler hands the scan to deleteLater and clears the pointer, so the
    // destructor deletes only a scan that is still running.
    ~TAddJob() { delete scan; }
};

namespace {
// Rows added per turn of the event loop: the window stays responsive during big adds.
constexpr int kAddSlice = 200;
// Files analysed by one worker task; results arrive per file.
constexpr int kAnalysisBatch = 64;

// The file manager opens with the file highlighted (the freedesktop file-manager interface, started
// on demand by the bus); without a bus, or when no file manager answers, the folder is opened.
void showInFileManager(const QString &file, QObject *context)
{
    // The folder that holds the file, used when only the folder can be opened.
    const QString dir = QFileInfo(file).absolutePath();
    auto openFolder = [dir] { QDesktopServices::openUrl(QUrl::fromLocalFile(dir)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A path that is not a regular file, or a missing session bus, skips the D-Bus call.
    if (!QFileInfo(file).isFile() || !bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // ShowItems takes a list of file URIs and a startup id, which is left empty here.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // The watcher is parented to context, so the reply handler runs only while context still
    // exists.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [openFolder](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // Any error reply, such as no service answering, falls back to opening the folder.
        if (w->isError())
            openFolder();
    });
}
} // namespace

TFileListPart::TFileListPart(TAppParams &params, const TAppStrings &strings, TActionRegistry &actions, QWidget *window)
    : QObject(window)
    , m_params(params)
    , m_strings(strings)
    , m_actions(actions)
    , m_window(window)
{
    // The analyser is kept as a callable because startAnalysis copies it into each worker task.
    m_analyser = [](const QString &file, TFileAnalysis mode, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeFile(file, mode, vfi, p);
    };
    m_model = new TFileListModel(m_strings, this);
    // Every change of the current row restarts this single-shot timer, so only the row that is
    // current 200 ms after the last change gets reported. If that row is no longer valid by then,
    // -1 is reported.
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(200);
    connect(&m_selectionTimer, &QTimer::timeout, this, [this] {
        Q_EMIT selectedRowSettled(m_model->isValidRowIndex(m_lastSelectedRow) ? m_lastSelectedRow : -1);
    });
    m_view = new TFileListView(window);
    m_view->setModel(m_model);
    // The same default widths and visibility as a settings file without grid keys; small enough a
    // minimum that the narrow check and icon columns keep their widths.
    QHeaderView *h = m_view->horizontalHeader();
    h->setMinimumSectionSize(16);
    // setColumnShown records a column's width before hiding it, so hidden-by-default columns still
    // remember their default width.
    for (int c = 0; c < FileListColumnCount; ++c) {
        h->resizeSection(c, GridColumns()[c].DefaultWidth);
        setColumnShown(c, FileListColumnVisibleByDefault(c));
    }

    // Both steps need the view. connectModel also needs its selection model, which exists only
    // after setModel.
    createActions();
    connectModel();
}

TFileListPart::~TFileListPart()
{
    // The queue holds raw job pointers; deleting a job also deletes any scan watcher it still has.
    qDeleteAll(m_addQueue);
}

void TFileListPart::createActions()
{
    auto act = [this](const char16_t *n) { return m_actions.action(QString::fromUtf16(n)); };
    connect(act(u"actAddFiles"), &QAction::triggered, this, [this] {
        // All supported files first: the MP4 filter alone hides most of what the program reads.
        const QStringList filters = m_addFilesFilter.split(u";;"_s);
        QString selected = filters.value(1, filters.value(0));
        const QStringList files = QFileDialog::getOpenFileNames(
            m_window, QString(), initialFolder(TDialogFolder::AddFiles), m_addFilesFilter, &selected);
        if (files.isEmpty())
            return;
        // The folder of the first chosen file becomes the starting folder of every dialog.
        UpdateInitialFolders(QFileInfo(files.first()).absolutePath());
        AddFiles(files);
    });
    connect(act(u"actAddFolder"), &QAction::triggered, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(m_window, QString(), initialFolder(TDialogFolder::AddFolder));
        if (dir.isEmpty())
            return;
        UpdateInitialFolders(dir);
        AddFolder(dir);
    });
    connect(act(u"actRemoveChecked"), &QAction::triggered, this, [this] {
        QList<int> checked;
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->row(r).Checked)
                checked << r;
        removeRows(checked); // the specified action: the checked rows, not the selected ones
    });
    connect(act(u"actClearFileList"), &QAction::triggered, this, [this] {
        QList<int> all;
        for (int r = 0; r < m_model->rowCount(); ++r)
            all << r;
        removeRows(all);
    });
    // Delete in the list removes the selected rows (not the checked ones, which are usually all).
    QAction *removeSelected = new QAction(m_view);
    // WidgetWithChildrenShortcut makes Delete work only while the list or one of its children has
    // focus. Registering the action makes it follow setAllEnabled like the others.
    removeSelected->setObjectName(u"actRemoveSelected"_s);
    removeSelected->setShortcut(QKeySequence::Delete);
    removeSelected->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(removeSelected);
    m_actions.insert(removeSelected);
    connect(removeSelected, &QAction::triggered, this, [this] { removeRows(m_view->selectedRowIndexes()); });
    connect(act(u"actCheckAll"), &QAction::triggered, this, [this] { m_model->setAllChecked(true); });
    connect(act(u"actUncheckAll"), &QAction::triggered, this, [this] { m_model->setAllChecked(false); });
    connect(act(u"actInvertSelection"), &QAction::triggered, this, [this] { m_model->invertChecked(); });
    connect(act(u"actCheckSelected"), &QAction::triggered, this,
            [this] { m_model->setChecked(m_view->selectedRowIndexes(), true); });
    connect(act(u"actUncheckSelected"), &QAction::triggered, this,
            [this] { m_model->setChecked(m_view->selectedRowIndexes(), false); });
    connect(act(u"actLoadFileList"), &QAction::triggered, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(m_window, QString(), initialFolder(TDialogFolder::LoadList),
                                         DialogFilter(m_strings.Main.dlgOpenFileList_Filter, u"lst"_s));
        if (file.isEmpty())
            return;
        UpdateInitialFolders(QFileInfo(file).absolutePath());
        LoadFileList(file);
    });
    connect(act(u"actSaveFileList"), &QAction::triggered, this, [this] {
        // Only the save dialog's own folder is updated here, unlike the open dialogs, which update
        // all of them.
        const QString file = m_services->saveFileName(m_window, initialFolder(TDialogFolder::SaveList), QString(),
                                                      DialogFilter(m_strings.Main.dlgSaveFileList_Filter, u"lst"_s));
        if (file.isEmpty())
            return;
        setInitialFolder(TDialogFolder::SaveList, QFileInfo(file).absolutePath());
        if (!SaveFileList(file))
            m_services->warning(m_window, FormatLangStr(u"Unable to write to %s"_s, file));
    });
    connect(act(u"actExploreDirectory"), &QAction::triggered, this, [this] {
        const int row = selectedRow();
        if (!m_model->isValidRowIndex(row))
            return;
        const QString dir = m_model->directory(row);
        // A folder that vanished after the row was added is reported instead of being opened.
        if (!QFileInfo(dir).isDir()) {
            QMessageBox::warning(m_window, u"Warning"_s, u"Directory \""_s + dir + u"\" does not exists!"_s);
            return;
        }
        showInFileManager(m_model->fullFileName(row), this);
    });

    // One visibility toggle per column that may be hidden.
    for (int c = 0; c < FileListColumnCount; ++c) {
        // These two columns get no toggle because applyGridLayout always keeps them visible.
        if (c == colActive || c == colFileName)
            continue;
        QAction *a = new QAction(m_window);
        a->setObjectName(ColumnVisibleActionName(c));
        a->setCheckable(true);
        m_actions.insert(a);
        // The footer is repainted after the column is shown or hidden.
        connect(a, &QAction::triggered, this, [this, c](bool checked) {
            setColumnShown(c, checked);
            m_view->footer()->update();
        });
    }
}

void TFileListPart::connectModel()
{
    // Each of these signals only schedules a refresh, so many changes in one turn lead to a single
    // refreshRequested.
    connect(m_model, &TFileListModel::checkedChanged, this, &TFileListPart::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TFileListPart::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFileListPart::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFileListPart::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TFileListPart::scheduleRefresh);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFileListPart::scheduleRefresh);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A current row that is not valid is stored as -1 before the timer restarts.
                m_lastSelectedRow = current.isValid() ? current.row() : -1;
                m_selectionTimer.start();
            });
    // A selection that is cleared, or rows that go away under it, settle too: the windows that follow
    // the selected file then show that none is selected.
    auto followSelection = [this](bool rowsRemoved) {
        // A row counts as shown only if it is both current and selected. After rows are removed or
        // the model is reset, the timer restarts even when the index is unchanged, because the
        // same index may now hold a different file. For example, if row 3 is removed while row 4
        // is current, the current index can become 3 again and now names what used to be row 4.
        const int row = selectedRow();
        const int shown = m_model->isValidRowIndex(row) && m_view->selectionModel()->isRowSelected(row, {}) ? row : -1;
        if (shown != m_lastSelectedRow || (rowsRemoved && shown != -1)) {
            m_lastSelectedRow = shown;
            m_selectionTimer.start();
        }
    };
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [followSelection] { followSelection(false); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [followSelection] { followSelection(true); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [followSelection] { followSelection(true); });
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A click opens the file only on the icon column, only when the option is on, and only if
        // the file still exists.
        if (index.column() != colIcon || !m_params.OpenFileAfterIconClick)
            return;
        const QString file = m_model->fullFileName(index.row());
        if (QFileInfo(file).isFile())
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    connect(m_view, &TFileListView::filesDropped, this, &TFileListPart::HandleDroppedPaths);
}

void TFileListPart::scheduleRefresh()
{
    // Many changes in one turn of the event loop (a slice of added rows, a bulk check) cost one
    // recount of the list and one footer pass.
    if (m_refreshPending)
        return;
    // The flag is cleared before the emit, so a handler that changes the model can schedule
    // another refresh.
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        Q_EMIT refreshRequested();
    });
}

void TFileListPart::refreshListActions()
{
    // While the list is locked, the actions keep whatever state they were given.
    if (m_locked)
        return;
    const TGridInfo gi = GetGridInfo();
    auto set = [this](const char16_t *name, bool on) { m_actions.setEnabled(QString::fromUtf16(name), on); };
    const bool rows = gi.RowCount > 0;
    set(u"actSaveFileList", rows);
    set(u"actClearFileList", rows);
    set(u"actShowHideFileInfo", rows);
    set(u"actInvertSelection", rows);
    set(u"actUncheckSelected", gi.SelectedCheckedCount > 0);
    set(u"actCheckSelected", gi.SelectedUncheckedCount > 0);
    // A batch must not start while rows are still being appended to the list it walks.
    const bool appending = !m_addQueue.isEmpty();
    set(u"actSaveBat", gi.CheckedCount > 0 && !appending);
    set(u"actConvert", gi.CheckedCount > 0 && !appending);
    set(u"actRemoveChecked", gi.CheckedCount > 0);
    set(u"actCheckAll", rows && gi.CheckedCount < gi.RowCount);
    set(u"actUncheckAll", gi.RowCount >= 1 && gi.RowCount != gi.UncheckedCount);
    // Explore Directory needs the current row to be selected as well. Its caption takes that row's
    // folder, or an empty value when there is none.
    const int row = selectedRow();
    const bool valid = m_model->isValidRowIndex(row) && m_view->selectionModel()->isRowSelected(row, {});
    set(u"actExploreDirectory", valid);
    m_actions.action(u"actExploreDirectory"_s)
        ->setText(FormatLangStr(m_strings.Main.actExploreDirectory, valid ? m_model->directory(row) : QString()));
}

TGridInfo TFileListPart::GetGridInfo() const
{
    TGridInfo gi;
    gi.RowCount = m_model->rowCount();
    gi.CheckedCount = m_model->checkedCount();
    // The model only counts checked rows; the unchecked count is derived from it, and the selected
    // rows are split into checked and unchecked one by one.
    gi.UncheckedCount = gi.RowCount - gi.CheckedCount;
    const QList<int> selected = m_view->selectedRowIndexes();
    gi.SelectedCount = int(selected.size());
    for (int r : selected) {
        if (m_model->row(r).Checked)
            ++gi.SelectedCheckedCount;
        else
            ++gi.SelectedUncheckedCount;
    }
    return gi;
}

int TFileListPart::selectedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    // This is the current row, which may not be selected; callers that need a selection check that
    // separately.
    return current.isValid() ? current.row() : -1;
}

void TFileListPart::CalcFooter()
{
    m_view->footer()->setTexts(CalcFooterTexts(m_model->rows(), m_strings));
}

// Every dialog's starting folder and LastDir are set to the same folder.
void TFileListPart::UpdateInitialFolders(const QString &dir)
{
    for (QString &folder : m_initialFolders)
        folder = dir;
    m_params.LastDir = dir;
}

void TFileListPart::setInitialFolder(TDialogFolder dialog, const QString &dir)
{
    // Only the add-files dialog also updates LastDir.
    m_initialFolders[int(dialog)] = dir;
    if (dialog == TDialogFolder::AddFiles)
        m_params.LastDir = dir;
}

// Returns false for an empty list or when the user declines. The question is asked only when the
// removal would take every row: with 5 rows and 5 chosen it asks, naming 5.
bool TFileListPart::removeRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return false;
    const int count = m_model->rowCount();
    if (rows.size() >= count &&
        !m_services->question(m_window, FormatLangStr(m_strings.Main.RemoveAllFiles, QString::number(count))))
        return false;
    m_model->removeRowList(rows);
    // This emits directly instead of through scheduleRefresh, so the actions update in the same
    // turn.
    Q_EMIT refreshRequested();
    return true;
}

// Returns an empty string for an unsupported extension, a path that is not a regular file, or a
// file already on the list, compared by absolute path. size is written only when the path is
// accepted.
QString TFileListPart::acceptedPath(const QString &fName, qint64 *size) const
{
    if (!IsSupportedFileExt(fName))
        return {};
    const QFileInfo info(fName);
    QString full = info.absoluteFilePath();
    if (!info.isFile() || m_model->isFileOnList(full))
        return {};
    *size = info.size();
    return full;
}

void TFileListPart::noteRefusedFile(const QString &fName)
{
    // Unsupported extensions and duplicates are dropped without a note; only files that
    // InputKindProblem explains are listed.
    if (!IsSupportedFileExt(fName))
        return;
    const QString problem = InputKindProblem(fName);
    if (!problem.isEmpty())
        m_refusedFiles << ShownFileName(fName) + u": "_s + problem;
}

void TFileListPart::showRefusedFiles()
{
    if (m_refusedFiles.isEmpty())
        return;
    constexpr qsizetype kShown = 20;
    // Only the first 20 names are listed. With 25 refused files, 20 lines appear, followed by
    // MoreFiles with 5.
    QString text = m_strings.Main.FilesNotAdded + u"\n\n"_s + m_refusedFiles.mid(0, kShown).join(u'\n');
    if (m_refusedFiles.size() > kShown)
        text += u'\n' + FormatLangStr(m_strings.Main.MoreFiles, QString::number(m_refusedFiles.size() - kShown));
    // The list is cleared before the box opens, so the next add starts a new report.
    m_refusedFiles.clear();
    // Not modal for the event loop: files may still be arriving, and the analysis goes on.
    auto *box = new QMessageBox(QMessageBox::Warning, u"Halvex"_s, text, QMessageBox::Ok, m_window);
    box->setObjectName(u"refusedFilesBox"_s);
    // open() shows the box without a nested event loop, and WA_DeleteOnClose deletes it once it is
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Adds one file at once, outside the add queue, with the checked state chosen by the caller. A
// refusal is reported immediately.
void TFileListPart::AddToList(const QString &fName, bool checked)
{
    qint64 size = -1;
    const QString full = acceptedPath(fName, &size);
    if (full.isEmpty()) {
        noteRefusedFile(fName);
        showRefusedFiles();
        return;
    }
    // The new row id and its path go to afterRowsAdded as one-element lists.
    afterRowsAdded({m_model->appendFile(full, size, checked)}, {full});
    Q_EMIT refreshRequested();
}

void TFileListPart::afterRowsAdded(const QList<quint64> &ids, const QStringList &paths)
{
    if (ids.isEmpty())
        return;
    // ids and paths are parallel lists. Nothing is queued for analysis when analysis is turned
    // off, and startAnalysis is scheduled at most once per turn however many slices arrive.
    if (m_params.FileAnalysis != TFileAnalysis::faNone && m_analyser) {
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_toAnalyse.append({ids.at(i), paths.at(i)});
        if (!m_analysisScheduled) {
            m_analysisScheduled = true;
            QTimer::singleShot(0, this, &TFileListPart::startAnalysis);
        }
    }
    scheduleRefresh();
}

void TFileListPart::startAnalysis()
{
    m_analysisScheduled = false;
    // Each task analyses a batch with its own copy of the parameters (the lookup stores tool paths).
    while (!m_toAnalyse.isEmpty()) {
        // The pending files are cut into tasks of kAnalysisBatch: 150 files give three tasks of
        // 64, 64 and 22.
        const QList<QPair<quint64, QString>> batch = m_toAnalyse.mid(0, kAnalysisBatch);
        m_toAnalyse.remove(0, batch.size());
        auto *watcher = new QFutureWatcher<QPair<quint64, TVideoFileInfo>>(this);
        const TAppParams params = m_params;
        const TFileAnalysis mode = m_params.FileAnalysis;
        const TFileAnalyser analyser = m_analyser;
        ++m_analysesRunning;
        // Results are delivered in this object's thread and are matched to rows by id rather than
        // by index.
        connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [this, watcher](int i) {
            const auto result = watcher->resultAt(i);
            m_model->setFileInfo(result.first, result.second);
        });
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            --m_analysesRunning;
            // filesAdded is emitted by whichever piece of work finishes last, whether an analysis
            // task or the add queue.
            if (!isAddingFiles())
                Q_EMIT filesAdded();
        });
        watcher->setFuture(
            QtConcurrent::run([batch, params, mode, analyser](QPromise<QPair<quint64, TVideoFileInfo>> &promise) {
                for (const auto &[id, path] : batch) {
                    // Cancelling the future stops the task between files, not during one.
                    if (promise.isCanceled())
                        return;
                    TVideoFileInfo vfi;
                    TAppParams p = params;
                    // A failed analysis produces no result, so its row keeps no file information.
                    if (analyser(path, mode, vfi, p))
                        promise.addResult(qMakePair(id, vfi));
                }
            }));
    }
}

bool TFileListPart::isAddingFiles() const
{
    // True while any stage is pending: queued jobs, a scheduled slice, files waiting for analysis,
    // a scheduled analysis start, or running tasks.
    return !m_addQueue.isEmpty() || m_addScheduled || !m_toAnalyse.isEmpty() || m_analysisScheduled ||
           m_analysesRunning > 0;
}

void TFileListPart::AddFiles(const QStringList &paths)
{
    auto *job = new TAddJob;
    job->paths = paths;
    m_addQueue.enqueue(job);
    // If a slice is already scheduled, this call returns at once and the new job is handled on
    // that turn.
    processAddQueue();
}

void TFileListPart::AddFolder(const QString &dir)
{
    auto *job = new TAddJob;
    job->fromFolder = true;
    job->scan = new QFutureWatcher<QStringList>;
    // When the scan finishes, its paths fill the job and the queue is worked again from its head.
    connect(job->scan, &QFutureWatcherBase::finished, this, [this, job] {
        job->paths = job->scan->result();
        job->scan->deleteLater();
        job->scan = nullptr;
        processAddQueue();
    });
    job->scan->setFuture(QtConcurrent::run([dir] { return ScanFolder(dir, 20); }));
    m_addQueue.enqueue(job);
    // A refresh is scheduled so that the non-empty queue disables Convert and Save BAT while the
    // scan runs.
    scheduleRefresh();
}

void TFileListPart::processAddQueue()
{
    if (m_addScheduled)
        return;
    // Each call handles at most 200 paths across all jobs, and refused paths use up the budget
    // too. A job of 450 paths is therefore worked over three turns: 200, 200, then 50.
    int budget = kAddSlice;
    QList<TFileListModel::TNewFile> batch;
    QStringList batchPaths;
    QSet<QString> inBatch; // a path named twice in one slice is not on the list yet
    while (!m_addQueue.isEmpty() && budget > 0) {
        TAddJob *job = m_addQueue.head();
        if (job->scan)
            break; // later jobs wait, so that rows keep the order in which they were asked for
        while (job->next < job->paths.size() && budget > 0) {
            const QString &path = job->paths.at(job->next++);
            --budget;
            qint64 size = -1;
            const QString full = acceptedPath(path, &size);
            if (full.isEmpty())
                noteRefusedFile(path);
            // The model does not know the paths in this slice yet, so duplicates within the slice
            // are caught here.
            if (full.isEmpty() || inBatch.contains(full))
                continue;
            inBatch.insert(full);
            batch.append({full, size, true});
            batchPaths << full;
        }
        // Only a fully worked job leaves the queue; a partly worked one stays at the head.
        if (job->next >= job->paths.size())
            delete m_addQueue.dequeue();
    }
    // The whole slice is appended in one model call, and the ids it returns go to analysis.
    afterRowsAdded(m_model->appendFiles(batch), batchPaths);
    // While a scan is still running, nothing is rescheduled; the scan's finished handler restarts
    // the queue.
    if (!m_addQueue.isEmpty() && m_addQueue.head()->scan)
        return;
    if (!m_addQueue.isEmpty() && !m_addQueue.head()->scan) {
        // More paths are waiting, so the next slice runs on a later turn and the window can
        // repaint and handle input in between.
        m_addScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_addScheduled = false;
            processAddQueue();
        });
        if (m_model->rowCount() > 0)
            m_view->scrollToBottom();
        return;
    }
    // The final steps run only once the queue is empty: the refused-files report, renumbering, and
    // the footer.
    if (m_addQueue.isEmpty()) {
        showRefusedFiles();
        m_model->renumber();
        CalcFooter();
        scheduleRefresh();
        if (!isAddingFiles())
            Q_EMIT filesAdded();
    }
}

void TFileListPart::LoadFileList(const QString &lstFile)
{
    bool ok = false;
    const QStringList paths = ReadListFile(lstFile, &ok);
    if (!ok) {
        // A list file that exists but cannot be read gets a different message from one that is
        // missing.
        m_services->warning(m_window, QFile(lstFile).exists()
                                          ? FormatLangStr(m_strings.Main.CannotReadFile, lstFile)
                                          : FormatLangStr(m_strings.Main.ListFileNotFound, lstFile));
        return;
    }
    AddFiles(paths);
}

bool TFileListPart::SaveFileList(const QString &lstFile) const
{
    QStringList paths;
    paths.reserve(m_model->rowCount());
    // Every row is written in list order, whether or not it is checked.
    for (int r = 0; r < m_model->rowCount(); ++r)
        paths << m_model->fullFileName(r);
    return WriteListFile(lstFile, paths);
}

void TFileListPart::HandleDroppedPaths(QStringList paths)
{
    if (m_locked)
        return; // the list is locked while a conversion runs
    // Paths are sorted case-insensitively, and each becomes its own job, so rows arrive in that
    // order.
    SortPathsNoCase(paths);
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        if (info.suffix().compare(u"lst"_s, Qt::CaseInsensitive) == 0) {
            LoadFileList(path);
        } else if (info.isDir() && m_params.DragAcceptDirectories) {
            UpdateInitialFolders(info.absoluteFilePath());
            AddFolder(info.absoluteFilePath());
        } else {
            AddFiles({path});
            UpdateInitialFolders(info.absolutePath());
        }
    }
}

void TFileListPart::syncColumnActions()
{
    for (int c = 0; c < FileListColumnCount; ++c) {
        QAction *a = m_actions.action(ColumnVisibleActionName(c));
        // The columns without a toggle have no action and are skipped.
        if (a)
            a->setChecked(!m_view->isColumnHidden(c));
    }
}

TGridLayout TFileListPart::gridLayout() const
{
    TGridLayout g;
    const QHeaderView *h = m_view->horizontalHeader();
    g.FontName = m_view->font().family();
    g.FontSize = m_view->font().pointSize();
    g.RowHeight = m_view->verticalHeader()->defaultSectionSize();
    g.GridLines = m_view->showGrid();
    g.RowIndicator = !m_view->verticalHeader()->isHidden(); // also while the window is hidden
    g.Footer = m_view->isFooterVisible();
    g.AllowRowMoving = m_view->dragEnabled();
    g.AllowColumnMoving = h->sectionsMovable();
    for (int c = 0; c < FileListColumnCount; ++c) {
        // A hidden column has a section size of 0, so its remembered width is used. If neither
        // width is known, the layout keeps its own width for that column.
        if (h->sectionSize(c) > 0)
            g.Columns[c].Width = h->sectionSize(c);
        else if (m_hiddenColumnWidth[c] > 0)
            g.Columns[c].Width = m_hiddenColumnWidth[c];
        g.Columns[c].Position = h->visualIndex(c);
        g.Columns[c].Visible = !h->isSectionHidden(c);
    }
    return g;
}

void TFileListPart::applyGridLayout(const TGridLayout &g)
{
    QHeaderView *h = m_view->horizontalHeader();
    if (!g.FontName.isEmpty() || g.FontSize > 0) {
        QFont f = m_view->font();
        if (!g.FontName.isEmpty())
            f.setFamily(g.FontName);
        if (g.FontSize > 0)
            f.setPointSize(g.FontSize);
        m_view->setFont(f);
    }
    // The row height is never set below 12.
    m_view->verticalHeader()->setDefaultSectionSize(qMax(12, g.RowHeight));
    h->setFixedHeight(g.HeaderHeight());
    m_view->setShowGrid(g.GridLines);
    m_view->verticalHeader()->setVisible(g.RowIndicator);
    m_view->setFooterVisible(g.Footer);
    m_view->setDragEnabled(g.AllowRowMoving);
    h->setSectionsMovable(g.AllowColumnMoving);
    // Sections are moved from left to right, so each move leaves the earlier positions in place.
    // For order [2,0,1], column 2 moves from visual 2 to 0, after which columns 0 and 1 already
    // sit at 1 and 2.
    const QList<int> order = g.VisualOrder();
    for (int visual = 0; visual < order.size(); ++visual) {
        const int logical = order.at(visual);
        const int from = h->visualIndex(logical);
        if (from != visual)
            h->moveSection(from, visual);
    }
    for (int c = 0; c < FileListColumnCount; ++c) {
        if (g.Columns[c].Width > 0)
            h->resizeSection(c, g.Columns[c].Width);
        const bool alwaysVisible = c == colActive || c == colFileName;
        setColumnShown(c, alwaysVisible || g.Columns[c].Visible);
        // The width of a column that stays hidden is remembered, so gridLayout still reports it.
        if (m_view->isColumnHidden(c) && g.Columns[c].Width > 0)
            m_hiddenColumnWidth[c] = g.Columns[c].Width;
    }
    // The font may have changed, so every shown caption is checked against its column width again.
    fitColumnCaptions();
}

void TFileListPart::setColumnShown(int column, bool shown)
{
    // The width is saved only when the column is actually shown, so hiding it a second time does
    // not record 0.
    if (!shown && !m_view->isColumnHidden(column))
        m_hiddenColumnWidth[column] = m_view->columnWidth(column);
    m_view->setColumnHidden(column, !shown);
    if (shown)
        fitColumnCaption(column);
}

void TFileListPart::fitColumnCaptions()
{
    for (int c = 0; c < FileListColumnCount; ++c)
        fitColumnCaption(c);
}

// Only widens a column that is still at its default width or at a width this code set earlier; a
// width the user chose is left alone. For example, a default of 60 whose caption needs 75 becomes
// 75 and is remembered. A later caption needing 90 grows it again, but a shorter caption never
// shrinks it.
void TFileListPart::fitColumnCaption(int column)
{
    QHeaderView *h = m_view->horizontalHeader();
    const int width = h->sectionSize(column);
    if (m_view->isColumnHidden(column) ||
        m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty() ||
        (width != GridColumns()[column].DefaultWidth && width != m_fittedWidth[column]))
        return;
    const int needed = h->sectionSizeHint(column);
    if (width < needed) {
        h->resizeSection(column, needed);
        m_fittedWidth[column] = needed;
    }
}

void TFileListPart::setLang()
{
    const TMainModuleStrings &s = m_strings.Main;
    // Active and FileName are absent because they have no toggle action; any other column without
    // an action is skipped by the null check below.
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
        if (QAction *a = m_actions.action(ColumnVisibleActionName(it.key())))
            a->setText(it.value());
    }
    // The captions change here, so the fitting has to run after them.
    m_model->retranslate();
    fitColumnCaptions();
    m_view->setEmptyHint(FormatLangStr(s.lblEmptyList));
    // The first filter holds the MP4 extensions and the second all supported ones. Its pattern's
    // ';' separators become spaces, since the file dialog separates extensions with spaces. The
    // add-files action picks the second filter by default.
    m_addFilesFilter = s.dlgOpen_Filter1 + u" (*.mp4 *.m4v *.mp4v);;"_s + s.dlgOpen_Filter2 + u" ("_s +
                       SupportedFilesPattern().replace(u';', u' ') + u')';
}
