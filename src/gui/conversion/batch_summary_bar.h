// The end of a batch in the main window: what was converted, failed and skipped, how long it took and a
// way to open the output folder. It stays until the next batch or a change of the list.
#pragma once

#include "core/localization/app_strings.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QToolButton;

// The summary's figures in the current language: "Converted: 4", "Failed: 1", "Skipped: 2", "Time: 1:23".
// The bar and the desktop notice say the same words.
QStringList BatchSummaryParts(const TMainModuleStrings &s, int converted, int failed, int skipped, qint64 elapsedMs);

class TBatchSummaryBar final : public QFrame
{
    Q_OBJECT
public:
    explicit TBatchSummaryBar(const TAppStrings &strings, QWidget *parent = nullptr);

    // Shows the figures; an empty folder leaves the button out.
    void showSummary(bool aborted, int converted, int failed, int skipped, qint64 elapsedMs,
                     const QString &outputFolder);
    QString outputFolder() const { return m_folder; }
    void SetLang();

Q_SIGNALS:
    void openFolderRequested(const QString &folder);

private:
    const TAppStrings &m_strings;
    QLabel *m_text = nullptr;
    QPushButton *m_open = nullptr;
    QToolButton *m_close = nullptr;
    QString m_folder;
    // What the shown summary says, kept so that a language switch says it again.
    bool m_aborted = false;
    int m_converted = 0, m_failed = 0, m_skipped = 0;
    qint64 m_elapsedMs = 0;
};
