// The main window, offscreen: enabling, the file list with its footer, adding files, profiles,
// language switching and the Escape key.
#include "core/app/ffmpeg_help.h"
#include "core/app/web_links.h"
#include "gui/app/form_main.h"
#include "gui/conversion/ui_services.h"
#include "gui/media/file_list_model.h"
#include "gui/media/file_list_view.h"
#include "gui/media/file_sources.h"
#include "gui/shared/list_delegates.h"
#include "gui/shared/mnemonics.h"
#include "gui/windows/window_support.h"
#include "support/test_media.h"
#include "support/test_system.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Answers the window's questions and records its messages.
struct TAnsweringServices final : TUiServices {
    // questions and warnings record each text the window shows, in order; answer is the reply
    // given to every question.
    QStringList questions, warnings;
    bool answer = false;
    // The save dialog returns this path whatever folder or filter it is asked for.
    QString fileToChoose;
    // The value openUrl reports; false behaves as if no browser opened the address.
    bool browser = true;
    // Every address handed to openUrl is recorded, including those reported as failed.
    QList<QUrl> opened;
    void warning(QWidget *, const QString &text) override { warnings << text; }
    bool question(QWidget *, const QString &text) override
    {
        questions << text;
        return answer;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *) override
    {
        return fileToChoose;
    }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return browser;
    }
};

} // namespace

// Every window here is built over files in m_tmp, mostly through makeWindow. The tests that need
// real analysis share the clip made once in initTestCase.
class TestFormMain : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QString m_clip; // a real short video with audio

    // The app directory defaults to app under m_tmp and is created first. Loading and saving of
    // settings are switched off. The analysis mode is set after construction and defaults to
    // faNone, so empty files can be listed without being analysed.
    std::unique_ptr<TFormMain> makeWindow(TFileAnalysis mode = TFileAnalysis::faNone, const QString &appDir = {})
    {
        TFormMainOptions o;
        o.AppDir = appDir.isEmpty() ? m_tmp.path() + u"/app"_s : appDir;
        QDir().mkpath(o.AppDir);
        o.LoadSettings = false;
        o.SaveOnClose = false;
        auto w = std::make_unique<TFormMain>(o);
        w->appParams().FileAnalysis = mode;
        return w;
    }

    // Empty files are enough where no analysis runs.
    QStringList makeFiles(const QString &dir, const QStringList &names)
    {
        QDir().mkpath(dir);
        QStringList paths;
        for (const QString &n : names) {
            QFile f(dir + u'/' + n);
            f.open(QIODevice::WriteOnly);
            // fileName() returns the path as built, so the result keeps the order of the names.
            paths << f.fileName();
        }
        return paths;
    }

    // Adding files runs in the background. This waits up to 60 seconds for it to end, lets the
    // coalesced refresh run and delivers what is still queued. It then recomputes the enabled
    // states so a test reads them as they now are.
    static void waitIdle(TFormMain &w)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w.isAddingFiles(), 60000);
        QTest::qWait(1); // the coalesced refresh runs on the next turn of the event loop
        QCoreApplication::sendPostedEvents();
        w.InitControls();
    }

    // An action with that name is looked up first, then a widget. If neither exists, qFatal ends
    // the whole run instead of dereferencing null.
    static bool enabled(TFormMain &w, const char *name)
    {
        if (QAction *a = w.action(QString::fromLatin1(name)))
            return a->isEnabled();
        QWidget *c = w.findChild<QWidget *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c->isEnabled();
    }

    // The same lookup for a widget of a given type. Aborting on a miss lets callers use the
    // pointer straight away.
    template <typename T> static T *ctl(TFormMain &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c()); // numbers shown to the user follow the locale
        QVERIFY(m_tmp.isValid());
        // A short real video with H.264 video and AAC audio, for the tests that analyse, select or
        // convert a real file.
        m_clip = m_tmp.path() + u"/clip.mp4"_s;
        QVERIFY(testsupport::makeMedia(m_clip, {u"-c:v"_s, u"libx264"_s, u"-c:a"_s, u"aac"_s}));
    }

    void everyNamedPartExists()
    {
        auto w = makeWindow();
        // Each name is an objectName, and QVERIFY2 prints any name that found nothing.
        for (const char *name : {"tbMain",
                                 "ng",
                                 "fpConversionSettings",
                                 "pnVideo",
                                 "pcVideoFormat",
                                 "tsAvi",
                                 "tsMpg",
                                 "tsMp4",
                                 "cbMp4Container",
                                 "cbMp4VideoCodec",
                                 "pnAudio",
                                 "pnProfile",
                                 "cbProfileNew",
                                 "pnAdvancedSettings",
                                 "pnMid",
                                 "edOutDir",
                                 "sbtnVideoSettings",
                                 "sbtnAudioSettings",
                                 "sbtnAdvancedSettings",
                                 "cbAudioTrackNo",
                                 "meParams",
                                 "cbVideoTag",
                                 "cbResolution",
                                 "lblMpgInfo",
                                 "btnStayOnTop"})
            QVERIFY2(w->findChild<QWidget *>(QString::fromLatin1(name)), name);
        const QList<std::pair<const char *, const char *>> shortcuts = {{"actConvert", "Ctrl+E"},
                                                                        {"actShowOptions", "F12"},
                                                                        {"actMinimizeToTray", "Ctrl+Shift+M"},
                                                                        {"actShowProgressWindow", "F8"},
                                                                        {"actShowHideFileInfo", "F10"},
                                                                        {"actShowHideFormErrors", "F11"},
                                                                        {"actAddFiles", "Ctrl+O"},
                                                                        {"actAddFolder", "Ctrl+F"},
                                                                        {"actCheckAll", "Ctrl+A"},
                                                                        {"actInvertSelection", "Ctrl+I"},
                                                                        {"actLoadFileList", "Ctrl+Shift+O"},
                                                                        {"actSaveFileList", "Ctrl+Shift+S"},
                                                                        {"actLoadProfile", "Ctrl+P"},
                                                                        {"actSaveProfile", "Ctrl+S"},
                                                                        {"actShowCmdLine", "F2"},
                                                                        {"actToolsInfo", "Ctrl+Shift+I"},
                                                                        {"actHelp", "F1"},
                                                                        {"actCheckUpdate", "Ctrl+Shift+U"},
                                                                        {"actAbout", "Ctrl+Shift+F1"},
                                                                        {"actEsc", "Esc"}};
        // toString() gives the portable text form, so the expected keys read like "Ctrl+Shift+M".
        for (const auto &[name, key] : shortcuts) {
            QAction *a = w->action(QString::fromLatin1(name));
            QVERIFY2(a, name);
            QCOMPARE(a->shortcut().toString(), QString::fromLatin1(key));
        }
        QCOMPARE(w->action(u"actConvert"_s)->text(), u"Convert checked files"_s);
        QCOMPARE(w->windowTitle(), AppCaption());
        // One visibility action per column that may be hidden, named after its column.
        for (const char *name : {"actColNoVisible", "actColIconVisible", "actColVideoBppVisible",
                                 "actColAudioStreamSizeVisible", "actColStatusVisible"})
            QVERIFY2(w->action(QString::fromLatin1(name)), name);
        // The check column has no visibility action.
        QVERIFY(!w->action(u"actColActiveVisible"_s));
        QCOMPARE(w->action(u"actColVideoCodecVisible"_s)->text(), u"Video codec"_s);
    }

    void listActionsFollowTheRows()
    {
        // Nothing can act on an empty list, so every row action and the convert button start out
        // disabled.
        auto w = makeWindow();
        const char *const rowActions[] = {"actConvert",      "actSaveBat",       "actRemoveChecked",
                                          "actCheckAll",     "actUncheckAll",    "actInvertSelection",
                                          "actSaveFileList", "actClearFileList", "actShowHideFileInfo"};
        for (const char *name : rowActions)
            QVERIFY2(!enabled(*w, name), name);
        QVERIFY(!enabled(*w, "btnConvert"));

        const QStringList files = makeFiles(m_tmp.path() + u"/three"_s, {u"a.mp4"_s, u"b.mkv"_s, u"c.avi"_s});
        w->AddFiles(files);
        waitIdle(*w);
        QCOMPARE(w->fileListModel()->rowCount(), 3);
        // Only row 0 stays checked, which is enough to enable the actions that work on checked
        // rows.
        w->fileListModel()->setChecked({1, 2}, false);
        w->InitControls();
        for (const char *name : {"actConvert", "actCheckAll", "actUncheckAll", "actRemoveChecked", "actSaveBat"})
            QVERIFY2(enabled(*w, name), name);
        // Checking the selected rows needs a selection. Selecting the unchecked row 1 enables that
        // action, while unchecking it has nothing to do.
        QVERIFY(!enabled(*w, "actCheckSelected")); // nothing selected
        w->fileListView()->selectRow(1);
        w->InitControls();
        QVERIFY(enabled(*w, "actCheckSelected"));
        QVERIFY(!enabled(*w, "actUncheckSelected"));
        QVERIFY(enabled(*w, "actExploreDirectory"));
        // The explore action names the selected file's folder in its text.
        QCOMPARE(w->action(u"actExploreDirectory"_s)->text(),
                 u"Open directory \"%1\""_s.arg(m_tmp.path() + u"/three"_s));

        w->action(u"actCheckAll"_s)->trigger();
        w->InitControls();
        // Once every row is checked, Check all has nothing left to do.
        QVERIFY(!enabled(*w, "actCheckAll"));
        QCOMPARE(w->GetGridInfo().CheckedCount, 3);
    }

    // "Remove" keeps removing the checked rows; Delete in the list removes the selected ones; emptying
    // a list in one step asks first.
    void removingRows()
    {
        auto w = makeWindow();
        TAnsweringServices services;
        w->setServices(&services);
        w->show();
        const QStringList files =
            makeFiles(m_tmp.path() + u"/remove"_s, {u"a.mp4"_s, u"b.mkv"_s, u"c.avi"_s, u"d.mov"_s});
        w->AddFiles(files);
        waitIdle(*w);
        TFileListModel *m = w->fileListModel();

        // The view needs the focus for Delete to reach it. Delete removes only the selected row 1,
        // b.mkv, and asks nothing because rows remain.
        w->fileListView()->setFocus();
        w->fileListView()->selectRow(1);
        QTest::keyClick(w->fileListView(), Qt::Key_Delete);
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->shortFileName(1), u"c.avi"_s);
        // c.avi, which was third, is renumbered to 2.
        QCOMPARE(m->row(1).No, 2); // renumbered
        QVERIFY(services.questions.isEmpty());

        // Every row is checked: "Remove" would empty the list, so it asks; No keeps every row.
        w->action(u"actRemoveChecked"_s)->trigger();
        QCOMPARE(services.questions.size(), 1);
        // The question states how many rows would be removed, here 3.
        QVERIFY2(services.questions.first().contains(u'3'), qPrintable(services.questions.first()));
        QCOMPARE(m->rowCount(), 3);
        // With row 0 unchecked, the two checked rows are removed without a question and a.mp4
        // remains.
        m->setChecked({0}, false);
        w->action(u"actRemoveChecked"_s)->trigger();
        QCOMPARE(services.questions.size(), 1); // one row stays: no question
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->shortFileName(0), u"a.mp4"_s);

        // Clearing asks even when only one row is left, and the No answer keeps it.
        w->action(u"actClearFileList"_s)->trigger();
        QCOMPARE(services.questions.size(), 2);
        QCOMPARE(m->rowCount(), 1);
        // With Yes as the answer, deleting the only row asks first, since it would empty the list,
        // and then removes it. The footer of an empty list shows no count.
        services.answer = true;
        w->fileListView()->selectRow(0);
        QTest::keyClick(w->fileListView(), Qt::Key_Delete);
        QCOMPARE(services.questions.size(), 3);
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(w->footerTexts().value(colNo), QString());
    }

    // Every file or folder named on the command line is added, in the order given; a list file and a
    // missing file add nothing.
    void commandLineArguments()
    {
        // The arguments are a file, a folder holding one file, a missing file, a list file and a
        // second file. The rows come in that order, without the missing file and the list file.
        const QString dir = m_tmp.path() + u"/arguments"_s;
        const QStringList loose = makeFiles(dir, {u"z.mp4"_s, u"a.mkv"_s});
        const QStringList inFolder = makeFiles(dir + u"/folder"_s, {u"m.avi"_s});
        QVERIFY(WriteListFile(dir + u"/list.lst"_s, {inFolder.first()}));
        TFormMainOptions o;
        o.AppDir = m_tmp.path() + u"/app"_s;
        o.LoadSettings = false;
        o.SaveOnClose = false;
        o.Arguments = {loose.at(0), dir + u"/folder"_s, dir + u"/missing.mp4"_s, dir + u"/list.lst"_s, loose.at(1)};
        // The constructor starts adding the arguments, and waitIdle waits for that to finish.
        TFormMain w(o);
        w.appParams().FileAnalysis = TFileAnalysis::faNone;
        waitIdle(w);
        TFileListModel *m = w.fileListModel();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->fullFileName(0), loose.at(0));
        QCOMPARE(m->fullFileName(1), inFolder.first());
        QCOMPARE(m->fullFileName(2), loose.at(1));
        // Files added from the command line are checked.
        QVERIFY(m->row(2).Checked);
    }

    // The add-files dialog opens on "All supported files" in its own start folder.
    void addFilesDialog()
    {
        auto w = makeWindow();
        w->show();
        const QString start = m_tmp.path() + u"/start"_s;
        QDir().mkpath(start);
        // This sets every dialog's start folder to start.
        w->UpdateInitialFolders(start);
        QString filter, folder;
        // The add-files action opens a modal dialog, and trigger() does not return until it
        // closes. This queued call runs inside the dialog's event loop: it waits for the dialog to
        // become the active modal widget, reads its filter and folder, then rejects it so
        // trigger() returns.
        QTimer::singleShot(0, w.get(), [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            filter = dialog->selectedNameFilter();
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        w->action(u"actAddFiles"_s)->trigger();
        QVERIFY2(filter.startsWith(u"All supported files ("_s), qPrintable(filter));
        QCOMPARE(folder, start);
    }

    // One call sets every dialog's start folder; afterwards each keeps its own, and LastDir is the
    // add-files dialog's.
    // Tab leaves the file grid and the parameters field, as in every other control.
    void tabLeavesGridAndParameters()
    {
        auto w = makeWindow();
        w->show();
        // A window must be exposed before its widgets can take the focus.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (const char *name : {"ng", "meParams"}) {
            auto *widget = w->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(widget, name);
            widget->setFocus();
            QTRY_VERIFY(widget->hasFocus());
            // Tab must move the focus on rather than being taken by the grid or typed into the
            // text field.
            QTest::keyClick(widget, Qt::Key_Tab);
            QVERIFY2(!widget->hasFocus(), name);
        }
        // The Tab press inserted no tab character.
        QVERIFY(w->findChild<QPlainTextEdit *>(u"meParams"_s)->toPlainText().isEmpty());
    }

    // Saving a list moves only the save-list dialog's start folder, to the folder saved into. Rows
    // added by the program's own call move no dialog's folder.
    void dialogStartFolders()
    {
        auto w = makeWindow();
        TAnsweringServices services;
        w->setServices(&services);
        const QString first = m_tmp.path() + u"/folders/first"_s;
        const QString lists = m_tmp.path() + u"/folders/lists"_s;
        const QStringList files = makeFiles(m_tmp.path() + u"/folders/media"_s, {u"a.mp4"_s});
        QDir().mkpath(first);
        QDir().mkpath(lists);
        w->UpdateInitialFolders(first);
        for (TDialogFolder d : {TDialogFolder::AddFiles, TDialogFolder::AddFolder, TDialogFolder::LoadList,
                                TDialogFolder::SaveList, TDialogFolder::SaveBat})
            QCOMPARE(w->initialFolder(d), first);

        // Rows that come from elsewhere (here: the program's own call) move no dialog.
        w->AddFiles(files);
        waitIdle(*w);
        QCOMPARE(w->initialFolder(TDialogFolder::AddFiles), first);

        services.fileToChoose = lists + u"/saved.lst"_s;
        w->action(u"actSaveFileList"_s)->trigger();
        QVERIFY(QFileInfo::exists(services.fileToChoose));
        QCOMPARE(w->initialFolder(TDialogFolder::SaveList), lists);
        QCOMPARE(w->initialFolder(TDialogFolder::AddFiles), first);
        QCOMPARE(w->initialFolder(TDialogFolder::LoadList), first);
        // LastDir still follows the add-files dialog, which kept its folder.
        QCOMPARE(w->appParams().LastDir, first);
    }

    // The footer's totals fit their columns: the narrow check column widens for a three-digit count.
    void mnemonicsUniqueInEveryLanguage_data()
    {
        QTest::addColumn<QString>("languageFile"); // empty: English
        QTest::newRow("English") << QString();
        // Language files are read from the lang folder of the source tree.
        QTest::newRow("German") << u"German.ini"_s;
        QTest::newRow("Polish") << u"Polish.ini"_s;
    }

    // Alt reaches every menu of the menu bar and every button of the window, each by a letter of its own.
    void mnemonicsUniqueInEveryLanguage()
    {
        // Each data row loads one language into a fresh window, and SetLang applies the loaded
        // texts to the menus and buttons.
        QFETCH(QString, languageFile);
        auto w = makeWindow();
        if (!languageFile.isEmpty())
            w->strings().LoadFromFile(QStringLiteral(HALVEX_SOURCE_DIR "/lang/") + languageFile);
        w->SetLang();
        QStringList captions;
        for (const char *name : {"mnuFile", "mnuView", "mnuFileList", "mnuEncoder", "mnuHelp"})
            captions << w->findChild<QMenu *>(QLatin1StringView(name))->title();
        for (const char *name :
             {"btnAdd", "btnAddFolder", "btnRemove", "btnConvert", "btnFileInfo", "btnOptions", "btnBrowseOutDir"})
            captions << w->findChild<QAbstractButton *>(QLatin1StringView(name))->text();
        // Menus and buttons share one set of letters, so a letter used by a menu cannot also serve
        // a button. A caption without a mnemonic fails at once.
        QSet<QChar> letters;
        for (const QString &caption : std::as_const(captions)) {
            const QChar letter = MnemonicOf(caption);
            QVERIFY2(!letter.isNull(), qPrintable(caption));
            // On a repeated letter, the message lists every caption so the clash can be found.
            QVERIFY2(!letters.contains(letter), qPrintable(captions.join(u", "_s)));
            letters.insert(letter);
        }
        // The captions themselves are the language's.
        QCOMPARE(QString(captions.first()).remove(u'&'), w->strings().Main.mnuFile);
    }

    void footerTotalsFitTheirColumns()
    {
        auto w = makeWindow();
        QStringList names;
        // A thousand empty files, so the checked total has four digits and a group separator.
        for (int i = 0; i < 1000; ++i)
            names << u"f%1.mp4"_s.arg(i);
        w->AddFiles(makeFiles(m_tmp.path() + u"/thousand"_s, names));
        waitIdle(*w);
        w->show();
        const QStringList texts = w->footerTexts();
        QCOMPARE(texts.value(colActive), u"1 000"_s);
        const QFontMetrics fm(w->fileListView()->footer()->font());
        for (int c : {int(colNo), int(colActive)}) {
            // Six pixels are left for the cell's margins; eliding to that room must leave the text
            // whole.
            const int room = w->fileListView()->columnWidth(c) - 6;
            QCOMPARE(fm.elidedText(texts.value(c), Qt::ElideRight, room), texts.value(c));
        }
    }

    // The home-page button shows a house and the page's address; a page that no browser opens is named.
    void homePageButton()
    {
        auto w = makeWindow();
        TAnsweringServices services;
        w->setServices(&services);
        auto *home = w->findChild<QToolButton *>(u"btnHomePage"_s);
        // The hint is the home page's address.
        QCOMPARE(home->toolTip(), QString::fromUtf16(WebHomePage));
        // The icon is compared pixel by pixel at 16x16. It must be the program's own house icon,
        // not the style's home-folder icon.
        const QImage shown = home->icon().pixmap(16, 16).toImage();
        QCOMPARE(shown, HomePageIcon().pixmap(16, 16).toImage());
        QVERIFY(shown != w->style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(16, 16).toImage());
        home->click();
        // The click hands exactly the home page to the browser, without a warning.
        QCOMPARE(services.opened, QList<QUrl>{QUrl(QString::fromUtf16(WebHomePage))});
        QVERIFY(services.warnings.isEmpty());
        // With openUrl now failing, the help action warns once and names the help page.
        services.browser = false;
        w->action(u"actHelp"_s)->trigger();
        QCOMPARE(services.warnings.size(), 1);
        QVERIFY(services.warnings.first().contains(QString::fromUtf16(WebHelpPage)));
    }

    // The first window fits the screen's free area and is centred on it; a saved placement that no
    // longer fits is brought back onto the screen.
    void placementFitsTheScreen_data()
    {
        // Each ini string is written under [MAIN] into a settings file. An empty string means no
        // file is written, so the window starts as on a first start.
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("centred");
        QTest::newRow("first start") << QString() << true;
        // The first row is far larger than a usual screen. The second puts the window's right edge
        // at x = 0. The third reaches down to y = 1040.
        QTest::newRow("too big") << u"Left=10\r\nTop=10\r\nWidth=3000\r\nHeight=2000\r\n"_s << false;
        QTest::newRow("mostly off the left") << u"Left=-700\r\nTop=50\r\nWidth=700\r\nHeight=450\r\n"_s << false;
        QTest::newRow("below the bottom") << u"Left=20\r\nTop=590\r\nWidth=700\r\nHeight=450\r\n"_s << false;
    }
    void placementFitsTheScreen()
    {
        QFETCH(QString, ini);
        QFETCH(bool, centred);
        // Each data row gets its own app directory, so a settings file written for one row never
        // reaches another.
        const QString appDir = m_tmp.path() + u"/placement-"_s + QString::fromLatin1(QTest::currentDataTag());
        QDir().mkpath(appDir);
        if (!ini.isEmpty()) {
            QFile f(appDir + u"/halvex.ini"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((u"[MAIN]\r\n"_s + ini).toUtf8());
        }
        TFormMainOptions o;
        o.AppDir = appDir;
        // Settings loading is not switched off here, unlike in makeWindow, so the written file is
        // read.
        o.SaveOnClose = false;
        TFormMain w(o);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect area = w.screen()->availableGeometry();
        // On failure, the frame's position and size are printed.
        QVERIFY2(area.contains(w.frameGeometry()), qPrintable(u"%1,%2 %3x%4"_s.arg(w.frameGeometry().left())
                                                                  .arg(w.frameGeometry().top())
                                                                  .arg(w.frameGeometry().width())
                                                                  .arg(w.frameGeometry().height())));
        // Centred up to the frame, which is only guessed before the window is first shown.
        if (centred) {
            QVERIFY(qAbs(w.frameGeometry().center().x() - area.center().x()) <= 4);
            QVERIFY(qAbs(w.frameGeometry().center().y() - area.center().y()) <= 20);
        }
    }

    // The keys reach their actions while the list has the focus (the table must not swallow them).
    void shortcutsFromTheList_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("action");
        // Each key sequence is paired with the action it must trigger, and the row is named after
        // the keys.
        for (const auto &[keys, action] :
             QList<std::pair<const char16_t *, const char16_t *>>{{u"Ctrl+E", u"actConvert"},
                                                                  {u"Ctrl+A", u"actCheckAll"},
                                                                  {u"Ctrl+I", u"actInvertSelection"},
                                                                  {u"F2", u"actShowCmdLine"},
                                                                  {u"F8", u"actShowProgressWindow"},
                                                                  {u"F10", u"actShowHideFileInfo"},
                                                                  {u"F11", u"actShowHideFormErrors"},
                                                                  {u"F12", u"actShowOptions"},
                                                                  {u"Ctrl+Shift+I", u"actToolsInfo"},
                                                                  {u"Ctrl+Shift+U", u"actCheckUpdate"},
                                                                  {u"Ctrl+Shift+F1", u"actAbout"},
                                                                  {u"Esc", u"actEsc"}})
            QTest::newRow(qPrintable(QString::fromUtf16(keys)))
                << QString::fromUtf16(keys) << QString::fromUtf16(action);
    }
    // Two files with one unchecked: Convert has a checked row to work on, and Check all stays
    // enabled, which it is not when every row is checked.
    void shortcutsFromTheList()
    {
        QFETCH(QString, keys);
        QFETCH(QString, action);
        auto w = makeWindow();
        w->AddFiles(makeFiles(m_tmp.path() + u"/keys"_s, {u"a.mp4"_s, u"b.mp4"_s}));
        waitIdle(*w);
        w->fileListModel()->setChecked({1}, false);
        w->InitControls();
        w->show();
        w->activateWindow();
        // The window must be active and the list focused for keys to be dispatched as they are for
        // a user.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->fileListView()->setFocus();
        QSignalSpy triggered(w->action(action), &QAction::triggered);
        QTest::keySequence(w->fileListView(), QKeySequence(keys));
        // Exactly one trigger shows the key reached its action and was not handled twice.
        QCOMPARE(triggered.size(), 1);
    }

    void settingsEnabling()
    {
        auto w = makeWindow();
        // Copy of the video stream on the AVI page.
        ctl<QComboBox>(*w, "cbAviVideoCodec")->setCurrentIndex(vcCopy);
        // The combo's index is the setting's value.
        QCOMPARE(w->conversionSettings().Avi.VideoCodec, int(vcCopy));
        for (const char *name :
             {"cbAviVideoBitrate", "cbAviVideoFPS", "cbAviVideoAspect", "cbResolution", "spedCropTop", "spedCropRight",
              "chBrightness", "chSaturation", "chFlipHorizontal", "chNegative", "chRotate", "chConvertColors"})
            QVERIFY2(!enabled(*w, name), name);
        // Only the FourCC choice stays open while the video stream is copied.
        QVERIFY(enabled(*w, "chVideoFourcc"));

        // The PAL DVD preset on the MPG page.
        ctl<QTabWidget>(*w, "pcVideoFormat")->setCurrentIndex(1);
        ctl<QComboBox>(*w, "cbMpgVideo")->setCurrentIndex(mvPalDvd);
        // Choosing page 1 makes MPG the output format.
        QCOMPARE(w->conversionSettings().OutputFormat, TOutputFormat::ofMpg);
        for (const char *name :
             {"cbMpgVideoBitrate", "cbMpgVideoFPS", "cbMpegVersion", "cbResolution", "spedCropTop", "chVideoFourcc",
              "cbAudioCodec", "cbAudioBitrate", "chAudioDontCopy", "tbAudioVolume", "cbAudioTrackNo", "cbInterlacing"})
            QVERIFY2(!enabled(*w, name), name);
        // The preset fixes the encoding values but leaves the picture filters open.
        for (const char *name : {"chBrightness", "chSaturation", "chFlipHorizontal", "chFlipVertical", "chNegative",
                                 "chRotate", "chConvertColors"})
            QVERIFY2(enabled(*w, name), name);
        QCOMPARE(ctl<QLabel>(*w, "lblMpgInfo")->text(), u"MPEG-2 / 720 x 576 / 25 fps / AC3"_s);

        // "Do not copy audio stream" takes deinterlacing with it.
        ctl<QComboBox>(*w, "cbMpgVideo")->setCurrentIndex(mvCustom);
        // A custom MPG setting opens the interlacing choice again.
        QVERIFY(enabled(*w, "cbInterlacing"));
        ctl<QCheckBox>(*w, "chAudioDontCopy")->setChecked(true);
        QVERIFY(!enabled(*w, "cbInterlacing"));
        QVERIFY(!enabled(*w, "cbAudioCodec"));
        QVERIFY(w->conversionSettings().Audio.DoNotCopyAudio);
    }

    void footerTexts_data()
    {
        QTest::addColumn<QList<TFileListRow>>("rows");
        QTest::addColumn<QStringList>("expected"); // "column=text" for every column with a footer
        QTest::addColumn<QString>("locale");

        TFileListRow a;
        a.Checked = true;
        a.Size = 1000;
        a.Duration = 61000;
        a.VideoBitrate = 1500;
        a.VideoFPS = 25;
        a.VideoBpp = 0.1234;
        a.AudioBitrate = 128;
        TFileListRow b = a;
        b.Checked = true;
        b.Size = 2048;
        b.Duration = 60000;
        b.VideoBitrate = 1546;
        b.VideoFPS = 0; // not counted in the average
        b.AudioBitrate = 0;
        TFileListRow c = a;
        c.Checked = false;
        c.Duration = 3600000;
        // Totals of a and b only. 1000 + 2048 = 3048 bytes, shown as 2.98 KB, and 61 s + 60 s
        // gives 00:02:01. The bitrate average is (1500 + 1546) / 2 = 1523. b's FPS of 0 and audio
        // bitrate of 0 are left out, giving 25 and 128, and both Bpp values of 0.1234 show as
        // 0.123.
        QTest::newRow("checked rows only") << QList<TFileListRow>{a, b, c}
                                           << QStringList{u"colNo=3"_s,
                                                          u"colActive=2"_s,
                                                          u"colSize=2.98 KB"_s,
                                                          u"colDuration=00:02:01"_s,
                                                          u"colVideoBitrate=AVG  1523.00"_s,
                                                          u"colVideoFPS=AVG  25.00"_s,
                                                          u"colVideoBpp=AVG  0.123"_s,
                                                          u"colAudioBitrate=AVG  128.00"_s}
                                           << u"C"_s;
        // The German locale turns the averages' decimal point into a comma but leaves the size
        // unchanged.
        QTest::newRow("decimal comma of the locale") << QList<TFileListRow>{a, b, c}
                                                     << QStringList{u"colNo=3"_s,
                                                                    u"colActive=2"_s,
                                                                    u"colSize=2.98 KB"_s,
                                                                    u"colDuration=00:02:01"_s,
                                                                    u"colVideoBitrate=AVG  1523,00"_s,
                                                                    u"colVideoFPS=AVG  25,00"_s,
                                                                    u"colVideoBpp=AVG  0,123"_s,
                                                                    u"colAudioBitrate=AVG  128,00"_s}
                                                     << u"de_DE"_s;
        a.Checked = b.Checked = false;
        // With no row checked, only the row count and a checked count of zero are shown.
        QTest::newRow("nothing checked") << QList<TFileListRow>{a, b, c} << QStringList{u"colNo=3"_s, u"colActive=0"_s}
                                         << u"C"_s;
        // No rows give no texts at all.
        QTest::newRow("empty list") << QList<TFileListRow>{} << QStringList{} << u"C"_s;
    }

    void footerTexts()
    {
        QFETCH(QList<TFileListRow>, rows);
        QFETCH(QStringList, expected);
        QFETCH(QString, locale);
        TAppStrings strings;
        // The default locale is set for this call only and then set back to C, which the other
        // tests expect.
        QLocale::setDefault(QLocale(locale));
        const QStringList texts = CalcFooterTexts(rows, strings);
        QLocale::setDefault(QLocale::c());
        QStringList shown;
        // Only columns that have a text are listed, by name, so a column missing from the expected
        // list means it shows no text.
        for (int c = 0; c < texts.size(); ++c)
            if (!texts.at(c).isEmpty())
                shown << FileListColumnName(c) + u'=' + texts.at(c);
        QCOMPARE(shown, expected);
    }

    void rowTextsFromAnalysis()
    {
        TAppStrings strings;
        TVideoFileInfo vfi;
        vfi.NumberOfVideoStreams = 1;
        // A negative bitrate is expected to show as 0.
        vfi.VideoStreams[0].Bitrate = -5;
        vfi.VideoStreams[0].Width = 1920;
        vfi.VideoStreams[0].Height = 1080;
        // The scan type is matched after trimming and shown in the language's own words.
        vfi.VideoStreams[0].ScanType = u" Interlaced "_s;
        vfi.NumberOfAudioStreams = 1;
        vfi.AudioStreams[0].Channels = 2;
        TFileListRow row;
        FillRowFromFileInfo(row, vfi, strings);
        QCOMPARE(row.Video, u", 1 920 x 1 080"_s); // no codec text: the separator stays in front
        QCOMPARE(row.VideoBitrate, 0);
        QCOMPARE(row.VideoScanType, strings.FileInfo.ScanType_Interlaced);
        // With no codec, the audio text is just the channel count.
        QCOMPARE(row.Audio, u"Channels: 2"_s);
        QVERIFY(row.AudioCodec.isEmpty());

        // Codec "MPEG Audio - Version 1" with profile "Layer 3" is named MP3, followed by the
        // bitrate, the mode and the channels.
        vfi.AudioStreams[0].Codec = u"MPEG Audio - Version 1"_s;
        vfi.AudioStreams[0].Profile = u"Layer 3"_s;
        vfi.AudioStreams[0].Bitrate = 192;
        vfi.AudioStreams[0].BitrateMode = u"CBR"_s;
        TFileListRow mp3;
        FillRowFromFileInfo(mp3, vfi, strings);
        QCOMPARE(mp3.Audio, u"MP3, 192 kbit/s CBR, Channels: 2"_s);
    }

    void addingRealFilesAndDuplicates()
    {
        // Quick analysis fills the analysis columns of real files.
        auto w = makeWindow(TFileAnalysis::faQuick);
        const QString zero = makeFiles(m_tmp.path() + u"/zero"_s, {u"Zero \"q\" ü.mp4"_s}).first();
        // Six paths give two rows. The repeated clip, its upper-cased path, the missing file and
        // the text file add none.
        w->AddFiles(
            {m_clip, m_clip, m_clip.toUpper(), zero, m_tmp.path() + u"/missing.mp4"_s, m_tmp.path() + u"/notes.txt"_s});
        waitIdle(*w);
        TFileListModel *m = w->fileListModel();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->fullFileName(0), m_clip);
        QCOMPARE(m->fullFileName(1), zero);
        // An empty file's size reads " 0 bytes", leading space included.
        QCOMPARE(m->data(m->index(1, colSize), Qt::DisplayRole).toString(), u" 0 bytes"_s);
        QCOMPARE(m->data(m->index(0, colStatus), Qt::DisplayRole).toString(), u"Ready"_s);
        // MediaInfo filled the analysis columns of the real clip.
        QCOMPARE(m->row(0).VideoWidth, 160);
        QVERIFY(m->row(0).Video.contains(u"160 x 120"_s));
        QVERIFY(m->row(0).Duration > 900);
        QVERIFY(m->data(m->index(0, colDuration), Qt::DisplayRole).toString().startsWith(u"00:00:0"_s));
        QCOMPARE(w->footerTexts().at(colNo), u"2"_s);
        // A change of language reaches the rows analysed before it.
        QVERIFY2(m->row(0).Audio.endsWith(u", Channels: 1"_s), qPrintable(m->row(0).Audio));
        // Loading German and applying it rewrites the audio text of rows that were analysed
        // before.
        w->strings().LoadFromFile(QStringLiteral(HALVEX_SOURCE_DIR "/lang/German.ini"));
        w->SetLang();
        QVERIFY2(m->row(0).Audio.endsWith(u", Kanäle: 1"_s), qPrintable(m->row(0).Audio));
        // A default TAppStrings brings English back.
        w->strings() = TAppStrings();
        w->SetLang();
        QVERIFY2(m->row(0).Audio.endsWith(u", Channels: 1"_s), qPrintable(m->row(0).Audio));
        // The footer sits under the rows, not over them.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        TFileListView *view = w->fileListView();
        QVERIFY(view->footer()->isVisible());
        QVERIFY(view->viewport()->geometry().bottom() < view->footer()->geometry().top());

        // Removing checked rows that are all checked empties the list and the footer, once confirmed.
        TAnsweringServices services;
        services.answer = true;
        w->setServices(&services);
        w->action(u"actRemoveChecked"_s)->trigger();
        QCOMPARE(services.questions.size(), 1);
        QCOMPARE(m->rowCount(), 0);
        QVERIFY(w->footerTexts().join(QString()).isEmpty());
        // With no rows left, the title is back to the bare caption.
        QCOMPARE(w->windowTitle(), AppCaption());
    }

    void removeCheckedKeepsOrderAndRenumbers()
    {
        auto w = makeWindow();
        const QStringList files =
            makeFiles(m_tmp.path() + u"/five"_s, {u"1.mp4"_s, u"2.mp4"_s, u"3.mp4"_s, u"4.mp4"_s, u"5.mp4"_s});
        w->AddFiles(files);
        waitIdle(*w);
        // Rows 0 and 3 are unchecked, so 2.mp4, 3.mp4 and 5.mp4 are removed. 1.mp4 and 4.mp4 stay
        // in their order, and 4.mp4 is renumbered 2.
        w->fileListModel()->setChecked({0, 3}, false);
        w->action(u"actRemoveChecked"_s)->trigger();
        TFileListModel *m = w->fileListModel();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->shortFileName(0), u"1.mp4"_s);
        QCOMPARE(m->shortFileName(1), u"4.mp4"_s);
        QCOMPARE(m->row(1).No, 2);
        // A removed file may be added again.
        w->AddToList(files.at(2));
        // AddToList adds the row at once, with no background wait.
        QCOMPARE(m->rowCount(), 3);
    }

    // What can never be converted is not added, and the user is told which files and why, with the
    // bytes of a name that is not UTF-8 shown as escapes.
    void filesThatCannotBeConvertedAreNotAdded()
    {
        auto w = makeWindow();
        const QString dir = m_tmp.path() + u"/refused"_s;
        const QStringList good = makeFiles(dir, {u"good.mp4"_s});
        // A FIFO named like a video and a file whose name bytes are not UTF-8 are both refused.
        const QString fifo = dir + u"/pipe.mp4"_s;
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const testsupport::NonUtf8File raw(dir);
        QVERIFY(raw.isValid());
        w->AddFiles({fifo, good.first(), raw.asQt()});
        waitIdle(*w);
        QCOMPARE(w->fileListModel()->rowCount(), 1);
        QMessageBox *box = nullptr;
        // The refusal box appears only after adding ends, so the test polls for it. Its text lists
        // each refused path with its reason, each on its own line.
        QTRY_VERIFY((box = w->findChild<QMessageBox *>(u"refusedFilesBox"_s)) != nullptr);
        QCOMPARE(box->text(), u"These files cannot be converted and were not added:\n\n"_s + fifo +
                                  u": Is a FIFO (named pipe), not a regular file\n"_s + raw.shown() +
                                  u": The name is not valid UTF-8 and cannot be handed to the encoder"_s);
        // Closed so it does not stay open after the test.
        box->close();
    }

    void sortingByHeaderKeepsNumbers()
    {
        auto w = makeWindow();
        const QString dir = m_tmp.path() + u"/sizes"_s;
        QDir().mkpath(dir);
        QStringList files;
        // The files are 100, 9 and 10 bytes. A text sort would give c, a, b ("10" < "100" < "9"),
        // while a numeric sort gives b, c, a.
        for (const auto &[name, size] :
             {std::pair{u"a.mp4"_s, 100}, std::pair{u"b.mp4"_s, 9}, std::pair{u"c.mp4"_s, 10}}) {
            QFile f(dir + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
            files << f.fileName();
        }
        w->AddFiles(files);
        waitIdle(*w);
        TFileListModel *m = w->fileListModel();
        // The status colour must move with its row.
        m->setStatus(0, u"Done"_s, QColor(31, 108, 224));
        // Ascending by size: b (9), c (10), a (100).
        m->sort(colSize, Qt::AscendingOrder);
        QCOMPARE(m->shortFileName(0), u"b.mp4"_s);
        QCOMPARE(m->shortFileName(2), u"a.mp4"_s);
        // b keeps number 2 from when it was added.
        QCOMPARE(m->row(0).No, 2); // numbers stay with their rows
        QCOMPARE(m->data(m->index(2, colStatus), Qt::ForegroundRole).value<QColor>(), QColor(31, 108, 224));
        // Moving a back to the top does not renumber the rows; RenumNg then numbers them by
        // position, giving a number 1.
        m->moveRowsTo({2}, 0);
        QCOMPARE(m->shortFileName(0), u"a.mp4"_s);
        w->RenumNg();
        QCOMPARE(m->row(0).No, 1);
    }

    // The grid's state reads back as it was set, also before the window was ever shown (the settings
    // file is written from it), and a fresh list has the settings file's default widths.
    void gridLayoutReadsBackWhileHidden_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("options on") << true;
        QTest::newRow("options off") << false;
    }
    void gridLayoutReadsBackWhileHidden()
    {
        QFETCH(bool, on);
        auto w = makeWindow();
        // A fresh layout equals the column table's defaults.
        const TGridLayout fresh = w->gridLayout();
        for (int c = 0; c < GridColumnCount; ++c) {
            QCOMPARE(fresh.Columns[c].Width, GridColumns()[c].DefaultWidth);
            QCOMPARE(fresh.Columns[c].Visible, GridColumns()[c].DefaultVisible);
        }
        TGridLayout g = fresh;
        // Every switch is set to the data row's value, so each one is read back in both states.
        g.RowIndicator = g.GridLines = g.Footer = g.AllowRowMoving = g.AllowColumnMoving = on;
        g.column(TGridColumn::colActive).Width = 26;
        g.column(TGridColumn::colIcon).Width = 18;
        g.column(TGridColumn::colVideoCodec).Visible = on;
        g.column(TGridColumn::colVideoCodec).Width = 77; // kept also while the column is hidden
        // The window is never shown, so the values must come back from state kept while it is
        // hidden.
        w->applyGridLayout(g);
        QVERIFY(!w->isVisible());
        const TGridLayout back = w->gridLayout();
        QCOMPARE(back.RowIndicator, on);
        QCOMPARE(back.GridLines, on);
        QCOMPARE(back.Footer, on);
        QCOMPARE(back.AllowRowMoving, on);
        QCOMPARE(back.AllowColumnMoving, on);
        QCOMPARE(back.column(TGridColumn::colActive).Width, 26);
        QCOMPARE(back.column(TGridColumn::colIcon).Width, 18);
        QCOMPARE(back.column(TGridColumn::colVideoCodec).Visible, on);
        QCOMPARE(back.column(TGridColumn::colVideoCodec).Width, 77);
        // Hidden by its column action after a resize, a column keeps its width too.
        w->fileListView()->horizontalHeader()->resizeSection(colStatus, 150);
        QAction *status = w->action(u"actColStatusVisible"_s);
        // trigger() toggles a checkable action, so it goes from checked to unchecked and hides the
        // column, just as a click in the menu would.
        status->setChecked(true); // as the columns menu shows it
        status->trigger();
        QVERIFY(w->fileListView()->isColumnHidden(colStatus));
        // The width set by the resize survives hiding the column.
        QCOMPARE(w->gridLayout().column(TGridColumn::colStatus).Width, 150);
    }

    void dialogFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("filter");
        // The extension is added in lower and upper case, and a starred pattern already in
        // brackets is replaced by the new one.
        QTest::newRow("own pattern replaced") << u"File list (*.LST)"_s << u"lst"_s << u"File list (*.lst *.LST)"_s;
        QTest::newRow("profiles") << u"Ini files (*.INI)"_s << u"ini"_s << u"Ini files (*.ini *.INI)"_s;
        // Brackets without a star are kept as ordinary words.
        QTest::newRow("words in brackets kept") << u"Lists (LST)"_s << u"lst"_s << u"Lists (LST) (*.lst *.LST)"_s;
        // Surrounding spaces are trimmed.
        QTest::newRow("no brackets") << u" Lists "_s << u"lst"_s << u"Lists (*.lst *.LST)"_s;
        // Empty text leaves only the pattern.
        QTest::newRow("empty") << QString() << u"lst"_s << u"(*.lst *.LST)"_s;
    }
    void dialogFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, extension);
        QFETCH(QString, filter);
        QCOMPARE(DialogFilter(text, extension), filter);
    }

    void selectedRowGridLines_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("selectedRows");
        QTest::addColumn<QColor>("expected");
        // Active selection 200/100/50, inactive 100/80/60; darkened by 10 % per channel.
        QTest::newRow("focused, one row") << true << 1 << QColor(200, 100, 50);
        // A single focused row keeps the active colour. Several focused rows get it darkened by 10
        // %: 200, 100, 50 become 180, 90, 45.
        QTest::newRow("focused, several rows") << true << 3 << QColor(180, 90, 45);
        // Without focus, the inactive colour is darkened whatever the row count: 100, 80, 60
        // become 90, 72, 54.
        QTest::newRow("not focused, one row") << false << 1 << QColor(90, 72, 54);
        QTest::newRow("not focused, several rows") << false << 2 << QColor(90, 72, 54);
    }
    void selectedRowGridLines()
    {
        QFETCH(bool, focused);
        QFETCH(int, selectedRows);
        QFETCH(QColor, expected);
        QPalette pal;
        pal.setColor(QPalette::Active, QPalette::Highlight, QColor(200, 100, 50));
        pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(100, 80, 60));
        QCOMPARE(SelectedRowGridColor(pal, focused, selectedRows), expected);
    }

    void selectedRowsDrawTheirGridLines()
    {
        auto w = makeWindow();
        w->AddFiles(makeFiles(m_tmp.path() + u"/lines"_s, {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s}));
        waitIdle(*w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        TFileListView *view = w->fileListView();
        // Rows 0 and 1 end up selected, row 2 does not.
        view->selectAll();
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        const QImage image = view->viewport()->grab().toImage();
        // The expected colour for two selected rows, given the view's current focus.
        const QColor line = SelectedRowGridColor(view->palette(), view->hasFocus(), 2);
        // The last pixel column of the size cell, where the cell's right grid line is drawn.
        const int x = view->columnViewportPosition(colSize) + view->columnWidth(colSize) - 1;
        for (int row = 0; row < 2; ++row) {
            // The middle of the row, away from the horizontal grid lines.
            const int y = view->rowViewportPosition(row) + view->rowHeight(row) / 2;
            QCOMPARE(image.pixelColor(x, y), line);
        }
        const int y = view->rowViewportPosition(2) + view->rowHeight(2) / 2;
        QVERIFY(image.pixelColor(x, y) != line); // an unselected row keeps the grid's own colour
    }

    // Hints stay up for six seconds, in the main window and in the windows it registers.
    void hintDuration()
    {
        auto w = makeWindow();
        QWidget secondary;
        // The label exists in the secondary window before registration and must get the same
        // duration.
        auto *child = new QLabel(&secondary);
        w->registerSecondaryWindow(&secondary, false);
        for (QWidget *c : {static_cast<QWidget *>(ctl<QCheckBox>(*w, "chKeepDates")),
                           w->findChild<QWidget *>(u"btnHomePage"_s), static_cast<QWidget *>(child)})
            QCOMPARE(c->toolTipDuration(), 6000);
        // The duration matters only where a hint exists.
        QVERIFY(!ctl<QCheckBox>(*w, "chKeepDates")->toolTip().isEmpty());
    }

    void startAndCloseKeepTheSession()
    {
        const QString appDir = m_tmp.path() + u"/session-app"_s;
        QDir().mkpath(appDir);
        TFormMainOptions o;
        // Saving on close is not switched off here, and the files it writes are checked below.
        o.AppDir = appDir;
        // Each existing file once ("Open with" passes every chosen file); a missing one is left out.
        const QString copy = m_tmp.path() + u"/clip copy.mp4"_s;
        // A copy made by an earlier run is reused, because QFile::copy does not overwrite an
        // existing file.
        QVERIFY(QFile::exists(copy) || QFile::copy(m_clip, copy));
        // The clip twice, a missing relative name and the copy give two checked rows.
        o.Arguments = {m_clip, u"ignored.mp4"_s, m_clip, copy};
        {
            TFormMain w(o);
            QCOMPARE(w.fileListModel()->rowCount(), 2);
            QVERIFY(w.fileListModel()->row(1).Checked);
            QVERIFY(w.fileListModel()->row(0).Checked);
            ctl<QComboBox>(w, "cbAviVideoCodec")->setCurrentIndex(vcWmv1);
            ctl<QCheckBox>(w, "chKeepDates")->setChecked(true);
            // Closing the window writes the settings file and the last-session profile.
            w.close();
        }
        QVERIFY(QFileInfo::exists(appDir + u"/halvex.ini"_s));
        QVERIFY(QFileInfo::exists(appDir + u"/profiles/__Last.ini"_s));
        QVERIFY(WriteListFile(m_tmp.path() + u"/list.lst"_s, {m_clip}));
        // Starting with a missing file or a list file adds no row, but restores the last session's
        // codec and keep-dates option.
        for (const QString &arg : QStringList{m_tmp.path() + u"/missing.mp4"_s, m_tmp.path() + u"/list.lst"_s}) {
            o.Arguments = {arg};
            TFormMain w(o);
            QCOMPARE(w.fileListModel()->rowCount(), 0);
            QCOMPARE(w.conversionSettings().Avi.VideoCodec, int(vcWmv1));
            QVERIFY(w.outputOptions().KeepFileDates);
        }
    }

    void captionFollowsTheSelection()
    {
        auto w = makeWindow();
        w->AddFiles({m_clip});
        waitIdle(*w);
        // The signal fires once the selection has settled and carries the selected row.
        QSignalSpy settled(w.get(), &TFormMain::selectedRowSettled);
        w->fileListView()->selectRow(0);
        QVERIFY(settled.wait(2000));
        QCOMPARE(settled.first().first().toInt(), 0);
        // The title gains the selected file's full path.
        QCOMPARE(w->windowTitle(), AppCaption() + u" - "_s + m_clip);
        // The audio-track list is rebuilt from FFmpeg's analysis of the selected file.
        QComboBox *tracks = ctl<QComboBox>(*w, "cbAudioTrackNo");
        // The clip's single audio stream gives two entries; the second, numbered from 1, is that
        // stream.
        QTRY_COMPARE_WITH_TIMEOUT(tracks->count(), 2, 20000);
        QVERIFY(tracks->itemText(1).startsWith(u"1: "_s));
    }

    void droppedItemsAreSortedAndListFilesLoaded()
    {
        auto w = makeWindow();
        const QString dir = m_tmp.path() + u"/drop"_s;
        const QStringList files = makeFiles(dir, {u"b.mp4"_s, u"a.mkv"_s, u"c.avi"_s});
        const QString lst = dir + u"/list.LST"_s;
        // The list holds c.avi, b.mp4 written with a "./" path, a missing file and an empty line.
        QVERIFY(WriteListFile(lst, {files.at(2), dir + u"/./"_s + u"b.mp4"_s, dir + u"/gone.mp4"_s, QString()}));
        w->HandleDroppedPaths({files.at(1), lst});
        waitIdle(*w);
        TFileListModel *m = w->fileListModel();
        // "a.mkv" sorts before "list.LST", whose entries follow in file order.
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->shortFileName(0), u"a.mkv"_s);
        QCOMPARE(m->shortFileName(1), u"c.avi"_s);
        // The "./" path is stored as b.mp4's plain path, and the missing file and the empty line
        // add nothing.
        QCOMPARE(m->fullFileName(2), files.at(0));

        // No batch may start while a folder is still being turned into rows.
        w->AddFolder(dir);
        // AddFolder returns before its rows are made, so Convert is still locked at this point.
        w->InitControls();
        QVERIFY(!enabled(*w, "actConvert"));
        waitIdle(*w);
        QVERIFY(enabled(*w, "actConvert"));

        // A folder is scanned only while folders are accepted.
        auto w2 = makeWindow();
        // With folders refused, the dropped folder adds nothing; once allowed, it adds its three
        // media files.
        w2->appParams().DragAcceptDirectories = false;
        w2->HandleDroppedPaths({dir});
        waitIdle(*w2);
        QCOMPARE(w2->fileListModel()->rowCount(), 0);
        w2->appParams().DragAcceptDirectories = true;
        w2->HandleDroppedPaths({dir});
        waitIdle(*w2);
        QCOMPARE(w2->fileListModel()->rowCount(), 3);
    }

    void folderScan()
    {
        const QString root = m_tmp.path() + u"/scan"_s;
        QString deep = root;
        // Twenty-one nested folders, d1 to d21, each holding one file numbered after its depth.
        for (int i = 1; i <= 21; ++i) {
            deep += u"/d%1"_s.arg(i);
            makeFiles(deep, {u"f%1.mp4"_s.arg(i)});
        }
        makeFiles(root + u"/B"_s, {u".hidden.mp4"_s});
        makeFiles(root + u"/a"_s, {u"x.mp4"_s});
        QFile::link(root + u"/a"_s, root + u"/loop"_s);
        // a/up leads back to root and loop leads to a, so the scan meets the same folders again.
        QFile::link(root, root + u"/a/up"_s); // a link loop must end
        // With a depth limit of 20, f20 in d20 is found and f21 in d21 is not.
        const QStringList found = ScanFolder(root, 20);
        // Hidden files are included.
        QVERIFY(found.contains(root + u"/B/.hidden.mp4"_s));
        // a is listed before B, as a case-insensitive sort gives; byte order would put B first.
        QVERIFY(found.indexOf(root + u"/a/x.mp4"_s) < found.indexOf(root + u"/B/.hidden.mp4"_s));
        QVERIFY(found.contains(deep.section(u'/', 0, -2) + u"/f20.mp4"_s));
        QVERIFY(!found.contains(deep + u"/f21.mp4"_s));
        // Despite the links, x.mp4 appears only once.
        QCOMPARE(found.count(root + u"/a/x.mp4"_s), 1);
    }

    void profileListOrderAndColours()
    {
        const QString appDir = m_tmp.path() + u"/profiles-app"_s;
        const QString profiles = appDir + u"/profiles"_s;
        QDir().mkpath(profiles);
        // Each profile file carries the program's name and version header, and extra adds its own
        // keys.
        auto write = [&](const QString &name, const QString &extra) {
            QFile f(profiles + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((u"[MAIN]\r\nAppName=Halvex\r\nAppVer=1.17\r\n"_s + extra).toUtf8());
        };
        write(u"two.ini"_s, u"SortIndex=2\r\nDisplayName=Two\r\nBgColor=#F00\r\nFontColor=#FFF\r\n"_s);
        // Sort index 1.5 places this profile before Two, and the bracketed suffix of its display
        // name is not shown.
        write(u"half.ini"_s, u"SortIndex=1.5\r\nDisplayName=Fast[clb=red]\r\n"_s);
        // This file has neither sort index nor display name, so it is listed first among the
        // profiles under its file name.
        write(u"none.ini"_s, u"BgColor=0,0,0\r\nFontColor=0 0 0\r\n"_s);
        {
            QFile other(profiles + u"/old.ini"_s);
            QVERIFY(other.open(QIODevice::WriteOnly));
            // A profile from an older version, left out of the list.
            other.write("[MAIN]\r\nAppName=Halvex\r\nAppVer=1.16\r\n");
        }
        auto w = makeWindow(TFileAnalysis::faNone, appDir);
        QComboBox *cb = ctl<QComboBox>(*w, "cbProfileNew");
        QStringList items;
        for (int i = 0; i < cb->count(); ++i)
            items << cb->itemText(i);
        // Two fixed entries come first, then none, Fast and Two.
        QCOMPARE(items, (QStringList{u"The last session settings"_s, u"Encoder default settings"_s, u"none"_s,
                                     u"Fast"_s, u"Two"_s}));
        QCOMPARE(cb->currentIndex(), 0);
        auto *d = dynamic_cast<TProfileItemDelegate *>(cb->itemDelegate());
        QVERIFY(d);
        // Each entry's colours are a background and text pair; Two's #F00 and #FFF give red on the
        // background and white for the text.
        QCOMPARE(d->itemColors(0).first, QColor(240, 240, 240));
        QCOMPARE(d->itemColors(2), qMakePair(QColor(51, 51, 51), QColor(230, 230, 230))); // black on black
        QCOMPARE(d->itemColors(4), qMakePair(QColor(255, 0, 0), QColor(255, 255, 255)));

        cb->setCurrentIndex(4);
        QCOMPARE(cb->palette().color(QPalette::Base), QColor(255, 0, 0)); // the closed box shows the entry's colours

        // Choosing the default entry resets the settings; choosing a profile loads it.
        ctl<QComboBox>(*w, "cbAviVideoCodec")->setCurrentIndex(vcWmv2);
        // Entry 1 is the encoder default settings, and loading it resets the AVI codec to Xvid.
        cb->setCurrentIndex(1);
        w->action(u"actLoadSelectedProfile"_s)->trigger();
        QCOMPARE(w->conversionSettings().Avi.VideoCodec, int(vcXvid));
        QCOMPARE(cb->currentIndex(), 1);

        // Saving into the profiles folder lists and selects the new profile.
        ctl<QComboBox>(*w, "cbAviVideoCodec")->setCurrentIndex(vcMJpeg);
        // Saving into the profiles folder adds Zed to the list and selects it.
        QVERIFY(w->SaveProfileFile(profiles + u"/Zed.ini"_s));
        QCOMPARE(cb->currentText(), u"Zed"_s);
        ctl<QComboBox>(*w, "cbAviVideoCodec")->setCurrentIndex(vcXvid);
        w->action(u"actLoadSelectedProfile"_s)->trigger();
        QCOMPARE(ctl<QComboBox>(*w, "cbAviVideoCodec")->currentIndex(), int(vcMJpeg));
    }

    void languageSwitchKeepsSelections()
    {
        const QString appDir = m_tmp.path() + u"/lang-app"_s;
        QDir().mkpath(appDir + u"/lang"_s);
        QFile f(appDir + u"/lang/Testish.ini"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A language file with only a few keys; SwitchLanguage finds it by its native name.
        f.write("[INFO]\nLangName_InEnglish=Testish\nLangName_Native=Testisch\n"
                "[MAIN]\nAuto=Selbst\ncbInterlacing_Deinterlace=Entflechten\nactConvert=Umwandeln\n"
                "cbProfile_DefaultSettings=Standard\nMpgUserSettings=Benutzereinstellungen\nReady=Bereit\n"
                "Error=Fehler\n");
        f.close();
        QFile english(appDir + u"/lang/English.ini"_s);
        QVERIFY(english.open(QIODevice::WriteOnly));
        // An English file with no texts, so switching back brings the built-in English.
        english.write("[INFO]\nLangName_InEnglish=English\nLangName_Native=English\n");
        english.close();
        auto w = makeWindow(TFileAnalysis::faNone, appDir);
        // The preset description and the rows' statuses belong to the language too.
        w->AddFiles(makeFiles(appDir + u"/media"_s, {u"a.mp4"_s, u"b.mp4"_s, u"c.mp4"_s}));
        waitIdle(*w);
        TFileListModel *m = w->fileListModel();
        // Row 1's status is the language's Error word with a suffix, while row 2's status is not a
        // known text.
        m->setStatus(1, w->strings().Main.Error + u" (1)"_s);
        m->setStatus(2, u"Something else"_s);
        TConversionSettings mpg = w->conversionSettings();
        mpg.OutputFormat = TOutputFormat::ofMpg;
        mpg.Mpg.VideoFormat = mvCustom;
        w->setConversionSettings(mpg);
        QLabel *mpgInfo = ctl<QLabel>(*w, "lblMpgInfo");
        QCOMPARE(mpgInfo->text(), u"User settings"_s);
        QComboBox *inter = ctl<QComboBox>(*w, "cbInterlacing");
        QComboBox *fps = ctl<QComboBox>(*w, "cbAviVideoFPS");
        QComboBox *mpgFps = ctl<QComboBox>(*w, "cbMpgVideoFPS");
        QComboBox *bitrate = ctl<QComboBox>(*w, "cbAviVideoBitrate");
        QComboBox *profiles = ctl<QComboBox>(*w, "cbProfileNew");
        inter->setCurrentIndex(1);
        // Typed values survive the switch, but the word "fast" typed in the bitrate box comes back
        // as the new language's Auto word.
        fps->setEditText(u"12.5"_s);
        mpgFps->setCurrentIndex(mpgFps->findText(u"29.97"_s));
        bitrate->setEditText(u"fast"_s);
        profiles->setCurrentIndex(1);

        QVERIFY(SwitchLanguage(w->strings(), w->langIniList(), u"Testisch"_s));
        w->SetLang();
        // The lists are refilled in the new language with their selected index kept.
        QCOMPARE(inter->currentIndex(), 1);
        QCOMPARE(inter->currentText(), u"Entflechten"_s);
        QCOMPARE(inter->itemText(0), u"Selbst"_s);
        QCOMPARE(fps->currentText(), u"12.5"_s);
        QCOMPARE(mpgFps->currentText(), u"29.97"_s);
        QCOMPARE(bitrate->currentText(), u"Selbst"_s);
        QCOMPARE(w->conversionSettings().Avi.VideoBitrate, u"Selbst"_s);
        QCOMPARE(ctl<QComboBox>(*w, "cbAviVideoAspect")->currentText(), u"Selbst"_s);
        QCOMPARE(profiles->currentIndex(), 1);
        QCOMPARE(profiles->currentText(), u"Standard"_s);
        QCOMPARE(w->action(u"actConvert"_s)->text(), u"Umwandeln"_s);
        QCOMPARE(mpgInfo->text(), u"Benutzereinstellungen"_s);
        auto status = [m](int r) { return m->data(m->index(r, colStatus), Qt::DisplayRole).toString(); };
        // Ready and the Error prefix follow the language, while an unknown status is left as it
        // is.
        QCOMPARE(status(0), u"Bereit"_s);
        QCOMPARE(status(1), u"Fehler (1)"_s);
        QCOMPARE(status(2), u"Something else"_s);

        QVERIFY(SwitchLanguage(w->strings(), w->langIniList(), u"English"_s));
        w->SetLang();
        QCOMPARE(mpgInfo->text(), u"User settings"_s);
        QCOMPARE(status(0), u"Ready"_s);
        QCOMPARE(status(1), u"Error (1)"_s);
    }

    // "Default encoder settings" also chooses the first entry of the audio-track list, as the
    // advanced reset does.
    void defaultSettingsChooseTheFirstAudioTrack()
    {
        auto w = makeWindow();
        w->AddFiles({m_clip});
        waitIdle(*w);
        w->fileListView()->selectRow(0);
        QComboBox *tracks = ctl<QComboBox>(*w, "cbAudioTrackNo");
        QTRY_COMPARE_WITH_TIMEOUT(tracks->count(), 2, 20000);
        // Both resets are tried, each starting from the second entry.
        for (const char *reset : {"actSetDefaultEncoderSettings", "actDefaultAdvancedSettings"}) {
            tracks->setCurrentIndex(1);
            QCOMPARE(w->audioTrackIndex(), 1);
            w->action(QString::fromLatin1(reset))->trigger();
            QCOMPARE(tracks->currentIndex(), 0);
            QCOMPARE(w->audioTrackIndex(), 0);
        }
    }

    // The "Info" button under the extra parameters opens the tool's long help: the file beside the
    // tool when it has one, else one written once from the tool into the cache folder.
    void ffmpegHelpFile()
    {
        // QStandardPaths test mode moves the cache folder to a test location.
        QStandardPaths::setTestModeEnabled(true);
        auto w = makeWindow();
        TAnsweringServices services;
        w->setServices(&services);
        const QString ffmpeg = GetFFmpegExe(w->appParams());
        QVERIFY(!ffmpeg.isEmpty());
        const QString cached =
            FFmpegHelpCacheFile(ffmpeg, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        // Removing the cached file makes the first click write it from the tool.
        QFile::remove(cached);
        // ffmpegHelpShown carries the opened file's path once the help is ready.
        QSignalSpy shown(w.get(), &TFormMain::ffmpegHelpShown);
        QPushButton *info = ctl<QPushButton>(*w, "btnFFParams");
        info->click();
        QVERIFY(shown.wait(60000));
        QCOMPARE(shown.last().first().toString(), cached);
        QCOMPARE(services.opened.value(0), QUrl::fromLocalFile(cached));
        QFile help(cached);
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QByteArray text = help.readAll();
        QVERIFY2(text.contains("-filter_complex"), text.left(200).constData());
        help.close();
        // Written once: a second click opens the same file as it is.
        QVERIFY(help.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A marker replaces the cached text, and the second click must leave it as it is.
        help.write("kept");
        help.close();
        info->click();
        QVERIFY(shown.wait(60000));
        QCOMPARE(services.opened.size(), 2);
        QVERIFY(help.open(QIODevice::ReadOnly));
        QCOMPARE(help.readAll(), QByteArray("kept"));
        help.close();
        QFile::remove(cached);

        // A tool folder that ships the help file: that file is opened.
        const QString toolDir = m_tmp.path() + u"/tool"_s;
        QDir().mkpath(toolDir);
        // A tool folder with a link to the real ffmpeg and an empty help file next to it.
        QVERIFY(QFile::link(ffmpeg, toolDir + u"/ffmpeg"_s));
        QFile shipped(toolDir + u"/ffmpeg_HELP_long.txt"_s);
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.close();
        w->appParams().ffmpeg = toolDir + u"/ffmpeg"_s;
        info->click();
        QVERIFY(shown.wait(60000));
        QCOMPARE(services.opened.last(), QUrl::fromLocalFile(shipped.fileName()));
        // No cache file is made for that tool.
        QVERIFY(!QFileInfo::exists(FFmpegHelpCacheFile(
            toolDir + u"/ffmpeg"_s, QStandardPaths::writableLocation(QStandardPaths::CacheLocation))));
    }

    void escapeKey()
    {
        // Esc hides the window only when EscExit is on.
        for (const bool escExit : {false, true}) {
            auto w = makeWindow();
            w->appParams().EscExit = escExit;
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->action(u"actEsc"_s)->trigger();
            QCOMPARE(w->isVisible(), !escExit);
        }
        auto busy = makeWindow();
        busy->appParams().EscExit = true;
        busy->show();
        // While a conversion runs, Esc does not close the window, even with EscExit on.
        busy->setConversionInProgress(true);
        busy->action(u"actEsc"_s)->trigger();
        QVERIFY(busy->isVisible());
    }

    void stayOnTopAndTray()
    {
        auto w = makeWindow();
        QWidget secondary;
        // Registered with true, the secondary window keeps its stay-on-top flag after the main
        // window's flag is cleared.
        w->registerSecondaryWindow(&secondary, true);
        w->show();
        QCOMPARE(w->action(u"actShowHideMainWindow"_s)->text(), u"Minimize to system tray"_s);
        // Each trigger toggles the flag, and the window stays visible through the change.
        w->action(u"actStayOnTop"_s)->trigger();
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->isVisible());
        w->action(u"actStayOnTop"_s)->trigger();
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(secondary.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!w->action(u"actStayOnTop"_s)->isChecked());

        // The show/hide action hides and shows the main window, and its text names what the next
        // trigger will do.
        w->action(u"actShowHideMainWindow"_s)->trigger();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->action(u"actShowHideMainWindow"_s)->text(), u"Show main window"_s);
        w->action(u"actShowHideMainWindow"_s)->trigger();
        QVERIFY(w->isVisible());
    }

    void hooksAndLockDown()
    {
        auto w = makeWindow();
        // Convert and Options only emit these signals here; each is counted once.
        QSignalSpy convert(w.get(), &TFormMain::convertRequested);
        QSignalSpy options(w.get(), &TFormMain::showOptionsRequested);
        w->AddFiles({m_clip});
        waitIdle(*w);
        w->action(u"actConvert"_s)->trigger();
        w->action(u"actShowOptions"_s)->trigger();
        QCOMPARE(convert.size(), 1);
        QCOMPARE(options.size(), 1);
        // DisableAll locks actions and panels, and EnableAll restores them.
        w->DisableAll();
        QVERIFY(!enabled(*w, "actConvert"));
        QVERIFY(!enabled(*w, "ng"));
        QVERIFY(!enabled(*w, "pnAudio"));
        w->EnableAll();
        QVERIFY(enabled(*w, "actConvert"));
    }

    void copyAndPaste()
    {
        auto w = makeWindow();
        const char *const pastes[] = {"actPasteVideoSettings_Avi", "actPasteVideoSettings_Mpg", "actPasteAudioSettings",
                                      "actPasteAdvancedSettings"};
        // Nothing has been copied yet, so every paste is disabled.
        for (const char *name : pastes)
            QVERIFY2(!enabled(*w, name), name);

        ctl<QComboBox>(*w, "cbAviVideoFPS")->setEditText(u"23.976"_s);
        ctl<QComboBox>(*w, "cbMpgVideoBitrate")->setEditText(u"4500"_s);
        // The brightness slider works in tenths: -15 is shown as -1.5.
        ctl<QSlider>(*w, "tbBrightness")->setValue(-15);
        w->action(u"actCopyVideoSettings_Avi"_s)->trigger();
        w->action(u"actCopyVideoSettings_Mpg"_s)->trigger();
        w->action(u"actCopyAdvancedSettings"_s)->trigger();
        QVERIFY(enabled(*w, "actPasteVideoSettings_Avi"));
        QVERIFY(enabled(*w, "actPasteVideoSettings_Mpg"));
        QVERIFY(enabled(*w, "actPasteAdvancedSettings"));
        // Audio settings were not copied, so their paste stays disabled.
        QVERIFY(!enabled(*w, "actPasteAudioSettings"));

        // Defaults reset the frame rate to Auto and brightness to 0.
        w->action(u"actSetDefaultEncoderSettings"_s)->trigger();
        QCOMPARE(ctl<QComboBox>(*w, "cbAviVideoFPS")->currentText(), u"Auto"_s);
        QCOMPARE(ctl<QLabel>(*w, "lblBrightness")->text(), u"0"_s);
        w->action(u"actPasteVideoSettings_Avi"_s)->trigger();
        QCOMPARE(ctl<QComboBox>(*w, "cbAviVideoFPS")->currentText(), u"23.976"_s);
        // Pasting the MPG settings switches to the MPG page.
        w->action(u"actPasteVideoSettings_Mpg"_s)->trigger();
        QCOMPARE(ctl<QTabWidget>(*w, "pcVideoFormat")->currentIndex(), 1);
        QCOMPARE(ctl<QComboBox>(*w, "cbMpgVideoBitrate")->currentText(), u"4500"_s);
        w->action(u"actPasteAdvancedSettings"_s)->trigger();
        QCOMPARE(ctl<QSlider>(*w, "tbBrightness")->value(), -15);
        QCOMPARE(ctl<QLabel>(*w, "lblBrightness")->text(), u"-1.5"_s);

        // Locked during a conversion, and enabled again afterwards only where a copy exists.
        w->DisableAll();
        QVERIFY(!enabled(*w, "actPasteVideoSettings_Avi"));
        w->EnableAll();
        QVERIFY(enabled(*w, "actPasteVideoSettings_Avi"));
        QVERIFY(!enabled(*w, "actPasteAudioSettings"));
    }

    void mp4Page()
    {
        auto w = makeWindow();
        auto *pages = ctl<QTabWidget>(*w, "pcVideoFormat");
        // Page 2 is MP4.
        pages->setCurrentIndex(2);
        QCOMPARE(w->conversionSettings().OutputFormat, TOutputFormat::ofMp4);
        QComboBox *container = ctl<QComboBox>(*w, "cbMp4Container");
        QComboBox *codec = ctl<QComboBox>(*w, "cbMp4VideoCodec");
        QComboBox *audio = ctl<QComboBox>(*w, "cbAudioCodec");
        // Item states are read from the combo's model, which must be a QStandardItemModel for the
        // cast to give an item.
        const auto itemEnabled = [](QComboBox *cb, int i) {
            return qobject_cast<QStandardItemModel *>(cb->model())->item(i)->isEnabled();
        };

        // The rate control shows quality or bitrate; 2-pass only at a bitrate.
        QVERIFY(enabled(*w, "cbMp4Quality"));
        // Quality mode is the starting state.
        QVERIFY(!enabled(*w, "chMp4Video2Pass"));
        ctl<QComboBox>(*w, "cbMp4RateControl")->setCurrentIndex(rcBitrate);
        QVERIFY(enabled(*w, "cbMp4VideoBitrate"));
        QVERIFY(!enabled(*w, "cbMp4Quality"));
        QVERIFY(enabled(*w, "chMp4Video2Pass"));

        // MP4 holds neither WMA nor PCM; WebM takes AV1 and VP9 with Opus, and a choice that does not
        // suit it is put right.
        QVERIFY(!itemEnabled(audio, acWma2));
        QVERIFY(itemEnabled(audio, acOpus));
        audio->setCurrentIndex(acAac);
        // Choosing WebM while H.264 and AAC are selected changes the codec to VP9 and the audio to
        // Auto.
        container->setCurrentIndex(mcWebm);
        QCOMPARE(w->conversionSettings().Mp4.Container, int(mcWebm));
        QCOMPARE(w->conversionSettings().Mp4.VideoCodec, int(mvcVp9));
        QCOMPARE(codec->currentIndex(), int(mvcVp9));
        QCOMPARE(w->conversionSettings().Audio.AudioCodec, int(acAuto));
        QCOMPARE(audio->currentIndex(), int(acAuto));
        QVERIFY(!itemEnabled(codec, mvcH264));
        // The disabled H.264 entry carries a hint.
        QVERIFY(!codec->model()->index(mvcH264, 0).data(Qt::ToolTipRole).toString().isEmpty());
        QVERIFY(!itemEnabled(audio, acAac));

        // A preset of the codec before does not stay behind.
        container->setCurrentIndex(mcMkv);
        codec->setCurrentIndex(mvcH264);
        // Preset index 2 for H.264 is "superfast". Switching to AV1 resets it to Auto and refills
        // the list with 15 entries.
        ctl<QComboBox>(*w, "cbMp4Preset")->setCurrentIndex(2);
        QCOMPARE(w->conversionSettings().Mp4.Preset, u"superfast"_s);
        codec->setCurrentIndex(mvcAv1);
        QCOMPARE(w->conversionSettings().Mp4.Preset, u"Auto"_s);
        QCOMPARE(ctl<QComboBox>(*w, "cbMp4Preset")->count(), 15);

        // Copy, default and paste of the page's video settings.
        w->action(u"actCopyVideoSettings_Mp4"_s)->trigger();
        QVERIFY(enabled(*w, "actPasteVideoSettings_Mp4"));
        w->action(u"actDefaultVideoSettings_Mp4"_s)->trigger();
        QCOMPARE(w->conversionSettings().Mp4.VideoCodec, int(mvcH264));
        // Pasting from the AVI page brings back the MP4 page with AV1 in MKV.
        pages->setCurrentIndex(0);
        w->action(u"actPasteVideoSettings_Mp4"_s)->trigger();
        QCOMPARE(pages->currentIndex(), 2);
        QCOMPARE(codec->currentIndex(), int(mvcAv1));
        QCOMPARE(container->currentIndex(), int(mcMkv));

        // Back on the AVI page the new audio codecs cannot be chosen.
        pages->setCurrentIndex(0);
        QVERIFY(!itemEnabled(audio, acOpus));
        QVERIFY(itemEnabled(audio, acWma2));
    }

    // Chunks: a box and its length; not with two passes or a burned subtitle.
    void mp4Chunks()
    {
        auto w = makeWindow();
        ctl<QTabWidget>(*w, "pcVideoFormat")->setCurrentIndex(2);
        auto *box = ctl<QCheckBox>(*w, "chMp4Chunks");
        auto *seconds = ctl<QSpinBox>(*w, "spMp4ChunkSeconds");
        QVERIFY(box->isEnabled() && !box->isChecked());
        QVERIFY(!seconds->isEnabled());
        QCOMPARE(w->conversionSettings().Mp4.ChunkSeconds, 0);
        box->setChecked(true);
        QVERIFY(seconds->isEnabled());
        // Checking the box fills in 60 seconds.
        QCOMPARE(w->conversionSettings().Mp4.ChunkSeconds, 60);
        seconds->setValue(20);
        QCOMPARE(w->conversionSettings().Mp4.ChunkSeconds, 20);
        ctl<QComboBox>(*w, "cbMp4RateControl")->setCurrentIndex(rcBitrate);
        // 2-pass encoding disables both chunk controls.
        ctl<QCheckBox>(*w, "chMp4Video2Pass")->setChecked(true);
        QVERIFY(!box->isEnabled());
        QVERIFY(!seconds->isEnabled());
        ctl<QCheckBox>(*w, "chMp4Video2Pass")->setChecked(false);
        box->setChecked(false);
        // Once unchecked, the setting is 0 again while the spin box keeps 20.
        QCOMPARE(w->conversionSettings().Mp4.ChunkSeconds, 0);
        QCOMPARE(seconds->value(), 20);
    }

    // Audio and subtitle tracks: a list each, languages typed beside it, and the burn-in box; copy,
    // default and paste carry them.
    void mp4TrackChoices()
    {
        auto w = makeWindow();
        ctl<QTabWidget>(*w, "pcVideoFormat")->setCurrentIndex(2);
        QComboBox *audioTracks = ctl<QComboBox>(*w, "cbMp4AudioTracks");
        QComboBox *subtitles = ctl<QComboBox>(*w, "cbMp4SubtitleTracks");
        QLineEdit *audioLanguages = ctl<QLineEdit>(*w, "edMp4AudioLanguages");
        QLineEdit *subtitleLanguages = ctl<QLineEdit>(*w, "edMp4SubtitleLanguages");
        QCOMPARE(audioTracks->currentText(), u"Chosen track"_s);
        QCOMPARE(subtitles->currentText(), u"All"_s);
        QVERIFY(!audioLanguages->isEnabled());
        QVERIFY(!subtitleLanguages->isEnabled());
        QVERIFY(enabled(*w, "chMp4BurnSubtitles"));

        audioTracks->setCurrentIndex(1);
        // The second audio entry is stored as ALL.
        QCOMPARE(w->conversionSettings().Mp4.AudioTracks, u"ALL"_s);
        subtitles->setCurrentIndex(2);
        QVERIFY(subtitleLanguages->isEnabled());
        subtitleLanguages->setFocus();
        // The typed "ENG, deu" is stored in lower case without spaces.
        QTest::keyClicks(subtitleLanguages, u"ENG, deu"_s);
        QCOMPARE(w->conversionSettings().Mp4.SubtitleTracks, u"eng,deu"_s);
        ctl<QCheckBox>(*w, "chMp4BurnSubtitles")->setChecked(true);
        QVERIFY(w->conversionSettings().Mp4.BurnSubtitles);
        // No subtitles: nothing to burn in; no audio: no tracks to choose.
        subtitles->setCurrentIndex(1);
        // The second subtitle entry is NONE, which leaves nothing to burn in.
        QCOMPARE(w->conversionSettings().Mp4.SubtitleTracks, u"NONE"_s);
        QVERIFY(!enabled(*w, "chMp4BurnSubtitles"));
        // Without audio there are no audio tracks to choose.
        ctl<QCheckBox>(*w, "chAudioDontCopy")->setChecked(true);
        QVERIFY(!audioTracks->isEnabled());
        ctl<QCheckBox>(*w, "chAudioDontCopy")->setChecked(false);
        subtitles->setCurrentIndex(2);
        // Back on the language entry, the typed languages return.
        QCOMPARE(w->conversionSettings().Mp4.SubtitleTracks, u"eng,deu"_s);

        w->action(u"actCopyVideoSettings_Mp4"_s)->trigger();
        // Defaults set both lists back to their first entry and clear burn-in; paste restores all
        // of it.
        w->action(u"actDefaultVideoSettings_Mp4"_s)->trigger();
        QCOMPARE(audioTracks->currentIndex(), 0);
        QCOMPARE(subtitles->currentIndex(), 0);
        QVERIFY(!ctl<QCheckBox>(*w, "chMp4BurnSubtitles")->isChecked());
        w->action(u"actPasteVideoSettings_Mp4"_s)->trigger();
        QCOMPARE(audioTracks->currentIndex(), 1);
        QCOMPARE(subtitles->currentIndex(), 2);
        QCOMPARE(subtitleLanguages->text(), u"eng,deu"_s);
        QVERIFY(ctl<QCheckBox>(*w, "chMp4BurnSubtitles")->isChecked());
    }

    // The presets of the data folder head the profile list under their own heading; choosing one
    // loads it whole; a profile cannot take a preset's name.
    void builtInPresets()
    {
        const QString appDir = m_tmp.path() + u"/presets-app"_s;
        const QString presetsDir = appDir + u"/data/presets"_s;
        QVERIFY(QDir().mkpath(presetsDir));
        // The shipped presets are copied from the source tree into the app's data folder.
        const QDir shipped(QStringLiteral(HALVEX_SOURCE_DIR "/data/presets"));
        for (const QString &name : shipped.entryList({u"*.ini"_s}, QDir::Files))
            QVERIFY(QFile::copy(shipped.filePath(name), presetsDir + u'/' + name));
        QVERIFY(QDir().mkpath(appDir + u"/profiles"_s));
        QFile mine(appDir + u"/profiles/mine.ini"_s);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        // A user profile that switches to MPG, to show it still loads under its own heading.
        mine.write("[MAIN]\r\nAppName=Halvex\r\nAppVer=1.17\r\nOutputFormat=MPG\r\n");
        mine.close();
        QVERIFY(QDir().mkpath(appDir + u"/lang"_s));
        QVERIFY(QFile::copy(QStringLiteral(HALVEX_SOURCE_DIR "/lang/German.ini"), appDir + u"/lang/German.ini"_s));

        auto w = makeWindow(TFileAnalysis::faNone, appDir);
        TAnsweringServices services;
        w->setServices(&services);
        // The first start keeps the defaults: the AVI page with Xvid, the last-session entry chosen.
        QCOMPARE(w->conversionSettings().OutputFormat, TOutputFormat::ofAvi);
        QComboBox *cb = ctl<QComboBox>(*w, "cbProfileNew");
        QCOMPARE(cb->currentIndex(), 0);
        // Entry 0 is the last session and 1 the defaults, 2 is the presets heading, and the
        // presets start at 3. Then come the user heading and mine, so the count is 5 plus the
        // number of presets.
        QCOMPARE(cb->itemText(2), u"Built-in presets"_s);
        QCOMPARE(cb->itemText(3), u"MP4 H.264 + AAC"_s);
        QVERIFY(!cb->itemData(3, Qt::ToolTipRole).toString().isEmpty());
        const int presetCount = int(w->builtInPresets().size());
        QVERIFY(presetCount >= 8);
        QCOMPARE(cb->itemText(3 + presetCount), u"My profiles"_s);
        QCOMPARE(cb->itemText(4 + presetCount), u"mine"_s);
        QCOMPARE(cb->count(), 5 + presetCount);
        auto *model = qobject_cast<QStandardItemModel *>(cb->model());
        // The first heading cannot be selected, and the second is disabled.
        QVERIFY(!(model->item(2)->flags() & Qt::ItemIsSelectable));
        QVERIFY(!(model->item(3 + presetCount)->flags() & Qt::ItemIsEnabled));

        // Choosing a preset loads it over whatever was set.
        ctl<QCheckBox>(*w, "chNegative")->setChecked(true);
        cb->setCurrentIndex(3);
        w->action(u"actLoadSelectedProfile"_s)->trigger();
        QCOMPARE(w->conversionSettings().OutputFormat, TOutputFormat::ofMp4);
        QCOMPARE(ctl<QTabWidget>(*w, "pcVideoFormat")->currentIndex(), 2);
        QCOMPARE(ctl<QComboBox>(*w, "cbMp4Quality")->currentText(), u"22"_s);
        // Negative, set before, is cleared, because the preset replaces every setting.
        QVERIFY(!w->conversionSettings().Advanced.Negative);
        QCOMPARE(cb->currentIndex(), 3);
        // The user's profile still loads under its heading.
        cb->setCurrentIndex(4 + presetCount);
        w->action(u"actLoadSelectedProfile"_s)->trigger();
        QCOMPARE(w->conversionSettings().OutputFormat, TOutputFormat::ofMpg);

        // A preset's name, as its file or its shown name, is refused with a word why; the file is not written.
        for (const QString &name : {u"mp4_h264_aac.ini"_s, u"DVD MPG PAL.ini"_s}) {
            const QString file = appDir + u"/profiles/"_s + name;
            QVERIFY(!w->SaveProfileFile(file));
            QVERIFY(!QFile::exists(file));
        }
        // Each refused name gives one warning, and the second warning names the preset DVD MPG
        // PAL.
        QCOMPARE(services.warnings.size(), 2);
        QVERIFY(services.warnings.at(1).contains(u"DVD MPG PAL"_s));
        // Saving into the presets folder fails too and writes nothing.
        QVERIFY(!w->SaveProfileFile(presetsDir + u"/new one.ini"_s));
        QVERIFY(!QFile::exists(presetsDir + u"/new one.ini"_s));
        // A name that only begins like a preset's is accepted and selected.
        QVERIFY(w->SaveProfileFile(appDir + u"/profiles/DVD for grandma.ini"_s));
        QCOMPARE(cb->currentText(), u"DVD for grandma"_s);

        // The presets' names are the language's.
        QVERIFY(SwitchLanguage(w->strings(), w->langIniList(), u"Deutsch"_s));
        w->SetLang();
        // The headings and preset names follow the language, while the selected profile's text
        // stays.
        QCOMPARE(cb->itemText(2), u"Mitgelieferte Voreinstellungen"_s);
        QCOMPARE(cb->itemText(7), u"MKV: Video behalten, Ton konvertieren"_s);
        QCOMPARE(cb->currentText(), u"DVD for grandma"_s);
    }

    // The empty list says what to do, until the first file comes.
    void emptyListHint()
    {
        auto w = makeWindow();
        TAnsweringServices services;
        services.answer = true; // "Remove" asks before it empties the list
        w->setServices(&services);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The hint is a label inside the list view.
        auto *hint = w->fileListView()->findChild<QLabel *>(u"lblEmptyList"_s);
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        QVERIFY(hint->text().contains(u"Add files to list..."_s));
        QVERIFY(hint->text().contains(u"preset"_s));
        w->AddFiles(makeFiles(m_tmp.path() + u"/hint"_s, {u"a.mp4"_s}));
        waitIdle(*w);
        // The hint hides once a row exists and shows again when the list is empty.
        QVERIFY(!hint->isVisible());
        w->action(u"actRemoveChecked"_s)->trigger();
        QVERIFY(hint->isVisible());
    }

    // Not a test: with HALVEX_SCREENSHOT set, saves a picture of the window with a few rows.
    void screenshot()
    {
        const QString out = qEnvironmentVariable("HALVEX_SCREENSHOT");
        // Every picture's name below is made by replacing ".png" in the given path, so the path
        // should contain ".png"; otherwise each grab overwrites the one before.
        if (out.isEmpty())
            QSKIP("HALVEX_SCREENSHOT not set");
        // German and Polish for the last pictures, and the presets in the profile list.
        const QString appDir = m_tmp.path() + u"/shot-app"_s;
        QVERIFY(QDir().mkpath(appDir + u"/lang"_s));
        for (const QString &file : {u"German.ini"_s, u"Polish.ini"_s})
            QFile::copy(QStringLiteral(HALVEX_SOURCE_DIR "/lang/") + file, appDir + u"/lang/"_s + file);
        QVERIFY(QDir().mkpath(appDir + u"/data/presets"_s));
        const QDir shipped(QStringLiteral(HALVEX_SOURCE_DIR "/data/presets"));
        for (const QString &name : shipped.entryList({u"*.ini"_s}, QDir::Files))
            QFile::copy(shipped.filePath(name), appDir + u"/data/presets/"_s + name);
        auto w = makeWindow(TFileAnalysis::faQuick, appDir);
        const QString second = m_tmp.path() + u"/second clip.mkv"_s;
        // A second clip, two seconds long at 320x240.
        testsupport::makeMedia(second, {}, 2.0, u"320x240"_s);
        w->AddFiles({m_clip, second});
        waitIdle(*w);
        w->fileListModel()->setChecked({1}, false);
        w->show(); // at its first size: 998 x 712 where the screen has room, else what fits
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->fileListView()->selectRow(0);
        // Leaves time for the selection's follow-up work before the grab.
        QTest::qWait(600);
        QVERIFY(w->grab().save(out));
        // The scrolling advanced area in full, and the MPG page.
        QWidget *advanced = w->findChild<QWidget *>(u"pnAdvancedContent"_s);
        QVERIFY(advanced->grab().save(QString(out).replace(u".png"_s, u"-advanced.png"_s)));
        ctl<QTabWidget>(*w, "pcVideoFormat")->setCurrentIndex(1);
        QVERIFY(w->findChild<QWidget *>(u"pnVideo"_s)->grab().save(QString(out).replace(u".png"_s, u"-mpg.png"_s)));
        ctl<QTabWidget>(*w, "pcVideoFormat")->setCurrentIndex(2);
        QVERIFY(w->findChild<QWidget *>(u"pnVideo"_s)->grab().save(QString(out).replace(u".png"_s, u"-mp4.png"_s)));
        // The MP4 page with its track choices, the whole window in English and in German.
        ctl<QComboBox>(*w, "cbMp4AudioTracks")->setCurrentIndex(2);
        QLineEdit *languages = ctl<QLineEdit>(*w, "edMp4AudioLanguages");
        languages->setFocus();
        QTest::keyClicks(languages, u"eng,deu"_s);
        ctl<QComboBox>(*w, "cbMp4SubtitleTracks")->setCurrentIndex(1);
        ctl<QComboBox>(*w, "cbMp4SubtitleTracks")->setCurrentIndex(0);
        ctl<QCheckBox>(*w, "chMp4BurnSubtitles")->setChecked(true);
        // The page scrolls on a small screen: its end, where the new choices are, in view.
        QWidget *burn = ctl<QCheckBox>(*w, "chMp4BurnSubtitles");
        // Walks up to the nearest scroll area and scrolls the burn-in box into view.
        for (QWidget *p = burn->parentWidget(); p; p = p->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(p)) {
                area->ensureWidgetVisible(burn);
                break;
            }
        }
        QTest::qWait(200);
        QVERIFY(w->grab().save(QString(out).replace(u".png"_s, u"-mp4-tracks.png"_s)));
        // The profile list opened: the presets under their heading.
        QComboBox *profiles = ctl<QComboBox>(*w, "cbProfileNew");
        // The opened list is its own window and is grabbed whole.
        profiles->showPopup();
        QTest::qWait(300);
        QVERIFY(profiles->view()->window()->grab().save(QString(out).replace(u".png"_s, u"-profiles.png"_s)));
        profiles->hidePopup();
        QVERIFY(SwitchLanguage(w->strings(), w->langIniList(), u"Deutsch"_s));
        w->SetLang();
        QTest::qWait(200);
        QVERIFY(w->grab().save(QString(out).replace(u".png"_s, u"-mp4-tracks-de.png"_s)));
        // Each video page in German and in Polish, whose texts are the longest.
        for (const auto &[language, suffix] : {std::pair{u"Deutsch"_s, u"de"_s}, std::pair{u"Polski"_s, u"pl"_s}}) {
            QVERIFY(SwitchLanguage(w->strings(), w->langIniList(), language));
            w->SetLang();
            for (int page = 0; page < 3; ++page) {
                ctl<QTabWidget>(*w, "pcVideoFormat")->setCurrentIndex(page);
                QTest::qWait(200);
                const QString name = u"-%1-page%2.png"_s.arg(suffix).arg(page + 1);
                QVERIFY(w->grab().save(QString(out).replace(u".png"_s, name)));
            }
        }
    }
};

QTEST_MAIN(TestFormMain)
#include "tst_form_main.moc"
