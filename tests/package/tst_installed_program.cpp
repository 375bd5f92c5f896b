// The programs as a user gets them: installed by `cmake --install` into a prefix, and unpacked from the
// Debian packages that scripts/package built (halvex-cli alone, as on a server, and with halvex). They
// must find their languages and data below share/, keep settings in the user's configuration folder, and
// ship files that the desktop's tools accept.
#include "core/ini/ini_file.h"
#include "support/program_run.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using testsupport::ProgramRun;

// Wraps testsupport::runProgram so call sites can omit the environment. The returned ProgramRun
// carries the exit code and both outputs.
ProgramRun run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    return testsupport::runProgram(program, args, env);
}

// The validators come with scripts/common.sh; a machine without them says so instead of failing.
QString tool(const QString &name)
{
    // findExecutable searches the PATH. An empty result is warned about and returned, and callers
    // skip their check on it.
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is not installed; its check is skipped", qPrintable(name));
    return path;
}

// `name`: halvex or halvex-cli.
QString newestPackage(const QString &name)
{
    const QDir dir(QStringLiteral(HALVEX_SOURCE_DIR) + u"/build/package"_s);
    // The pattern is name, underscore, the build's version, underscore, anything. The underscore
    // after the name keeps the window program's pattern from matching the terminal program's
    // packages. QDir::Time puts the most recently modified file first.
    const QStringList debs = dir.entryList({name + u"_" HALVEX_VERSION "_*.deb"_s}, QDir::Files, QDir::Time);
    return debs.isEmpty() ? QString() : dir.filePath(debs.first());
}

QString gunzip(const QString &path)
{
    // gzip -dc writes the decompressed text to standard output, which is returned as is; it is
    // empty if gzip printed nothing.
    return run(u"gzip"_s, {u"-dc"_s, path}).out;
}

} // namespace

// Each data row installs or unpacks into a temporary root and checks the resulting usr tree.
// packageMetadata and the manual-page tests read the built .deb files, or run the man-page CMake
// script directly.
class TestInstalledProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installed_data();
    void installed();
    void packageMetadata_data();
    void packageMetadata();
    void manualPagesDatedFromTheChangeLog();
    void manualPageDateFollowsTheChangeLog_data();
    void manualPageDateFollowsTheChangeLog();

private:
    // Fills `root` with a /usr tree as the row says; empty on success, else why not.
    static QString prepare(const QString &how, const QString &root);
    // Checks that the expected files exist, or are absent, depending on whether the row includes
    // the window program.
    static void checkFiles(const QString &usr, bool window);
    static void checkValidators(const QString &usr, bool window);
    // Runs the installed programs with a scratch configuration folder and checks their version,
    // tools and profiles output.
    static void checkPrograms(const QString &usr, const QString &scratch, bool window);
    static void checkWindowFindsGerman(const QString &usr, const QString &scratch);
    static void checkCompletion(const QString &usr);
};

QString TestInstalledProgram::prepare(const QString &how, const QString &root)
{
    // "cmake --install" installs the build directory into root/usr. Any other value unpacks the
    // terminal package, and also the window package for "dpkg -x both".
    if (how == "cmake --install"_L1) {
        const ProgramRun r = run(QStringLiteral(HALVEX_CMAKE),
                                 {u"--install"_s, QStringLiteral(HALVEX_BUILD_DIR), u"--prefix"_s, root + u"/usr"_s});
        return r.code == 0 ? QString() : u"cmake --install failed: "_s + r.out + r.err;
    }
    QStringList packages{u"halvex-cli"_s};
    if (how == "dpkg -x both"_L1)
        packages << u"halvex"_s;
    for (const QString &name : std::as_const(packages)) {
        const QString deb = newestPackage(name);
        // installed() matches the "no package" start of this message to skip the row instead of
        // failing it, so the wording must keep that prefix.
        if (deb.isEmpty())
            return u"no package in build/package: run scripts/package (scripts/test does)"_s;
        // dpkg-deb -x unpacks the data archive into root, so the package's usr/ ends up at
        // root/usr, just as with the install.
        const ProgramRun r = run(u"dpkg-deb"_s, {u"-x"_s, deb, root});
        if (r.code != 0)
            return u"dpkg-deb -x failed: "_s + r.err;
    }
    return {};
}

void TestInstalledProgram::installed_data()
{
    QTest::addColumn<QString>("how");
    // Selects whether the window program's files must be present in the tree being checked.
    QTest::addColumn<bool>("window"); // the window program is there
    QTest::newRow("cmake --install") << u"cmake --install"_s << true;
    QTest::newRow("both Debian packages") << u"dpkg -x both"_s << true;
    // A server without a desktop: the terminal program has all it needs.
    QTest::newRow("halvex-cli package alone") << u"dpkg -x halvex-cli"_s << false;
}

void TestInstalledProgram::installed()
{
    QFETCH(QString, how);
    QFETCH(bool, window);
    QTemporaryDir root;
    QTemporaryDir scratch;
    QVERIFY(root.isValid() && scratch.isValid());
    const QString problem = prepare(how, root.path());
    // A missing package skips the row; any other problem fails it with the reason.
    if (problem.startsWith(u"no package"_s))
        QSKIP(qPrintable(problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString usr = root.filePath(u"usr"_s);

    // Each part stops the test at its first failure.
    for (const auto &check : std::initializer_list<std::function<void()>>{
             [&] { checkFiles(usr, window); }, [&] { checkValidators(usr, window); },
             [&] { checkPrograms(usr, scratch.path(), window); },
             [&] {
                 // Only the rows that install the window program can start it.
                 if (window)
                     checkWindowFindsGerman(usr, scratch.path());
             },
             [&] { checkCompletion(usr); }}) {
        // A failed QVERIFY or QCOMPARE only returns from its lambda. Checking currentTestFailed
        // after each step keeps later checks from running on a broken tree.
        check();
        if (QTest::currentTestFailed())
            return;
    }
}

void TestInstalledProgram::checkFiles(const QString &usr, bool window)
{
    const QStringList cliFiles{
        u"bin/halvex-cli"_s,
        u"share/halvex/data/presets/mp4_h264_aac.ini"_s,
        u"share/man/man1/halvex-cli.1.gz"_s,
        u"share/bash-completion/completions/halvex-cli"_s,
        u"share/doc/halvex-cli/copyright"_s,
        u"share/doc/halvex-cli/changelog.gz"_s,
    };
    const QStringList windowFiles{
        u"bin/halvex"_s,
        u"share/halvex/lang/German.ini"_s,
        u"share/halvex/lang/Polish.ini"_s,
        u"share/applications/app.halvex.Halvex.desktop"_s,
        u"share/metainfo/app.halvex.Halvex.metainfo.xml"_s,
        u"share/icons/hicolor/scalable/apps/app.halvex.Halvex.svg"_s,
        u"share/man/man1/halvex.1.gz"_s,
        u"share/doc/halvex/copyright"_s,
        u"share/doc/halvex/changelog.gz"_s,
    };
    // Every terminal-program file must be present in every row.
    for (const QString &f : cliFiles)
        QVERIFY2(QFileInfo(usr + u'/' + f).isFile(), qPrintable(f));
    // Window files must exist exactly when the row has the window program, so the terminal package
    // alone must carry none of them.
    for (const QString &f : windowFiles)
        QVERIFY2(QFileInfo(usr + u'/' + f).isFile() == window, qPrintable(f));
    // Besides existing, the terminal program must carry the executable permission after install or
    // unpacking.
    QVERIFY(QFileInfo(usr + u"/bin/halvex-cli"_s).isExecutable());
    if (!window)
        return;
    // An icon theme trusts the folder name: each PNG must have the size its folder names.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // arg fills both %1 placeholders; size 48 gives hicolor/48x48/apps/.
        const QString png = usr + u"/share/icons/hicolor/%1x%1/apps/app.halvex.Halvex.png"_s.arg(size);
        // A missing or unreadable PNG loads as a null image with an invalid size, so it fails this
        // comparison as well.
        QCOMPARE(QImage(png).size(), QSize(size, size));
    }
}

void TestInstalledProgram::checkValidators(const QString &usr, bool window)
{
    // The lookup runs in the if-initializer before `window` is tested, so a missing validator is
    // warned about even in rows without the window program.
    if (const QString validate = tool(u"desktop-file-validate"_s); window && !validate.isEmpty()) {
        const ProgramRun r = run(validate, {usr + u"/share/applications/app.halvex.Halvex.desktop"_s});
        // desktop-file-validate must exit 0 and print nothing; any hint on standard output fails
        // the check.
        QVERIFY2(r.code == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));
    }
    if (const QString appstream = tool(u"appstreamcli"_s); window && !appstream.isEmpty()) {
        // --no-net keeps the metadata validation offline, and --explain adds detail to any
        // reported issue.
        const ProgramRun r = run(appstream, {u"validate"_s, u"--no-net"_s, u"--explain"_s,
                                             usr + u"/share/metainfo/app.halvex.Halvex.metainfo.xml"_s});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }
    if (const QString man = tool(u"man"_s); !man.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width makes man's formatting the same whatever terminal runs the test.
        env.insert(u"MANWIDTH"_s, u"80"_s);
        for (const QString &page : {u"halvex.1.gz"_s, u"halvex-cli.1.gz"_s}) {
            if (page == "halvex.1.gz"_L1 && !window)
                continue;
            const ProgramRun r =
                run(man, {u"--warnings"_s, u"-l"_s, u"-Tutf8"_s, usr + u"/share/man/man1/"_s + page}, env);
            QVERIFY2(r.code == 0 && r.err.isEmpty() && !r.out.isEmpty(), qPrintable(page + u": "_s + r.err));
        }
    }
}

void TestInstalledProgram::checkPrograms(const QString &usr, const QString &scratch, bool window)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing XDG_CONFIG_HOME into scratch keeps the programs' settings out of the real user's
    // configuration.
    env.insert(u"XDG_CONFIG_HOME"_s, scratch + u"/config"_s);
    if (window) {
        const ProgramRun gui = run(usr + u"/bin/halvex"_s, {u"--version"_s}, env);
        QCOMPARE(gui.code, 0);
        QCOMPARE(gui.out, u"halvex " HALVEX_VERSION "\n"_s);
    }
    const ProgramRun cliVersion = run(usr + u"/bin/halvex-cli"_s, {u"--version"_s}, env);
    QCOMPARE(cliVersion.code, 0);
    QCOMPARE(cliVersion.out, u"halvex-cli " HALVEX_VERSION "\n"_s);

    // The tools subcommand is expected to list the external programs and libraries the terminal
    // program uses.
    const ProgramRun tools = run(usr + u"/bin/halvex-cli"_s, {u"tools"_s}, env);
    QVERIFY2(tools.code == 0, qPrintable(tools.err));
    // The listing must name the same ffmpeg that the PATH resolves for the test, and the MediaInfo
    // library by its soname.
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    QVERIFY2(tools.out.contains(ffmpeg), qPrintable(tools.out));
    QVERIFY2(tools.out.contains(u"libmediainfo.so.0"_s), qPrintable(tools.out));

    // The presets come from share/halvex/data.
    const ProgramRun profiles = run(usr + u"/bin/halvex-cli"_s, {u"profiles"_s}, env);
    // The command must succeed, and its output must begin with that preset's name on a line of its
    // own.
    QVERIFY2(profiles.code == 0 && profiles.out.startsWith(u"MP4 H.264 + AAC\n"_s),
             qPrintable(profiles.out + profiles.err));
}

void TestInstalledProgram::checkWindowFindsGerman(const QString &usr, const QString &scratch)
{
    const QString config = scratch + u"/config"_s;
    const QString settingsFolder = config + u"/Halvex"_s;
    // Clears settings that checkPrograms may have left in the same configuration folder, so this
    // run starts without a settings file.
    QDir(settingsFolder).removeRecursively();
    // A listing of bin/ taken before the run, compared afterwards to show the window program added
    // nothing there.
    const QStringList binBefore = QDir(usr + u"/bin"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    // The offscreen platform lets the window program start without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // No settings file yet: the first language follows the user's locale.
    env.insert(u"LANG"_s, u"de_DE.UTF-8"_s);
    // LC_ALL overrides every other locale variable, so the German locale applies whatever the
    // environment held.
    env.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
    QProcess window;
    window.setProcessEnvironment(env);
    // Passes the program's error output through to the test's own, so its messages appear in the
    // log.
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(usr + u"/bin/halvex"_s, {});
    QVERIFY(window.waitForStarted());
    // The profiles folder appears while the main window is being created.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(settingsFolder + u"/profiles"_s).isDir() || window.state() == QProcess::NotRunning, 120000);
    // The wait above also ends if the program exits. Requiring it to still be running makes an
    // early exit fail here.
    QCOMPARE(window.state(), QProcess::Running);
    // A session ending closes the program as its window's close does: the settings are written.
    window.terminate();
    QVERIFY(window.waitForFinished(120000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);

    const IniFile ini(settingsFolder + u"/halvex.ini"_s);
    // The language chosen from the German locale must be saved as German.ini in the MAIN section.
    QCOMPARE(ini.readString(u"MAIN"_s, u"LanguageIni"_s), u"German.ini"_s);
    // The last-used profile must also have been written on that close.
    QVERIFY(QFileInfo(settingsFolder + u"/profiles/__Last.ini"_s).isFile());
    // Nothing beside the installed programs, even where their folder is writable.
    QCOMPARE(QDir(usr + u"/bin"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), binBefore);
}

void TestInstalledProgram::checkCompletion(const QString &usr)
{
    const QString framework = u"/usr/share/bash-completion/bash_completion"_s;
    if (!QFileInfo(framework).isFile()) {
        qWarning("bash-completion is not installed; the completion's check is skipped");
        return;
    }
    // Completes "halvex-cli convert --format " and "halvex-cli he" as bash would.
    const QString script = u"source '%1'; source '%2'; "
                           u"complete1() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; "
                           u"COMP_POINT=${#COMP_LINE}; COMPREPLY=(); "
                           u"_halvex_cli halvex-cli \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\"; "
                           u"echo \"${COMPREPLY[*]}\"; }; "
                           u"complete1 halvex-cli convert --format ''; complete1 halvex-cli he"_s.arg(
                               framework, usr + u"/share/bash-completion/completions/halvex-cli"_s);
    // complete1 sets COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT as bash does for a
    // completion. It then calls _halvex_cli with the command, the current word and the previous
    // word, and echoes COMPREPLY on one line.
    const ProgramRun r = run(u"bash"_s, {u"-c"_s, script});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The first call must offer the five formats after --format; the second must complete "he" to
    // "help" alone.
    QCOMPARE(r.out, u"avi mpg mp4 mkv webm\nhelp\n"_s);
}

void TestInstalledProgram::packageMetadata_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("depends");
    QTest::addColumn<QStringList>("notDepends");
    // The terminal program: worked out from its binary (Qt Core, no desktop), plus what it runs or loads by
    // name.
    QTest::newRow("halvex-cli") << u"halvex-cli"_s << u"halvex-cli"_s
                                << QStringList{u"ffmpeg"_s, u"libmediainfo0v5"_s, u"libqt6core6"_s, u"libc6"_s}
                                << QStringList{u"libqt6gui6"_s, u"libqt6widgets6"_s, u"libgl"_s};
    // The window package must depend on the terminal package at exactly the same version and on Qt
    // Widgets. No dependency is forbidden for it.
    QTest::newRow("halvex") << u"halvex"_s << u"halvex"_s
                            << QStringList{u"halvex-cli (= " HALVEX_VERSION ")"_s, u"libqt6widgets6"_s, u"libc6"_s}
                            << QStringList{};
}

void TestInstalledProgram::packageMetadata()
{
    QFETCH(QString, package);
    QFETCH(QString, program);
    QFETCH(QStringList, depends);
    QFETCH(QStringList, notDepends);
    const QString deb = newestPackage(package);
    if (deb.isEmpty())
        QSKIP("no package in build/package: run scripts/package (scripts/test does)");
    // --field prints each requested control field as a "Name: value" line.
    const ProgramRun fields = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Package"_s, u"Depends"_s, u"Suggests"_s});
    QCOMPARE(fields.code, 0);
    QVERIFY2(fields.out.startsWith(u"Package: "_s + package + u'\n'), qPrintable(fields.out));
    // Takes the text from after the first "Depends: " to the end of that line. contains() then
    // checks substrings, so an entry like libgl also matches longer names that begin with it.
    const QString dependsLine = fields.out.section(u"Depends: "_s, 1).section(u'\n', 0, 0);
    for (const QString &p : std::as_const(depends))
        QVERIFY2(dependsLine.contains(p), qPrintable(p + u": "_s + dependsLine));
    for (const QString &p : std::as_const(notDepends))
        QVERIFY2(!dependsLine.contains(p), qPrintable(p + u": "_s + dependsLine));
    // What converting on other machines runs, for those who use it.
    QVERIFY2(fields.out.contains(u"Suggests: parallel, rsync, openssh-client\n"_s), qPrintable(fields.out));

    QTemporaryDir root;
    QCOMPARE(run(u"dpkg-deb"_s, {u"-x"_s, deb, root.path()}).code, 0);
    // The installed binary sits under usr/bin in the unpacked tree, named as in the data row.
    const QString binary = root.filePath(u"usr/bin/"_s + program);
    if (const QString file = tool(u"file"_s); !file.isEmpty()) {
        // file -b prints only the description; it must name an ELF file and report it as stripped.
        const ProgramRun r = run(file, {u"-b"_s, binary});
        QVERIFY2(r.out.contains(u"ELF"_s) && r.out.contains(u", stripped"_s), qPrintable(r.out));
    }
    // Built as Debian builds its own: a position-independent executable, its relocations read-only and
    // bound at start.
    if (const QString readelf = tool(u"readelf"_s); !readelf.isEmpty()) {
        // -h shows the file type, -l the program headers where GNU_RELRO appears, and -d the
        // dynamic section where BIND_NOW appears. -W keeps long lines whole.
        const ProgramRun r = run(readelf, {u"-W"_s, u"-h"_s, u"-l"_s, u"-d"_s, binary});
        QVERIFY2(r.out.contains(u"DYN (Position-Independent Executable file)"_s), qPrintable(r.out));
        QVERIFY2(r.out.contains(u"GNU_RELRO"_s), qPrintable(r.out));
        QVERIFY2(r.out.contains(u"BIND_NOW"_s), qPrintable(r.out));
    }
}

// A manual page carries the date of the release it describes: the newest change log entry's.
void TestInstalledProgram::manualPagesDatedFromTheChangeLog()
{
    for (const QString &package : {u"halvex-cli"_s, u"halvex"_s}) {
        const QString deb = newestPackage(package);
        if (deb.isEmpty())
            QSKIP("no package in build/package: run scripts/package (scripts/test does)");
        QTemporaryDir root;
        QCOMPARE(run(u"dpkg-deb"_s, {u"-x"_s, deb, root.path()}).code, 0);
        // Each package ships its own compressed change log under its doc folder.
        const QString changelog = gunzip(root.filePath(u"usr/share/doc/%1/changelog.gz"_s.arg(package)));
        // Matches an entry's signature line, " -- " followed by the maintainer and two spaces,
        // capturing the date. match() returns the first such line, which is the newest entry at
        // the top of the log.
        static const QRegularExpression trailer(u"^ -- [^\n]*>  ([^\n]+)$"_s, QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = trailer.match(changelog);
        QVERIFY2(m.hasMatch(), qPrintable(changelog));
        // The captured text is parsed as an RFC 2822 date; a text that does not parse fails the
        // check and is shown.
        const QDateTime released = QDateTime::fromString(m.captured(1), Qt::RFC2822Date);
        QVERIFY2(released.isValid(), qPrintable(m.captured(1)));
        const QString page = gunzip(root.filePath(u"usr/share/man/man1/%1.1.gz"_s.arg(package)));
        // The first line of the page is its .TH header. It must end with section 1, the entry's
        // date as YYYY-MM-DD, the version string and "User Commands".
        const QString th = page.section(u'\n', 0, 0);
        QVERIFY2(th.endsWith(u" 1 \"%1\" \"Halvex " HALVEX_VERSION
                             "\" \"User Commands\""_s.arg(released.date().toString(Qt::ISODate))),
                 qPrintable(th));
    }
}

void TestInstalledProgram::manualPageDateFollowsTheChangeLog_data()
{
    QTest::addColumn<QString>("changelog");
    QTest::addColumn<QString>("date"); // empty: the build stops
    // An older entry appended after the newest one, so the first signature in the file has to be
    // the one that wins.
    const QString older = u"\nhalvex (1.16) unstable; urgency=medium\n\n  * Older.\n\n"
                          u" -- Norvane <halvex@halvex.app>  Tue, 05 Jan 2021 12:00:00 +0000\n"_s;
    QTest::newRow("newest entry first") << u"halvex (1.18) unstable; urgency=medium\n\n  * New.\n\n"
                                           u" -- Norvane <halvex@halvex.app>  Wed, 17 Dec 2025 09:30:00 +0100\n"_s +
                                               older
                                        << u"2025-12-17"_s;
    // The day is padded with a space instead of a zero, which the script must still turn into 03.
    QTest::newRow("day of one digit") << u"halvex (1.18) unstable; urgency=medium\n\n  * New.\n\n"
                                         u" -- Norvane <halvex@halvex.app>  Mon,  3 Mar 2025 09:30:00 +0000\n"_s
                                      << u"2025-03-03"_s;
    QTest::newRow("day with a leading zero") << u"halvex (1.18) unstable; urgency=medium\n\n  * New.\n\n"
                                                u" -- Norvane <halvex@halvex.app>  Sun, 08 Feb 2026 09:30:00 +0000\n"_s
                                             << u"2026-02-08"_s;
    // With no signature line there is no date to write. The script must fail and leave no output
    // file.
    QTest::newRow("no trailer line") << u"halvex (1.18) unstable; urgency=medium\n\n  * New.\n"_s << QString();
}

// The build writes the date into the page; any change log entry moves it.
void TestInstalledProgram::manualPageDateFollowsTheChangeLog()
{
    QFETCH(QString, changelog);
    QFETCH(QString, date);
    QTemporaryDir dir;
    QFile log(dir.filePath(u"changelog"_s));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(changelog.toUtf8());
    log.close();
    const QString page = dir.filePath(u"halvex-cli.1"_s);
    // Runs the CMake script in -P mode with the source page, the change log, the output path and
    // version 9.9, which reappears in the expected header.
    const ProgramRun r =
        run(QStringLiteral(HALVEX_CMAKE),
            {u"-DSOURCE=" HALVEX_SOURCE_DIR "/doc/halvex-cli.1"_s, u"-DCHANGELOG="_s + log.fileName(),
             u"-DVERSION=9.9"_s, u"-DOUTPUT="_s + page, u"-P"_s, u"" HALVEX_SOURCE_DIR "/dist/dated_man_page.cmake"_s});
    // An empty date marks the rows where the script must fail.
    if (date.isEmpty()) {
        QVERIFY(r.code != 0);
        QVERIFY(!QFileInfo::exists(page));
        return;
    }
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QFile out(page);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Only the first line is compared: the .TH header with its escaped hyphen, section 1, the
    // row's date and version 9.9.
    QCOMPARE(QString::fromUtf8(out.readLine()),
             u".TH HALVEX\\-CLI 1 \"%1\" \"Halvex 9.9\" \"User Commands\"\n"_s.arg(date));
}

QTEST_GUILESS_MAIN(TestInstalledProgram)
#include "tst_installed_program.moc"
