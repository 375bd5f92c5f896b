// The main window's file list: actions, adding files, the footer and the selection follow-up.
#include "gui/app/form_main.h"
#include "gui/settings/advanced_panel.h"

#include "gui/conversion/fixed_texts.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"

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
struct TFormMain::TAddJob {
    QStringList paths;
    qsizetype next = 0;
    QFutureWatcher<QStringList> *scan = nullptr; // set while a folder is being scanned
    bool fromFolder = false;                     // unsupported entries are dropped before adding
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
    const QString dir = QFileInfo(file).absolutePath();
    auto openFolder = [dir] { QDesktopServices::openUrl(QUrl::fromLocalFile(dir)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!QFileInfo(file).isFile() || !bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [openFolder](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError())
            openFolder();
    });
}
} // namespace

void TFormMain::createFileList()
{
    m_view = new TFileListView(this);
    m_view->setModel(m_model);
    // The same default widths and visibility as a settings file without grid keys; small enough a
    // minimum that the narrow check and icon columns keep their widths.
    QHeaderView *h = m_view->horizontalHeader();
    h->setMinimumSectionSize(16);
    for (int c = 0; c < FileListColumnCount; ++c) {
        h->resizeSection(c, GridColumns()[c].DefaultWidth);
        setColumnShown(c, FileListColumnVisibleByDefault(c));
    }

    auto &acts = actions;
    auto act = [&acts](const char16_t *n) { return acts.value(QString::fromUtf16(n)); };
    connect(act(u"actAddFiles"), &QAction::triggered, this, [this] {
        // All supported files first: the MP4 filter alone hides most of what the program reads.
        const QStringList filters = m_addFilesFilter.split(u";;"_s);
        QString selected = filters.value(1, filters.value(0));
        const QStringList files = QFileDialog::getOpenFileNames(this, QString(), initialFolder(TDialogFolder::AddFiles),
                                                                m_addFilesFilter, &selected);
        if (files.isEmpty())
            return;
        UpdateInitialFolders(QFileInfo(files.first()).absolutePath());
        AddFiles(files);
    });
    connect(act(u"actAddFolder"), &QAction::triggered, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QString(), initialFolder(TDialogFolder::AddFolder));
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
    removeSelected->setObjectName(u"actRemoveSelected"_s);
    removeSelected->setShortcut(QKeySequence::Delete);
    removeSelected->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(removeSelected);
    actions.insert(removeSelected->objectName(), removeSelected);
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
            QFileDialog::getOpenFileName(this, QString(), initialFolder(TDialogFolder::LoadList),
                                         DialogFilter(m_strings.Main.dlgOpenFileList_Filter, u"lst"_s));
        if (file.isEmpty())
            return;
        UpdateInitialFolders(QFileInfo(file).absolutePath());
        LoadFileList(file);
    });
    connect(act(u"actSaveFileList"), &QAction::triggered, this, [this] {
        const QString file = m_services->saveFileName(this, initialFolder(TDialogFolder::SaveList), QString(),
                                                      DialogFilter(m_strings.Main.dlgSaveFileList_Filter, u"lst"_s));
        if (file.isEmpty())
            return;
        setInitialFolder(TDialogFolder::SaveList, QFileInfo(file).absolutePath());
        if (!SaveFileList(file))
            m_services->warning(this, FormatLangStr(u"Unable to write to %s"_s, file));
    });
    connect(act(u"actExploreDirectory"), &QAction::triggered, this, [this] {
        const int row = selectedRow();
        if (!IsValidRowIndex(row))
            return;
        const QString dir = GetNgDirectory(row);
        if (!QFileInfo(dir).isDir()) {
            QMessageBox::warning(this, u"Warning"_s, u"Directory \""_s + dir + u"\" does not exists!"_s);
            return;
        }
        showInFileManager(GetNgFullFileName(row), this);
    });

    connect(m_model, &TFileListModel::checkedChanged, this, &TFormMain::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TFormMain::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TFormMain::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFormMain::scheduleRefresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TFormMain::scheduleRefresh);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFormMain::scheduleRefresh);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                m_lastSelectedRow = current.isValid() ? current.row() : -1;
                m_selectionTimer.start();
            });
    // A selection that is cleared, or rows that go away under it, settle too: the windows that follow
    // the selected file then show that none is selected.
    auto followSelection = [this](bool rowsRemoved) {
        const int row = selectedRow();
        const int shown = IsValidRowIndex(row) && m_view->selectionModel()->isRowSelected(row, {}) ? row : -1;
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
        if (index.column() != colIcon || !m_params.OpenFileAfterIconClick)
            return;
        const QString file = GetNgFullFileName(index.row());
        if (QFileInfo(file).isFile())
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    connect(m_view, &TFileListView::filesDropped, this, &TFormMain::HandleDroppedPaths);
}

void TFormMain::scheduleRefresh()
{
    // Many changes in one turn of the event loop (a slice of added rows, a bulk check) cost one
    // recount of the list and one footer pass.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        if (!m_allDisabled)
            InitControls();
        else
            CalcFooter();
    });
}

void TFormMain::refreshListActions()
{
    if (m_allDisabled)
        return;
    const TGridInfo gi = GetGridInfo();
    auto set = [this](const char16_t *name, bool on) { actions[QString::fromUtf16(name)]->setEnabled(on); };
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
    const int row = selectedRow();
    const bool valid = IsValidRowIndex(row) && m_view->selectionModel()->isRowSelected(row, {});
    set(u"actExploreDirectory", valid);
    actions[u"actExploreDirectory"_s]->setText(
        FormatLangStr(m_strings.Main.actExploreDirectory, valid ? GetNgDirectory(row) : QString()));
}

TGridInfo TFormMain::GetGridInfo() const
{
    TGridInfo gi;
    gi.RowCount = m_model->rowCount();
    gi.CheckedCount = m_model->checkedCount();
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

int TFormMain::GetNgCheckedCount() const
{
    return m_model->checkedCount();
}

bool TFormMain::IsValidRowIndex(int row) const
{
    return m_model->isValidRowIndex(row);
}

QString TFormMain::GetNgDirectory(int row) const
{
    return m_model->directory(row);
}

QString TFormMain::GetNgShortFileName(int row) const
{
    return m_model->shortFileName(row);
}

QString TFormMain::GetNgFullFileName(int row) const
{
    return m_model->fullFileName(row);
}

int TFormMain::selectedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFormMain::RenumNg()
{
    m_model->renumber();
}

void TFormMain::CalcFooter()
{
    m_view->footer()->setTexts(CalcFooterTexts(m_model->rows(), m_strings));
}

QStringList TFormMain::footerTexts() const
{
    return m_view->footer()->texts();
}

void TFormMain::UpdateInitialFolders(const QString &dir)
{
    for (QString &folder : m_initialFolders)
        folder = dir;
    m_params.LastDir = dir;
}

void TFormMain::setInitialFolder(TDialogFolder dialog, const QString &dir)
{
    m_initialFolders[int(dialog)] = dir;
    if (dialog == TDialogFolder::AddFiles)
        m_params.LastDir = dir;
}

bool TFormMain::removeRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return false;
    const int count = m_model->rowCount();
    if (rows.size() >= count && !m_services->question(this, FixedTexts::RemoveAllFilesQuestion(count)))
        return false;
    m_model->removeRowList(rows);
    InitControls();
    return true;
}

bool TFormMain::IsFileOnList(const QString &fName) const
{
    return m_model->isFileOnList(fName);
}

QString TFormMain::acceptedPath(const QString &fName, qint64 *size) const
{
    if (!IsSupportedFileExt(fName))
        return {};
    const QFileInfo info(fName);
    QString full = info.absoluteFilePath();
    if (!info.isFile() || IsFileOnList(full))
        return {};
    *size = info.size();
    return full;
}

void TFormMain::noteRefusedFile(const QString &fName)
{
    if (!IsSupportedFileExt(fName))
        return;
    const QString problem = InputKindProblem(fName);
    if (!problem.isEmpty())
        m_refusedFiles << ShownFileName(fName) + u": "_s + problem;
}

void TFormMain::showRefusedFiles()
{
    if (m_refusedFiles.isEmpty())
        return;
    constexpr qsizetype kShown = 20;
    QString text =
        u"These files cannot be converted and were not added:\n\n"_s + m_refusedFiles.mid(0, kShown).join(u'\n');
    if (m_refusedFiles.size() > kShown)
        text += u"\n... (%1 more)"_s.arg(m_refusedFiles.size() - kShown);
    m_refusedFiles.clear();
    // Not modal for the event loop: files may still be arriving, and the analysis goes on.
    auto *box = new QMessageBox(QMessageBox::Warning, u"Halvex"_s, text, QMessageBox::Ok, this);
    box->setObjectName(u"refusedFilesBox"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TFormMain::AddToList(const QString &fName, bool checked)
{
    qint64 size = -1;
    const QString full = acceptedPath(fName, &size);
    if (full.isEmpty()) {
        noteRefusedFile(fName);
        showRefusedFiles();
        return;
    }
    afterRowsAdded({m_model->appendFile(full, size, checked)}, {full});
    if (!m_allDisabled)
        InitControls();
}

void TFormMain::afterRowsAdded(const QList<quint64> &ids, const QStringList &paths)
{
    if (ids.isEmpty())
        return;
    if (m_params.FileAnalysis != TFileAnalysis::faNone && m_analyser) {
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_toAnalyse.append({ids.at(i), paths.at(i)});
        if (!m_analysisScheduled) {
            m_analysisScheduled = true;
            QTimer::singleShot(0, this, &TFormMain::startAnalysis);
        }
    }
    scheduleRefresh();
}

void TFormMain::startAnalysis()
{
    m_analysisScheduled = false;
    // Each task analyses a batch with its own copy of the parameters (the lookup stores tool paths).
    while (!m_toAnalyse.isEmpty()) {
        const QList<QPair<quint64, QString>> batch = m_toAnalyse.mid(0, kAnalysisBatch);
        m_toAnalyse.remove(0, batch.size());
        auto *watcher = new QFutureWatcher<QPair<quint64, TVideoFileInfo>>(this);
        const TAppParams params = m_params;
        const TFileAnalysis mode = m_params.FileAnalysis;
        const TFileAnalyser analyser = m_analyser;
        ++m_analysesRunning;
        connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [this, watcher](int i) {
            const auto result = watcher->resultAt(i);
            m_model->setFileInfo(result.first, result.second);
        });
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            --m_analysesRunning;
            if (!isAddingFiles())
                Q_EMIT filesAdded();
        });
        watcher->setFuture(
            QtConcurrent::run([batch, params, mode, analyser](QPromise<QPair<quint64, TVideoFileInfo>> &promise) {
                for (const auto &[id, path] : batch) {
                    if (promise.isCanceled())
                        return;
                    TVideoFileInfo vfi;
                    TAppParams p = params;
                    if (analyser(path, mode, vfi, p))
                        promise.addResult(qMakePair(id, vfi));
                }
            }));
    }
}

bool TFormMain::isAddingFiles() const
{
    return !m_addQueue.isEmpty() || m_addScheduled || !m_toAnalyse.isEmpty() || m_analysisScheduled ||
           m_analysesRunning > 0;
}

void TFormMain::AddFiles(const QStringList &paths)
{
    auto *job = new TAddJob;
    job->paths = paths;
    m_addQueue.enqueue(job);
    processAddQueue();
}

void TFormMain::AddFolder(const QString &dir)
{
    auto *job = new TAddJob;
    job->fromFolder = true;
    job->scan = new QFutureWatcher<QStringList>;
    connect(job->scan, &QFutureWatcherBase::finished, this, [this, job] {
        job->paths = job->scan->result();
        job->scan->deleteLater();
        job->scan = nullptr;
        processAddQueue();
    });
    job->scan->setFuture(QtConcurrent::run([dir] { return ScanFolder(dir, 20); }));
    m_addQueue.enqueue(job);
    scheduleRefresh();
}

void TFormMain::processAddQueue()
{
    if (m_addScheduled)
        return;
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
            if (full.isEmpty() || inBatch.contains(full))
                continue;
            inBatch.insert(full);
            batch.append({full, size, true});
            batchPaths << full;
        }
        if (job->next >= job->paths.size())
            delete m_addQueue.dequeue();
    }
    afterRowsAdded(m_model->appendFiles(batch), batchPaths);
    if (!m_addQueue.isEmpty() && m_addQueue.head()->scan)
        return;
    if (!m_addQueue.isEmpty() && !m_addQueue.head()->scan) {
        m_addScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_addScheduled = false;
            processAddQueue();
        });
        if (m_model->rowCount() > 0)
            m_view->scrollToBottom();
        return;
    }
    if (m_addQueue.isEmpty()) {
        showRefusedFiles();
        RenumNg();
        CalcFooter();
        scheduleRefresh();
        if (!isAddingFiles())
            Q_EMIT filesAdded();
    }
}

void TFormMain::LoadFileList(const QString &lstFile)
{
    bool ok = false;
    const QStringList paths = ReadListFile(lstFile, &ok);
    if (!ok) {
        m_services->warning(this, QFile(lstFile).exists() ? u"Cannot read %1"_s.arg(lstFile)
                                                          : u"File not found: %1"_s.arg(lstFile));
        return;
    }
    AddFiles(paths);
}

bool TFormMain::SaveFileList(const QString &lstFile) const
{
    QStringList paths;
    paths.reserve(m_model->rowCount());
    for (int r = 0; r < m_model->rowCount(); ++r)
        paths << m_model->fullFileName(r);
    return WriteListFile(lstFile, paths);
}

void TFormMain::HandleDroppedPaths(QStringList paths)
{
    if (m_allDisabled)
        return; // the list is locked while a conversion runs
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

void TFormMain::InitColVisibleActions()
{
    if (m_updatingControls)
        return;
    for (int c = 0; c < FileListColumnCount; ++c) {
        QAction *a = actions.value(ColumnVisibleActionName(c));
        if (a)
            a->setChecked(!m_view->isColumnHidden(c));
    }
}

void TFormMain::onSelectionTimer()
{
    const int row = m_lastSelectedRow;
    setWindowCaption(AppCaption());
    if (!IsValidRowIndex(row)) {
        Q_EMIT selectedRowSettled(-1);
        return;
    }
    setWindowCaption(AppCaption() + u" - "_s + GetNgFullFileName(row));
    UpdateCbAudioTrackNo(row);
    Q_EMIT selectedRowSettled(row);
}

TGridLayout TFormMain::gridLayout() const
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
        if (h->sectionSize(c) > 0)
            g.Columns[c].Width = h->sectionSize(c);
        else if (m_hiddenColumnWidth[c] > 0)
            g.Columns[c].Width = m_hiddenColumnWidth[c];
        g.Columns[c].Position = h->visualIndex(c);
        g.Columns[c].Visible = !h->isSectionHidden(c);
    }
    return g;
}

void TFormMain::applyGridLayout(const TGridLayout &g)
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
    m_view->verticalHeader()->setDefaultSectionSize(qMax(12, g.RowHeight));
    h->setFixedHeight(g.HeaderHeight());
    m_view->setShowGrid(g.GridLines);
    m_view->verticalHeader()->setVisible(g.RowIndicator);
    m_view->setFooterVisible(g.Footer);
    m_view->setDragEnabled(g.AllowRowMoving);
    h->setSectionsMovable(g.AllowColumnMoving);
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
        if (m_view->isColumnHidden(c) && g.Columns[c].Width > 0)
            m_hiddenColumnWidth[c] = g.Columns[c].Width;
    }
}

void TFormMain::setColumnShown(int column, bool shown)
{
    if (!shown && !m_view->isColumnHidden(column))
        m_hiddenColumnWidth[column] = m_view->columnWidth(column);
    m_view->setColumnHidden(column, !shown);
}

void TFormMain::UpdateCbAudioTrackNo(int row)
{
    if (!IsValidRowIndex(row) || !m_ffmpegAnalyser)
        return;
    // FFmpeg runs in a worker thread; a later selection makes this result stale.
    const quint64 request = ++m_audioTrackRequest;
    const QString file = GetNgFullFileName(row);
    const TAppParams params = m_params;
    const TFFmpegAnalyser analyser = m_ffmpegAnalyser;
    auto *watcher = new QFutureWatcher<TVideoFileInfo>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        if (request != m_audioTrackRequest)
            return;
        const TVideoFileInfo vfi = watcher->result();
        const bool wasUpdating = m_updatingControls;
        m_updatingControls = true;
        const QStringList items = AudioTrackItems(vfi, m_strings);
        m_advancedPanel->setAudioTracks(items,
                                        ReselectAudioTrack(m_advancedPanel->audioTrackIndex(), int(items.size())));
        m_updatingControls = wasUpdating;
    });
    watcher->setFuture(QtConcurrent::run([file, params, analyser] {
        TVideoFileInfo vfi;
        TAppParams p = params;
        analyser(file, vfi, p);
        return vfi;
    }));
}
