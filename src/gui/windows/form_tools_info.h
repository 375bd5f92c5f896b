// The tools information window: the report on FFmpeg and MediaInfo, built in a worker thread.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QPlainTextEdit;
class TAppStrings;
struct TAppParams;

class TFormToolsInfo final : public QDialog
{
    Q_OBJECT
public:
    // Builds the report from a copy of the parameters (it resolves the tools and runs "ffmpeg -version").
    using TReportBuilder = std::function<QString(TAppParams &p)>;

    TFormToolsInfo(TAppParams &params, const TAppStrings &strings, QWidget *parent = nullptr);

    void SetLang(const TAppStrings &strings);
    // The main window's "Tools info...": the view emptied, the window shown, the report shown when ready.
    void ShowToolsInfo();
    // Replaces the standard report (GetToolsInfoText with the column width 18).
    void setReportBuilder(TReportBuilder builder) { m_builder = std::move(builder); }
    QString reportText() const;

Q_SIGNALS:
    void reportReady();

private:
    TAppParams &m_params;
    const TAppStrings *m_strings;
    TReportBuilder m_builder;
    quint64 m_request = 0;

    QPlainTextEdit *me = nullptr;
    QAction *actClose = nullptr, *actEsc = nullptr, *actSelectAll = nullptr;
};
