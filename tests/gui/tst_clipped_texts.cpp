// Every text of the main window and the options window shows whole at 1024 x 700 in each shipped
// language: labels, buttons, check boxes, radio buttons, group titles, the longest entry of each combo and
// the file list's column captions.
#include "core/conversion/batch_figures.h"
#include "core/localization/app_strings.h"
#include "core/localization/lang_ini_list.h"
#include "gui/app/form_main.h"
#include "gui/conversion/form_progress.h"
#include "gui/media/file_list_model.h"
#include "gui/windows/form_options.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The width a widget really shows: its own, less what any ancestor cuts off at the sides (a scroll
// area with no horizontal scroll bar cuts without a sign). Cut at the top or bottom only scrolls.
int shownWidth(const QWidget *w, const QWidget *window)
{
    int left = 0;
    int right = w->width();
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        // A scroll area that shows its horizontal scroll bar brings the rest into view.
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
            area && area->viewport() == p && area->horizontalScrollBar()->isVisible())
            break;
        const int x = w->mapTo(p, QPoint(0, 0)).x();
        left = std::max(left, -x);
        right = std::min(right, p->width() - x);
        if (p == window)
            break;
    }
    return std::max(0, right - left);
}

QString shownText(QString text)
{
    // A single '&' marks the mnemonic and is not drawn; "&&" draws one.
    text.replace(u"&&"_s, u"\x01"_s);
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

int textWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : shownText(text).split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// What the widget needs to show its whole text, and what it has; need 0 when it has no text to check.
struct TNeed {
    QString text;
    int need = 0;
    int have = 0;
};

TNeed labelNeed(const QLabel *l)
{
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return {};
    const QRect cr = l->contentsRect();
    const int inner = cr.width() - 2 * l->margin() - std::max(0, l->indent());
    if (l->wordWrap()) {
        // A wrapping label shows all of its text when it has the height for its width.
        return {l->text(), l->heightForWidth(l->width()), l->height()};
    }
    int need = 0;
    if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        need = qCeil(doc.idealWidth());
    } else {
        need = textWidth(l->fontMetrics(), l->text());
    }
    return {l->text(), need, inner};
}

TNeed buttonNeed(const QAbstractButton *b)
{
    if (b->text().isEmpty())
        return {};
    const QStyle *style = b->style();
    const int text = textWidth(b->fontMetrics(), b->text());
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (auto *t = qobject_cast<const QToolButton *>(b)) {
        if (t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
            return {};
        QStyleOptionToolButton opt;
        opt.initFrom(t);
        opt.text = t->text();
        opt.toolButtonStyle = t->toolButtonStyle();
        opt.features = QStyleOptionToolButton::None;
        if (t->menu() || t->popupMode() == QToolButton::MenuButtonPopup)
            opt.features |= QStyleOptionToolButton::HasMenu;
        if (t->popupMode() == QToolButton::MenuButtonPopup)
            opt.features |= QStyleOptionToolButton::MenuButtonPopup;
        // The text beside or under the icon; the frame and a menu arrow take their share.
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, t);
        int arrow = 0;
        if (opt.features & QStyleOptionToolButton::HasMenu)
            arrow = style->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, t);
        const bool beside = t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !t->icon().isNull();
        const int need = text + (beside ? icon : 0) + frame + arrow;
        return {t->text(), need, t->width()};
    }
    if (auto *p = qobject_cast<const QPushButton *>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.text = p->text();
        opt.icon = p->icon();
        opt.iconSize = p->iconSize();
        if (p->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        const int contents = style->subElementRect(QStyle::SE_PushButtonContents, &opt, p).width();
        int arrow = 0;
        if (p->menu())
            arrow = style->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, p);
        return {p->text(), text + icon + arrow, contents};
    }
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const bool radio = qobject_cast<const QRadioButton *>(b) != nullptr;
    // The style's own split of the box: the indicator and its spacing on one side, the text on the other.
    const QRect contents =
        style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
    const int right = std::min(contents.right(), b->width() - 1);
    return {b->text(), text + icon, right - contents.left() + 1};
}

TNeed groupNeed(const QGroupBox *g)
{
    if (g->title().isEmpty())
        return {};
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    opt.textAlignment = g->alignment();
    opt.lineWidth = 1;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    QFont f = g->font();
    const int text = textWidth(QFontMetrics(f), g->title());
    // The title starts where the style puts it and must end inside the box.
    return {g->title(), label.left() + text, g->width()};
}

TNeed comboNeed(const QComboBox *cb)
{
    if (cb->count() == 0)
        return {};
    QString longest;
    int widest = 0;
    const QFontMetrics fm = cb->fontMetrics();
    for (int i = 0; i < cb->count(); ++i) {
        // The painted extent of the text, as the combo's own size hint measures it.
        const int w = fm.boundingRect(cb->itemText(i)).width();
        if (w > widest) {
            widest = w;
            longest = cb->itemText(i);
        }
    }
    QStyleOptionComboBox opt;
    opt.initFrom(cb);
    opt.editable = cb->isEditable();
    opt.frame = cb->hasFrame();
    opt.currentText = longest;
    // The same sum that the combo's size hint makes when it fits its contents, for the longest entry.
    int iconWidth = 0;
    for (int i = 0; i < cb->count(); ++i)
        if (!cb->itemIcon(i).isNull())
            iconWidth = cb->iconSize().width() + 4;
    const QSize contents(widest + iconWidth, fm.height());
    const int need = cb->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, cb).width();
    return {longest, need, cb->width()};
}

QString describe(const QWidget *w, const TNeed &n, int have)
{
    return u"%1 (%2) \"%3\": needs %4 px, shows %5"_s
        .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), n.text)
        .arg(n.need)
        .arg(have);
}

// Every visible text widget of the window that cannot show its whole text.
QStringList clippedTexts(QWidget *window)
{
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        TNeed n;
        if (auto *l = qobject_cast<QLabel *>(w))
            n = labelNeed(l);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            n = buttonNeed(b);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            n = groupNeed(g);
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            n = comboNeed(cb);
        if (n.need == 0)
            continue;
        // A wrapping label is checked on its height; the sides still cut it.
        const int have = std::min(n.have, qobject_cast<QLabel *>(w) && static_cast<QLabel *>(w)->wordWrap()
                                              ? n.have
                                              : n.have - (w->width() - shownWidth(w, window)));
        if (n.need > have || shownWidth(w, window) < w->width())
            found << describe(w, n, have);
    }
    found.sort();
    return found;
}

// The file list's column captions that their columns cut, every column shown by its menu entry.
QStringList clippedColumnCaptions(TFormMain &w)
{
    for (int c = 0; c < FileListColumnCount; ++c) {
        if (QAction *a = w.action(ColumnVisibleActionName(c)); a && !a->isChecked())
            a->trigger();
    }
    const QHeaderView *h = w.findChild<QTableView *>(u"ng"_s)->horizontalHeader();
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    QStringList found;
    for (int c = 0; c < h->count(); ++c) {
        const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
        if (!text.isEmpty() && h->fontMetrics().horizontalAdvance(text) + 2 * margin > h->sectionSize(c))
            found << u"column caption \""_s + text + u"\" in "_s + QString::number(h->sectionSize(c)) + u" px"_s;
    }
    return found;
}

// With HALVEX_SCREENSHOT_DIR set, the window as measured is saved there as NAME-LANGUAGE.png, so that
// the languages can be looked at side by side.
void saveScreenshot(QWidget *w, const QString &name, const QString &languageFile)
{
    const QString dir = qEnvironmentVariable("HALVEX_SCREENSHOT_DIR");
    const QString language = languageFile.isEmpty() ? u"english"_s : QFileInfo(languageFile).baseName().toLower();
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(dir + u'/' + name + u'-' + language + u".png"_s));
}

void settle(QWidget *window)
{
    // Layouts run on posted events; let them settle before measuring.
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents();
    QTest::qWait(20);
    (void)window;
}

std::unique_ptr<QTemporaryDir> makeAppDir()
{
    auto dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(dir->filePath(u"lang"_s));
    const QDir src(QStringLiteral(HALVEX_SOURCE_DIR "/lang"));
    for (const QString &f : src.entryList({u"*.ini"_s}, QDir::Files))
        QFile::copy(src.filePath(f), dir->filePath(u"lang/"_s + f));
    return dir;
}

// The main window, not shown yet, in the language of `languageFile` (empty: the built-in English).
std::unique_ptr<TFormMain> makeMainWindow(const QTemporaryDir &appDir, const QString &languageFile)
{
    TFormMainOptions o;
    o.AppDir = appDir.path();
    o.LoadSettings = false;
    o.SaveOnClose = false;
    auto w = std::make_unique<TFormMain>(o);
    if (!languageFile.isEmpty())
        w->strings().LoadFromFile(appDir.filePath(u"lang/"_s + languageFile));
    w->SetLang();
    return w;
}

// Adds what another look found, each text once.
void addNew(QStringList &found, const QStringList &more)
{
    for (const QString &f : more)
        if (!found.contains(f))
            found << f;
}

// Lists what is cut and fails when anything is.
void reportCut(const QStringList &found)
{
    for (const QString &f : found)
        qWarning("cut: %s", qPrintable(f));
    QVERIFY2(found.isEmpty(), "texts cut off (listed above)");
}

} // namespace

class TestClippedTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void languages_data()
    {
        QTest::addColumn<QString>("languageFile"); // empty: the built-in English
        QTest::newRow("English") << QString();
        QTest::newRow("German") << u"German.ini"_s;
        QTest::newRow("Polish") << u"Polish.ini"_s;
    }

    void mainWindowPages_data()
    {
        // The language the window starts in, and those it is switched to while shown (native names).
        QTest::addColumn<QString>("languageFile"); // empty: the built-in English
        QTest::addColumn<QStringList>("switchTo");
        QTest::newRow("English") << QString() << QStringList();
        QTest::newRow("German") << u"German.ini"_s << QStringList();
        QTest::newRow("Polish") << u"Polish.ini"_s << QStringList();
        // The panels follow a switch both ways: wider texts and narrower ones again.
        QTest::newRow("English, then Polish") << QString() << QStringList{u"Polski"_s};
        QTest::newRow("Polish, then German") << u"Polish.ini"_s << QStringList{u"Deutsch"_s};
        QTest::newRow("English, German, Polish") << QString() << QStringList{u"Deutsch"_s, u"Polski"_s};
    }

    // Each page of the video settings in turn, with the rest of the window around it.
    void mainWindowPages()
    {
        QFETCH(QString, languageFile);
        QFETCH(QStringList, switchTo);
        const auto appDir = makeAppDir();
        const auto mainWindow = makeMainWindow(*appDir, languageFile);
        TFormMain &w = *mainWindow;
        w.resize(1024, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString &language : std::as_const(switchTo)) {
            settle(&w);
            QVERIFY(SwitchLanguage(w.strings(), w.langIniList(), language));
            w.SetLang();
        }
        settle(&w);
        QCOMPARE(w.size(), QSize(1024, 700));
        auto *pages = w.findChild<QTabWidget *>(u"pcVideoFormat"_s);
        QVERIFY(pages);
        QStringList found;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            settle(&w);
            addNew(found, clippedTexts(&w));
            // A settings area that must be scrolled sideways hides its texts as well as a cut does.
            for (auto *area : w.findChild<QWidget *>(u"fpConversionSettings"_s)->findChildren<QAbstractScrollArea *>())
                if (area->isVisibleTo(&w) && area->horizontalScrollBar()->isVisible())
                    found << area->objectName() + u" scrolls sideways"_s;
        }
        found << clippedColumnCaptions(w);
        reportCut(found);
    }

    void optionsWindow_data() { languages_data(); }

    void optionsWindow()
    {
        QFETCH(QString, languageFile);
        const auto appDir = makeAppDir();
        const auto mainWindow = makeMainWindow(*appDir, languageFile);
        TFormMain *m = mainWindow.get();
        TFormOptionsSources sources;
        sources.GridLayout = [m] { return m->gridLayout(); };
        sources.DefaultVideoCodec = [m] { return m->defaultVideoCodec(); };
        TFormOptions options(m->appParams(), m->strings(), m->langIniList(), sources);
        options.show();
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        // The window opens at the size its contents ask for, within the small screen.
        QVERIFY2(options.width() <= 1024 && options.height() <= 700,
                 qPrintable(u"%1x%2"_s.arg(options.width()).arg(options.height())));
        QStringList found;
        const auto tabs = options.findChildren<QTabWidget *>();
        if (tabs.isEmpty()) {
            settle(&options);
            saveScreenshot(&options, u"options"_s, languageFile);
            found = clippedTexts(&options);
        }
        for (QTabWidget *t : tabs) {
            for (int page = 0; page < t->count(); ++page) {
                t->setCurrentIndex(page);
                settle(&options);
                saveScreenshot(&options, u"options-page"_s + QString::number(page + 1), languageFile);
                addNew(found, clippedTexts(&options));
            }
        }
        reportCut(found);
    }

    void progressWindow_data() { languages_data(); }

    // During a batch, with the figures and the abort button in the language's words.
    void progressWindow()
    {
        QFETCH(QString, languageFile);
        const auto appDir = makeAppDir();
        const auto mainWindow = makeMainWindow(*appDir, languageFile);
        TFormMain &w = *mainWindow;
        TFormProgress progress(w.appParams(), w.strings());
        progress.setConversionInProgress(true);
        progress.SetLang();
        progress.setInputText(u"/home/user/Videos/holiday.mp4"_s);
        const TProgressModuleStrings &p = w.strings().Progress;
        progress.setBatchFigures(49, BatchTimesText(83000, -1, {p.BatchElapsed, p.BatchLeft, p.TimeUnknown}));
        progress.setProgress(49);
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        QVERIFY2(progress.width() <= 1024 && progress.height() <= 700,
                 qPrintable(u"%1x%2"_s.arg(progress.width()).arg(progress.height())));
        settle(&progress);
        saveScreenshot(&progress, u"progress"_s, languageFile);
        QStringList found = clippedTexts(&progress);
        // The abort button's second word, once an abort is under way.
        progress.showAborting();
        settle(&progress);
        addNew(found, clippedTexts(&progress));
        reportCut(found);
    }
};

QTEST_MAIN(TestClippedTexts)
#include "tst_clipped_texts.moc"
