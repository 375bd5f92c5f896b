// The progress window of a conversion batch: the encoder's output, the file being converted, the status
// line with its markup, the bar, and the abort.
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/persistence/settings_file.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormProgress final : public QWidget
{
    Q_OBJECT
public:
    TFormProgress(TAppParams &params, const TAppStrings &strings, QWidget *parent = nullptr);

    // Section PROGRESS of the settings file, when the file exists; ScrollProgressToBottom goes to the
    // application parameters.
    void LoadSettings();
    void applySettings(const TProgressSettings &ps);
    TProgressSettings progressSettings() const;
    void PrepareControls();
    void SetLang();

    void setConversionInProgress(bool running);
    bool conversionInProgress() const { return m_inProgress; }
    bool hideEncoderOutput() const;
    bool closeAfterConversion() const;

    // What the batch shows. The two marked-up labels take bold and font tags with colours.
    void setStatusMarkup(const QString &markup);
    void setOutputMarkup(const QString &markup);
    void setInputText(const QString &text);
    void setMemoText(const QString &text);
    void setProgress(int percent);
    void setProgressBarVisible(bool visible);
    void setAbortCaption(const QString &caption);
    // The abort is under way (the button, a close of the main window): the button says so and waits.
    void showAborting();
    void ScrollMemoToBottom();

    // The running files when several convert at once: one line each with its name, percentage and speed.
    // The memo, the status and the file labels show the picked one.
    void setJobsVisible(bool visible);
    void setJobLine(int row, const QString &fileName, int percent, const QString &speed);
    void removeJobLine(int row);
    void clearJobLines();
    void setPickedJob(int row);
    int pickedJob() const; // -1: none
    int jobLineCount() const;
    // The whole batch: its bar (by playing time converted) and the elapsed time and time left.
    void setBatchFigures(int percent, const QString &timesText);
    // How the batch ended, in place of its times (the bar stays where the batch stopped).
    void setBatchEnded(const QString &text);

Q_SIGNALS:
    // The abort button, or closing the window, during a batch.
    void abortRequested();
    void hideEncoderOutputChanged(bool hide);
    // The user picked a running file in the list of running files.
    void jobPicked(int row);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void actAbortExecute();
    QTreeWidgetItem *jobItem(int row) const;

    TAppParams &m_params;
    const TAppStrings &m_strings;
    bool m_inProgress = false;
    bool m_aborting = false;
    bool m_placed = false;

    QLabel *lblEncoderOutput = nullptr, *lblStatusTitle = nullptr, *lblStatus = nullptr, *lblInputFileTitle = nullptr,
           *lblInputFile = nullptr, *lblOutputFileTitle = nullptr, *lblOutputFile = nullptr, *lblProgress = nullptr;
    QCheckBox *chHideEncoderOutput = nullptr, *chCloseAfterConversion = nullptr;
    QPlainTextEdit *me = nullptr;
    QProgressBar *pbFile = nullptr, *pbBatch = nullptr;
    QLabel *lblBatch = nullptr, *lblBatchTimes = nullptr;
    QTreeWidget *lvJobs = nullptr;
    QPushButton *btnAbort = nullptr;
    QAction *actAbort = nullptr, *actF8 = nullptr;
};

// The labels' markup in the form Qt's rich text renders: a font tag's "bgcolor" becomes a span with a
// background colour (Qt's font tag knows only the text colour).
QString LabelMarkupToRichText(const QString &markup);
// The status line with its blanks made unbreakable except in the separators between its parts.
QString StatusMarkupInParts(const QString &markup);
