// The progress window: its markup, the abort and close rules, and its settings.
#include "core/app/app_params.h"
#include "core/ini/ini_file.h"
#include "gui/conversion/form_progress.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestFormProgress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void markup_data();
    void markup();
    void abortAndClose_data();
    void abortAndClose();
    void settingsFromFile();
    void captionsFollowBatchState();
    void runningFilesList();
    void statusLineFitsTheWindow_data();
    void statusLineFitsTheWindow();

private:
    // Both are default-constructed and shared by the tests that build a window from them;
    // settingsFromFile uses its own params because the window writes read settings back into the
    // params it is given.
    TAppParams m_params;
    TAppStrings m_strings;
};

// Each row pairs label markup with the exact rich text LabelMarkupToRichText must return: a font
// tag becomes a span whose style lists background-color before color, hex digits lowercased, and
// other tags pass through unchanged.
void TestFormProgress::markup_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain and bold stay") << u"<b>Done</b>"_s << u"<b>Done</b>"_s;
    QTest::newRow("background and text colour")
        << u"<b><font bgcolor=\"#696969\" color=\"#FFFFFF\"> /in/ </font> a.avi</b>"_s
        << u"<b><span style=\"background-color:#696969;color:#ffffff;\"> /in/ </span> a.avi</b>"_s;
    // A run of two blanks inside the box keeps its first blank as &nbsp; so rich text cannot
    // collapse it: "  1.5x  " becomes "&nbsp; 1.5x&nbsp; ".
    QTest::newRow("double blanks kept in the box")
        << u"<font bgcolor=\"#496954\" color=\"#E0EBE0\">  1.5x  </font>"_s
        << u"<span style=\"background-color:#496954;color:#e0ebe0;\">&nbsp; 1.5x&nbsp; </span>"_s;
    // With only a text colour, the style holds just color and its trailing semicolon.
    QTest::newRow("colour only") << u"<font color=\"#E0351D\">Error (1)</font>"_s
                                 << u"<span style=\"color:#e0351d;\">Error (1)</span>"_s;
}

void TestFormProgress::markup()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The whole string is compared, so the order of the style properties and the final semicolon
    // both matter.
    QCOMPARE(LabelMarkupToRichText(in), out);
}

// Rows cross the two states set by setConversionInProgress with three ways of acting; closing the
// window between batches is not among them.
void TestFormProgress::abortAndClose_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("how"); // "button", "close" or "F8"
    QTest::addColumn<bool>("abortAsked");
    QTest::addColumn<bool>("stillShown");
    QTest::newRow("button during a batch aborts") << true << u"button"_s << true << true;
    QTest::newRow("closing during a batch aborts and closes") << true << u"close"_s << true << false;
    // During a batch, F8 neither asks for an abort nor closes the window.
    QTest::newRow("F8 during a batch does nothing") << true << u"F8"_s << false << true;
    QTest::newRow("button between batches closes") << false << u"button"_s << false << false;
    QTest::newRow("F8 between batches closes") << false << u"F8"_s << false << false;
}

void TestFormProgress::abortAndClose()
{
    QFETCH(bool, running);
    QFETCH(QString, how);
    QFETCH(bool, abortAsked);
    QFETCH(bool, stillShown);
    TFormProgress w(m_params, m_strings);
    // The state is set before show so the button and F8 act on it from the first event.
    w.setConversionInProgress(running);
    w.show();
    // The spy is made after show, so only signals caused by the action below are counted.
    QSignalSpy abort(&w, &TFormProgress::abortRequested);
    // Widgets are looked up by object name, so a renamed btnAbort or actF8 makes findChild return
    // null here.
    if (how == u"button"_s)
        QTest::mouseClick(w.findChild<QPushButton *>(u"btnAbort"_s), Qt::LeftButton);
    else if (how == u"close"_s)
        w.close();
    else
        w.findChild<QAction *>(u"actF8"_s)->trigger();
    // Exactly one abortRequested when an abort is expected, none otherwise; stillShown then says
    // whether the action also hid the window.
    QCOMPARE(abort.size(), abortAsked ? 1 : 0);
    QCOMPARE(w.isVisible(), stillShown);
}

void TestFormProgress::settingsFromFile()
{
    // The temporary folder and the ini inside it are deleted when the test ends.
    QTemporaryDir dir;
    TAppParams params;
    // The ini lives in the temporary folder, so none of the user's settings are read or touched.
    params.IniName = dir.filePath(u"halvex.ini"_s);
    // It starts as true so the test can see the ini's false replace it.
    params.ScrollProgressToBottom = true;
    IniFile ini(params.IniName);
    ini.writeBool(u"PROGRESS"_s, u"DontShowEncoderOutput"_s, true);
    ini.writeBool(u"PROGRESS"_s, u"CloseAfterConversion"_s, false);
    ini.writeInteger(u"PROGRESS"_s, u"Width"_s, 820);
    ini.writeInteger(u"PROGRESS"_s, u"Height"_s, 610);
    ini.writeBool(u"PROGRESS"_s, u"AutoScrollMemoToBottom"_s, false);
    // The file must be on disk before the window is built, because the constructor reads it.
    QVERIFY(ini.save());

    TFormProgress w(params, m_strings);
    QVERIFY(w.hideEncoderOutput());
    QVERIFY(!w.closeAfterConversion());
    // The window copies AutoScrollMemoToBottom=false from the ini into the params it was given, so
    // the caller's object changes too.
    QVERIFY(!params.ScrollProgressToBottom);
    const TProgressSettings ps = w.progressSettings();
    QCOMPARE(ps.Width, 820);
    QCOMPARE(ps.Height, 610);
    QVERIFY(ps.DontShowEncoderOutput);

    // The spy must exist before the click to catch the signal.
    QSignalSpy hide(&w, &TFormProgress::hideEncoderOutputChanged);
    w.findChild<QCheckBox *>(u"chHideEncoderOutput"_s)->click();
    QCOMPARE(hide.size(), 1);
    // The box starts checked from the ini's true, so one click unchecks it and the signal carries
    // false.
    QCOMPARE(hide.first().first().toBool(), false);
}

void TestFormProgress::captionsFollowBatchState()
{
    // With default params there is no ini, so the window starts idle: title "Conversion", button
    // "Close", and close-after-conversion checked.
    TFormProgress w(m_params, m_strings);
    auto *button = w.findChild<QPushButton *>(u"btnAbort"_s);
    QCOMPARE(w.windowTitle(), u"Conversion"_s);
    QCOMPARE(button->text(), u"Close"_s);
    QVERIFY(w.findChild<QCheckBox *>(u"chCloseAfterConversion"_s)->isChecked());
    w.setConversionInProgress(true);
    // The state change alone is not checked; SetLang is called so the button caption is chosen
    // again from the current state, giving "Abort".
    w.SetLang();
    QCOMPARE(button->text(), u"Abort"_s);

    w.setProgressBarVisible(false);
    // Hiding the progress bar also hides its label.
    QVERIFY(w.findChild<QLabel *>(u"lblProgress"_s)->isHidden());

    // Paths longer than the window is wide stay readable in full as the labels' hints.
    const QString deep = u"/media/archive/"_s + QString(u"very long folder name/"_s).repeated(8);
    // deep is 15 + 8 × 22 = 191 characters, so the input path is 197 characters, far wider than
    // the window.
    w.setInputText(deep + u"in.mp4"_s);
    w.setOutputMarkup(u"<b><font bgcolor=\"#696969\" color=\"#FFFFFF\"> "_s + deep +
                      u" </font> out &amp; more.avi</b>"_s);
    QCOMPARE(w.findChild<QLabel *>(u"lblInputFile"_s)->toolTip(), deep + u"in.mp4"_s);
    // The output hint is the markup's plain text: tags dropped, &amp; decoded to &, the leading
    // blank trimmed and the two blanks around </font> reduced to one.
    QCOMPARE(w.findChild<QLabel *>(u"lblOutputFile"_s)->toolTip(), deep + u" out & more.avi"_s);
}

// The longest line a run shows (two passes, every part filled) from the window's own width down to its
// minimum: all of it is inside the label, none cut off at the right edge, and it breaks between its parts only.
// One line per running file, in list order whatever order they started in; picking one asks for its
// output; the batch's bar and times beside.
void TestFormProgress::runningFilesList()
{
    TFormProgress w(m_params, m_strings);
    auto *list = w.findChild<QTreeWidget *>(u"lvJobs"_s);
    QVERIFY(list);
    // The job list stays hidden until setJobsVisible(true).
    QVERIFY(list->isHidden());
    w.setJobsVisible(true);
    QVERIFY(!list->isHidden());
    QSignalSpy picked(&w, &TFormProgress::jobPicked);

    w.setJobLine(4, u"e.mp4"_s, 10, u"1.5x"_s);
    w.setJobLine(2, u"c.mp4"_s, 30, u"2x"_s);
    w.setJobLine(4, u"e.mp4"_s, 12, u"1.6x"_s);
    QCOMPARE(w.jobLineCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), u"c.mp4"_s);
    QCOMPARE(list->topLevelItem(1)->text(1), u"12 %"_s);
    QCOMPARE(list->topLevelItem(1)->text(2), u"1.6x"_s);
    QCOMPARE(list->headerItem()->text(2), u"Speed"_s);

    // Making a line current acts as a user pick and emits jobPicked with the line's key, 4, not
    // its row, 1.
    list->setCurrentItem(list->topLevelItem(1));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toInt(), 4);
    // The engine's own choice is shown without asking back.
    w.setPickedJob(2);
    QCOMPARE(w.pickedJob(), 2);
    // setPickedJob selects a line without emitting jobPicked, so the count stays at 1.
    QCOMPARE(picked.size(), 1);

    // Lines are removed by key, not by row.
    w.removeJobLine(2);
    QCOMPARE(w.jobLineCount(), 1);
    // The batch bar takes the percent, and the times label takes the string unchanged.
    w.setBatchFigures(42, u"Elapsed: 1:23    Left: 0:42"_s);
    QCOMPARE(w.findChild<QProgressBar *>(u"pbBatch"_s)->value(), 42);
    QCOMPARE(w.findChild<QLabel *>(u"lblBatchTimes"_s)->text(), u"Elapsed: 1:23    Left: 0:42"_s);
    w.clearJobLines();
    QCOMPARE(w.jobLineCount(), 0);
}

void TestFormProgress::statusLineFitsTheWindow_data()
{
    QTest::addColumn<int>("width");
    // Each row runs the check at one window width, from 774 down to 600.
    for (int width : {774, 740, 700, 660, 630, 600})
        QTest::addRow("%d", width) << width;
}

void TestFormProgress::statusLineFitsTheWindow()
{
    QFETCH(int, width);
    TFormProgress w(m_params, m_strings);
    w.resize(width, 550);
    w.show();
    // Waiting for exposure lets the layout run, so the geometry read below is real.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The longest line a run makes: a two-pass file count with its pass box, the speed box with
    // frames per second, the frame count, and the size, as four parts joined by "::".
    w.setStatusMarkup(u"Converting file: <b>12</b> / <b>140</b>  <font bgcolor=\"#D63D16\" color=\"#FAD3C9\"><b>  "
                      u"pass 2  </b></font>     ::    Speed:  <b><font bgcolor=\"#496954\" color=\"#E0EBE0\">  "
                      u"12.3x  </font></b>  (1234 frames/sec)    ::    Frame: 123456 / ~234567    ::    "
                      u"<b>1,234.56 MB</b>"_s);
    auto *status = w.findChild<QLabel *>(u"lblStatus"_s);
    // Setting long text must not push the window wider than the width under test.
    QCOMPARE(w.width(), width); // the line does not widen the window
    // QTRY retries because the label's geometry can settle only after later layout passes.
    QTRY_VERIFY(status->geometry().right() < w.width());
    // The label's text is laid out again in a document with the label's font, no margin and the
    // label's content width, so the wrapping can be measured.
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(status->font());
    doc.setHtml(status->text());
    doc.setTextWidth(status->contentsRect().width());
    QVERIFY(status->wordWrap());
    // The wrapped text must fit the label's height, so no line is cut off at the bottom.
    QVERIFY2(doc.size().height() <= status->contentsRect().height(),
             qPrintable(u"%1 > %2"_s.arg(doc.size().height()).arg(status->contentsRect().height())));
    const QTextLayout *layout = doc.firstBlock().layout();
    // At every tested width the line must wrap onto more than one line.
    QVERIFY(layout->lineCount() > 1);
    const QString text = doc.firstBlock().text();
    qsizetype from = 0;
    // Each part, trimmed, must begin and end on the same layout line, so the line can break only
    // at the "::" separators.
    const QStringList parts = text.split(u"::"_s);
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        // The search starts at the previous part's end, so text that appears twice is matched at
        // the right place.
        const qsizetype start = text.indexOf(part, from);
        const qsizetype end = start + part.size() - 1;
        from = end;
        QVERIFY2(layout->lineForTextPosition(int(start)).lineNumber() ==
                     layout->lineForTextPosition(int(end)).lineNumber(),
                 qPrintable(part));
    }
}

QTEST_MAIN(TestFormProgress)
#include "tst_form_progress.moc"
