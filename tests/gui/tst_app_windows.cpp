// The program's windows wired together: each main-window action reaches its window, and a language
// chosen in the options window reaches every window.
#include "core/conversion/error_log.h"
#include "core/localization/lang_ini_list.h"
#include "gui/app/app_windows.h"
#include "gui/conversion/form_cmd_line.h"
#include "gui/conversion/form_errors.h"
#include "gui/conversion/form_progress.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_view.h"
#include "gui/media/form_file_info.h"
#include "gui/windows/form_about.h"
#include "gui/windows/form_check_update.h"
#include "gui/windows/form_options.h"
#include "gui/windows/form_tools_info.h"
#include "support/test_media.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Answers yes to every question the main window asks through its services, so no dialog can block
// a test.
struct TYesServices final : TUiServices {
    bool question(QWidget *, const QString &) override { return true; }
};

// When each window last came to the front (shown or raised), as a running number.
struct StackingRecorder : QObject {
    // A window that was never brought to the front has no entry; value() then gives 0, which is
    // below any recorded number.
    QHash<QObject *, int> lastFront;
    int counter = 0;
    // Installed on the main window and the secondary ones. A show and a stacking-order change both
    // count as coming to the front, and each takes the next number, so a larger value means later.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange)
            lastFront[watched] = ++counter;
        // Returning false passes every event on to its window unchanged.
        return false;
    }
};
// The program with one clip on its list, shown, its questions answered with yes.
struct OneClipWindows {
    // Declared before windows, so the clip's directory outlives the windows that read it.
    QTemporaryDir tmp;
    QString clip;
    std::unique_ptr<TAppWindows> windows;
    TYesServices services;
    // Returns false when the clip cannot be made, so the caller's QVERIFY fails. The clip is
    // passed as a start argument, which puts it on the list from the start.
    bool make()
    {
        clip = tmp.path() + u"/clip.mkv"_s;
        if (!testsupport::makeMedia(clip))
            return false;
        TFormMainOptions o;
        o.AppDir = tmp.path();
        o.Arguments = {clip};
        o.SaveOnClose = false;
        windows = std::make_unique<TAppWindows>(o);
        // Set before show, so any question asked during the test reaches TYesServices.
        windows->main().setServices(&services);
        windows->main().show();
        return true;
    }
};
} // namespace

class TestAppWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actionsShowTheirWindows()
    {
        QTemporaryDir tmp;
        const QString clip = tmp.path() + u"/clip.mkv"_s;
        QVERIFY(testsupport::makeMedia(clip));
        TFormMainOptions o;
        o.AppDir = tmp.path();
        o.Arguments = {clip};
        o.SaveOnClose = false;
        TAppWindows windows(o);
        TFormMain &w = windows.main();
        w.show();
        // The start argument put the one clip on the list.
        QCOMPARE(w.fileListModel()->rowCount(), 1);

        w.action(u"actShowOptions"_s)->trigger();
        auto *options = w.findChild<TFormOptions *>();
        QVERIFY(options && options->isVisible());
        w.action(u"actAbout"_s)->trigger();
        auto *about = w.findChild<TFormAbout *>();
        QVERIFY(about && about->isVisible());

        // The file information window opens on the first row when nothing is selected.
        auto *info = w.findChild<TFormFileInfo *>();
        QVERIFY(info);
        // The spy is made before the trigger so the fill signal cannot be missed; wait allows 20 s
        // for the clip to be analysed.
        QSignalSpy filled(info, &TFormFileInfo::filled);
        w.action(u"actShowHideFileInfo"_s)->trigger();
        QVERIFY(info->isVisible());
        QVERIFY(filled.wait(20000));
        // No row was selected, so the window opened on the first row, which is the only clip.
        QCOMPARE(info->fileName(), clip);

        // Every secondary window stays on top whatever the main window does: showing the main window
        // again with its new style puts it in front, so each open secondary window must come to the
        // front after it.
        const QList<QWidget *> secondary{options,
                                         about,
                                         info,
                                         w.findChild<TFormCmdLine *>(),
                                         w.findChild<TFormToolsInfo *>(),
                                         w.findChild<TFormCheckUpdate *>()};
        StackingRecorder stacking;
        // The filter is installed only now, so opening the windows above is not recorded.
        w.installEventFilter(&stacking);
        for (QWidget *s : secondary)
            s->installEventFilter(&stacking);
        // Stay-on-top starts off: the first trigger turns it on and the second turns it off, and
        // after both changes the secondary windows must stay above.
        for (const bool onTop : {true, false}) {
            // Cleared each round, so only the events of this toggle are compared.
            stacking.lastFront.clear();
            w.action(u"actStayOnTop"_s)->trigger();
            QCOMPARE(bool(w.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
            // Changing the flags shows the main window again, and that must be recorded.
            QVERIFY(stacking.lastFront.contains(&w));
            for (QWidget *s : secondary) {
                QVERIFY2(s->windowFlags() & Qt::WindowStaysOnTopHint, s->metaObject()->className());
                // Hidden windows must still carry the flag, but they have no stacking order to
                // check.
                if (!s->isVisible())
                    continue;
                QVERIFY2(stacking.lastFront.value(s) > stacking.lastFront.value(&w), s->metaObject()->className());
            }
        }
        // Toggling twice must not have hidden any of the windows opened above.
        QVERIFY(options->isVisible() && about->isVisible() && info->isVisible());
        w.close();
    }

    // The command-line window shows the placeholders again once no file is selected, or none is left.
    // The machines typed into the options window are there again at the next start, in the options too.
    void machinesKeptAcrossAStart()
    {
        QTemporaryDir tmp;
        // Odd entries such as a bare colon must come back exactly as typed and in the same order.
        const QStringList logins = {u"2/user@host"_s, u":"_s, u"ssh -p 2222 user@other"_s};
        TFormMainOptions o;
        o.AppDir = tmp.path();
        {
            TAppWindows windows(o);
            TFormMain &w = windows.main();
            w.show();
            w.action(u"actShowOptions"_s)->trigger();
            auto *options = w.findChild<TFormOptions *>();
            QVERIFY(options);
            // Setting the text is enough: the main window takes the logins at once, without the
            // options window being closed.
            options->findChild<QPlainTextEdit *>(u"edSshLogins"_s)->setPlainText(logins.join(u'\n'));
            QCOMPARE(w.sshLogins(), logins);
            // The scope ends here, so the first program instance is gone before the second one
            // starts from the same AppDir.
            w.close();
        }
        TAppWindows again(o);
        TFormMain &w = again.main();
        // The logins are checked before the window is shown, so they must have been loaded at
        // start.
        QCOMPARE(w.sshLogins(), logins);
        w.show();
        w.action(u"actShowOptions"_s)->trigger();
        auto *options = w.findChild<TFormOptions *>();
        QCOMPARE(options->findChild<QPlainTextEdit *>(u"edSshLogins"_s)->toPlainText().split(u'\n'), logins);
    }

    void commandLineFollowsAnEmptySelection()
    {
        OneClipWindows fx;
        QVERIFY(fx.make());
        TFormMain &w = fx.windows->main();
        const QString &clip = fx.clip;
        auto *cmdLine = w.findChild<TFormCmdLine *>();
        auto *view = w.findChild<TFileListView *>();
        // textShown is emitted each time a text is shown; each wait below takes the next emission
        // after the change made just before it.
        QSignalSpy shown(cmdLine, &TFormCmdLine::textShown);
        view->selectRow(0);
        w.action(u"actShowCmdLine"_s)->trigger();
        QVERIFY(shown.wait(20000));
        QVERIFY(cmdLine->memo()->toPlainText().contains(clip));

        view->clearSelection();
        QVERIFY(shown.wait(20000));
        // With no selection the line shows placeholders instead of a file name.
        QVERIFY(cmdLine->memo()->toPlainText().contains(u"-i <input_file> "_s));
        QVERIFY(!cmdLine->memo()->toPlainText().contains(clip));

        view->selectRow(0);
        QVERIFY(shown.wait(20000));
        QVERIFY(cmdLine->memo()->toPlainText().contains(clip));
        // Clearing the list also leaves no selection, so the placeholders come back.
        w.action(u"actClearFileList"_s)->trigger();
        QCOMPARE(w.fileListModel()->rowCount(), 0);
        QVERIFY(shown.wait(20000));
        QVERIFY(cmdLine->memo()->toPlainText().contains(u"-i <input_file> "_s));
        w.close();
    }

    // The open command-line window follows every change of the settings, not only a new selection.
    void commandLineFollowsASettingsChange()
    {
        OneClipWindows fx;
        QVERIFY(fx.make());
        TFormMain &w = fx.windows->main();
        auto *cmdLine = w.findChild<TFormCmdLine *>();
        QSignalSpy shown(cmdLine, &TFormCmdLine::textShown);
        w.findChild<TFileListView *>()->selectRow(0);
        w.action(u"actShowCmdLine"_s)->trigger();
        QVERIFY(shown.wait(20000));
        // The line built from the default settings does not contain libx264.
        QVERIFY(!cmdLine->memo()->toPlainText().contains(u"libx264"_s));

        // The user picks H.264 on the AVI page: the shown line takes it without another selection.
        auto *codec = w.findChild<QComboBox *>(u"cbAviVideoCodec"_s);
        QVERIFY(codec);
        // vcH264 indexes the codec list. Setting the index is enough; no activated signal is sent.
        codec->setCurrentIndex(vcH264);
        // The text is polled rather than waited on, since the line may be shown more than once
        // before it holds libx264.
        QTRY_VERIFY_WITH_TIMEOUT(cmdLine->memo()->toPlainText().contains(u"libx264"_s), 20000);
        w.close();
    }

    // German from the options window and back to English: every window shows the strings of the
    // language in use, and what the user had chosen or opened stays.
    void languageSwitchReachesEveryWindow()
    {
        QTemporaryDir tmp;
        // The shipped language files are copied into a lang folder in the temporary program
        // directory, and the language list is read from there.
        QDir().mkpath(tmp.filePath(u"lang"_s));
        const QDir shipped(QStringLiteral(HALVEX_SOURCE_DIR "/lang"));
        for (const QString &f : shipped.entryList({u"*.ini"_s}, QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(f), tmp.filePath(u"lang/"_s + f)));
        const QString clip = tmp.filePath(u"clip.mkv"_s);
        QVERIFY(testsupport::makeMedia(clip));
        TFormMainOptions o;
        o.AppDir = tmp.path();
        o.Arguments = {clip};
        o.SaveOnClose = false;
        TAppWindows windows(o);
        TFormMain &w = windows.main();
        w.show();
        auto *progress = w.findChild<TFormProgress *>();
        auto *errors = w.findChild<TFormErrors *>();
        auto *cmdLine = w.findChild<TFormCmdLine *>();
        auto *info = w.findChild<TFormFileInfo *>();
        auto *options = w.findChild<TFormOptions *>();
        auto *checkUpdate = w.findChild<TFormCheckUpdate *>();
        auto *tools = w.findChild<TFormToolsInfo *>();
        auto *about = w.findChild<TFormAbout *>();
        // All eight windows exist as children of the main window before any of them is opened.
        QVERIFY(progress && errors && cmdLine && info && options && checkUpdate && tools && about);

        // Choices in the windows, and the two windows that follow the selected file open on it.
        w.findChild<TFileListView *>()->selectRow(0);
        auto *outputExists = w.findChild<QComboBox *>(u"cbOutputExists"_s);
        // Index 2 is the entry whose text expected() takes from cbOutputExists_Skip.
        outputExists->setCurrentIndex(2);
        progress->findChild<QCheckBox *>(u"chHideEncoderOutput"_s)->setChecked(true);
        progress->findChild<QCheckBox *>(u"chCloseAfterConversion"_s)->setChecked(false);
        // The title of the errors window includes this count, which is why expected() uses
        // ErrorLogCaption(caption, 2).
        errors->setErrorCount(2);
        QSignalSpy filled(info, &TFormFileInfo::filled);
        w.action(u"actShowHideFileInfo"_s)->trigger();
        QVERIFY(filled.wait(20000));
        QSignalSpy shown(cmdLine, &TFormCmdLine::textShown);
        w.action(u"actShowCmdLine"_s)->trigger();
        QVERIFY(shown.wait(20000));
        const QString commandLine = cmdLine->memo()->toPlainText();
        QVERIFY(commandLine.contains(clip));
        w.action(u"actShowOptions"_s)->trigger();
        auto *analysis = options->findChild<QComboBox *>(u"cbFileListFileAnalysis"_s);
        analysis->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, the signal sent when a user picks an entry, so
        // the signal is emitted by hand.
        Q_EMIT analysis->activated(1);

        // The info window's title puts the file name between these separators;
        // section(fileCaption, 0, 0) keeps only the translated caption in front of it.
        const QString fileCaption = u"   ::   clip.mkv   ::   "_s;
        // Collects the shown strings in the same order in which expected() lists their source
        // strings.
        auto texts = [&] {
            return QStringList{w.action(u"actConvert"_s)->text(),
                               outputExists->currentText(),
                               progress->windowTitle(),
                               progress->findChild<QCheckBox *>(u"chHideEncoderOutput"_s)->text(),
                               progress->findChild<QPushButton *>(u"btnAbort"_s)->text(),
                               errors->windowTitle(),
                               errors->findChild<QPushButton *>(u"btnClearLog"_s)->text(),
                               cmdLine->windowTitle(),
                               info->windowTitle().section(fileCaption, 0, 0),
                               options->windowTitle(),
                               analysis->currentText(),
                               checkUpdate->windowTitle(),
                               tools->windowTitle(),
                               about->windowTitle()};
        };
        // Maps a string set to what each window should show, position by position with texts().
        auto expected = [](const TAppStrings &s) {
            return QStringList{s.Main.actConvert,
                               s.Main.cbOutputExists_Skip,
                               s.Progress.Caption,
                               s.Progress.chHideEncoderOutput,
                               s.Main.Close,
                               ErrorLogCaption(s.Errors.Caption, 2),
                               s.Errors.actClearLog,
                               s.Main.CommandLineInfo,
                               s.FileInfo.Caption,
                               s.Options.Caption,
                               s.Options.FileAnalysis_Quick,
                               s.CheckUpdate.Caption,
                               s.ToolsInfo.Caption,
                               s.About.Caption};
        };
        // A default-constructed string set holds the English strings.
        const TAppStrings english;
        TAppStrings german;
        german.LoadFromFile(tmp.filePath(u"lang/German.ini"_s));
        const QStringList englishTexts = expected(english);
        const QStringList germanTexts = expected(german);
        // Every compared string must differ between the two languages, or a window left in English
        // after the switch would go unnoticed; the failure message names that string.
        for (int i = 0; i < englishTexts.size(); ++i)
            QVERIFY2(englishTexts.at(i) != germanTexts.at(i), qPrintable(englishTexts.at(i)));
        QCOMPARE(texts(), englishTexts);

        auto *language = options->findChild<QComboBox *>(u"cbLanguage"_s);
        // Sets the combo box and emits activated, as a user's choice would.
        auto choose = [language](int entry) {
            language->setCurrentIndex(entry);
            Q_EMIT language->activated(entry);
        };
        // The selection, the combo box and check box choices, the info window's file and the
        // command line must all survive each switch; the command line is compared in full, so it
        // must not be translated.
        auto choicesKept = [&] {
            return w.selectedRow() == 0 && outputExists->currentIndex() == 2 && analysis->currentIndex() == 1 &&
                   progress->hideEncoderOutput() && !progress->closeAfterConversion() &&
                   info->windowTitle().contains(fileCaption) && info->fileName() == clip &&
                   cmdLine->memo()->toPlainText() == commandLine;
        };
        const TLangIniListItem *germanItem = w.langIniList().GetItemByShortFileName(u"German.ini"_s);
        QVERIFY(germanItem);
        // The language box lists each language by its native name, and entry 0 is English, which
        // is used below to switch back.
        const int germanEntry = language->findText(germanItem->LangName_Native);
        QVERIFY(germanEntry > 0);
        choose(germanEntry);
        QCOMPARE(texts(), germanTexts);
        QVERIFY(choicesKept());
        // This action is not among the texts() strings, and it is checked against the German text
        // itself, which shows that the German file was loaded.
        QCOMPARE(w.action(u"actSaveShellScript"_s)->text(), u"Shell-Skript speichern..."_s);

        choose(0);
        QCOMPARE(texts(), englishTexts);
        QVERIFY(choicesKept());
        w.close();
    }
};

// The widgets need a full QApplication, unlike the two test programs that use no GUI.
QTEST_MAIN(TestAppWindows)
#include "tst_app_windows.moc"
