// The options window against the real main window: the live grid, the options, the default encoder,
// the desktop shortcut and the language switch through every auxiliary window.
#include "core/app/update_check.h"
#include "core/localization/app_strings.h"
#include "core/settings/conversion_settings.h"
#include "gui/app/form_main.h"
#include "gui/media/file_list_view.h"
#include "gui/windows/form_about.h"
#include "gui/windows/form_check_update.h"
#include "gui/windows/form_options.h"
#include "gui/windows/form_tools_info.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// With HALVEX_SCREENSHOT_DIR set, the window as the user sees it is saved there as NAME.png.
void saveScreenshot(QWidget *w, const QString &name)
{
    // An unset or empty variable skips saving, so ordinary runs write no files. The result of save
    // is not checked, so a bad folder goes unnoticed.
    const QString dir = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + u'/' + name + u".png"_s);
}

// A portable program folder; with languages it holds the shipped lang/ files.
std::unique_ptr<QTemporaryDir> makeAppDir(bool withLanguages)
{
    // The QTemporaryDir deletes itself and its contents when the returned pointer is destroyed.
    // Each Fixture therefore gets a fresh folder that disappears with it.
    auto dir = std::make_unique<QTemporaryDir>();
    if (withLanguages) {
        // Only .ini files are copied from the source tree's lang folder, located through the
        // HALVEX_SOURCE_DIR macro. Without languages there is no lang folder at all, which
        // languageList relies on to see English alone.
        QDir().mkpath(dir->filePath(u"lang"_s));
        const QDir src(QStringLiteral(HALVEX_SOURCE_DIR "/lang"));
        // Copy failures are ignored. A missing source folder yields an empty list, and so an empty
        // lang folder.
        for (const QString &f : src.entryList({u"*.ini"_s}, QDir::Files))
            QFile::copy(src.filePath(f), dir->filePath(u"lang/"_s + f));
    }
    return dir;
}

// The main window and the options window wired as the program wires them.
struct Fixture {
    // Declared first, so it is constructed before the windows that read its path. Members are
    // destroyed in reverse order, so options goes first, then main, then the folder they point
    // into.
    std::unique_ptr<QTemporaryDir> appDir;
    std::unique_ptr<TFormMain> main;
    std::unique_ptr<TFormOptions> options;

    explicit Fixture(bool withLanguages = true)
        : appDir(makeAppDir(withLanguages))
    {
        TFormMainOptions o;
        o.AppDir = appDir->path();
        // Settings are neither loaded nor saved, so each test starts from defaults and never
        // touches a settings file outside the temporary folder.
        o.LoadSettings = false;
        o.SaveOnClose = false;
        main = std::make_unique<TFormMain>(o);
        main->show(); // the options open from the shown main window
        TFormMain *m = main.get();
        TFormOptionsSources sources;
        // The sources are lambdas, not snapshots. The options window can ask the main window for
        // its current grid and codec whenever it refills, which reflectsLiveStateOnEveryActivation
        // depends on.
        sources.GridLayout = [m] { return m->gridLayout(); };
        sources.DefaultVideoCodec = [m] { return m->defaultVideoCodec(); };
        options = std::make_unique<TFormOptions>(m->appParams(), m->strings(), m->langIniList(), sources);
        // These connections are how control changes reach the main window in this fixture. A
        // language change also re-texts the main window and recomputes its footer, in that order.
        QObject::connect(options.get(), &TFormOptions::gridLayoutChanged, m, &TFormMain::applyGridLayout);
        QObject::connect(options.get(), &TFormOptions::defaultVideoCodecChanged, m, &TFormMain::setDefaultVideoCodec);
        QObject::connect(options.get(), &TFormOptions::languageChanged, m, [m] {
            m->SetLang();
            m->CalcFooter();
        });
    }

    // Searches the whole options window by object name. A missing control logs a warning naming it
    // and returns null, so a renamed control shows up clearly in the log.
    template <typename T> T *get(const QString &name) const
    {
        T *w = options->findChild<T *>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }

    // Shows the window, raises it and waits until it is reported active. It returns false on
    // timeout, which is why every caller wraps it in QVERIFY.
    bool activate() const
    {
        options->show();
        options->activateWindow();
        return QTest::qWaitForWindowActive(options.get());
    }
};

// Returns the item texts in index order, so a combo's whole list can be compared in one QCOMPARE.
QStringList comboItems(const QComboBox *cb)
{
    QStringList items;
    for (int i = 0; i < cb->count(); ++i)
        items << cb->itemText(i);
    return items;
}

} // namespace

class TestFormOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Activates, hides, changes state directly on the main window, then activates again. The
    // controls must show the new values, proving they refresh on activation and not only at
    // construction.
    void reflectsLiveStateOnEveryActivation()
    {
        Fixture f;
        QVERIFY(f.activate());
        f.options->hide();

        // Changed elsewhere (settings file, header menu) while the window was hidden.
        TGridLayout g = f.main->gridLayout();
        g.FontSize = 12;
        g.RowHeight = 31;
        g.GridLines = false;
        g.Footer = false;
        g.RowIndicator = false;
        g.AllowRowMoving = false;
        g.AllowColumnMoving = false;
        f.main->applyGridLayout(g);
        f.main->appParams().OpenFileAfterIconClick = false;
        f.main->appParams().FileAnalysis = TFileAnalysis::faNone;
        f.main->setDefaultVideoCodec(vcH264);

        QVERIFY(f.activate());
        QCOMPARE(f.get<QSpinBox>(u"edFileListFontSize"_s)->value(), 12);
        QCOMPARE(f.get<QSpinBox>(u"edFileListRowHeight"_s)->value(), 31);
        for (const QString &name :
             {u"chFileListGridLines"_s, u"chFileListFooter"_s, u"chFileListRowIndicator"_s,
              u"chFileListAllowRowMoving"_s, u"chFileListAllowColumnMoving"_s, u"chFileListIconClickOpen"_s})
            QVERIFY2(!f.get<QCheckBox>(name)->isChecked(), qPrintable(name));
        // Index 2 stands for faNone in the item order faFull, faQuick, faNone, the same order
        // controlsChangeTheLiveState relies on.
        QCOMPARE(f.get<QComboBox>(u"cbFileListFileAnalysis"_s)->currentIndex(), 2);
        QCOMPARE(f.get<QComboBox>(u"cbDefaultVideoCodec"_s)->currentText(), u"H.264"_s);
        QCOMPARE(f.get<QComboBox>(u"cbFileListFont"_s)->currentText(), f.main->gridLayout().FontName);
        // Copying the state into the controls changed nothing back.
        const TGridLayout after = f.main->gridLayout();
        QCOMPARE(after.FontName, g.FontName);
        QCOMPARE(after.FontSize, 12);
        QCOMPARE(after.RowHeight, 31);
        QVERIFY(!after.GridLines && !after.Footer && !after.RowIndicator && !after.AllowRowMoving &&
                !after.AllowColumnMoving);
        QVERIFY(!f.main->appParams().OpenFileAfterIconClick);
        QCOMPARE(f.main->appParams().FileAnalysis, TFileAnalysis::faNone);
        QCOMPARE(f.main->defaultVideoCodec(), int(vcH264));
    }

    // Each row gives the starting size, the size set through the spin box, and the expected header
    // height. Starting points vary above and below the target: 14 and 20 both expect 34 from 8,
    // while 13 from 16 and 6 from 14 both expect 22.
    void fontSizeSetsHeaderHeight_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("header");
        QTest::newRow("14") << 8 << 14 << 34;
        QTest::newRow("13") << 16 << 13 << 22;
        QTest::newRow("20") << 8 << 20 << 34;
        QTest::newRow("6") << 14 << 6 << 22;
    }
    void fontSizeSetsHeaderHeight()
    {
        QFETCH(int, from);
        QFETCH(int, size);
        QFETCH(int, header);
        Fixture f;
        // The starting size is applied before activation so the spin box starts there. In every
        // row from differs from size, so setValue is a real change and fires its signal.
        TGridLayout g = f.main->gridLayout();
        g.FontSize = from;
        f.main->applyGridLayout(g);
        QVERIFY(f.activate());
        f.get<QSpinBox>(u"edFileListFontSize"_s)->setValue(size);
        QCOMPARE(f.main->gridLayout().FontSize, size);
        QCOMPARE(f.main->fileListView()->font().pointSize(), size);
        // Font and header height are read from the view itself, so the test covers the main window
        // applying the layout, not merely storing it.
        QCOMPARE(f.main->fileListView()->horizontalHeader()->height(), header);
    }

    void controlsChangeTheLiveState()
    {
        Fixture f;
        QVERIFY(f.activate());
        const TGridLayout before = f.main->gridLayout();

        // Uses 40 unless that is already the value, in which case it uses 41. setValue therefore
        // always changes the value and fires valueChanged.
        f.get<QSpinBox>(u"edFileListRowHeight"_s)->setValue(before.RowHeight == 40 ? 41 : 40);
        QCOMPARE(f.main->gridLayout().RowHeight, before.RowHeight == 40 ? 41 : 40);

        // Pointers to members let one loop pair each checkbox name with the TGridLayout field it
        // must drive.
        const struct {
            const char16_t *name;
            bool TGridLayout::*field;
        } checks[] = {{u"chFileListGridLines", &TGridLayout::GridLines},
                      {u"chFileListFooter", &TGridLayout::Footer},
                      {u"chFileListRowIndicator", &TGridLayout::RowIndicator},
                      {u"chFileListAllowRowMoving", &TGridLayout::AllowRowMoving},
                      {u"chFileListAllowColumnMoving", &TGridLayout::AllowColumnMoving}};
        for (const auto &c : checks) {
            const QString name = QString::fromUtf16(c.name);
            QCheckBox *box = f.get<QCheckBox>(name);
            // The braced list is built once, before the first setChecked. The loop first flips the
            // box to the opposite state and then restores the original, checking the layout after
            // each step.
            for (bool on : {!box->isChecked(), box->isChecked()}) {
                box->setChecked(on);
                QVERIFY2(f.main->gridLayout().*c.field == on, qPrintable(name));
            }
        }
        // The loop left AllowColumnMoving in its original state. Unchecking it now shows the
        // change reaches the header's movable sections.
        f.get<QCheckBox>(u"chFileListAllowColumnMoving"_s)->setChecked(false);
        QVERIFY(!f.main->fileListView()->horizontalHeader()->sectionsMovable());

        QCheckBox *icon = f.get<QCheckBox>(u"chFileListIconClickOpen"_s);
        icon->setChecked(!icon->isChecked());
        QCOMPARE(f.main->appParams().OpenFileAfterIconClick, icon->isChecked());

        QComboBox *analysis = f.get<QComboBox>(u"cbFileListFileAnalysis"_s);
        // Indexed by combo item. Visiting 2, 1, 0 means each step after the first picks an index
        // different from the previous one, so the change signal fires.
        const TFileAnalysis expected[] = {TFileAnalysis::faFull, TFileAnalysis::faQuick, TFileAnalysis::faNone};
        for (int item : {2, 1, 0}) {
            analysis->setCurrentIndex(item);
            QCOMPARE(f.main->appParams().FileAnalysis, expected[item]);
        }

        QComboBox *fonts = f.get<QComboBox>(u"cbFileListFont"_s);
        QVERIFY(fonts->count() > 0);
        // Picks the last font when the first is current, otherwise the first, so the choice
        // differs from the current one whenever the list has more than one item.
        const int other = fonts->currentIndex() == 0 ? fonts->count() - 1 : 0;
        fonts->setCurrentIndex(other);
        // setCurrentIndex does not send activated, which Qt emits only for user interaction. The
        // test emits it by hand to stand in for a user's pick.
        Q_EMIT fonts->activated(other);
        QCOMPARE(f.main->gridLayout().FontName, fonts->itemText(other));
    }

    // The batch's options: simultaneous conversions 1..8 and the stall timeout (0 is "never"; a
    // shorter silence than 10 s is normal while an encoder opens its input, so such a value becomes 10).
    void batchOptions()
    {
        Fixture f;
        TAppParams &p = f.main->appParams();
        // Set before the first activation so the spin boxes are filled from these values, not from
        // defaults.
        p.ConversionJobs = 3;
        p.StallTimeoutSec = 90;
        QVERIFY(f.activate());
        QSpinBox *jobs = f.get<QSpinBox>(u"edConversionJobs"_s);
        QSpinBox *stall = f.get<QSpinBox>(u"edStallTimeout"_s);
        QCOMPARE(jobs->value(), 3);
        QCOMPARE(stall->value(), 90);
        QCOMPARE(jobs->minimum(), 1);
        QCOMPARE(jobs->maximum(), 8);

        jobs->setValue(2);
        QCOMPARE(p.ConversionJobs, 2);
        stall->setValue(0);
        QCOMPARE(p.StallTimeoutSec, 0);
        // The value 0 is displayed as the word "never" rather than as a number.
        QCOMPARE(stall->text(), u"never"_s);
        stall->setValue(4);
        // Traced case: 4 is stored as 10, and the control is then pushed back to 10 as well.
        QCOMPARE(p.StallTimeoutSec, 10);
        QCOMPARE(stall->value(), 10);
        stall->setValue(300);
        QCOMPARE(p.StallTimeoutSec, 300);

        // Changed elsewhere meanwhile: the next activation shows it.
        f.options->hide();
        // Only hiding and reactivating happen in between; nothing calls the options window
        // directly to refresh it.
        p.ConversionJobs = 5;
        QVERIFY(f.activate());
        QCOMPARE(jobs->value(), 5);
    }

    // The default codec is read only when a default-settings action runs. Changing it in the
    // options leaves the current Avi settings alone until the action is triggered again.
    void defaultEncoderTakesEffectAtTheNextReset()
    {
        Fixture f;
        f.main->setDefaultVideoCodec(vcH264);
        // Checked first so a missing action fails the test rather than being dereferenced below.
        QVERIFY(f.main->action(u"actDefaultVideoSettings_Avi"_s));
        f.main->action(u"actDefaultVideoSettings_Avi"_s)->trigger();
        QCOMPARE(f.main->conversionSettings().Avi.VideoCodec, int(vcH264));
        QVERIFY(f.activate());
        QComboBox *cb = f.get<QComboBox>(u"cbDefaultVideoCodec"_s);
        // The combo offers exactly these two codecs in this order. Index 0 matches the codec set
        // on the main window before activation.
        QCOMPARE(comboItems(cb), QStringList({u"H.264"_s, u"Xvid"_s}));
        QCOMPARE(cb->currentIndex(), 0);

        cb->setCurrentIndex(1); // Xvid
        QCOMPARE(f.main->defaultVideoCodec(), int(vcXvid));
        QCOMPARE(f.main->conversionSettings().Avi.VideoCodec, int(vcH264));
        f.main->action(u"actDefaultVideoSettings_Avi"_s)->trigger();
        QCOMPARE(f.main->conversionSettings().Avi.VideoCodec, int(vcXvid));
    }

    void shortcutCreatedOnce()
    {
        // The user's desktop, found the standard way under a home of our own.
        QTemporaryDir home;
        // Both variables are restored by the scope guard even when a check fails and returns
        // early, so later tests see the original environment.
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // Points the config folder into the temporary home as well, so the desktop folder is
        // resolved there and not from the real user's configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
        auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });

        Fixture f;
        // The spy records each shortcutCreated emission together with its argument, the created
        // file's path.
        QSignalSpy created(f.options.get(), &TFormOptions::shortcutCreated);
        QPushButton *button = f.get<QPushButton>(u"btnCreateShortcutOnDesktop"_s);
        // Two clicks must yield one signal and one file: the second click creates and reports
        // nothing.
        button->click();
        button->click();
        QCOMPARE(created.size(), 1);
        const QString file = home.filePath(u"Desktop/Halvex.desktop"_s);
        QCOMPARE(created.at(0).at(0).toString(), file);
        QVERIFY(QFileInfo(file).isExecutable());
        QCOMPARE(QDir(home.filePath(u"Desktop"_s)).entryList(QDir::Files).size(), 1);
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        // Exec must quote the running executable's path, here the test binary, and pass %f. Path
        // must be the program folder from the main window's parameters.
        QVERIFY2(text.contains(u"\nExec=\""_s + QCoreApplication::applicationFilePath() + u"\" %f\n"_s),
                 qPrintable(text));
        QVERIFY(text.contains(u"\nPath="_s + f.main->appParams().AppDir + u"\n"_s));
        QVERIFY(text.contains(u"\nComment=Halvex 1.17"_s));
    }

    void languageList()
    {
        {
            Fixture f;
            QComboBox *cb = f.get<QComboBox>(u"cbLanguage"_s);
            // Built-in English first, then the files in the order of their names.
            const TLangIniList &list = f.main->langIniList();
            // At least two shipped language files are required, so the ordering check compares
            // more than a single entry.
            QVERIFY(list.Count() >= 2);
            QStringList expected{u"English"_s};
            // The list's own item order is taken as the expected file order, with its entries
            // placed after English.
            for (const TLangIniListItem &item : list.Items)
                expected << item.LangName_Native;
            QCOMPARE(comboItems(cb), expected);
            QCOMPARE(cb->currentIndex(), 0);
        }
        {
            // Without a lang folder, only the built-in English entry remains.
            Fixture f(false);
            QCOMPARE(comboItems(f.get<QComboBox>(u"cbLanguage"_s)), QStringList{u"English"_s});
        }
    }

    void switchingLanguageReachesEveryWindow()
    {
        Fixture f;
        TAppParams &params = f.main->appParams();
        const TAppStrings &strings = f.main->strings();
        TFormAbout about(strings);
        TFormToolsInfo tools(params, strings);
        TFormCheckUpdate update(params, strings);
        // The auxiliary windows share the main window's strings object. This lambda relays
        // languageChanged to each of them; using about as the context object drops the connection
        // when about is destroyed.
        QObject::connect(f.options.get(), &TFormOptions::languageChanged, &about, [&] {
            about.SetLang(strings);
            tools.SetLang(strings);
            update.SetLang(strings);
        });

        QComboBox *analysis = f.get<QComboBox>(u"cbFileListFileAnalysis"_s);
        // Quick is selected before any switch, so the test can check that re-texting the combo's
        // items keeps the selection.
        analysis->setCurrentIndex(1);
        const TAppStrings english;
        // Gathers one text from each window in the same order as the expected lists, so a single
        // compare covers every window.
        auto captions = [&] {
            return QStringList{f.options->windowTitle(),
                               f.get<QGroupBox>(u"pnFileList"_s)->title(),
                               f.get<QPushButton>(u"btnOK"_s)->text(),
                               analysis->itemText(0),
                               f.main->action(u"actConvert"_s)->text(),
                               about.windowTitle(),
                               tools.windowTitle(),
                               tools.findChild<QPushButton *>(u"btnClose"_s)->text(),
                               update.windowTitle(),
                               update.findChild<QPushButton *>(u"btnCheckNow"_s)->text(),
                               update.findChild<QLabel *>(u"lblUserVersionCaption"_s)->text()};
        };
        const QStringList englishCaptions{
            english.Options.Caption,           english.Options.pnFileList,        english.Main.Close,
            english.Options.FileAnalysis_Full, english.Main.actConvert,           english.About.Caption,
            english.ToolsInfo.Caption,         english.ToolsInfo.actClose,        english.CheckUpdate.Caption,
            english.CheckUpdate.CheckNow,      english.CheckUpdate.lblUserVersion};
        QCOMPARE(captions(), englishCaptions);
        f.options->show();
        saveScreenshot(f.options.get(), u"options"_s);

        QComboBox *cb = f.get<QComboBox>(u"cbLanguage"_s);
        // Looks the file up by name, then finds its native name in the combo. Index 0 is English,
        // so a positive index proves the entry came from a file.
        const TLangIniListItem *german = f.main->langIniList().GetItemByShortFileName(u"German.ini"_s);
        QVERIFY(german);
        const int germanEntry = cb->findText(german->LangName_Native);
        QVERIFY(germanEntry > 0);
        cb->setCurrentIndex(germanEntry);
        Q_EMIT cb->activated(germanEntry);

        QCOMPARE(params.LanguageIni, u"German.ini"_s);
        // Loads the same file independently, so the expected texts come from the file rather than
        // from the strings object the windows use.
        TAppStrings germanStrings;
        germanStrings.LoadFromFile(german->FileName);
        const QStringList germanCaptions{germanStrings.Options.Caption,
                                         germanStrings.Options.pnFileList,
                                         germanStrings.Main.Close,
                                         germanStrings.Options.FileAnalysis_Full,
                                         germanStrings.Main.actConvert,
                                         germanStrings.About.Caption,
                                         germanStrings.ToolsInfo.Caption,
                                         germanStrings.ToolsInfo.actClose,
                                         germanStrings.CheckUpdate.Caption,
                                         germanStrings.CheckUpdate.CheckNow,
                                         germanStrings.CheckUpdate.lblUserVersion};
        QCOMPARE(captions(), germanCaptions);
        saveScreenshot(f.options.get(), u"options_german"_s);
        // Each German caption must differ from its English one. Otherwise a window that was never
        // re-texted would still pass the compare.
        for (int i = 0; i < germanCaptions.size(); ++i)
            QVERIFY2(germanCaptions.at(i) != englishCaptions.at(i), qPrintable(germanCaptions.at(i)));
        // The About HTML is rebuilt on the switch. The donation text is escaped because that is
        // how it appears inside HTML.
        QVERIFY(about.aboutHtml().contains(germanStrings.About.Donation.toHtmlEscaped()));
        QCOMPARE(analysis->currentIndex(), 1);
        QCOMPARE(params.FileAnalysis, TFileAnalysis::faQuick);

        // Back to the built-in English, which no language file provides.
        cb->setCurrentIndex(0);
        Q_EMIT cb->activated(0);
        QCOMPARE(captions(), englishCaptions);
        // English is stored as "English.ini" even though no such file was copied.
        QCOMPARE(params.LanguageIni, u"English.ini"_s);
        QCOMPARE(analysis->currentIndex(), 1);

        // Opening again selects the language in use.
        params.LanguageIni = u"German.ini"_s;
        f.options->InitCbLanguage();
        QCOMPARE(cb->currentIndex(), germanEntry);
    }

    void escapeAndItsOwnKeyClose()
    {
        Fixture f;
        // The window is activated again before each key, because the previous key hid it.
        for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_F12)}) {
            QVERIFY(f.activate());
            QTest::keySequence(f.options.get(), key);
            QVERIFY2(!f.options->isVisible(), qPrintable(key.toString()));
        }
        // The window is also expected to stay above other windows.
        QVERIFY(f.options->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFormOptions)
#include "tst_form_options.moc"
