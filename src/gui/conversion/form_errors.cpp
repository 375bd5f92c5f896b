/*
 * The error-log window: it shows the text of a TErrorLog, coloured by TErrorLogHighlighter, and
 * lets the user clear it, save it as a log or as HTML, or close the window. Each button triggers
 * its action, so a button, a shortcut and the action run the same code. The caption holds an error
 * count that the owner sets through setErrorCount and that SetLang keeps when the language
 * changes. refresh reloads the whole log text, so it has to be called after the log changes.
 */
#include "gui/conversion/form_errors.h"

#include "gui/conversion/error_log_highlighter.h"
#include "gui/conversion/ui_services.h"
#include "gui/shared/gui_helpers.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormErrors::TFormErrors(TErrorLog &log, const TAppParams &params, const TAppStrings &strings, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_log(log)
    , m_params(params)
    , m_strings(strings)
    , m_services(&TUiServices::standard())
{
    setObjectName(u"FormErrors"_s);
    me = new QPlainTextEdit(this);
    me->setObjectName(u"me"_s);
    me->setReadOnly(true);
    me->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    me->setContextMenuPolicy(Qt::NoContextMenu);
    me->setFont(MonospaceQFont(m_params.MonospaceFont));
    QPalette pal = me->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    me->setPalette(pal);
    // The highlighter is parented to the document, which owns and deletes it.
    new TErrorLogHighlighter(me->document());

    actClearLog = AddWindowAction(this, u"actClearLog"_s);
    actSaveLog = AddWindowAction(this, u"actSaveLog"_s);
    actClose = AddWindowAction(this, u"actClose"_s);
    actEsc = AddWindowAction(this, u"actEsc"_s, QKeySequence(Qt::Key_Escape));
    connect(actClearLog, &QAction::triggered, this, &TFormErrors::actClearLogExecute);
    connect(actSaveLog, &QAction::triggered, this, &TFormErrors::actSaveLogExecute);
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(actEsc, &QAction::triggered, this, &QWidget::close);

    btnClearLog = new QPushButton(this);
    btnClearLog->setObjectName(u"btnClearLog"_s);
    btnSaveLog = new QPushButton(this);
    btnSaveLog->setObjectName(u"btnSaveLog"_s);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(u"btnClose"_s);
    // The buttons trigger the actions rather than the slots, so both run through the same
    // connections.
    connect(btnClearLog, &QPushButton::clicked, actClearLog, &QAction::trigger);
    connect(btnSaveLog, &QPushButton::clicked, actSaveLog, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, actClose, &QAction::trigger);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClearLog);
    buttons->addWidget(btnSaveLog);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 6);
    layout->addWidget(me, 1);
    layout->addLayout(buttons);

    setMinimumSize(400, 200);
    resize(807, 450);
    SetLang();
    // Shows whatever the log already holds when the window is made.
    refresh();
}

void TFormErrors::setServices(TUiServices *services)
{
    m_services = services ? services : &TUiServices::standard();
}

void TFormErrors::refresh()
{
    me->setPlainText(m_log.Text());
    // Scrolled to the end after the text is replaced, so the newest lines are in view.
    me->verticalScrollBar()->setValue(me->verticalScrollBar()->maximum());
}

void TFormErrors::SetLang()
{
    const TErrorsModuleStrings &s = m_strings.Errors;
    // The stored count is applied again, so a change of language keeps the count in the caption.
    setErrorCount(m_shownErrorCount);
    actClearLog->setText(s.actClearLog);
    actSaveLog->setText(s.actSaveLog);
    actClose->setText(s.actClose);
    btnClearLog->setText(s.actClearLog);
    btnSaveLog->setText(s.actSaveLog);
    btnClose->setText(s.actClose);
}

void TFormErrors::setErrorCount(int errorCount)
{
    m_shownErrorCount = errorCount;
    setWindowTitle(ErrorLogCaption(m_strings.Errors.Caption, errorCount));
}

QString TFormErrors::logFilter() const
{
    return m_strings.Errors.dlgSaveLogFilter + u" (*.log)"_s;
}

QString TFormErrors::htmlFilter() const
{
    return m_strings.Errors.HtmlFileFilter;
}

QString TFormErrors::saveLog(const QString &chosen, bool asHtml)
{
    // The file written is the one that ErrorLogFileName derives from the chosen name and the
    // format, not necessarily the chosen name itself.
    const QString name = ErrorLogFileName(chosen, asHtml);
    QString why;
    // On failure the log's reason is shown and an empty string is returned; on success the name
    // written is returned.
    if (!m_log.SaveLog(name, asHtml, &why)) {
        m_services->error(this, why);
        return {};
    }
    return name;
}

void TFormErrors::actSaveLogExecute()
{
    QString selected;
    // Both filters are offered, and `selected` receives the one the user picked.
    const QString chosen = m_services->saveFileName(this, m_params.AppDir, u"Halvex_Errors.log"_s,
                                                    logFilter() + u";;"_s + htmlFilter(), &selected);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // HTML is written only when the picked filter is exactly the HTML one; any other choice writes
    // a plain log.
    saveLog(chosen, selected == htmlFilter());
}

void TFormErrors::actClearLogExecute()
{
    m_log.ClearLog();
    // The view holds its own copy of the text, so it is reloaded after the log is cleared.
    refresh();
}

void TFormErrors::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centred over the owner only on the first show; later shows keep where the user put the
    // window.
    if (!m_placed) {
        m_placed = true;
        CenterOverOwner(this);
    }
}
