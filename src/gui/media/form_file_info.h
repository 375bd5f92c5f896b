// The file information window: general facts, one chosen video and audio stream, the raw stream lines
// of FFmpeg, and the plain-text report of the file (copied or saved).
#pragma once

#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TPathLinkLabel;
class TValueLabel;
class TUiServices;

class TFormFileInfo final : public QWidget
{
    Q_OBJECT
public:
    using TAnalyser = std::function<bool(const QString &file, TVideoFileInfo &vfi, TAppParams &p)>;

    TFormFileInfo(TAppParams &params, const TAppStrings &strings, QWidget *parent = nullptr);
    ~TFormFileInfo() override;

    // Every fill analyses the file again (FFmpeg's analysis, by default) in a worker thread.
    void setAnalyser(TAnalyser analyser) { m_analyser = std::move(analyser); }
    void setServices(TUiServices *services);

    // The main window's show / hide: toggles the window; when it is now shown and `fileName` names the
    // selected file, the file is analysed and shown (the tool-missing message when FFmpeg is absent).
    void ShowHide(const QString &fileName);
    // Analyses `fileName` and fills the window with the stream numbers given, the caption naming the file.
    void ShowFile(const QString &fileName, int audioStreamNo = 1, int videoStreamNo = 1);

    void UpdateList(const TVideoFileInfo &vfi, int AudioStreamNo, int VideoStreamNo);
    void ClearAll();
    void SetLang();

    // The file shown, as analysed for the last fill.
    QString fileName() const { return m_fileName; }
    const TVideoFileInfo &fileInfo() const { return m_vfi; }

    // The report, built in a worker thread (the file is analysed again and its CRC-32 read).
    void copyToClipboard();
    void saveReport(const QString &fileName);

Q_SIGNALS:
    void filled();                             // an analysis result is shown
    void reportCopied();                       // the report is on the clipboard
    void reportSaved(const QString &fileName); // written (empty name: the write failed)

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    QGroupBox *createPanel(const QString &name, const QList<QString> &ids, QComboBox *streamList);
    void streamChoiceChanged();
    void buildReport(std::function<void(const QString &report)> done);
    void setValue(const QString &id, const QString &text);
    void actSaveExecute();

    TAppParams &m_params;
    const TAppStrings &m_strings;
    TUiServices *m_services;
    TAnalyser m_analyser;
    QString m_fileName;
    QString m_captionFile; // "   ::   name   ::   size" after the caption of a shown file
    TVideoFileInfo m_vfi;
    quint64 m_request = 0;
    bool m_filling = false; // the stream lists are being filled: their change events do nothing
    bool m_placed = false;

    TPathLinkLabel *lblFileNameLink = nullptr;
    TPathLinkLabel *lblDirectoryLink = nullptr;
    QHash<QString, QLabel *> m_captions;    // caption labels by string ID
    QHash<QString, TValueLabel *> m_values; // value labels by the caption's string ID
    QGroupBox *gbGeneralInfo = nullptr, *gbVideoStream = nullptr, *gbAudioStream = nullptr, *gbDataStreams = nullptr;
    QComboBox *cbVideoStreamNo = nullptr, *cbAudioStreamNo = nullptr;
    QTableWidget *ng = nullptr;
    QPushButton *btnCopy = nullptr, *btnSave = nullptr, *btnClose = nullptr;
    QAction *actCopyToClipboard = nullptr, *actSave = nullptr, *actClose = nullptr, *actEsc = nullptr;
};

// p % darker or lighter: each of red, green and blue changes by p % of its own value (truncated),
// limited to 0..255.
QColor DarkerByPercent(const QColor &c, int percent);
QColor LighterByPercent(const QColor &c, int percent);
