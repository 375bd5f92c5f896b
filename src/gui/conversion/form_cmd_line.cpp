/*
 * Shows the encoder command line for the current settings in a read-only window. ShowCommandLine
 * numbers each request, analyses the input and lists the encoder's encoders in a worker thread,
 * then, back on the window's thread, builds the command pieces from the request's settings and
 * that analysis and puts their text in the editor. A result whose number is no longer the newest
 * is dropped, so quickly repeated requests show only the last one. The analyser and the message
 * services can be replaced before use.
 */
#include "gui/conversion/form_cmd_line.h"

#include "core/conversion/command_pieces.h"
#include "core/media/analysis_cache.h"
#include "core/media/file_analysis.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"
#include "gui/conversion/ui_services.h"
#include "gui/shared/gui_helpers.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What the worker step hands to the window's step: the file's analysis and the encoders that the
// encoder program reports.
struct TCmdLineAnalysis {
    TVideoFileInfo Info;
    bool HasLibFdkAac = false;
    QStringList Encoders;
};

} // namespace

TFormCmdLine::TFormCmdLine(TAppParams &params, const TAppStrings &strings, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_params(params)
    , m_strings(strings)
    , m_services(&TUiServices::standard())
{
    setObjectName(u"FormCmdLine"_s);
    // The default analysis uses the cached encoder analysis; setAnalyser replaces it.
    m_analyser = [](const QString &file, TVideoFileInfo &vfi, TAppParams &p) {
        return AnalyzeWithFFmpegCached(file, vfi, p);
    };
    me = new QPlainTextEdit(this);
    me->setObjectName(u"me"_s);
    me->setReadOnly(true);
    me->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me->setFont(MonospaceQFont(m_params.MonospaceFont));
    QPalette pal = me->palette();
    pal.setColor(QPalette::Base, QColor(0xFF, 0xF4, 0xDF));
    pal.setColor(QPalette::Text, Qt::black);
    me->setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(me);

    QAction *actEsc = AddWindowAction(this, u"actEsc"_s, QKeySequence(Qt::Key_Escape));
    connect(actEsc, &QAction::triggered, this, &QWidget::close);

    setMinimumSize(500, 150);
    resize(762, 170);
    SetLang();
}

void TFormCmdLine::setServices(TUiServices *services)
{
    // A null pointer restores the standard services instead of leaving none.
    m_services = services ? services : &TUiServices::standard();
}

void TFormCmdLine::SetLang()
{
    setWindowTitle(m_strings.Main.CommandLineInfo);
}

void TFormCmdLine::ShowCommandLine(const TCmdLineRequest &request)
{
    // Example: requests 1 and 2 are made, and 1's analysis arrives after 2 was made; 1 !=
    // m_request, so its result is dropped.
    const quint64 id = ++m_request;
    show(); // a window closed while the text is being built stays closed
    RunInWorker(
        this,
        [analyser = m_analyser, params = m_params, file = request.InputFile]() mutable {
            TCmdLineAnalysis a;
            InitVideoFileInfo(a.Info);
            // With no input file the info keeps its initial values, so the text keeps the input
            // placeholder; the analyser's result is not checked.
            if (!file.isEmpty())
                analyser(file, a.Info, params);
            const QString ffmpeg = GetFFmpegExe(params);
            a.Encoders = FFmpegEncoders(ffmpeg);
            // Whether libfdk_aac can be used is read from the same encoder list that the builders
            // receive.
            a.HasLibFdkAac = a.Encoders.contains(u"libfdk_aac"_s);
            return a;
        },
        [this, id, request](const TCmdLineAnalysis &a) {
            if (id != m_request)
                return;
            const TConversionSettings &s = request.Settings;
            const TEnabling en = ComputeEnabling(s);
            const TBuildContext ctx{s,
                                    en,
                                    a.Info,
                                    m_strings,
                                    request.ResolutionPresets,
                                    request.AudioTrackNo,
                                    a.HasLibFdkAac,
                                    GetCpuCount(),
                                    a.Encoders};
            const TPiecesOutcome built = BuildCommandPieces(ctx, false);
            for (const QString &message : built.Messages)
                m_services->warning(this, message);
            // As many passes as a conversion runs: the preview, the batch file and the run agree.
            SetLang();
            me->setPlainText(
                CommandLineText(built.Pieces, request.InputFile, UsesSpeedPreset(s), RunsTwoPasses(s, en)));
            Q_EMIT textShown();
        });
}

void TFormCmdLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centred over the owner only the first time the window is shown, so a position that the user
    // chose is kept.
    if (!m_placed) {
        m_placed = true;
        CenterOverOwner(this);
    }
}
