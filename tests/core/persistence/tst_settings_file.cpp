// The settings file: every key's default, check and clamp, the write order, and files that are
// missing, unreadable, read-only or whose folder is gone.
#include "core/app/app_params.h"
#include "core/ini/ini_file.h"
#include "core/localization/app_strings.h"
#include "core/localization/lang_ini_list.h"
#include "core/persistence/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tests the settings file by writing INI text into a temporary folder, loading it through
// LoadSettingsFromIni, LoadProgressSettings, LoadBatchSettings, CheckIniFile and InitLang, and
// comparing the records and TAppParams that come back. Saves go through SaveSettingsToIni and are
// checked by reading the file again with IniFile or by loading it into a fresh record. Before
// every test, init deletes the file and resets m_p to point at halvex.ini in the shared folder, so
// no test sees another's file. Table tests pair INI lines with expected values. kScreen is the
// 1920×1080 screen that the window placement is clamped against.
const QSize kScreen(1920, 1080);

// Truncates any earlier content. It stops the whole run with qFatal when the file cannot be
// opened, because every check after a failed setup write would test the wrong input.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file");
    f.write(bytes);
}

// Yields an empty array when the file cannot be opened, so a missing file and an empty one compare
// equal here.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record that differs from the defaults in every field, so that a round trip shows each one.
TMainSettings unusualSettings()
{
    TMainSettings s;
    // Not maximized, with Left -300 and a 1200×800 size. These values sit inside the ranges the
    // placement test keeps, so they survive the load unchanged.
    s.Window = {false, -300, 40, 1200, 800};
    // The output folder holds non-ASCII letters and spaces, so the round trip also checks that the
    // path text is encoded and decoded intact.
    s.Output = {oeSkip, afCloseApplication, false, u"/tmp/wyjście ünï dir"_s, true};
    TGridLayout &g = s.Grid;
    g.FontName = u"DejaVu Sans"_s;
    g.FontSize = 15;
    g.RowHeight = 33;
    g.GridLines = false;
    g.RowIndicator = false;
    g.Footer = false;
    g.AllowRowMoving = false;
    g.AllowColumnMoving = false;
    // Each width is 31 + i, so column 0 gets 31 and column 28 gets 59. Any swap between columns
    // shows in the comparison.
    for (int i = 0; i < GridColumnCount; ++i) {
        g.Columns[i].Width = 31 + i;
        // Every third column is hidden, starting with column 0. A column whose CanHide is false is
        // left visible.
        g.Columns[i].Visible = (i % 3) != 0 || !GridColumns()[i].CanHide;
    }
    // Shown as colFileName, colIcon, colNo, colActive, then the rest reversed: an order that moves
    // replayed in key order would scramble.
    QList<int> order = g.VisualOrder();
    // The first four slots are kept out of the reversal and then overwritten with logical indexes
    // 3, 2, 0, 1. The list stays a permutation because those four indexes are exactly the ones the
    // slots held.
    std::reverse(order.begin() + 4, order.end());
    order.replace(0, 3);
    order.replace(1, 2);
    order.replace(2, 0);
    order.replace(3, 1);
    // The order is applied in one call, so the record holds the final arrangement and not a series
    // of moves.
    g.SetVisualOrder(order);
    s.ConversionSettingsExpanded = false;
    s.DefaultVideoCodec = vcH264;
    s.OutputFormat = TOutputFormat::ofMpg;
    // The fields are DontShowEncoderOutput, Left, Top, Width, Height and CloseAfterConversion, in
    // the order progressSection confirms. Left and Top are zeroed in the expected record of the
    // round trip.
    s.Progress = {true, 11, 12, 700, 500, false};
    // The entries include a digit-slash prefix, a lone colon, and a command with a quoted path
    // that contains a space. They check that each login comes back verbatim.
    s.SshLogins = {u"4/me@render-1"_s, u":"_s, u"2/ssh -p 2222 -i \"/keys/farm key\" me@render-2"_s};
    return s;
}

} // namespace

// Qt Test runs each private slot as a test, and calls init before every one of them.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests. QTemporaryDir deletes it, with whatever is left inside, when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    // Reset by init before every test. Changes made by loads inside a single test persist between
    // its steps.
    TAppParams m_p;

    QString iniPath() const { return m_dir.filePath(u"halvex.ini"_s); }
    void writeIni(const QString &text) { writeFile(iniPath(), text.toUtf8()); }
    void writeMain(const QString &lines) { writeIni(u"[MAIN]\n"_s + lines + u'\n'); }
    // Copies start, so any key the file lacks or rejects leaves start's value in place. Strings
    // are fresh on each call, so language text loaded here is thrown away. m_p is changed in
    // place.
    TMainSettings load(const TMainSettings &start = {})
    {
        TMainSettings s = start;
        TAppStrings strings;
        LoadSettingsFromIni(s, m_p, strings, kScreen);
        return s;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Restores the owner's write permission first, so that a file left read-only by a failed
        // check in failedWritesAreQuietAndHarmless can still be removed.
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(iniPath());
        // Rebuilds m_p from scratch on the temporary folder, so paths such as LangDir point inside
        // it.
        InitAppParams(m_p, m_dir.path(), TAppLayout{true, m_dir.path(), m_dir.path()});
        // Redirects both load and save to the test file, whatever InitAppParams chose.
        m_p.IniName = iniPath();
    }

    void machinesKeptOnlyWhenThere()
    {
        // Without logins a file stays as it was: no section appears.
        writeMain(u"Left=10"_s);
        TMainSettings s = load();
        QVERIFY(s.SshLogins.isEmpty());
        QVERIFY(SaveSettingsToIni(s, m_p));
        // Empty logins with no existing section must not create a MACHINES section.
        QVERIFY(!IniFile(iniPath()).sectionExists(u"MACHINES"_s));

        s.SshLogins = {u"me@a"_s, u"3/b"_s};
        QVERIFY(SaveSettingsToIni(s, m_p));
        QCOMPARE(load().SshLogins, s.SshLogins);
        // Removing every login is kept too, and a count past the keys there reads what is there.
        s.SshLogins.clear();
        // Saving an empty list must record that it is empty. A stale list in the starting record
        // must then load back as empty, rather than keep "stale".
        QVERIFY(SaveSettingsToIni(s, m_p));
        TMainSettings stale;
        stale.SshLogins = {u"stale"_s};
        QCOMPARE(load(stale).SshLogins, QStringList());
        // Count=5, but only Login1 and Login3 exist. The expected {a, c} shows that missing
        // numbers are skipped without stopping the read, and that " c " is trimmed.
        writeIni(u"[MACHINES]\nCount=5\nLogin1=a\nLogin3= c \n"_s);
        QCOMPARE(load().SshLogins, (QStringList{u"a"_s, u"c"_s}));
    }

    void placement_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        // The defaults these rows fall back to are Left 256, Top 115 and Width 998. Left 1920,
        // equal to the screen width, is kept, while 5000 becomes 0.
        QTest::newRow("left beyond the screen") << u"Left=5000"_s << 0 << 115;
        QTest::newRow("left on the screen's width") << u"Left=1920"_s << 1920 << 115;
        // -1000 is kept but -3000 becomes 0, so only a placement that is far enough to the left is
        // reset.
        QTest::newRow("left partly off to the left") << u"Left=-1000"_s << -1000 << 115;
        QTest::newRow("left off to the left") << u"Left=-3000"_s << 0 << 115;
        // Top is kept anywhere from 0 to 1080, the screen height. Values outside that range become
        // 0.
        QTest::newRow("top negative") << u"Top=-10"_s << 256 << 0;
        QTest::newRow("top below the screen") << u"Top=1081"_s << 256 << 0;
        QTest::newRow("top kept") << u"Top=1080"_s << 256 << 1080;
        // Values that are not numbers are ignored, and the starting 256 and 115 stay.
        QTest::newRow("words keep the current value") << u"Left=left\nTop=12px"_s << 256 << 115;
        // Both hexadecimal forms are read: $10 gives 16 and 0x20 gives 32.
        QTest::newRow("hexadecimal") << u"Left=$10\nTop=0x20"_s << 16 << 32;
        // An empty value and a bare 0x prefix both count as unreadable, so the defaults stay.
        QTest::newRow("empty and a bare 0x") << u"Left=\nTop=0x"_s << 256 << 115;
    }
    void placement()
    {
        QFETCH(QString, lines);
        QFETCH(int, left);
        QFETCH(int, top);
        writeMain(lines);
        const TMainSettings s = load();
        QCOMPARE(s.Window.Left, left);
        QCOMPARE(s.Window.Top, top);
        // Width is never written in these rows, so 998 confirms that clamping Left or Top leaves
        // the size alone.
        QCOMPARE(s.Window.Width, 998);
    }

    void gridClamps_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<int>("headerHeight");
        // Row height is clamped to 12–50 around its default of 20. Font size is clamped to 6–20
        // around its default of 8.
        QTest::newRow("row height too big") << u"RowHeight=100"_s << 50 << 8 << 22;
        QTest::newRow("row height too small") << u"RowHeight=5"_s << 12 << 8 << 22;
        QTest::newRow("font size too big") << u"ListFontSize=30"_s << 20 << 20 << 34;
        // Header height tracks the font size: it is 22 up to size 13 and 34 from size 14. Clamping
        // 30 down to 20 gives 34.
        QTest::newRow("font size 13") << u"ListFontSize=13"_s << 20 << 13 << 22;
        QTest::newRow("font size 14") << u"ListFontSize=14"_s << 20 << 14 << 34;
        QTest::newRow("font size too small") << u"ListFontSize=-4"_s << 20 << 6 << 22;
    }
    void gridClamps()
    {
        QFETCH(QString, lines);
        QFETCH(int, rowHeight);
        QFETCH(int, fontSize);
        QFETCH(int, headerHeight);
        writeMain(lines);
        const TMainSettings s = load();
        QCOMPARE(s.Grid.RowHeight, rowHeight);
        QCOMPARE(s.Grid.FontSize, fontSize);
        QCOMPARE(s.Grid.HeaderHeight(), headerHeight);
    }

    void columnPositions_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QList<int>>("expectedOrder"); // the first few logical indexes in display order
        const int no = int(TGridColumn::colNo), act = int(TGridColumn::colActive), icon = int(TGridColumn::colIcon),
                  file = int(TGridColumn::colFileName), dir = int(TGridColumn::colDirectory);
        // Each expected list gives the first few logical indexes in display order. A position past
        // the end puts the column last.
        QTest::newRow("beyond the end puts it last") << u"colNo_Position=99"_s << QList<int>{act, icon, file, dir};
        // Moves are applied in key order. With no, act, icon, file, dir at the start, colNo to 3
        // gives act, icon, file, no, dir. colActive to 3 then gives icon, file, no, act, dir.
        QTest::newRow("a later move shifts an earlier one")
            << u"colNo_Position=3\ncolActive_Position=3"_s << QList<int>{icon, file, no, act, dir};
        QTest::newRow("negative is the first place") << u"colDirectory_Position=-7"_s << QList<int>{dir, no, act, icon};
        QTest::newRow("words leave the column in place") << u"colNo_Position=last"_s << QList<int>{no, act, icon, file};
    }
    void columnPositions()
    {
        QFETCH(QString, lines);
        QFETCH(QList<int>, expectedOrder);
        writeMain(lines);
        const TMainSettings s = load();
        const QList<int> order = s.Grid.VisualOrder();
        QCOMPARE(order.mid(0, expectedOrder.size()), expectedOrder);
        // In the 99 case, the first four only show that colNo left the front, so this also checks
        // that it landed in the final slot.
        if (lines.startsWith(u"colNo_Position=99"_s))
            QCOMPARE(order.last(), int(TGridColumn::colNo));
        // Still one column per place.
        QList<int> sorted = order;
        // Sorting the order must give 0 … GridColumnCount-1. This proves no move duplicated or
        // dropped a column.
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < GridColumnCount; ++i)
            QCOMPARE(sorted[i], i);
    }

    void wordsAndCase_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("analysis");
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("gridLines");
        const int full = int(TFileAnalysis::faFull), quick = int(TFileAnalysis::faQuick);
        const int avi = int(TOutputFormat::ofAvi), mpg = int(TOutputFormat::ofMpg);
        // Words are matched without regard to case. The codec value's quotes and surrounding
        // spaces are stripped, so " h.264 " selects vcH264.
        QTest::newRow("lower case words") << u"FileAnalysis=quick\nDefaultVideoCodec=\" h.264 \"\nOutputFormat=mpg"_s
                                          << quick << int(vcH264) << mpg << true;
        QTest::newRow("none") << u"FileAnalysis=NONE"_s << int(TFileAnalysis::faNone) << int(vcXvid) << avi << true;
        // Unknown words fall back to the fixed defaults Full, Xvid and AVI, not to the values the
        // record started with.
        QTest::newRow("unknown words") << u"FileAnalysis=fast\nDefaultVideoCodec=x264\nOutputFormat=mov"_s << full
                                       << int(vcXvid) << avi << true;
        // WebM is not a format of its own here. It selects ofMp4.
        QTest::newRow("a container of the MP4 page")
            << u"OutputFormat=WebM"_s << full << int(vcXvid) << int(TOutputFormat::ofMp4) << true;
        // GridLines reads only numbers. The word "no" leaves the default true, while 0x0 and $0
        // both turn it off.
        QTest::newRow("grid lines as a word") << u"GridLines=no"_s << full << int(vcXvid) << avi << true;
        QTest::newRow("grid lines hexadecimal zero") << u"GridLines=0x0"_s << full << int(vcXvid) << avi << false;
        QTest::newRow("grid lines $0") << u"GridLines=$0"_s << full << int(vcXvid) << avi << false;
    }
    void wordsAndCase()
    {
        QFETCH(QString, lines);
        QFETCH(int, analysis);
        QFETCH(int, codec);
        QFETCH(int, format);
        QFETCH(bool, gridLines);
        writeMain(lines);
        // Start from the other values, so that the fixed defaults ("Full", "Xvid", "AVI", true) show.
        TMainSettings start;
        start.DefaultVideoCodec = vcH264;
        start.OutputFormat = TOutputFormat::ofMpg;
        start.Grid.GridLines = false;
        start.ConversionSettingsExpanded = false;
        m_p.FileAnalysis = TFileAnalysis::faQuick;
        const TMainSettings s = load(start);
        QCOMPARE(int(m_p.FileAnalysis), analysis);
        QCOMPARE(s.DefaultVideoCodec, codec);
        QCOMPARE(int(s.OutputFormat), format);
        QCOMPARE(s.Grid.GridLines, gridLines);
        // The file never names pnConversionSettingsExpanded, yet false becomes true. A missing key
        // resets this field instead of keeping the starting value.
        QCOMPARE(s.ConversionSettingsExpanded, true);
    }

    void roundTripGivesTheSameRecord()
    {
        const TMainSettings saved = unusualSettings();
        // Names no file in the language folder. The name must still come back as written.
        m_p.LanguageIni = u"Nowhere.ini"_s;
        m_p.FileAnalysis = TFileAnalysis::faNone;
        m_p.OpenFileAfterIconClick = false;
        m_p.DragAcceptDirectories = false;
        m_p.ScrollProgressToBottom = false;
        m_p.LastDir = m_dir.path();
        QVERIFY(SaveSettingsToIni(saved, m_p));

        // A separately initialised TAppParams reads the file, so nothing carries over in memory
        // from m_p.
        TAppParams p2;
        InitAppParams(p2, m_dir.path(), TAppLayout{true, m_dir.path(), m_dir.path()});
        p2.IniName = iniPath();
        TMainSettings loaded;
        TAppStrings strings;
        LoadSettingsFromIni(loaded, p2, strings, kScreen);
        // The progress window's settings come from their own call, so the record is only complete
        // after both loads.
        LoadProgressSettings(loaded.Progress, p2);
        TMainSettings expected = saved;
        expected.Progress.Left = 0; // written for reference only, never read back
        expected.Progress.Top = 0;
        QCOMPARE(loaded, expected);
        QCOMPARE(p2.LanguageIni, m_p.LanguageIni);
        QCOMPARE(p2.FileAnalysis, m_p.FileAnalysis);
        QCOMPARE(p2.OpenFileAfterIconClick, false);
        QCOMPARE(p2.DragAcceptDirectories, false);
        QCOMPARE(p2.ScrollProgressToBottom, false);
        QCOMPARE(p2.LastDir, m_dir.path());
    }

    void writesKeysInOrder()
    {
        // Saves a default record into a missing file, so every key comes only from the save
        // itself.
        QVERIFY(SaveSettingsToIni(TMainSettings{}, m_p));
        const IniFile ini(iniPath());
        QStringList expected{u"LanguageIni"_s,
                             u"Maximized"_s,
                             u"Left"_s,
                             u"Top"_s,
                             u"Width"_s,
                             u"Height"_s,
                             u"cbOutputExists"_s,
                             u"cbAfterConversion"_s,
                             u"OutIn"_s,
                             u"OutDir"_s,
                             u"KeepFileDates"_s,
                             u"GridLines"_s,
                             u"RowIndicator"_s,
                             u"GridFooter"_s,
                             u"RowHeight"_s,
                             u"AllowRowMoving"_s,
                             u"AllowColumnMoving"_s,
                             u"ListFontName"_s,
                             u"ListFontSize"_s,
                             u"FileAnalysis"_s,
                             u"pnConversionSettingsExpanded"_s,
                             u"OpenFileAfterIconClick"_s,
                             u"DefaultVideoCodec"_s,
                             u"OutputFormat"_s,
                             u"LastDir"_s,
                             u"DragAcceptDirectories"_s};
        const QStringList names{u"colNo"_s,
                                u"colActive"_s,
                                u"colIcon"_s,
                                u"colFileName"_s,
                                u"colDirectory"_s,
                                u"colSize"_s,
                                u"colDuration"_s,
                                u"colStatus"_s,
                                u"colVideo"_s,
                                u"colVideoCodec"_s,
                                u"colVideoCodecID"_s,
                                u"colVideoProfile"_s,
                                u"colVideoBitrate"_s,
                                u"colVideoWidth"_s,
                                u"colVideoHeight"_s,
                                u"colVideoResolution"_s,
                                u"colVideoDisplayAspect"_s,
                                u"colVideoFPS"_s,
                                u"colVideoScanType"_s,
                                u"colVideoBpp"_s,
                                u"colVideoStreamSize"_s,
                                u"colAudio"_s,
                                u"colAudioCodec"_s,
                                u"colAudioCodecID"_s,
                                u"colAudioProfile"_s,
                                u"colAudioBitrate"_s,
                                u"colAudioChannels"_s,
                                u"colAudioSampling"_s,
                                u"colAudioStreamSize"_s};
        // Each column gets a _Width key and then a _Position key, in declaration order. There are
        // 29 names.
        for (const QString &n : names)
            expected << n + u"_Width"_s;
        for (const QString &n : names)
            expected << n + u"_Position"_s;
        // colActive and colFileName have no _Visible key, so MAIN ends with 27 visibility keys.
        for (const QString &n : names) {
            if (n != u"colActive"_s && n != u"colFileName"_s)
                expected << n + u"_Visible"_s;
        }
        // The comparison is on the exact key list, so any reordering, extra key or missing key
        // fails here.
        QCOMPARE(ini.keys(u"MAIN"_s), expected);
        QCOMPARE(ini.keys(u"PROGRESS"_s),
                 (QStringList{u"DontShowEncoderOutput"_s, u"Left"_s, u"Top"_s, u"Width"_s, u"Height"_s,
                              u"CloseAfterConversion"_s, u"AutoScrollMemoToBottom"_s}));
        // Enumerations are written as words, not as their numbers.
        QCOMPARE(ini.readString(u"MAIN"_s, u"FileAnalysis"_s), u"Full"_s);
        QCOMPARE(ini.readString(u"MAIN"_s, u"DefaultVideoCodec"_s), u"Xvid"_s);
        QCOMPARE(ini.readString(u"MAIN"_s, u"OutputFormat"_s), u"AVI"_s);
    }

    void maximizedCloseKeepsPlacementAndForeignKeys()
    {
        // The file has a leading comment, a foreign MAIN key, another section, and a normal
        // placement the save must not overwrite.
        writeIni(u"; my notes\n[MAIN]\nEscExit=1\nLeft=10\nTop=20\nWidth=700\nHeight=500\nMyKey=kept\n"
                 "[OTHER]\nx=1\n"_s);
        TMainSettings s;
        // A maximized window at full screen size. The save must record only Maximized=1 and keep
        // the earlier normal Left, Top, Width and Height.
        s.Window = {true, 0, 0, 1920, 1080};
        QVERIFY(SaveSettingsToIni(s, m_p));
        const IniFile ini(iniPath());
        QCOMPARE(ini.readString(u"MAIN"_s, u"Maximized"_s), u"1"_s);
        QCOMPARE(ini.readInteger(u"MAIN"_s, u"Left"_s, -1), 10);
        QCOMPARE(ini.readInteger(u"MAIN"_s, u"Top"_s, -1), 20);
        QCOMPARE(ini.readInteger(u"MAIN"_s, u"Width"_s, -1), 700);
        QCOMPARE(ini.readInteger(u"MAIN"_s, u"Height"_s, -1), 500);
        QCOMPARE(ini.readString(u"MAIN"_s, u"EscExit"_s), u"1"_s);
        QCOMPARE(ini.readString(u"MAIN"_s, u"MyKey"_s), u"kept"_s);
        QCOMPARE(ini.readString(u"OTHER"_s, u"x"_s), u"1"_s);
        // The comment before the first section must survive the rewrite.
        QVERIFY(readFile(iniPath()).startsWith("; my notes"));

        // Reading it back restores the maximized state over the old normal placement.
        const TMainSettings back = load();
        // The loaded window is maximized, but it keeps the normal placement it will return to.
        QCOMPARE(back.Window, (TWindowPlacement{true, 10, 20, 700, 500}));
        QCOMPARE(m_p.EscExit, true);
    }

    void missingOrUnreadableFileChangesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << 0;
        QTest::newRow("a folder of that name") << 1;
        // The rows cover a missing file, a folder with the file's name, and a file one byte over
        // IniFile::MaxFileSize.
        QTest::newRow("too big to be a settings file") << 2;
    }
    void missingOrUnreadableFileChangesNothing()
    {
        QFETCH(int, kind);
        if (kind == 1)
            QVERIFY(QDir(m_dir.path()).mkdir(u"halvex.ini"_s));
        if (kind == 2) {
            QFile f(iniPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The content would change GridLines and RowHeight, so a load that read it anyway
            // would show in the comparison of s.
            f.write("[MAIN]\nGridLines=1\nRowHeight=40\n");
            QVERIFY(f.resize(IniFile::MaxFileSize + 1)); // sparse: costs no disk
        }
        // The starting record and the starting params differ from the defaults everywhere, so any
        // field the loader wrote would show.
        const TMainSettings start = unusualSettings();
        m_p.FileAnalysis = TFileAnalysis::faQuick;
        m_p.LanguageIni = u"German.ini"_s;
        const TAppParams before = m_p;
        TAppStrings strings;
        // A non-English string must survive, which shows the load did not reset the language when
        // the file was unusable.
        strings.Main.Auto = u"Automatisch"_s;
        TMainSettings s = start;
        LoadSettingsFromIni(s, m_p, strings, kScreen);
        QCOMPARE(s, start);
        QCOMPARE(m_p.FileAnalysis, before.FileAnalysis);
        QCOMPARE(m_p.LanguageIni, before.LanguageIni);
        QCOMPARE(m_p.ffmpeg, before.ffmpeg);
        QCOMPARE(strings.Main.Auto, u"Automatisch"_s);
        // No readable Left=0 is found in any of the three cases, so the system language is used.
        QCOMPARE(CheckIniFile(iniPath()), true);
        if (kind == 2) {
            // Saving over a file that could not be read would lose it.
            QVERIFY(!SaveSettingsToIni(start, m_p));
            QCOMPARE(QFileInfo(iniPath()).size(), IniFile::MaxFileSize + 1);
            // Removed here so the sparse file does not stay behind for the following rows.
            QFile::remove(iniPath());
        }
        if (kind == 1)
            QDir(m_dir.path()).rmdir(u"halvex.ini"_s);
    }

    void failedWritesAreQuietAndHarmless()
    {
        // A read-only file stays as it is, whoever runs the program.
        writeIni(u"[MAIN]\nLeft=10\n"_s);
        const QByteArray original = readFile(iniPath());
        // Read-only for everyone, so the save cannot succeed even when the test runs with elevated
        // rights on the owner bits alone.
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(!SaveSettingsToIni(unusualSettings(), m_p));
        QCOMPARE(readFile(iniPath()), original);
        // Gives back write permission so init can delete the file before the next test.
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);

        // The settings folder is gone.
        m_p.IniName = m_dir.filePath(u"gone/halvex.ini"_s);
        QVERIFY(!SaveSettingsToIni(unusualSettings(), m_p));
        // A failed save must not create the missing folder or the file.
        QVERIFY(!QFileInfo::exists(m_p.IniName));
    }

    // A save killed before its rename leaves its temporary file beside the settings file; the next
    // start removes it and keeps the user's own files.
    void interruptedSaveIsCleanedUpAtStart()
    {
        writeMain(u"Left=10"_s);
        // The stray file's name is the settings name plus a dot-separated random part and .tmp.
        // Only files of that form are treated as an interrupted save's leftovers.
        const QString stray = iniPath() + u".k3YzQ0.tmp"_s;
        const QString usersCopy = iniPath() + u".backup"_s;
        // The content stops mid-line, as a write cut short would leave it.
        writeFile(stray, "[MAIN]\r\nLeft=");
        writeFile(usersCopy, "[MAIN]\r\nLeft=20\r\n");
        // The load reads the real file's 10, not the stray's or the copy's, and removes the stray
        // as it loads.
        QCOMPARE(load().Window.Left, 10);
        QVERIFY(!QFileInfo::exists(stray));
        QVERIFY(QFileInfo::exists(usersCopy));
        QFile::remove(usersCopy);

        QVERIFY(SaveSettingsToIni(unusualSettings(), m_p));
        // Hidden entries are included, so any temporary file this save left behind would show in
        // the list.
        QCOMPARE(QDir(m_dir.path()).entryList({u"halvex.ini*"_s}, QDir::AllEntries | QDir::Hidden),
                 QStringList{u"halvex.ini"_s});
    }

    void checkIniFile_data()
    {
        QTest::addColumn<QString>("content"); // empty: no file
        QTest::addColumn<bool>("useSystemLanguage");
        // Returns true, meaning use the system language, unless MAIN holds Left equal to 0.
        QTest::newRow("no file") << QString() << true;
        QTest::newRow("left 0") << u"[MAIN]\nLeft=0\n"_s << false;
        // Section and key names match without regard to case, and $0 counts as 0.
        QTest::newRow("left 0 in hexadecimal") << u"[main]\nleft=$0\n"_s << false;
        QTest::newRow("left elsewhere") << u"[MAIN]\nLeft=-5\n"_s << true;
        QTest::newRow("no left") << u"[MAIN]\nTop=0\n"_s << true;
        QTest::newRow("left a word") << u"[MAIN]\nLeft=zero\n"_s << true;
    }
    void checkIniFile()
    {
        QFETCH(QString, content);
        QFETCH(bool, useSystemLanguage);
        // A null string means no file, while an empty one would still create an empty file.
        if (!content.isNull())
            writeIni(content);
        QCOMPARE(CheckIniFile(iniPath()), useSystemLanguage);
    }

    void languageIsLoadedOverEnglish()
    {
        QVERIFY(QDir().mkpath(m_p.LangDir));
        // The language file provides an INFO name and one translated MAIN string, enough to tell
        // German from English.
        writeFile(m_p.LangDir + u"/German.ini"_s, "[INFO]\nLangName_InEnglish=German\n[MAIN]\nAuto=Automatisch\n");
        TAppStrings strings;
        TMainSettings s;

        writeMain(u"LanguageIni=German.ini"_s);
        LoadSettingsFromIni(s, m_p, strings, kScreen);
        QCOMPARE(m_p.LanguageIni, u"German.ini"_s);
        QCOMPARE(strings.Main.Auto, u"Automatisch"_s);

        // A name that names no file leaves English, whatever was loaded before.
        writeMain(u"LanguageIni=Klingon.ini"_s);
        LoadSettingsFromIni(s, m_p, strings, kScreen);
        QCOMPARE(m_p.LanguageIni, u"Klingon.ini"_s);
        // The same strings object still held German text, so the load must reset it to English
        // before trying the missing file. The name itself is kept.
        QCOMPARE(strings.Main.Auto, u"Auto"_s);
    }

    // The start-up order: CheckIniFile, InitLang, LoadSettingsFromIni; then the close writes the file.
    void startUpLanguage_data()
    {
        QTest::addColumn<QString>("settings"); // null: no settings file
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("saved");
        // With no settings file, the German system locale picks German.ini.
        QTest::newRow("German system, first start") << QString() << u"Automatisch"_s << u"German.ini"_s;
        QTest::newRow("saved Polish, Left 0: loaded directly")
            << u"[MAIN]\nLeft=0\nLanguageIni=Polish.ini\n"_s << u"Automatyczny"_s << u"Polish.ini"_s;
        // Left 40 means the system language is used. The saved Polish still ends up in use, and it
        // is written back.
        QTest::newRow("saved Polish, Left elsewhere: the saved one wins")
            << u"[MAIN]\nLeft=40\nLanguageIni=Polish.ini\n"_s << u"Automatyczny"_s << u"Polish.ini"_s;
        // A saved name with no file behind it gives English text, and the name is still written
        // back unchanged.
        QTest::newRow("saved file gone: English")
            << u"[MAIN]\nLeft=40\nLanguageIni=Gone.ini\n"_s << u"Auto"_s << u"Gone.ini"_s;
    }
    void startUpLanguage()
    {
        QFETCH(QString, settings);
        QFETCH(QString, inUse);
        QFETCH(QString, saved);
        QVERIFY(QDir().mkpath(m_p.LangDir));
        writeFile(m_p.LangDir + u"/German.ini"_s, "[INFO]\nLangName_InEnglish=German\n[MAIN]\nAuto=Automatisch\n");
        writeFile(m_p.LangDir + u"/Polish.ini"_s, "[INFO]\nLangName_InEnglish=Polish\n[MAIN]\nAuto=Automatyczny\n");
        if (!settings.isNull())
            writeIni(settings);

        TAppStrings strings;
        TLangIniList list;
        TInitLangInput in;
        in.LangDir = m_p.LangDir;
        in.LanguageIni = m_p.LanguageIni;
        // The calls follow start-up order: the file check and the saved name feed InitLang, and
        // its result replaces LanguageIni before LoadSettingsFromIni runs.
        in.UseSystemLanguage = CheckIniFile(m_p.IniName);
        in.SavedLanguageIni = SavedLanguageIni(m_p.IniName);
        in.SystemLanguage = QLocale::German;
        m_p.LanguageIni = InitLang(strings, list, in);
        TMainSettings s;
        LoadSettingsFromIni(s, m_p, strings, kScreen);
        QCOMPARE(strings.Main.Auto, inUse);

        // The save writes LanguageIni from m_p, which is the name that InitLang and the load
        // settled on.
        QVERIFY(SaveSettingsToIni(s, m_p));
        QCOMPARE(IniFile(iniPath()).readString(u"MAIN"_s, u"LanguageIni"_s), saved);
    }

    void pathsAndFolders()
    {
        const QString tools = m_dir.filePath(u"mytools"_s);
        QVERIFY(QDir().mkpath(tools + u"/FFmpeg"_s));
        writeFile(tools + u"/FFmpeg/ffmpeg"_s, "#!/bin/sh\n");
        // Marked executable for the owner, as a program found in the tools folder would be.
        QFile::setPermissions(tools + u"/FFmpeg/ffmpeg"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The bare name in the current folder must never be picked up as a fallback.
        writeFile(m_dir.filePath(u"ffmpeg"_s), "#!/bin/sh\n");
        const QString savedCwd = QDir::currentPath();
        // The relative ToolsDir and the bare ffmpeg in the current folder must both resolve
        // against the temporary folder.
        QDir::setCurrent(m_dir.path());

        writeMain(u"ToolsDir=mytools/.\nffmpeg=/no/such/ffmpeg\nLastDir=/no/such/folder\nEscExit=1"_s);
        const QString lastDir = m_p.LastDir;
        load();
        // Restored before any check, because a failed QCOMPARE returns from the test and would
        // leave the current folder changed.
        QDir::setCurrent(savedCwd);
        // mytools/. is made absolute and cleaned into the tools path. The missing ffmpeg path is
        // replaced by FFmpeg/ffmpeg under ToolsDir.
        QCOMPARE(m_p.ToolsDir, tools);
        QCOMPARE(m_p.ffmpeg, tools + u"/FFmpeg/ffmpeg"_s);
        // A LastDir that does not exist is ignored, so the previous value stays.
        QCOMPARE(m_p.LastDir, lastDir);
        QCOMPARE(m_p.EscExit, true);

        writeMain(u"ToolsDir=/no/such/tools\nLastDir="_s + tools);
        load();
        // A ToolsDir that does not exist leaves the one found before, while a LastDir that exists
        // is taken.
        QCOMPARE(m_p.ToolsDir, tools);
        QCOMPARE(m_p.LastDir, tools);
        QCOMPARE(m_p.EscExit, false); // missing: off, whatever it was
    }

    void oddFiles_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("outDirLength");
        QTest::newRow("duplicate sections: the first counts")
            << u"[MAIN]\nRowHeight=30\n[PROGRESS]\nWidth=1\n[MAIN]\nRowHeight=40\nOutDir=x\n"_s << 30 << 0;
        QTest::newRow("a value longer than 2047 characters is cut")
            << u"[MAIN]\nOutDir=%1\n"_s.arg(QString(3000, u'd')) << 20 << IniFile::MaxValueLength;
        QTest::newRow("UTF-16 with a byte-order mark") << u"utf16"_s << 44 << 0;
        // Unreadable lines are skipped, and RowHeight stays at its default of 20.
        QTest::newRow("garbage") << u"\x01\x02=[[=\n=\n[MAIN\nRowHeight\n"_s << 20 << 0;
    }
    void oddFiles()
    {
        QFETCH(QString, content);
        QFETCH(int, rowHeight);
        QFETCH(int, outDirLength);
        if (content == u"utf16"_s) {
            const QString text = u"[MAIN]\r\nRowHeight=44\r\n"_s;
            // The FF FE mark is followed by the string's raw UTF-16 code units in host byte order.
            // These match the mark on little-endian machines.
            writeFile(iniPath(), QByteArray("\xFF\xFE") +
                                     QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
        } else {
            writeIni(content);
        }
        TMainSettings start;
        // Cleared so that a length of 0 shows OutDir was not read, since the default may not be
        // empty.
        start.Output.OutDir.clear();
        const TMainSettings s = load(start);
        QCOMPARE(s.Grid.RowHeight, rowHeight);
        QCOMPARE(s.Output.OutDir.size(), outDirLength);
        // Writing keeps the rest of the file readable and the new values in the first block.
        QVERIFY(SaveSettingsToIni(s, m_p));
        QCOMPARE(load().Grid.RowHeight, rowHeight);
    }

    void progressSection()
    {
        writeIni(u"[PROGRESS]\nDontShowEncoderOutput=1\nLeft=5\nTop=6\nWidth=640\nHeight=-1\n"
                 "CloseAfterConversion=words\nAutoScrollMemoToBottom=0\n"_s);
        // Starts with values that are all different from the file's values, so the result shows
        // which keys are read.
        TProgressSettings ps{false, 100, 200, 300, 400, true};
        LoadProgressSettings(ps, m_p);
        // DontShowEncoderOutput and Width are taken, and Height -1 is kept as written. Left and
        // Top are not read. The word "words" leaves CloseAfterConversion at true.
        QCOMPARE(ps, (TProgressSettings{true, 100, 200, 640, -1, true}));
        // AutoScrollMemoToBottom goes to the app params, not to the progress record.
        QCOMPARE(m_p.ScrollProgressToBottom, false);
    }

    // The batch's options have a section of their own; MAIN and PROGRESS keep their keys.
    void batchSection_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("stall");
        QTest::addColumn<int>("analysis");
        // Without keys, the defaults are 1 job, a 120-second stall timeout and a 60-second
        // analysis timeout.
        QTest::newRow("missing keeps the defaults") << QString() << 1 << 120 << 60;
        QTest::newRow("as written") << u"SimultaneousConversions=4\nStallTimeout=300\nAnalysisTimeout=20"_s << 4 << 300
                                    << 20;
        // Jobs are capped at 8. A stall timeout from 1 to 9 is raised to 10, while 0 or a negative
        // value turns it off.
        QTest::newRow("too many and too short") << u"SimultaneousConversions=20\nStallTimeout=3"_s << 8 << 10 << 60;
        // Zero jobs become 1, while a zero stall timeout stays 0, meaning off.
        QTest::newRow("none and off") << u"SimultaneousConversions=0\nStallTimeout=0"_s << 1 << 0 << 60;
        QTest::newRow("negative timeout is off") << u"StallTimeout=-5"_s << 1 << 0 << 60;
        QTest::newRow("words keep the defaults")
            << u"SimultaneousConversions=two\nStallTimeout=long"_s << 1 << 120 << 60;
        // $3 gives 3 jobs and 0x3C gives a 60-second stall timeout.
        QTest::newRow("hexadecimal") << u"SimultaneousConversions=$3\nStallTimeout=0x3C"_s << 3 << 60 << 60;
        // The analysis always has a deadline: 0 or less is the default, not "never".
        QTest::newRow("analysis never is refused") << u"AnalysisTimeout=0"_s << 1 << 120 << 60;
        // The analysis timeout is capped at 86400 seconds.
        QTest::newRow("analysis too long") << u"AnalysisTimeout=999999"_s << 1 << 120 << 86400;
    }
    void batchSection()
    {
        QFETCH(QString, lines);
        // A null row still writes an empty BATCH section, so the missing-keys case reads a section
        // that exists.
        writeIni(u"[BATCH]\n"_s + lines + u'\n');
        LoadBatchSettings(m_p);
        // QTEST compares with the row's column of the same name.
        QTEST(m_p.ConversionJobs, "jobs");
        QTEST(m_p.StallTimeoutSec, "stall");
        QTEST(m_p.AnalysisTimeoutSec, "analysis");
    }
    void batchSectionRoundTrip()
    {
        m_p.ConversionJobs = 6;
        m_p.StallTimeoutSec = 45;
        m_p.AnalysisTimeoutSec = 15;
        QVERIFY(SaveSettingsToIni(TMainSettings{}, m_p));
        const IniFile ini(iniPath());
        // BATCH has exactly these three keys, in this order.
        QCOMPARE(ini.keys(u"BATCH"_s),
                 (QStringList{u"SimultaneousConversions"_s, u"StallTimeout"_s, u"AnalysisTimeout"_s}));
        TAppParams p2;
        InitAppParams(p2, m_dir.path(), TAppLayout{true, m_dir.path(), m_dir.path()});
        p2.IniName = iniPath();
        LoadBatchSettings(p2);
        QCOMPARE(p2.ConversionJobs, 6);
        QCOMPARE(p2.StallTimeoutSec, 45);
        QCOMPARE(p2.AnalysisTimeoutSec, 15);
    }

    void moveColumnLikeAHeader()
    {
        TGridLayout g;
        // Works like dragging a header: the columns before colStatus's old place each shift one to
        // the right, so colNo goes from 0 to 1. The last slot, 28, still holds colAudioStreamSize.
        g.MoveColumn(TGridColumn::colStatus, 0);
        QCOMPARE(g.column(TGridColumn::colStatus).Position, 0);
        QCOMPARE(g.column(TGridColumn::colNo).Position, 1);
        QCOMPARE(g.column(TGridColumn::colAudioStreamSize).Position, 28);
        // Moving colStatus to 28 must give back the default layout, so the two moves undo each
        // other.
        g.MoveColumn(TGridColumn::colStatus, 28);
        QCOMPARE(g, TGridLayout{});
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
