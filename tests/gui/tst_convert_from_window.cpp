// Converting from the main window: statuses, captions, the error window, the abort with its question,
// the hidden encoder output, after-conversion, a folder that cannot be made, and the exported scripts.
#include "core/app/app_params.h"
#include "gui/app/form_main.h"
#include "gui/conversion/batch_presenter.h"
#include "gui/conversion/conversion_controller.h"
#include "gui/conversion/finished_notice.h"
#include "gui/conversion/form_cmd_line.h"
#include "gui/conversion/form_errors.h"
#include "gui/conversion/form_progress.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/form_file_info.h"
#include "gui/shared/gui_helpers.h"
#include "support/test_media.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives batch conversions through the main window and checks what a user would see: row statuses
// and colours, window captions, the error, progress and summary views, the questions asked and the
// files left on disk. Each test builds a TFixture, which makes a main window without loaded
// settings, attaches a TConversionController and sends its dialogs to TRecordingServices, whose
// fields record every warning, error, question and opened URL and supply the answers. Tests add
// files with add(), which waits until adding has ended, then start a batch through run(), which
// waits for batchFinished and returns its TBatchResult. Test media are made once in initTestCase
// or per test, inside one temporary directory, and each test uses its own subfolder and app
// folder.
struct TRecordingNotice final : TFinishedNoticeHost {
    // Each notice as "title | text", in the order shown; finishedNoticeWhileAway matches the first
    // entry whole against a pattern.
    QStringList shown;
    void showNotice(const QString &title, const QString &text) override { shown << title + u" | "_s + text; }
};

// Records each call of the UI services and answers from its own fields, so a batch runs without a
// modal dialog. Tests read the lists afterwards and set answer or fileToChoose before the call
// that needs them.
struct TRecordingServices final : TUiServices {
    QStringList warnings, errors, questions;
    // Kept in step with questions: the owner at index i belongs to the question at index i.
    QList<QWidget *> questionOwners;
    // What every question returns until a test changes it; true answers yes.
    bool answer = true;
    // Counts requests only; powerOff reports success to the caller each time.
    int powerOffs = 0;
    QString fileToChoose;
    // Each URL the code asked to open, in order; openUrl reports success for all of them.
    QList<QUrl> opened;
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    void warning(QWidget *, const QString &text) override { warnings << text; }
    void error(QWidget *, const QString &text) override { errors << text; }
    // The same answer for every question, so convertAgainAsksFirst changes answer between batches
    // to get a no and then a yes.
    bool question(QWidget *owner, const QString &text) override
    {
        questions << text;
        questionOwners << owner;
        return answer;
    }
    // Ignores the dialog's title, folder and filter and leaves the selected-filter pointer
    // unwritten; it returns fileToChoose as it stands.
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *) override
    {
        return fileToChoose;
    }
    // Counts the call and reports success without doing anything else.
    bool powerOff() override
    {
        ++powerOffs;
        return true;
    }
};

// A main window with the conversion glue, answering through recorded services.
struct TFixture {
    // main is made first; conversion is built on it and gets the recorded services before any
    // action can ask or warn.
    std::unique_ptr<TFormMain> main;
    TConversionController *conversion = nullptr;
    TRecordingServices services;

    // saveOnClose is false by default so closing writes no settings; progressSettingsKeptOnClose
    // passes true to write them and reads them back in a second fixture on the same folder.
    explicit TFixture(const QString &appDir, bool saveOnClose = false)
    {
        TFormMainOptions o;
        o.AppDir = appDir;
        // The app folder is made before the window, so it exists for anything the window writes
        // there.
        QDir().mkpath(appDir);
        o.LoadSettings = false;
        o.SaveOnClose = saveOnClose;
        main = std::make_unique<TFormMain>(o);
        main->appParams().FileAnalysis = TFileAnalysis::faNone;
        // The services are set right after the controller is made, before any batch can reach a
        // dialog.
        conversion = new TConversionController(*main);
        conversion->setServices(&services);
        TConversionSettings s = main->conversionSettings();
        s.Avi.VideoCodec = vcMpeg4; // the encoder every ffmpeg build has
        main->setConversionSettings(s);
        // Shown because several tests check visibility, the active window or the window state.
        main->show();
    }
    // Rows appear only when adding ends, so this waits up to 60 s for isAddingFiles to turn false
    // before any status is read.
    void add(const QStringList &files)
    {
        for (const QString &f : files)
            main->AddToList(f);
        QTRY_VERIFY_WITH_TIMEOUT(!main->isAddingFiles(), 60000);
    }
    // The row's status text in the list model, such as "Ready", "Converting", "Done" or "Error
    // (n)".
    QString status(int row) const { return main->fileListModel()->row(row).Status; }
    // Runs `start` and waits for the end of the batch.
    template <typename Start> TBatchResult run(Start start)
    {
        // The spy exists before start() runs, so no emission between the start and the wait is
        // missed.
        QSignalSpy done(conversion, &TConversionController::batchFinished);
        start();
        // A batch that never ends stops the whole test run here after 120 s.
        if (!done.wait(120000))
            qFatal("the batch did not end");
        // The first argument of the first emission, read as TBatchResult; this needs the metatype
        // declared below and registered in initTestCase.
        return done.first().first().value<TBatchResult>();
    }
};

// Reads a file written with CR LF line ends: chop(2) drops the final CR LF, then the text splits
// on CR LF, so "a\r\nb\r\n" gives ["a", "b"]. A file that cannot be opened gives an empty list.
QStringList ReadLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.chop(2);
    return text.split(u"\r\n"_s);
}

} // namespace

// Lets QVariant hold a TBatchResult, which run() needs to read the signal's argument.
Q_DECLARE_METATYPE(TBatchResult)

class TestConvertFromWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void batchWithOneFailure();
    void abortAsksAboutPartialFile();
    void abortOfTwoRunningFilesAsksOnce();
    void closingTheMainWindowAbortsFirst();
    void convertAgainAsksFirst();
    void summaryStaysUntilTheNextAction_data();
    void summaryStaysUntilTheNextAction();
    void hiddenOutputAndPowerOff();
    void folderThatCannotBeMade();
    void missingFFmpeg();
    void closeAfterConversionKeepsMinimisedMainWindow();
    void batAndShellScript();
    void progressSettingsKeptOnClose();
    void finishedNoticeWhileAway();
    void twoAtOnceShowEachRunningFile();
    void screenshots();

private:
    QString dir(const QString &name);
    // One temporary directory for every test, removed with the test object; every clip, output and
    // app folder lives inside it.
    QTemporaryDir m_tmp;
    // A short clip with mpeg4 video and aac audio, made once in initTestCase and copied by most
    // tests.
    QString m_clip;
};

// Runs once before the tests; if the clip cannot be made this fails, and QtTest then runs none of
// the test functions.
void TestConvertFromWindow::initTestCase()
{
    qRegisterMetaType<TBatchResult>();
    m_clip = m_tmp.filePath(u"clip.mp4"_s);
    QVERIFY(testsupport::makeMedia(m_clip, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s}));
}

// mkpath also succeeds on an existing folder; each test passes its own name, so outputs never
// meet.
QString TestConvertFromWindow::dir(const QString &name)
{
    const QString d = m_tmp.filePath(name);
    QDir().mkpath(d);
    return d;
}

// Three rows where the middle one is not a video: the batch goes on past the failure and counts
// one error.
void TestConvertFromWindow::batchWithOneFailure()
{
    const QString d = dir(u"three"_s);
    const QStringList files = {d + u"/a.mp4"_s, d + u"/b.mp4"_s, d + u"/c.mp4"_s};
    QVERIFY(QFile::copy(m_clip, files[0]));
    QVERIFY(QFile::copy(m_clip, files[2]));
    // Plain text under a video name, so the encoder fails on it.
    QFile bad(files[1]);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a video");
    bad.close();

    TFixture fx(m_tmp.filePath(u"app1"_s));
    fx.add(files);
    // Each row's status history starts with its status before the batch; the lambda below adds a
    // status only when it differs from the last one, so repeated dataChanged signals give e.g.
    // [Ready, Converting, Done].
    QStringList statuses[3] = {{fx.status(0)}, {fx.status(1)}, {fx.status(2)}};
    connect(fx.main->fileListModel(), &QAbstractItemModel::dataChanged, fx.main.get(), [&] {
        for (int r = 0; r < 3; ++r)
            if (statuses[r].last() != fx.status(r))
                statuses[r] << fx.status(r);
    });
    QStringList titles;
    // Every caption the main window takes during the batch, to check the progress shown in it.
    connect(fx.main.get(), &QWidget::windowTitleChanged, fx.main.get(), [&](const QString &t) { titles << t; });
    bool disabledDuringBatch = false;
    // Overwritten on each row status, so the check below sees the action's state at the last
    // status of the batch.
    connect(&fx.conversion->engine(), &TBatchEngine::rowStatus, fx.main.get(),
            [&] { disabledDuringBatch = !fx.main->action(u"actConvert"_s)->isEnabled(); });

    // Triggered through the action, as the menu or toolbar would.
    const TBatchResult result = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
    QCOMPARE(result.Errors, 1);
    QCOMPARE(statuses[0], (QStringList{u"Ready"_s, u"Converting"_s, u"Done"_s}));
    // The failed row has three entries as well: Ready, Converting, and an error status with a
    // number, checked by pattern next.
    QCOMPARE(statuses[1].size(), 3);
    QCOMPARE(statuses[1].at(1), u"Converting"_s);
    QVERIFY2(QRegularExpression(u"^Error \\(\\d+\\)$"_s).match(fx.status(1)).hasMatch(), qPrintable(fx.status(1)));
    QCOMPARE(statuses[2], (QStringList{u"Ready"_s, u"Converting"_s, u"Done"_s}));
    const TAppParams &p = fx.main->appParams();
    // Row colours come from the params' ColorOK and ColorError through WindowsColor.
    QCOMPARE(fx.main->fileListModel()->row(0).StatusColor, WindowsColor(p.ColorOK));
    QCOMPARE(fx.main->fileListModel()->row(1).StatusColor, WindowsColor(p.ColorError));
    QVERIFY(QFileInfo(d + u"/a.avi"_s).size() > 0);
    // The failed file leaves no output under its final name.
    QVERIFY(!QFile::exists(d + u"/b.avi"_s));
    // The codec name of the first video stream of the output.
    QCOMPARE(testsupport::probe(d + u"/c.avi"_s, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);

    TFormErrors *errors = fx.conversion->formErrors();
    QVERIFY(errors->isVisible());
    // The error window's caption carries the error count, and the log numbers each error.
    QCOMPARE(errors->windowTitle(), u"Errors (1)"_s);
    const QString log = errors->view()->toPlainText();
    QVERIFY(log.contains(u"\nError # 1\n"_s));
    QVERIFY(!log.contains(u"Error # 2"_s));
    QVERIFY(log.contains(u"Input file: \""_s + files[1] + u'"'));

    QVERIFY(disabledDuringBatch);
    QVERIFY(fx.main->action(u"actConvert"_s)->isEnabled());
    // During the batch the caption shows the finished row, the total and the percent; afterwards
    // it is AppCaption() again.
    QVERIFY(titles.contains(u"(1/3) 100 % - Halvex"_s));
    QVERIFY(titles.contains(u"(3/3) 100 % - Halvex"_s));
    QCOMPARE(fx.main->windowTitle(), AppCaption());
    QVERIFY(!fx.conversion->formProgress()->isVisible()); // "Close after conversion"
    QCOMPARE(fx.conversion->formProgress()->windowTitle(), u"Conversion"_s);
}

void TestConvertFromWindow::abortAsksAboutPartialFile()
{
    const QString d = dir(u"long"_s);
    const QString input = d + u"/long.mp4"_s;
    // 240 s of media, so the encoder is still running when the abort is clicked.
    QVERIFY(testsupport::makeMedia(input, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 240.0));
    TFixture fx(m_tmp.filePath(u"app2"_s));
    fx.add({input});
    // Abort as soon as the encoder reports progress.
    connect(&fx.conversion->engine(), &TBatchEngine::progressChanged, fx.main.get(), [&](int percent) {
        // Only once the encoder has reported progress, so a partly written file exists to be asked
        // about.
        if (percent > 0)
            fx.conversion->formProgress()->findChild<QPushButton *>(u"btnAbort"_s)->click();
    });
    // The controller's slot is called directly instead of through the action.
    const TBatchResult result = fx.run([&] { fx.conversion->actConvertExecute(); });
    QVERIFY(result.Aborted);
    QCOMPARE(fx.status(0), u"Aborted"_s);
    QCOMPARE(fx.services.questions.size(), 1);
    // The partly written file is asked about under its temporary name; the final name never held it.
    const QString question = fx.services.questions.first();
    QVERIFY(question.startsWith(u"The conversion has been aborted."_s));
    // The partial file's path is the question's last line.
    const QString partial = question.mid(question.lastIndexOf(u'\n') + 1);
    QVERIFY2(partial.startsWith(d + u"/long.halvex-part-"_s) && partial.endsWith(u".avi"_s), qPrintable(partial));
    QVERIFY(!QFile::exists(d + u"/long.avi"_s));
    // Asked above the progress window, which stays on top of the main window.
    QCOMPARE(fx.services.questionOwners.first(), static_cast<QWidget *>(fx.conversion->formProgress()));
    // An abort is not counted as an error.
    QCOMPARE(result.Errors, 0);
}

// Two files converting at once: the button shows at once that the abort is under way, both partly
// written files are named in one question, and the batch's figures end as aborted, not with a time left.
void TestConvertFromWindow::abortOfTwoRunningFilesAsksOnce()
{
    const QString d = dir(u"two-aborted"_s);
    const QStringList files = {d + u"/a.mp4"_s, d + u"/b.mp4"_s};
    for (const QString &f : files)
        QVERIFY(testsupport::makeMedia(f, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 240.0));
    TFixture fx(m_tmp.filePath(u"app-two-aborted"_s));
    // Two jobs at a time, so both files convert together and one abort meets two running encoders.
    fx.main->appParams().ConversionJobs = 2;
    fx.add(files);
    TFormProgress *progress = fx.conversion->formProgress();
    auto *abort = progress->findChild<QPushButton *>(u"btnAbort"_s);
    // Rows that have reported progress above zero; the abort is clicked once, when both are
    // running.
    QSet<int> running;
    bool clicked = false;
    QString textAfterClick;
    bool enabledAfterClick = true;
    connect(&fx.conversion->presenter(), &TBatchPresenter::jobProgress, fx.main.get(),
            [&](int row, const QString &, int percent) {
                if (percent > 0)
                    running.insert(row);
                if (running.size() == 2 && !clicked) {
                    clicked = true;
                    abort->click();
                    // Read straight after the click, before control returns to the event loop, so
                    // the button must change at once.
                    textAfterClick = abort->text();
                    enabledAfterClick = abort->isEnabled();
                }
            });
    const TBatchResult result = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
    QVERIFY(clicked);
    QCOMPARE(textAfterClick, fx.main->strings().Progress.Aborting);
    QVERIFY(!enabledAfterClick);
    QVERIFY(result.Aborted);
    QCOMPARE(fx.status(0), u"Aborted"_s);
    QCOMPARE(fx.status(1), u"Aborted"_s);
    // One question names both partial files, one per line.
    QCOMPARE(fx.services.questions.size(), 1);
    const QStringList named = fx.services.questions.first().split(u'\n');
    // Each input's partial file must start some line of that question.
    for (const QString &stem : QStringList{d + u"/a.halvex-part-"_s, d + u"/b.halvex-part-"_s}) {
        QVERIFY2(std::any_of(named.cbegin(), named.cend(), [&](const QString &l) { return l.startsWith(stem); }),
                 qPrintable(fx.services.questions.first()));
    }
    // The answer was yes: no partial file is left.
    const QStringList left = QDir(d).entryList({u"*.avi"_s}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
    // The window is ready for the next batch, and its figures say how this one ended.
    QVERIFY(abort->isEnabled());
    // After the batch the abort button becomes the close button again, with its text from the main
    // strings.
    QCOMPARE(abort->text(), fx.main->strings().Main.Close);
    const QString times = progress->findChild<QLabel *>(u"lblBatchTimes"_s)->text();
    // The batch figures begin with the aborted word and no longer show a time left.
    QVERIFY2(times.startsWith(fx.main->strings().Main.Aborted), qPrintable(times));
    QVERIFY2(!times.contains(u"Left"_s), qPrintable(times));
}

void TestConvertFromWindow::closingTheMainWindowAbortsFirst()
{
    // Closing the program during a batch must not leave a half-written file behind unasked.
    const QString d = dir(u"closing"_s);
    const QString input = d + u"/long.mp4"_s;
    QVERIFY(testsupport::makeMedia(input, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 240.0));
    TFixture fx(m_tmp.filePath(u"app10"_s));
    fx.add({input});
    bool closed = false;
    connect(&fx.conversion->engine(), &TBatchEngine::progressChanged, fx.main.get(), [&](int percent) {
        if (percent > 0 && !closed) {
            closed = true;
            // close() returns false because the window refuses the close while converting; it
            // stays visible.
            QVERIFY(!fx.main->close()); // refused while the batch runs
            QVERIFY(fx.main->isVisible());
        }
    });
    const TBatchResult result = fx.run([&] { fx.conversion->actConvertExecute(); });
    QVERIFY(result.Aborted);
    QCOMPARE(fx.status(0), u"Aborted"_s);
    // The close leads to the abort and its one question, answered yes, so no output is left.
    QCOMPARE(fx.services.questions.size(), 1);
    QVERIFY(!QFile::exists(d + u"/long.avi"_s));
    // Once the batch has ended the window closes on its own.
    QTRY_VERIFY_WITH_TIMEOUT(!fx.main->isVisible(), 10000); // and then it closes
}

// Convert over rows converted before in this session asks first: no leaves them out, yes converts
// them again (into renamed copies beside the first outputs).
void TestConvertFromWindow::convertAgainAsksFirst()
{
    const QString d = dir(u"again"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/first.mp4"_s));
    QVERIFY(QFile::copy(m_clip, d + u"/second.mp4"_s));
    TFixture fx(m_tmp.filePath(u"app-again"_s));
    fx.add({d + u"/first.mp4"_s});
    QAction *convert = fx.main->action(u"actConvert"_s);
    // The first conversion asks nothing, since no row had been converted before.
    QCOMPARE(fx.run([&] { convert->trigger(); }).Converted, 1);
    QVERIFY(fx.services.questions.isEmpty());

    fx.add({d + u"/second.mp4"_s});
    // No to the next question: the row converted before is left out and only the new one converts.
    fx.services.answer = false;
    TBatchResult result = fx.run([&] { convert->trigger(); });
    QCOMPARE(fx.services.questions.size(), 1);
    QVERIFY2(fx.services.questions.first().startsWith(u"1 of the checked files"_s),
             qPrintable(fx.services.questions.first()));
    QCOMPARE(result.Converted, 1);
    QVERIFY(QFile::exists(d + u"/second.avi"_s));
    // No renamed copy of the first output, since that row was skipped.
    QVERIFY(!QFile::exists(d + u"/first_001.avi"_s));
    QCOMPARE(fx.main->fileListModel()->checkedCount(), 2); // the check marks stay as they were

    // Both converted now; no to both starts nothing.
    QSignalSpy started(&fx.conversion->presenter(), &TBatchPresenter::busyChanged);
    // Triggered without run(): with both rows left out no batch starts, so there would be no
    // batchFinished to wait for.
    convert->trigger();
    QCOMPARE(fx.services.questions.size(), 2);
    QVERIFY(fx.services.questions.last().startsWith(u"2 of the checked files"_s));
    QVERIFY(started.isEmpty());

    fx.services.answer = true;
    // Yes: both rows convert again, and the existing outputs make the new ones take the _001
    // names.
    result = fx.run([&] { convert->trigger(); });
    QCOMPARE(fx.services.questions.size(), 3);
    QCOMPARE(result.Converted, 2);
    QVERIFY(QFile::exists(d + u"/first_001.avi"_s));
    QVERIFY(QFile::exists(d + u"/second_001.avi"_s));
}

void TestConvertFromWindow::summaryStaysUntilTheNextAction_data()
{
    QTest::addColumn<bool>("closeAfterConversion");
    // The summary is checked once with the progress window closed after the batch and once with it
    // left open.
    QTest::newRow("progress window closes") << true;
    QTest::newRow("progress window stays") << false;
}

// The end of a batch stays in the main window, with or without the progress window, until the list changes.
void TestConvertFromWindow::summaryStaysUntilTheNextAction()
{
    QFETCH(bool, closeAfterConversion);
    const QString d = dir(closeAfterConversion ? u"summary-closes"_s : u"summary-stays"_s);
    const QString out = dir(closeAfterConversion ? u"summary-closes-out"_s : u"summary-stays-out"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/good.mp4"_s));
    QFile bad(d + u"/bad.mp4"_s);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a video");
    bad.close();
    TFixture fx(m_tmp.filePath(closeAfterConversion ? u"app-summary-1"_s : u"app-summary-2"_s));
    // An output folder is chosen so the summary's open-folder button has a known target.
    fx.main->findChild<QRadioButton *>(u"rbOutDir"_s)->setChecked(true);
    fx.main->findChild<QLineEdit *>(u"edOutDir"_s)->setText(out);
    fx.conversion->formProgress()
        ->findChild<QCheckBox *>(u"chCloseAfterConversion"_s)
        ->setChecked(closeAfterConversion);
    fx.add({d + u"/good.mp4"_s, d + u"/bad.mp4"_s});
    auto *summary = fx.main->findChild<QFrame *>(u"pnBatchSummary"_s);
    QVERIFY(summary);
    QVERIFY(!summary->isVisible());

    const TBatchResult result = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
    QCOMPARE(result.Converted, 1);
    QCOMPARE(fx.conversion->formProgress()->isVisible(), !closeAfterConversion);
    QVERIFY(summary->isVisible());
    const QString text = summary->findChild<QLabel *>(u"lblBatchSummary"_s)->text();
    for (const char *part : {"Conversion finished", "Converted: 1", "Failed: 1", "Skipped: 0", "Time: 0:"})
        QVERIFY2(text.contains(QLatin1StringView(part)), qPrintable(text));
    summary->findChild<QPushButton *>(u"btnOpenOutputFolder"_s)->click();
    // The button opens the output folder through the services as a local file URL.
    QCOMPARE(fx.services.opened, QList<QUrl>{QUrl::fromLocalFile(out)});

    // Still there after the main window was used otherwise; gone when the list changes.
    fx.main->action(u"actCheckAll"_s)->trigger();
    QVERIFY(summary->isVisible());
    // The main window gets the recorded services too, so the removal question is answered yes
    // without a dialog.
    fx.main->setServices(&fx.services);
    fx.main->action(u"actRemoveChecked"_s)->trigger(); // every row: asked first, and yes
    QCOMPARE(fx.main->fileListModel()->rowCount(), 0);
    // Emptying the list hides the summary.
    QVERIFY(!summary->isVisible());
}

void TestConvertFromWindow::hiddenOutputAndPowerOff()
{
    const QString d = dir(u"hidden"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/h.mp4"_s));
    TFixture fx(m_tmp.filePath(u"app3"_s));
    fx.add({d + u"/h.mp4"_s});
    fx.conversion->formProgress()->findChild<QCheckBox *>(u"chHideEncoderOutput"_s)->setChecked(true);
    // The progress window stays open so its memo can be read after the batch.
    fx.conversion->formProgress()->findChild<QCheckBox *>(u"chCloseAfterConversion"_s)->setChecked(false);
    fx.main->findChild<QComboBox *>(u"cbAfterConversion"_s)->setCurrentIndex(2);
    auto *memo = fx.conversion->formProgress()->findChild<QPlainTextEdit *>(u"me"_s);
    QStringList memoTexts;
    // Every non-empty text of the memo, in order; clearing it is not recorded.
    connect(memo, &QPlainTextEdit::textChanged, fx.main.get(), [&] {
        if (!memo->toPlainText().isEmpty())
            memoTexts << memo->toPlainText();
    });

    fx.run([&] { fx.conversion->actConvertExecute(); });
    QVERIFY(!memoTexts.isEmpty());
    // With encoder output hidden, the memo first shows only a wait message.
    QCOMPARE(memoTexts.first(), u"Please wait..."_s);
    // The end of the encoder's output still reaches the memo once the file is done.
    QVERIFY(memoTexts.last().contains(u"muxing overhead"_s));
    QVERIFY(fx.conversion->formProgress()->isVisible());
    // One power-off request was made through the services.
    QCOMPARE(fx.services.powerOffs, 1);
    // The main window goes away after the power-off request.
    QTRY_VERIFY(!fx.main->isVisible());
}

void TestConvertFromWindow::folderThatCannotBeMade()
{
    const QString d = dir(u"nofolder"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/n.mp4"_s));
    // A plain file named "file", so no folder can be made under d/file.
    QFile blocker(d + u"/file"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFixture fx(m_tmp.filePath(u"app4"_s));
    fx.add({d + u"/n.mp4"_s});
    fx.main->findChild<QRadioButton *>(u"rbOutDir"_s)->setChecked(true);
    fx.main->findChild<QLineEdit *>(u"edOutDir"_s)->setText(d + u"/file/sub"_s);

    const TBatchResult result = fx.run([&] { fx.conversion->actConvertExecute(); });
    // The batch stops before converting instead of ending as aborted.
    QVERIFY(result.Stopped);
    // Exact warning text, with the folder that could not be made.
    QCOMPARE(fx.services.warnings, QStringList{u"Couldn't create directory \""_s + d + u"/file/sub\" !"_s});
    QVERIFY(fx.main->action(u"actConvert"_s)->isEnabled());
}

void TestConvertFromWindow::missingFFmpeg()
{
    const QString d = dir(u"notool"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/t.mp4"_s));
    // No tool anywhere: a configured path that is not there, no tools folder, nothing on the search path.
    const QByteArray path = qgetenv("PATH");
    const QString emptyPath = dir(u"notool-path"_s);
    qputenv("PATH", QFile::encodeName(emptyPath));
    // Restores PATH when the test function returns in any way, including an early return from a
    // failed check.
    struct TRestorePath {
        QByteArray path;
        ~TRestorePath() { qputenv("PATH", path); }
    } restore{path};
    TFixture fx(m_tmp.filePath(u"app8"_s));
    TAppParams &p = fx.main->appParams();
    // A configured tool path that does not exist, no tools folder and no portable mode leave
    // nowhere to find the encoder.
    p.ffmpeg = d + u"/missing/ffmpeg"_s;
    p.ToolsDir.clear();
    p.Portable = false;
    fx.add({d + u"/t.mp4"_s});

    const TBatchResult result = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
    QVERIFY(result.Stopped);
    QCOMPARE(fx.services.warnings.size(), 1);
    const QString &message = fx.services.warnings.first();
    QVERIFY2(message.startsWith(u"Could not find FFmpeg encoder!\n\n"_s), qPrintable(message));
    QVERIFY2(message.contains(u"archive (Halvex.zip)"_s) && message.contains(u"version of Halvex from"_s),
             qPrintable(message));
    // Nothing started: the progress window never opened and the row is still Ready.
    QVERIFY(!fx.conversion->formProgress()->isVisible());
    QCOMPARE(fx.status(0), u"Ready"_s);
    QVERIFY(fx.main->action(u"actConvert"_s)->isEnabled());
}

// "Close after conversion" hides the progress window; a main window that the user had minimised (from
// maximised) is minimised and maximised as before.
void TestConvertFromWindow::closeAfterConversionKeepsMinimisedMainWindow()
{
    const QString d = dir(u"minimised"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/m.mp4"_s));
    TFixture fx(m_tmp.filePath(u"app9"_s));
    fx.add({d + u"/m.mp4"_s});
    // "Close after conversion" is on by default.
    QVERIFY(fx.conversion->formProgress()->closeAfterConversion());
    // Both flags at once: a maximised window that was then minimised.
    fx.main->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    bool progressShown = false;
    // True if the progress window was visible at any row status during the batch.
    connect(&fx.conversion->engine(), &TBatchEngine::rowStatus, fx.main.get(),
            [&] { progressShown |= fx.conversion->formProgress()->isVisible(); });

    const TBatchResult result = fx.run([&] { fx.conversion->actConvertExecute(); });
    QCOMPARE(result.Converted, 1);
    QVERIFY(progressShown);
    QVERIFY(!fx.conversion->formProgress()->isVisible());
    QVERIFY(fx.main->isVisible());
    // The window keeps both flags after the progress window closes.
    QCOMPARE(fx.main->windowState(), Qt::WindowMaximized | Qt::WindowMinimized);
}

void TestConvertFromWindow::batAndShellScript()
{
    const QString d = dir(u"scripts"_s);
    // Names with a space, a quote, a dollar sign, a semicolon and backticks, which the shell
    // script must quote.
    const QStringList files = {d + u"/one two.mp4"_s, d + u"/it's $HOME; `x`.mp4"_s};
    for (const QString &f : files)
        QVERIFY(QFile::copy(m_clip, f));
    TFixture fx(m_tmp.filePath(u"app5"_s));
    fx.add(files);

    // "Save shell script..." sits beside "Save BAT file..." in the menu.
    QAction *saveBat = fx.main->action(u"actSaveBat"_s);
    QAction *saveShell = fx.conversion->saveShellScriptAction();
    bool besideBat = false;
    // Every menu and widget that holds actSaveBat; besideBat turns true if any menu lists the
    // shell action directly after it.
    const QList<QObject *> places = saveBat->associatedObjects();
    for (QObject *place : places) {
        if (auto *menu = qobject_cast<QMenu *>(place)) {
            const QList<QAction *> items = menu->actions();
            besideBat |= items.indexOf(saveShell) == items.indexOf(saveBat) + 1;
        }
    }
    QVERIFY(besideBat);

    const QString bat = m_tmp.filePath(u"convert.bat"_s);
    // A name without extension is chosen; the batch file is then expected at convert.bat.
    fx.services.fileToChoose = m_tmp.filePath(u"convert"_s); // the extension comes from the file type
    fx.run([&] { saveBat->trigger(); });
    // ReadLines expects CR LF line ends, as in a Windows batch file.
    const QStringList lines = ReadLines(bat);
    QVERIFY(lines.size() > 10);
    QCOMPARE(lines.first(), u"@echo off"_s);
    QVERIFY(lines.at(1).startsWith(u"set ffmpeg=\""_s));
    QVERIFY(lines.at(2).startsWith(u"set VCodec="_s));
    // Each file's block starts with a marker line of 33 slashes either side of its number.
    QVERIFY(lines.contains(u"rem " + QString(33, u'/') + u" file 1 "_s + QString(33, u'/')));
    QVERIFY(lines.contains(u"rem " + QString(33, u'/') + u" file 2 "_s + QString(33, u'/')));
    // The exact command for the first file, built from the variables the file sets at its top.
    const QString command = u"%ffmpeg% -y -i \""_s + files[0] +
                            u"\" %VCodec% %VParams% %ACodec% %AParams% %AdvParams% %AddParams% \""_s + d +
                            u"/one two.avi\""_s;
    QVERIFY(lines.contains(command));
    // The file ends with an empty line and a pause.
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{QString(), u"pause"_s}));
    // Writing a batch file converts nothing, so the row's status and colour stay as they were.
    QCOMPARE(fx.status(0), u"Ready"_s); // batch-file mode leaves the list alone
    QVERIFY(!fx.main->fileListModel()->row(0).StatusColor.isValid());

    // The same chosen name gives convert.sh for the shell script.
    const QString sh = m_tmp.filePath(u"convert.sh"_s);
    fx.run([&] { saveShell->trigger(); });
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    // Running the script converts both files; merged output is shown if it fails.
    shell.start(u"sh"_s, {sh});
    QVERIFY(shell.waitForFinished(120000));
    QVERIFY2(shell.exitCode() == 0, shell.readAll().constData());
    QCOMPARE(testsupport::probe(d + u"/one two.avi"_s, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
    // The second output exists under its literal name, so $HOME and the backticks were not
    // expanded by the shell.
    QCOMPARE(testsupport::probe(d + u"/it's $HOME; `x`.avi"_s, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
}

void TestConvertFromWindow::progressSettingsKeptOnClose()
{
    const QString appDir = m_tmp.filePath(u"app7"_s);
    {
        // Inside a block so this fixture, its window and its controller are gone before the second
        // one is made.
        TFixture fx(appDir, true);
        TFormProgress *progress = fx.conversion->formProgress();
        progress->findChild<QCheckBox *>(u"chHideEncoderOutput"_s)->setChecked(true);
        progress->findChild<QCheckBox *>(u"chCloseAfterConversion"_s)->setChecked(false);
        // Its size is saved with the two check boxes.
        progress->resize(700, 420);
        fx.main->close();
    }
    const QString ini = appDir + u"/halvex.ini"_s;
    QVERIFY(QFile::exists(ini));
    // A new fixture on the same app folder, which must give the progress window the saved values.
    TFixture again(appDir, false);
    const TProgressSettings ps = again.conversion->formProgress()->progressSettings();
    QVERIFY(ps.DontShowEncoderOutput);
    QVERIFY(!ps.CloseAfterConversion);
    QCOMPARE(ps.Width, 700);
    QCOMPARE(ps.Height, 420);
}

// Not a test: with HALVEX_SCREENSHOT_DIR set, saves pictures of the four windows after a batch with
// one failure (run under a virtual X server for real window decorations and fonts).
// The user went elsewhere (the main window hidden in the tray): the end of the batch is told through the
// notice host with its figures; writing a batch file is no conversion and tells nothing.
void TestConvertFromWindow::finishedNoticeWhileAway()
{
    const QString d = dir(u"notice"_s);
    const QStringList files = {d + u"/a.mp4"_s, d + u"/b.mp4"_s};
    QVERIFY(QFile::copy(m_clip, files[0]));
    QFile bad(files[1]);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("no video");
    bad.close();

    TFixture fx(m_tmp.filePath(u"app-notice"_s));
    TRecordingNotice notice;
    // Set before the batch so the notice at its end goes to the recorder.
    fx.conversion->setNoticeHost(&notice);
    fx.add(files);
    // Hidden, so the main window is not the active one when the batch ends.
    fx.main->hide();
    QVERIFY(!fx.main->isActiveWindow());
    fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
    QCOMPARE(notice.shown.size(), 1);
    // One notice with the title and the same counts as the summary, in one line.
    QVERIFY2(QRegularExpression(u"^Conversion finished \\| Converted: 1, Failed: 1, Skipped: 0, Time: \\d+:\\d\\d$"_s)
                 .match(notice.shown.first())
                 .hasMatch(),
             qPrintable(notice.shown.first()));

    fx.services.fileToChoose = d + u"/batch.bat"_s;
    fx.run([&] { fx.main->action(u"actSaveBat"_s)->trigger(); });
    // Still one notice: the batch file run added none.
    QCOMPARE(notice.shown.size(), 1);
}

// Two files at once from the window: each running row shows its own percentage, the progress window lists
// the running files, picking one shows its output, and the batch's bar reaches the end.
void TestConvertFromWindow::twoAtOnceShowEachRunningFile()
{
    const QString d = dir(u"twice"_s);
    const QStringList files = {d + u"/a.mp4"_s, d + u"/b.mp4"_s, d + u"/c.mp4"_s};
    for (const QString &f : files)
        QVERIFY(testsupport::makeMedia(f, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 3.0));
    TFixture fx(m_tmp.filePath(u"app-twice"_s));
    fx.main->appParams().ConversionJobs = 2;
    TConversionSettings s = fx.main->conversionSettings();
    // Each clip runs at clock pace, so both jobs are seen running at once.
    s.Advanced.AdditionalParams = {u"-filter:v realtime"_s}; // at the pace of the clock: both are seen running
    fx.main->setConversionSettings(s);
    fx.add(files);
    TFormProgress *progress = fx.conversion->formProgress();
    auto *list = progress->findChild<QTreeWidget *>(u"lvJobs"_s);
    QVERIFY(list);
    int mostLines = 0;
    QStringList percentStatuses;
    bool picked = false;
    connect(fx.main->fileListModel(), &QAbstractItemModel::dataChanged, fx.main.get(), [&] {
        for (int r = 0; r < 3; ++r) {
            const QString st = fx.status(r);
            // Running rows show a percentage, such as "Converting 37 %"; each distinct one is
            // kept.
            if (QRegularExpression(u"^Converting \\d+ %$"_s).match(st).hasMatch() && !percentStatuses.contains(st))
                percentStatuses << st;
        }
        // The most lines the progress window's job list held at any update.
        mostLines = std::max(mostLines, progress->jobLineCount());
        if (!picked && progress->jobLineCount() == 2) {
            picked = true;
            // Once two files run, the second line is picked, which shows that file's output.
            list->setCurrentItem(list->topLevelItem(1));
        }
    });
    const TBatchResult result = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
    QCOMPARE(result.Converted, 3);
    QVERIFY(!list->isHidden());
    // Never more than two at once, since ConversionJobs is 2.
    QCOMPARE(mostLines, 2);
    QVERIFY(!percentStatuses.isEmpty());
    QVERIFY(picked);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(fx.status(r), u"Done"_s);
    QCOMPARE(progress->findChild<QProgressBar *>(u"pbBatch"_s)->value(), 100);
    // The job list is empty after the batch and the batch's bar reads 100.
    QCOMPARE(progress->jobLineCount(), 0);
}

void TestConvertFromWindow::screenshots()
{
    const QString out = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    // Only pictures, so without a folder to write them to there is nothing to do.
    if (out.isEmpty())
        QSKIP("HALVEX_SCREENSHOT_DIR not set");
    const QString d = dir(u"pictures"_s);
    QVERIFY(QFile::copy(m_clip, d + u"/holiday.mp4"_s));
    QFile bad(d + u"/broken.mp4"_s);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a video");
    bad.close();
    QVERIFY(testsupport::makeMedia(d + u"/long.mp4"_s, {u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"mp2"_s}, 120.0));
    TFixture fx(m_tmp.filePath(u"app6"_s));
    // A long 2-pass batch first, so a picture can be taken while it runs; it is then aborted.
    fx.add({d + u"/long.mp4"_s});
    // During a run: the status line with its boxes; then aborted.
    bool grabbed = false;
    connect(&fx.conversion->engine(), &TBatchEngine::progressChanged, fx.main.get(), [&](int percent) {
        if (percent <= 0 || grabbed)
            return;
        grabbed = true;
        // Delayed 100 ms after the first progress, so the window has updated before it is grabbed.
        QTimer::singleShot(100, fx.main.get(), [&] {
            QVERIFY(fx.conversion->formProgress()->grab().save(out + u"/progress-running.png"_s));
            fx.conversion->engine().abort();
        });
    });
    TConversionSettings s = fx.main->conversionSettings();
    s.Avi.Video2Pass = true;
    fx.main->setConversionSettings(s);
    fx.run([&] { fx.conversion->actConvertExecute(); });
    // The list is cleared so the next batch has only the good and the broken file.
    fx.main->fileListModel()->clear();
    s.Avi.Video2Pass = false;
    fx.main->setConversionSettings(s);
    fx.add({d + u"/holiday.mp4"_s, d + u"/broken.mp4"_s});
    fx.conversion->formProgress()->findChild<QCheckBox *>(u"chCloseAfterConversion"_s)->setChecked(false);
    // A batch with one failure, so the error window and the summary have something to show.
    fx.run([&] { fx.conversion->actConvertExecute(); });
    // A short wait lets the windows repaint before they are grabbed.
    QTest::qWait(300);
    QVERIFY(fx.conversion->formProgress()->grab().save(out + u"/progress.png"_s));
    QVERIFY(fx.conversion->formErrors()->grab().save(out + u"/errors.png"_s));
    QVERIFY(fx.main->grab().save(out + u"/main-summary.png"_s));

    TAppParams &params = fx.main->appParams();
    TFormCmdLine cmd(params, fx.main->strings());
    QSignalSpy shown(&cmd, &TFormCmdLine::textShown);
    TCmdLineRequest request;
    request.Settings = fx.main->conversionSettings();
    request.Settings.Avi.Video2Pass = true;
    request.InputFile = d + u"/holiday.mp4"_s;
    cmd.ShowCommandLine(request);
    // Waits for the command line to be shown before the picture.
    QVERIFY(shown.wait(30000));
    QTest::qWait(300);
    QVERIFY(cmd.grab().save(out + u"/cmdline.png"_s));

    TFormFileInfo info(params, fx.main->strings());
    info.show();
    QSignalSpy filled(&info, &TFormFileInfo::filled);
    info.ShowFile(d + u"/holiday.mp4"_s);
    // Waits until the file information is filled in before the picture.
    QVERIFY(filled.wait(30000));
    QTest::qWait(300);
    QVERIFY(info.grab().save(out + u"/fileinfo.png"_s));
}

QTEST_MAIN(TestConvertFromWindow)
#include "tst_convert_from_window.moc"
