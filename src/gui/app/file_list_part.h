// The main window's file list: the grid, the queue that adds files without freezing the window, the
// analysis of added files, list files, the grid's layout and the list's actions.
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/file_analysis.h"
#include "core/persistence/settings_file.h"
#include "gui/media/file_list_model.h"

#include <QObject>
#include <QQueue>
#include <QTimer>

#include <array>
#include <functional>

class QWidget;
class TActionRegistry;
class TFileListView;
class TUiServices;

// The file dialogs that start in the folder last used for adding files; each keeps its own folder
// afterwards, so that saving a list elsewhere does not move where files are added from.
enum class TDialogFolder { AddFiles, AddFolder, LoadList, SaveList, SaveBat };

class TFileListPart final : public QObject
{
    Q_OBJECT
public:
    using TFileAnalyser =
        std::function<bool(const QString &file, TFileAnalysis mode, TVideoFileInfo &vfi, TAppParams &p)>;

    // The grid is a child of `window`; the list's actions come from `actions`.
    TFileListPart(TAppParams &params, const TAppStrings &strings, TActionRegistry &actions, QWidget *window);
    ~TFileListPart() override;

    TFileListModel *model() const { return m_model; }
    TFileListView *view() const { return m_view; }
    void setServices(TUiServices *services) { m_services = services; }
    void setFileAnalyser(TFileAnalyser analyser) { m_analyser = std::move(analyser); }
    // While a batch runs the list is locked: nothing is dropped in and the list's actions stay off.
    void setLocked(bool locked) { m_locked = locked; }

    void AddToList(const QString &fName, bool checked);
    void AddFiles(const QStringList &paths);
    void AddFolder(const QString &dir);
    void LoadFileList(const QString &lstFile);
    bool SaveFileList(const QString &lstFile) const;
    void HandleDroppedPaths(QStringList paths);
    bool removeRows(const QList<int> &rows);
    bool isAddingFiles() const;

    TGridInfo GetGridInfo() const;
    int selectedRow() const;
    void CalcFooter();
    void refreshListActions();
    // The column toggles show which columns are shown now.
    void syncColumnActions();

    void UpdateInitialFolders(const QString &dir);
    QString initialFolder(TDialogFolder dialog) const { return m_initialFolders.value(int(dialog)); }
    void setInitialFolder(TDialogFolder dialog, const QString &dir);

    TGridLayout gridLayout() const;
    void applyGridLayout(const TGridLayout &layout);

    void setLang();

Q_SIGNALS:
    // Many changes in one turn of the event loop ask once for the window's state to be shown again.
    void refreshRequested();
    // The selection settled on a row (200 ms after it last changed); -1 when no valid row.
    void selectedRowSettled(int row);
    // Adding and analysing files went idle.
    void filesAdded();

private:
    struct TAddJob;
    void createActions();
    void connectModel();
    void scheduleRefresh();
    void processAddQueue();
    // The checks of AddToList; the full path when the file may become a row, else empty.
    QString acceptedPath(const QString &fName, qint64 *size) const;
    // A file that was not added because it can never be converted (a FIFO, a device, a name that is not
    // UTF-8) is told to the user once the adding is through.
    void noteRefusedFile(const QString &fName);
    void showRefusedFiles();
    void afterRowsAdded(const QList<quint64> &ids, const QStringList &paths);
    void startAnalysis();
    // Shows or hides a grid column, keeping the width of a hidden one for the settings file.
    void setColumnShown(int column, bool shown);
    // Widens each shown column whose caption does not fit (a longer word after a language switch, a
    // larger font), unless its width is the user's: only a column at its default width, or at the width
    // this gave it, is the program's to size. Columns never shrink here.
    void fitColumnCaptions();
    void fitColumnCaption(int column);

    TAppParams &m_params;
    const TAppStrings &m_strings;
    TActionRegistry &m_actions;
    QWidget *m_window;
    TUiServices *m_services = nullptr;
    TFileListModel *m_model = nullptr;
    TFileListView *m_view = nullptr;
    bool m_locked = false;
    bool m_refreshPending = false;
    QString m_addFilesFilter;
    QList<QString> m_initialFolders = QList<QString>(int(TDialogFolder::SaveBat) + 1);
    int m_lastSelectedRow = -1;
    QTimer m_selectionTimer;
    // The header reports 0 for a hidden column; its width is kept here (0: not known).
    std::array<int, GridColumnCount> m_hiddenColumnWidth{};
    // The width fitColumnCaptions last gave each column; 0 where it gave none.
    std::array<int, GridColumnCount> m_fittedWidth{};

    // adding: a queue of jobs, each either paths or a folder being scanned in a worker thread
    QQueue<TAddJob *> m_addQueue;
    QStringList m_refusedFiles;
    bool m_addScheduled = false;
    QList<QPair<quint64, QString>> m_toAnalyse;
    bool m_analysisScheduled = false;
    int m_analysesRunning = 0;
    TFileAnalyser m_analyser;
};
