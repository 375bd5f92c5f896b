/*
 * Shows the outcome of a batch in a frame below the file list: a bold heading, the counts of
 * converted, failed and skipped files, the time taken, and a button that opens the output folder.
 * showSummary stores the figures and then calls SetLang, which renders the label from those stored
 * figures, so a language switch says the same summary again in the new words. The bar starts
 * hidden, the close button hides it, and the open button emits the folder of the latest summary.
 */
#include "gui/conversion/batch_summary_bar.h"

#include "core/conversion/batch_figures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Always four parts in this order; the time is formatted by FormatClock from elapsedMs.
QStringList BatchSummaryParts(const TMainModuleStrings &s, int converted, int failed, int skipped, qint64 elapsedMs)
{
    return {FormatLangStr(s.SummaryConverted, QString::number(converted)),
            FormatLangStr(s.SummaryFailed, QString::number(failed)),
            FormatLangStr(s.SummarySkipped, QString::number(skipped)),
            FormatLangStr(s.SummaryTime, FormatClock(elapsedMs))};
}

TBatchSummaryBar::TBatchSummaryBar(const TAppStrings &strings, QWidget *parent)
    : QFrame(parent)
    , m_strings(strings)
{
    setObjectName(u"pnBatchSummary"_s);
    setFrameShape(QFrame::StyledPanel);
    m_text = new QLabel(this);
    m_text->setObjectName(u"lblBatchSummary"_s);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_open = new QPushButton(this);
    m_open->setObjectName(u"btnOpenOutputFolder"_s);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"btnCloseBatchSummary"_s);
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(6, 2, 2, 2);
    h->addWidget(m_text, 1);
    h->addWidget(m_open);
    h->addWidget(m_close);
    // The lambda reads m_folder at click time, so it always sends the folder of the last summary
    // shown.
    connect(m_open, &QPushButton::clicked, this, [this] { Q_EMIT openFolderRequested(m_folder); });
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    // The bar is hidden until the first summary; SetLang still fills its texts, with zero figures.
    hide();
    SetLang();
}

void TBatchSummaryBar::showSummary(bool aborted, int converted, int failed, int skipped, qint64 elapsedMs,
                                   const QString &outputFolder)
{
    m_aborted = aborted;
    m_converted = converted;
    m_failed = failed;
    m_skipped = skipped;
    m_elapsedMs = elapsedMs;
    m_folder = outputFolder;
    SetLang();
    show();
}

void TBatchSummaryBar::SetLang()
{
    const TMainModuleStrings &s = m_strings.Main;
    const QString gap = u"&nbsp;&nbsp;&nbsp; "_s; // rich text folds plain blanks into one
    // The heading is bold and each part is escaped, because the label renders rich text.
    QString text = u"<b>"_s + (m_aborted ? s.BatchAborted : s.BatchFinished).toHtmlEscaped() + u"</b>"_s;
    for (const QString &part : BatchSummaryParts(s, m_converted, m_failed, m_skipped, m_elapsedMs))
        text += gap + part.toHtmlEscaped();
    m_text->setText(text);
    m_open->setText(s.OpenOutputFolder);
    // With no folder the button is hidden, so it never sends an empty path.
    m_open->setVisible(!m_folder.isEmpty());
    m_close->setToolTip(s.Close);
}
