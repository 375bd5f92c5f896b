/*
 * Shows a read-only monospace report on the external tools, built away from the GUI thread. The
 * constructor sets up the text view, a close button bound to actClose, and key actions for Escape
 * and select-all; SetLang retitles the window and the close action. ShowToolsInfo empties the view
 * and shows a wait placeholder, then runs the builder on a copy of the parameters through
 * QtConcurrent. When a run finishes, only the newest request's result is applied: the tool paths
 * it resolved are written into the live parameters, the text is shown and reportReady is emitted.
 */
#include "gui/windows/form_tools_info.h"

#include "core/app/app_params.h"
#include "core/app/tools_info.h"
#include "core/localization/app_strings.h"
#include "gui/windows/window_support.h"

#include <QAction>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The worker's answer: the report plus the ffmpeg and MediaInfo paths the builder left in its own
// copy of the parameters, carried back so the GUI thread can store them.
struct BuiltReport {
    QString text;
    QString ffmpeg;
    QString mediaInfo;
};

} // namespace

// m_strings is kept as a pointer so that SetLang can point it at another table later.
TFormToolsInfo::TFormToolsInfo(TAppParams &params, const TAppStrings &strings, QWidget *parent)
    : QDialog(parent)
    , m_params(params)
    , m_strings(&strings)
    , m_builder([](TAppParams &p) { return GetToolsInfoText(p, 18); })
{
    setObjectName(u"FormToolsInfo"_s);
    prepareAuxWindow(this);
    setMinimumSize(300, 200);
    resize(748, 304);

    // Read-only, unwrapped and always scrollable both ways, so the report's padded columns stay
    // lined up.
    me = new QPlainTextEdit(this);
    me->setObjectName(u"me"_s);
    me->setReadOnly(true);
    me->setLineWrapMode(QPlainTextEdit::NoWrap);
    me->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me->setFont(monospaceFont(params));

    actClose = new QAction(this);
    actClose->setObjectName(u"actClose"_s);
    connect(actClose, &QAction::triggered, this, &QDialog::close);
    actEsc = new QAction(this);
    actEsc->setObjectName(u"actEsc"_s);
    actEsc->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(actEsc, &QAction::triggered, this, &QDialog::close);
    actSelectAll = new QAction(this);
    actSelectAll->setObjectName(u"actSelectAll"_s);
    actSelectAll->setShortcut(QKeySequence::SelectAll);
    connect(actSelectAll, &QAction::triggered, me, &QPlainTextEdit::selectAll);
    // A shortcut works only on an action that belongs to a widget; actClose has no key and reaches
    // the user only through the button.
    addActions({actEsc, actSelectAll});

    auto *btnClose = new QPushButton(this);
    btnClose->setObjectName(u"btnClose"_s);
    // Without auto-default the dialog does not make this button its default when it takes focus.
    btnClose->setAutoDefault(false);
    bindButtonToAction(btnClose, actClose);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(me, 1);
    layout->addLayout(bar);

    me->clear();
    SetLang(strings);
}

void TFormToolsInfo::SetLang(const TAppStrings &strings)
{
    m_strings = &strings;
    setWindowTitle(strings.ToolsInfo.Caption);
    actClose->setText(strings.ToolsInfo.actClose);
    actClose->setToolTip(strings.ToolsInfo.actClose);
}

void TFormToolsInfo::ShowToolsInfo()
{
    // Each call takes a new number. If two calls are made quickly (requests 1 and 2), the result
    // of request 1 is dropped even when it finishes last.
    const quint64 request = ++m_request;
    me->clear();
    me->setPlaceholderText(FormatLangStr(m_strings->Main.PleaseWait));
    show();
    raise();
    activateWindow();

    // Parented to the window, and it deletes itself when finished, whether or not its result is
    // used.
    auto *watcher = new QFutureWatcher<BuiltReport>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        if (request != m_request)
            return; // a newer report is on its way
        const BuiltReport r = watcher->result();
        // The lookup's results belong to the live parameters, as if it had run here.
        m_params.ffmpeg = r.ffmpeg;
        m_params.MediaInfoDll = r.mediaInfo;
        me->setPlaceholderText({});
        me->setPlainText(r.text);
        Q_EMIT reportReady();
    });
    // The worker gets its own copies of the parameters and of the builder, so it never touches the
    // live parameters and a later setReportBuilder does not affect a build already running.
    watcher->setFuture(QtConcurrent::run([params = m_params, builder = m_builder]() mutable {
        BuiltReport r;
        r.text = builder(params);
        // These are read after the builder ran, so they hold whatever paths it resolved in the
        // copy.
        r.ffmpeg = params.ffmpeg;
        r.mediaInfo = params.MediaInfoDll;
        return r;
    }));
}

QString TFormToolsInfo::reportText() const
{
    return me->toPlainText();
}
