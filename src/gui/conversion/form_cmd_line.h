// The command-line window: the encoder's parameter string(s) that the current settings give for the
// selected file, or with placeholders when no file is selected.
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/settings/conversion_settings.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class TUiServices;

// What the text is built from, taken from the main window when it is asked for.
struct TCmdLineRequest {
    TConversionSettings Settings;
    int AudioTrackNo = 0;
    QStringList ResolutionPresets;
    QString InputFile; // the selected file; empty keeps "<input_file>"
};

class TFormCmdLine final : public QWidget
{
    Q_OBJECT
public:
    using TAnalyser = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &p)>;

    TFormCmdLine(TAppParams &params, const TAppStrings &strings, QWidget *parent = nullptr);

    void setAnalyser(TAnalyser analyser) { m_analyser = std::move(analyser); }
    void setServices(TUiServices *services);

    // Shows the window, analyses the input (in a worker thread) and puts the text in the window; the
    // builders' warnings are shown as they come. Only the newest request is shown.
    void ShowCommandLine(const TCmdLineRequest &request);
    void SetLang();

    QPlainTextEdit *memo() const { return me; }

Q_SIGNALS:
    void textShown(); // the text of a request is in the window

protected:
    void showEvent(QShowEvent *event) override;

private:
    TAppParams &m_params;
    const TAppStrings &m_strings;
    TUiServices *m_services;
    TAnalyser m_analyser;
    quint64 m_request = 0;
    bool m_placed = false;
    QPlainTextEdit *me = nullptr;
};
