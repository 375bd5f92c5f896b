// Converting from the window on other machines: the logins typed into the options window, the batch run
// through two logins to an SSH server on 127.0.0.1 (each with a home of its own), its rows, progress
// window and error log, the abort, a batch that no machine can take, and the job file of a shell script.
#include "core/remote/remote_batch.h"
#include "gui/app/app_windows.h"
#include "gui/conversion/conversion_controller.h"
#include "gui/conversion/form_errors.h"
#include "gui/conversion/form_progress.h"
#include "gui/conversion/ui_services.h"
#include "gui/windows/form_options.h"
#include "support/ssh_server.h"
#include "support/test_media.h"
#include "support/test_system.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::SshServer;

namespace {

// Records each warning, error and question the controller raises instead of showing a dialog, so
// the tests can compare them afterwards; every question is answered yes, the save dialog returns
// whatever `fileToChoose` holds, and a power-off only bumps a counter.
struct TRecordingServices final : TUiServices {
    QStringList warnings, errors, questions;
    QString fileToChoose;
    int powerOffs = 0;
    void warning(QWidget *, const QString &text) override { warnings << text; }
    void error(QWidget *, const QString &text) override { errors << text; }
    bool question(QWidget *, const QString &text) override
    {
        questions << text;
        // Always yes, so any overwrite or confirm prompt lets the batch go on; the abort test
        // still expects none to be asked.
        return true;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *) override
    {
        return fileToChoose;
    }
    bool powerOff() override
    {
        ++powerOffs;
        return true;
    }
};

// The program's windows, the files listed and the outputs going to `outDir`.
struct TFixture {
    std::unique_ptr<TAppWindows> windows;
    TFormMain *main = nullptr;
    TConversionController *conversion = nullptr;
    TFormOptions *options = nullptr;
    TRecordingServices services;

    // Builds the windows from options that neither load settings nor save on close, then hooks in
    // the recording services before any conversion can start.
    TFixture(const QString &appDir, const QStringList &files, const QString &outDir)
    {
        TFormMainOptions o;
        o.AppDir = appDir;
        QDir().mkpath(appDir);
        o.LoadSettings = false;
        o.SaveOnClose = false;
        windows = std::make_unique<TAppWindows>(o);
        main = &windows->main();
        // Set before the files are added below, so `AddToList` runs with it already in place.
        main->appParams().FileAnalysis = TFileAnalysis::faNone;
        conversion = main->findChild<TConversionController *>();
        conversion->setServices(&services);
        options = main->findChild<TFormOptions *>(u"FormOptions"_s);
        TConversionSettings s = main->conversionSettings();
        // The MPEG-4 video codec set here is what `convertsOnTwoMachines` later finds in each
        // output with the probe.
        s.Avi.VideoCodec = vcMpeg4;
        main->setConversionSettings(s);
        main->show();
        for (const QString &f : files)
            main->AddToList(f);
        // Adding files can still be going on after `AddToList` returns; the wait of up to 60 s
        // keeps a batch from starting on a half-filled list.
        QTRY_VERIFY_WITH_TIMEOUT(!main->isAddingFiles(), 60000);
        main->findChild<QRadioButton *>(u"rbOutDir"_s)->setChecked(true);
        main->findChild<QLineEdit *>(u"edOutDir"_s)->setText(outDir);
    }
    // Types the logins into the options window, as the user does.
    void typeLogins(const QStringList &lines)
    {
        // Opening the window through its action, not by showing the widget, goes the same way as a
        // user's click.
        main->action(u"actShowOptions"_s)->trigger();
        QTRY_VERIFY(options->isVisible());
        options->findChild<QPlainTextEdit *>(u"edSshLogins"_s)->setPlainText(lines.join(u'\n'));
    }
    QString refusal() const
    {
        auto *l = options->findChild<QLabel *>(u"lblSshLoginsError"_s);
        // `isVisibleTo` judges the label against the options window alone, so a refusal still
        // reads as present while that window is hidden.
        return l->isVisibleTo(options) ? l->text() : QString();
    }
    QString status(int row) const { return main->fileListModel()->row(row).Status; }
    TBatchResult run(const std::function<void()> &start)
    {
        // The spy exists before `start` runs, so a `batchFinished` emitted during `start` itself
        // is not missed.
        QSignalSpy done(conversion, &TConversionController::batchFinished);
        start();
        // Waits up to 600000 ms (ten minutes); `qFatal` ends the whole test program rather than
        // just this test.
        if (!done.wait(600000))
            qFatal("the batch did not end");
        // The first emission's first argument is the batch result.
        return done.first().first().value<TBatchResult>();
    }
};

} // namespace

// Lets `value<TBatchResult>()` pull the result out of the spy's QVariant.
Q_DECLARE_METATYPE(TBatchResult)

class TestConvertOnMachines : public QObject
{
    Q_OBJECT
private:
    SshServer m_ssh;
    QTemporaryDir m_tmp;
    QStringList m_clips;
    QString m_broken;
    // True only when every tool was found and the SSH server started; each remote test skips
    // otherwise.
    bool m_machines = false;
    // Holds the skip message.
    QString m_noMachinesReason;

    QStringList twoMachines() const
    {
        // The `1/` prefix gives each login one file at once; `0/` is refused in
        // `badLoginIsRefused`.
        return {u"1/"_s + m_ssh.login(SshServer::First), u"1/"_s + m_ssh.login(SshServer::Second)};
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<TBatchResult>();
        QVERIFY(m_tmp.isValid());
        QVERIFY(QDir().mkpath(m_tmp.filePath(u"in"_s)));
        // Both names hold a space, the second an apostrophe and a dollar sign as well.
        for (const QString &n : {u"first clip.mp4"_s, u"it's $second.mp4"_s}) {
            m_clips << m_tmp.filePath(u"in/"_s + n);
            QVERIFY(testsupport::makeMedia(m_clips.last()));
        }
        // A file of plain text with a video's extension, which the remote batch must report as an
        // error.
        m_broken = m_tmp.filePath(u"in/broken.mp4"_s);
        QFile f(m_broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a video");
        f.close();
        // Each missing tool overwrites the reason, so only the last missing one is named: with
        // `rsync` and `ffmpeg` both absent, the message says `ffmpeg`.
        for (const char *tool : {"parallel", "rsync", "ffmpeg", "ffprobe"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                m_noMachinesReason = u"%1 is not installed"_s.arg(QLatin1String(tool));
        }
        // The server is started only when no tool is missing; on failure `start` fills in the
        // reason, which then gets a prefix.
        if (m_noMachinesReason.isEmpty() && !m_ssh.start(&m_noMachinesReason))
            m_noMachinesReason.prepend(u"no SSH server for the test: "_s);
        m_machines = m_noMachinesReason.isEmpty();
    }

    void badLoginIsRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("password") << u"me:secret@render-1"_s << u"line 2: a password in a login is not supported"_s;
        QTest::newRow("shell code") << u"render-1;id"_s << u"line 2: "_s;
        QTest::newRow("slots") << u"0/render-1"_s << u"line 2: the number of files at once must be from 1 to 64"_s;
    }
    void badLoginIsRefused()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        TFixture fx(m_tmp.filePath(u"app-refuse"_s), {}, m_tmp.filePath(u"out-refuse"_s));
        // A valid list is taken as typed, with both the slot prefix and the `ssh -p` form kept in
        // the stored logins.
        fx.typeLogins({u"2/me@render-0"_s, u"ssh -p 2222 me@render-2"_s});
        QCOMPARE(fx.refusal(), QString());
        QCOMPARE(fx.main->sshLogins(), (QStringList{u"2/me@render-0"_s, u"ssh -p 2222 me@render-2"_s}));
        // The whole list is refused with the parser's reason; the machines in use stay as they were.
        fx.typeLogins({u"me@render-0"_s, line});
        QVERIFY2(fx.refusal().contains(reason), qPrintable(fx.refusal()));
        QCOMPARE(fx.main->sshLogins(), (QStringList{u"2/me@render-0"_s, u"ssh -p 2222 me@render-2"_s}));
        // Coming back to the window keeps the refused text for mending.
        fx.options->hide();
        fx.main->action(u"actShowOptions"_s)->trigger();
        QVERIFY(fx.options->findChild<QPlainTextEdit *>(u"edSshLogins"_s)->toPlainText().contains(line));
        QVERIFY(!fx.refusal().isEmpty());
        // An empty list converts on this machine alone again.
        fx.typeLogins({});
        QCOMPARE(fx.refusal(), QString());
        QCOMPARE(fx.main->sshLogins(), QStringList());
    }

    void convertsOnTwoMachines()
    {
        if (!m_machines)
            QSKIP(qPrintable(m_noMachinesReason));
        const QString out = m_tmp.filePath(u"out"_s);
        // Three rows: the two clips, then the broken file as row 2.
        TFixture fx(m_tmp.filePath(u"app-convert"_s), m_clips + QStringList{m_broken}, out);
        fx.typeLogins(twoMachines());
        QCOMPARE(fx.main->sshLogins().size(), 2);
        QSignalSpy progressShown(&fx.conversion->remoteBatch(), &TRemoteBatch::showProgressWindow);
        // Both spies sit on the remote batch, so they show the work went through the machines.
        QSignalSpy rowPercent(&fx.conversion->remoteBatch(), &TRemoteBatch::rowProgress);

        const TBatchResult r = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
        QVERIFY(!r.Aborted && !r.Stopped);
        // Two conversions and one error make up all three rows.
        QCOMPARE(r.Converted, 2);
        QCOMPARE(r.Errors, 1);
        const TAppStrings &strings = fx.main->strings();
        QCOMPARE(fx.status(0), strings.Main.Done);
        QCOMPARE(fx.status(1), strings.Main.Done);
        QCOMPARE(fx.status(2), strings.Main.Error);
        for (const QString &clip : std::as_const(m_clips)) {
            // The output takes the input's name up to its last dot, with `.avi` after it: "it's
            // $second.mp4" becomes "it's $second.avi".
            const QString output = out + u'/' + QFileInfo(clip).completeBaseName() + u".avi"_s;
            QCOMPARE(testsupport::probe(output, u"v:0"_s, u"codec_name"_s), u"mpeg4"_s);
        }
        // Counting hidden files too shows that nothing else, such as a leftover partial file,
        // stays in the output folder.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), m_clips.size());
        // One progress window for the whole batch, not one per machine or per file.
        QCOMPARE(progressShown.size(), 1);
        QVERIFY(!rowPercent.isEmpty());
        const QString memo = fx.conversion->formProgress()->findChild<QPlainTextEdit *>(u"me"_s)->toPlainText();
        QVERIFY2(memo.contains(u"Machine ready"_s), qPrintable(memo));
        // The failure is in the error log, which opened.
        QVERIFY(fx.conversion->formErrors()->isVisible());
        const QString log = fx.conversion->engine().ErrorLog().Text();
        QVERIFY2(log.contains(m_broken) && log.contains(u"ExitCode: "_s), qPrintable(log));
        QVERIFY(fx.main->action(u"actConvert"_s)->isEnabled());

        // No power-off after the first batch, which ended with an error.
        QCOMPARE(fx.services.powerOffs, 0);

        // Again without the broken file: the outputs are there now, and the new ones take free names; a
        // batch that converted everything runs the after-conversion action.
        fx.main->fileListModel()->setChecked({2}, false);
        fx.main->findChild<QComboBox *>(u"cbAfterConversion"_s)->setCurrentIndex(2);
        const TBatchResult again = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
        QCOMPARE(again.Converted, 2);
        QCOMPARE(again.Errors, 0);
        // Both outputs exist from the first batch, so each file is written under a new name and
        // marked as renamed.
        QCOMPARE(fx.status(0), strings.Main.OK_Renamed);
        QCOMPARE(fx.status(1), strings.Main.OK_Renamed);
        // Exactly one power-off call comes after this batch converted every checked file.
        QCOMPARE(fx.services.powerOffs, 1);
    }

    void abortEndsEveryEncoder()
    {
        if (!m_machines)
            QSKIP(qPrintable(m_noMachinesReason));
        // An hour at one frame a second, converted at 60: the encoder is busy until the abort. Its name
        // finds the processes that work on it, here and "there".
        const QString token = u"abort-%1"_s.arg(QRandomGenerator::global()->generate());
        const QString clip = m_tmp.filePath(u"in/"_s + token + u".mp4"_s);
        QVERIFY(testsupport::makeMedia(clip, {u"-map"_s, u"0:v"_s, u"-c:v"_s, u"mpeg4"_s}, 3600, u"160x120"_s, 1));
        const QString out = m_tmp.filePath(u"out-abort"_s);
        TFixture fx(m_tmp.filePath(u"app-abort"_s), {clip}, out);
        TConversionSettings s = fx.main->conversionSettings();
        s.Avi.VideoFPS = u"60"_s;
        fx.main->setConversionSettings(s);
        // A single machine with one slot, so the one encoder and its job folder are on `First`.
        fx.typeLogins({u"1/"_s + m_ssh.login(SshServer::First)});
        QSignalSpy percent(&fx.conversion->remoteBatch(), &TRemoteBatch::rowProgress);
        QSignalSpy done(fx.conversion, &TConversionController::batchFinished);
        fx.main->action(u"actConvert"_s)->trigger();
        // The first row percentage, within five minutes, shows encoding has begun before the
        // abort.
        QTRY_VERIFY_WITH_TIMEOUT(!percent.isEmpty(), 300000);
        // The processes have to exist first; otherwise their absence later would prove nothing.
        QVERIFY(!testsupport::processesWith(token.toUtf8()).isEmpty());

        fx.conversion->formProgress()->findChild<QPushButton *>(u"btnAbort"_s)->click();
        QVERIFY(done.wait(120000));
        QVERIFY(done.first().first().value<TBatchResult>().Aborted);
        QCOMPARE(fx.status(0), fx.main->strings().Main.Aborted);
        // The encoder processes may take a while to die; up to 60 s are allowed for them all.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::processesWith(token.toUtf8()).isEmpty(), 60000);
        // The aborted job leaves no job folder behind on the machine.
        QCOMPARE(m_ssh.jobFolders(SshServer::First), QStringList());
        // Outputs arrive whole or not at all: nothing partial to ask about or to find.
        QCOMPARE(fx.services.questions, QStringList());
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The abort must leave the input clip in place and not empty.
        QVERIFY(QFileInfo(clip).size() > 0);
        QVERIFY(fx.main->action(u"actConvert"_s)->isEnabled());
    }

    void noUsableMachine()
    {
        if (!m_machines)
            QSKIP(qPrintable(m_noMachinesReason));
        const QString out = m_tmp.filePath(u"out-none"_s);
        TFixture fx(m_tmp.filePath(u"app-none"_s), m_clips.mid(0, 1), out);
        const QString before = fx.status(0);
        // A login whose key the server does not know, so logging in fails without a password
        // prompt.
        fx.typeLogins({m_ssh.loginWithUnknownKey()});
        const TBatchResult r = fx.run([&] { fx.main->action(u"actConvert"_s)->trigger(); });
        // No machine could take the batch, so it stops and is not counted as aborted.
        QVERIFY(r.Stopped);
        QCOMPARE(fx.services.warnings, QStringList{u"No machine can convert this batch."_s});
        const QString memo = fx.conversion->formProgress()->findChild<QPlainTextEdit *>(u"me"_s)->toPlainText();
        QVERIFY2(memo.contains(u"cannot log in without a password"_s), qPrintable(memo));
        // The row's status is what it was before the run, and no output appears.
        QCOMPARE(fx.status(0), before);
        QVERIFY(!QFileInfo::exists(out) || QDir(out).isEmpty());
        QVERIFY(fx.main->action(u"actConvert"_s)->isEnabled());
    }

    void shellScriptRunsParallel()
    {
        if (!m_machines)
            QSKIP(qPrintable(m_noMachinesReason));
        const QString out = m_tmp.filePath(u"out-script"_s);
        TFixture fx(m_tmp.filePath(u"app-script"_s), m_clips, out);
        fx.typeLogins(twoMachines());
        // The save dialog returns this path as the script's file.
        fx.services.fileToChoose = m_tmp.filePath(u"machines.sh"_s);
        const QString before = fx.status(0);
        // Writing the script still ends with `batchFinished`, which `run` waits for.
        const TBatchResult r = fx.run([&] { fx.main->action(u"actSaveShellScript"_s)->trigger(); });
        QVERIFY(!r.Stopped);
        QFile script(fx.services.fileToChoose);
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QByteArray text = script.readAll();
        QVERIFY(text.contains("parallel") && text.contains("--sshlogin"));
        // The owner may run the script as it stands.
        QVERIFY(script.permissions() & QFile::ExeOwner);
        // Writing a script converts nothing and leaves the list as it was.
        QCOMPARE(fx.status(0), before);
        QVERIFY(!QFileInfo::exists(out) || QDir(out).isEmpty());
        QVERIFY(!fx.conversion->formProgress()->isVisible());
    }
};

// Expands to the test program's entry point; the `.moc` include is needed because the `Q_OBJECT`
// class lives in this `.cpp` file.
QTEST_MAIN(TestConvertOnMachines)
#include "tst_convert_on_machines.moc"
