/*
 * Builds and drives the progress window of a conversion batch. The window shows the encoder's
 * console text, a status line, the input and output names, a bar for the current file and one for
 * the whole batch, and an optional list of running jobs. The batch feeds it through the setters,
 * and the window reports back through abortRequested, hideEncoderOutputChanged and jobPicked.
 * m_inProgress and m_aborting decide what the abort button says and does, and whether closing the
 * window first asks for an abort. The status and output labels take simple font markup, which the
 * two free functions here turn into spans that Qt's rich text can render.
 */
#include "gui/conversion/form_progress.h"

#include "gui/shared/gui_helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The text outside font tags is copied unchanged, and each opening tag becomes a span. For
// example, `<font bgcolor="#496954" color="#E0EBE0">  x  </font>` gives `<span
// style="background-color:#496954;color:#e0ebe0;">&nbsp; x&nbsp; </span>`, because QColor::name()
// writes lower case.
QString LabelMarkupToRichText(const QString &markup)
{
    static const QRegularExpression fontTag(u"<font\\s+([^>]*)>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(u"(\\w+)\\s*=\\s*\"([^\"]*)\""_s);
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = fontTag.globalMatch(markup);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(markup).mid(last, m.capturedStart() - last);
        QString style;
        QRegularExpressionMatchIterator attrs = attribute.globalMatch(m.captured(1));
        while (attrs.hasNext()) {
            const QRegularExpressionMatch a = attrs.next();
            const QString name = a.captured(1).toLower();
            // An attribute whose value QColor cannot parse is dropped. A tag with no usable colour
            // still becomes a span, with an empty style, so every later `</font>` still has an
            // opening span to close.
            const QColor color(a.captured(2));
            if (!color.isValid())
                continue;
            // Only bgcolor and color carry over; any other attribute of the font tag is dropped.
            if (name == u"bgcolor"_s)
                style += u"background-color:"_s + color.name() + u';';
            else if (name == u"color"_s)
                style += u"color:"_s + color.name() + u';';
        }
        out += u"<span style=\""_s + style + u"\">"_s;
        last = m.capturedEnd();
    }
    out += QStringView(markup).mid(last);
    // Closing tags are replaced wholesale and without regard to case, which matches the
    // case-insensitive search for opening tags.
    out.replace(u"</font>"_s, u"</span>"_s, Qt::CaseInsensitive);
    // Blanks inside the coloured boxes are part of the box.
    out.replace(u"  "_s, u"&nbsp; "_s);
    return out;
}

QString StatusMarkupInParts(const QString &markup)
{
    // Only the separators between the parts are places to break: "2.50 MB" or "Frame: 12 / ~300" split
    // over two lines reads as two things.
    static const QString separator = u"    ::    "_s;
    QStringList parts = markup.split(separator);
    // A blank inside a tag stays ordinary, because the tag's attributes must stay apart for the
    // tag to parse; every other blank becomes a non-breaking space.
    for (QString &part : parts) {
        bool inTag = false;
        for (QChar &c : part) {
            if (c == u'<')
                inTag = true;
            else if (c == u'>')
                inTag = false;
            else if (c == u' ' && !inTag)
                c = QChar(QChar::Nbsp);
        }
    }
    // The separator must be the same text that progress_texts.cpp puts between the parts, or the
    // whole line becomes a single unbreakable block.
    return parts.join(separator);
}

TFormProgress::TFormProgress(TAppParams &params, const TAppStrings &strings, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_params(params)
    , m_strings(strings)
{
    setObjectName(u"FormProgress"_s);
    auto label = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    lblEncoderOutput = label(u"lblEncoderOutput"_s);
    lblStatusTitle = label(u"lblStatusTitle"_s);
    lblStatus = label(u"lblStatus"_s);
    lblInputFileTitle = label(u"lblInputFileTitle"_s);
    lblInputFile = label(u"lblInputFile"_s);
    lblOutputFileTitle = label(u"lblOutputFileTitle"_s);
    lblOutputFile = label(u"lblOutputFile"_s);
    lblProgress = label(u"lblProgress"_s);
    lblStatus->setTextFormat(Qt::RichText);
    lblOutputFile->setTextFormat(Qt::RichText);
    // The input name is shown as plain text, so a file name containing '<' appears as written.
    lblInputFile->setTextFormat(Qt::PlainText);
    for (QLabel *l : {lblStatus, lblInputFile, lblOutputFile}) {
        // With a horizontal policy of Ignored, a long name or status cannot widen the window; the
        // text is cut at the edge instead.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The status line of a two-pass run is longer than the window is wide: it breaks between its parts
    // (the boxes keep their blanks), and two lines are kept for it so that the window does not jump
    // whenever the line grows past the edge.
    lblStatus->setWordWrap(true);
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStatusTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    chHideEncoderOutput = new QCheckBox(this);
    chHideEncoderOutput->setObjectName(u"chHideEncoderOutput"_s);
    connect(chHideEncoderOutput, &QCheckBox::toggled, this, &TFormProgress::hideEncoderOutputChanged);
    chCloseAfterConversion = new QCheckBox(this);
    chCloseAfterConversion->setObjectName(u"chCloseAfterConversion"_s);
    chCloseAfterConversion->setChecked(true);

    me = new QPlainTextEdit(this);
    me->setObjectName(u"me"_s);
    me->setReadOnly(true);
    // The scroll bar is always on, so the text area does not change width when the output first
    // grows past one screen.
    me->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    me->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette pal = me->palette();
    pal.setColor(QPalette::Base, QColor(0x35, 0x35, 0x35));
    pal.setColor(QPalette::Text, QColor(0xDA, 0xD7, 0xCD));
    me->setPalette(pal);

    pbFile = new QProgressBar(this);
    pbFile->setObjectName(u"pbFile"_s);
    pbFile->setRange(0, 100);
    btnAbort = new QPushButton(this);
    btnAbort->setObjectName(u"btnAbort"_s);

    lvJobs = new QTreeWidget(this);
    lvJobs->setObjectName(u"lvJobs"_s);
    lvJobs->setColumnCount(3);
    lvJobs->setRootIsDecorated(false);
    lvJobs->setUniformRowHeights(true);
    lvJobs->setSelectionMode(QAbstractItemView::SingleSelection);
    lvJobs->header()->setStretchLastSection(false);
    lvJobs->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvJobs->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    lvJobs->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The list is capped at about six text rows plus a margin, so many running jobs do not push
    // the labels and bars out of the window.
    lvJobs->setMaximumHeight(lvJobs->fontMetrics().height() * 6 + 12);
    lvJobs->hide();
    // Each line stores its job row in UserRole, and that row is what jobPicked carries. Changes
    // made in code block the list's signals, so only a user's pick reaches this handler.
    connect(lvJobs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            Q_EMIT jobPicked(item->data(0, Qt::UserRole).toInt());
    });
    pbBatch = new QProgressBar(this);
    pbBatch->setObjectName(u"pbBatch"_s);
    pbBatch->setRange(0, 100);
    lblBatch = label(u"lblBatch"_s);
    lblBatchTimes = label(u"lblBatchTimes"_s);

    actAbort = new QAction(this);
    actAbort->setObjectName(u"actAbort"_s);
    addAction(actAbort);
    connect(actAbort, &QAction::triggered, this, &TFormProgress::actAbortExecute);
    // The button goes through the action, so a click and the action share actAbortExecute and its
    // enabled state.
    connect(btnAbort, &QPushButton::clicked, actAbort, &QAction::trigger);
    actF8 = AddWindowAction(this, u"actF8"_s, QKeySequence(Qt::Key_F8));
    connect(actF8, &QAction::triggered, this, [this] {
        // F8 closes the window only while no batch runs; during a run it does nothing.
        if (!m_inProgress)
            close();
    });

    auto *topBar = new QHBoxLayout;
    topBar->addWidget(lblEncoderOutput);
    topBar->addStretch(1);
    topBar->addWidget(chHideEncoderOutput);
    topBar->addSpacing(12);
    topBar->addWidget(chCloseAfterConversion);

    auto *info = new QGridLayout;
    info->addWidget(lblStatusTitle, 0, 0);
    info->addWidget(lblStatus, 0, 1);
    info->addWidget(lblInputFileTitle, 1, 0);
    info->addWidget(lblInputFile, 1, 1);
    info->addWidget(lblOutputFileTitle, 2, 0);
    info->addWidget(lblOutputFile, 2, 1);
    info->setColumnStretch(1, 1);
    info->setVerticalSpacing(6);

    auto *progressBar = new QHBoxLayout;
    progressBar->addWidget(lblProgress);
    progressBar->addWidget(pbFile, 1);
    progressBar->addWidget(btnAbort);

    auto *batchBar = new QHBoxLayout;
    batchBar->addWidget(lblBatch);
    batchBar->addWidget(pbBatch, 1);
    batchBar->addWidget(lblBatchTimes);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(topBar);
    layout->addWidget(me, 1);
    layout->addWidget(lvJobs);
    layout->addLayout(info);
    layout->addLayout(progressBar);
    layout->addLayout(batchBar);

    setMinimumSize(600, 300);
    resize(774, 550);
    // PrepareControls needs the monospace font parameter, LoadSettings then applies the saved
    // checkboxes and size, and SetLang comes last so that, with no run in progress, the abort
    // button starts out reading Close.
    PrepareControls();
    LoadSettings();
    SetLang();
}

void TFormProgress::PrepareControls()
{
    me->clear();
    me->setFont(MonospaceQFont(m_params.MonospaceFont));
    {
        QFont bold = lblStatus->font();
        bold.setBold(true);
        // The status text is shown in bold, so its reserved two lines are measured with a bold
        // copy of the font.
        lblStatus->setMinimumHeight(2 * QFontMetrics(bold).lineSpacing());
    }
    pbFile->setValue(0);
    pbBatch->setValue(0);
    lblBatchTimes->clear();
    lvJobs->clear();
    lblStatus->clear();
    lblOutputFile->clear();
    lblInputFile->clear();
}

void TFormProgress::LoadSettings()
{
    // The current control states are read first, so any value the settings file leaves out keeps
    // what the window already shows.
    TProgressSettings ps = progressSettings();
    LoadProgressSettings(ps, m_params);
    applySettings(ps);
}

void TFormProgress::applySettings(const TProgressSettings &ps)
{
    chHideEncoderOutput->setChecked(ps.DontShowEncoderOutput);
    chCloseAfterConversion->setChecked(ps.CloseAfterConversion);
    // A zero or negative saved size is ignored. The saved position is not applied here; the first
    // show centres the window over its owner.
    if (ps.Width > 0 && ps.Height > 0)
        resize(ps.Width, ps.Height);
}

TProgressSettings TFormProgress::progressSettings() const
{
    TProgressSettings ps;
    ps.DontShowEncoderOutput = chHideEncoderOutput->isChecked();
    ps.CloseAfterConversion = chCloseAfterConversion->isChecked();
    // normalGeometry holds the restored size of a maximized window; plain geometry is used only
    // when that is invalid.
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    ps.Left = g.left();
    ps.Top = g.top();
    ps.Width = g.width();
    ps.Height = g.height();
    return ps;
}

void TFormProgress::SetLang()
{
    const TProgressModuleStrings &s = m_strings.Progress;
    if (!m_inProgress)
        setWindowTitle(s.Caption);
    lblEncoderOutput->setText(s.lblEncoderOutput);
    lblStatusTitle->setText(s.lblStatus);
    lblInputFileTitle->setText(s.lblInputFile);
    lblOutputFileTitle->setText(s.lblOutputFile);
    lblProgress->setText(s.lblProgress);
    chHideEncoderOutput->setText(s.chHideEncoderOutput);
    chCloseAfterConversion->setText(s.chCloseAfterConversion);
    lblBatch->setText(s.lblBatch);
    // Column titles are the labels' words without their colons.
    auto title = [](QString text) {
        // For example, " Progress: " becomes "Progress".
        text = text.trimmed();
        if (text.endsWith(u':'))
            text.chop(1);
        return text;
    };
    lvJobs->setHeaderLabels({title(s.lblInputFile), title(s.lblProgress), title(s.Conversion_Speed)});
    setAbortCaption(m_aborting ? s.Aborting : m_inProgress ? s.btnAbort : m_strings.Main.Close);
}

void TFormProgress::setConversionInProgress(bool running)
{
    m_inProgress = running;
    // A new run, or the end of one, clears the aborting state and enables the abort again, undoing
    // showAborting.
    m_aborting = false;
    btnAbort->setEnabled(true);
    actAbort->setEnabled(true);
}

void TFormProgress::showAborting()
{
    // This does nothing when no run is going or an abort is already shown, so several close
    // requests change the caption and controls only once.
    if (!m_inProgress || m_aborting)
        return;
    m_aborting = true;
    setAbortCaption(m_strings.Progress.Aborting);
    btnAbort->setEnabled(false);
    actAbort->setEnabled(false);
}

bool TFormProgress::hideEncoderOutput() const
{
    return chHideEncoderOutput->isChecked();
}

bool TFormProgress::closeAfterConversion() const
{
    return chCloseAfterConversion->isChecked();
}

void TFormProgress::setStatusMarkup(const QString &markup)
{
    lblStatus->setText(LabelMarkupToRichText(StatusMarkupInParts(markup)));
}

// A long path runs past the window's edge; the whole name stays readable as the label's hint.
void TFormProgress::setOutputMarkup(const QString &markup)
{
    const QString rich = LabelMarkupToRichText(markup);
    lblOutputFile->setText(rich);
    // The tooltip is the label's plain text, so it shows the whole path without the markup.
    lblOutputFile->setToolTip(QTextDocumentFragment::fromHtml(rich).toPlainText().trimmed());
}

void TFormProgress::setInputText(const QString &text)
{
    lblInputFile->setText(text);
    lblInputFile->setToolTip(text);
}

void TFormProgress::setMemoText(const QString &text)
{
    // When the text is unchanged, nothing is replaced, and the user's scroll position in the memo
    // stays where it is.
    if (me->toPlainText() == text)
        return;
    me->setPlainText(text);
    // The memo follows new output only when the ScrollProgressToBottom parameter is set; otherwise
    // the view stays wherever setPlainText leaves it.
    if (m_params.ScrollProgressToBottom)
        ScrollMemoToBottom();
}

void TFormProgress::ScrollMemoToBottom()
{
    me->verticalScrollBar()->setValue(me->verticalScrollBar()->maximum());
}

void TFormProgress::setProgress(int percent)
{
    pbFile->setValue(percent);
}

void TFormProgress::setProgressBarVisible(bool visible)
{
    pbFile->setVisible(visible);
    lblProgress->setVisible(visible);
}

void TFormProgress::setAbortCaption(const QString &caption)
{
    actAbort->setText(caption);
    btnAbort->setText(caption);
}

void TFormProgress::setJobsVisible(bool visible)
{
    lvJobs->setVisible(visible);
}

QTreeWidgetItem *TFormProgress::jobItem(int row) const
{
    // This is a linear search by the row stored in UserRole, not by list position; it returns
    // nullptr when no line holds that row.
    for (int i = 0; i < lvJobs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvJobs->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toInt() == row)
            return item;
    }
    return nullptr;
}

void TFormProgress::setJobLine(int row, const QString &fileName, int percent, const QString &speed)
{
    QTreeWidgetItem *item = jobItem(row);
    if (!item) {
        // Lines stay in list order whatever order the files started in.
        int at = 0;
        // The new line goes before the first line with a higher row. For example, with rows 2 and
        // 5 listed, row 3 is inserted at index 1.
        while (at < lvJobs->topLevelItemCount() && lvJobs->topLevelItem(at)->data(0, Qt::UserRole).toInt() < row)
            ++at;
        item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, row);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        lvJobs->insertTopLevelItem(at, item);
    }
    item->setText(0, fileName);
    item->setToolTip(0, fileName);
    item->setText(1, QString::number(percent) + u" %"_s);
    item->setText(2, speed);
}

void TFormProgress::removeJobLine(int row)
{
    // Deleting the current line can move the current item to another line; blocking the list's
    // signals keeps that from being reported as a user's pick. Deleting a row that is not listed
    // deletes nullptr and changes nothing.
    const QSignalBlocker block(lvJobs);
    delete jobItem(row);
}

void TFormProgress::clearJobLines()
{
    const QSignalBlocker block(lvJobs);
    lvJobs->clear();
}

void TFormProgress::setPickedJob(int row)
{
    const QSignalBlocker block(lvJobs);
    // A row that is not listed gives nullptr, which clears the current line.
    lvJobs->setCurrentItem(jobItem(row));
}

int TFormProgress::pickedJob() const
{
    const QTreeWidgetItem *item = lvJobs->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

int TFormProgress::jobLineCount() const
{
    return lvJobs->topLevelItemCount();
}

void TFormProgress::setBatchFigures(int percent, const QString &timesText)
{
    pbBatch->setValue(percent);
    lblBatchTimes->setText(timesText);
}

void TFormProgress::setBatchEnded(const QString &text)
{
    // Only the times label changes; both bars keep their last values.
    lblBatchTimes->setText(text);
}

void TFormProgress::actAbortExecute()
{
    // During a run this asks for an abort and marks it as under way; after a run the same button
    // closes the window.
    if (m_inProgress) {
        showAborting();
        Q_EMIT abortRequested();
    } else
        close();
}

void TFormProgress::closeEvent(QCloseEvent *event)
{
    if (m_inProgress)
        actAbort->trigger();
    event->accept();
}

void TFormProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is centred only on its first show, so a place the user chose is kept when the
    // window is hidden and shown again.
    if (!m_placed) {
        m_placed = true;
        CenterOverOwner(this);
    }
}
