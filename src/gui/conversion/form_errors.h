// The error-log window: the entries of the current batch in a coloured read-only view, with clearing
// and saving as text or HTML.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/error_log.h"
#include "core/localization/app_strings.h"

#include <QWidget>

class QAction;
class QPlainTextEdit;
class QPushButton;
class TUiServices;

class TFormErrors final : public QWidget
{
    Q_OBJECT
public:
    TFormErrors(TErrorLog &log, const TAppParams &params, const TAppStrings &strings, QWidget *parent = nullptr);

    void setServices(TUiServices *services);
    // Shows the log's text again (after an entry was added or the log was reset).
    void refresh();
    void SetLang();
    // "Errors" or "Errors (3)".
    void setErrorCount(int errorCount);

    // Writes the log under `chosen` with the extension of the file type; reports a failure to the user.
    // Returns the name written, empty on failure.
    QString saveLog(const QString &chosen, bool asHtml);

    QPlainTextEdit *view() const { return me; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void actSaveLogExecute();
    void actClearLogExecute();
    QString logFilter() const;
    QString htmlFilter() const;

    TErrorLog &m_log;
    const TAppParams &m_params;
    const TAppStrings &m_strings;
    TUiServices *m_services;
    bool m_placed = false;
    int m_shownErrorCount = 0;

    QPlainTextEdit *me = nullptr;
    QPushButton *btnClearLog = nullptr, *btnSaveLog = nullptr, *btnClose = nullptr;
    QAction *actClearLog = nullptr, *actSaveLog = nullptr, *actClose = nullptr, *actEsc = nullptr;
};
