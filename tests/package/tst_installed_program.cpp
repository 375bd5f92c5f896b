// The program as a user gets it: installed by `cmake --install` into a prefix, and unpacked from the
// Debian package that scripts/package built. Both must find their languages and data below share/,
// keep settings in the user's configuration folder, and ship files that the desktop's tools accept.
#include "core/ini/ini_file.h"
#include "support/program_run.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using testsupport::ProgramRun;

ProgramRun run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    return testsupport::runProgram(program, args, env);
}

// The validators come with scripts/common.sh; a machine without them says so instead of failing.
QString tool(const QString &name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is not installed; its check is skipped", qPrintable(name));
    return path;
}

QString newestPackage()
{
    const QDir dir(QStringLiteral(HALVEX_SOURCE_DIR) + u"/build/package"_s);
    const QStringList debs = dir.entryList({u"halvex_" HALVEX_VERSION "_*.deb"_s}, QDir::Files, QDir::Time);
    return debs.isEmpty() ? QString() : dir.filePath(debs.first());
}

} // namespace

class TestInstalledProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installed_data();
    void installed();
    void packageMetadata();

private:
    // Fills `root` with a /usr tree as the row says; empty on success, else why not.
    static QString prepare(const QString &how, const QString &root);
    static void checkFiles(const QString &usr);
    static void checkValidators(const QString &usr);
    static void checkPrograms(const QString &usr, const QString &scratch);
    static void checkWindowFindsGerman(const QString &usr, const QString &scratch);
    static void checkCompletion(const QString &usr);
};

QString TestInstalledProgram::prepare(const QString &how, const QString &root)
{
    if (how == "cmake --install"_L1) {
        const ProgramRun r = run(QStringLiteral(HALVEX_CMAKE),
                                 {u"--install"_s, QStringLiteral(HALVEX_BUILD_DIR), u"--prefix"_s, root + u"/usr"_s});
        return r.code == 0 ? QString() : u"cmake --install failed: "_s + r.out + r.err;
    }
    const QString deb = newestPackage();
    if (deb.isEmpty())
        return u"no package in build/package: run scripts/package (scripts/test does)"_s;
    const ProgramRun r = run(u"dpkg-deb"_s, {u"-x"_s, deb, root});
    return r.code == 0 ? QString() : u"dpkg-deb -x failed: "_s + r.err;
}

void TestInstalledProgram::installed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cmake --install") << u"cmake --install"_s;
    QTest::newRow("Debian package") << u"dpkg -x"_s;
}

void TestInstalledProgram::installed()
{
    QFETCH(QString, how);
    QTemporaryDir root;
    QTemporaryDir scratch;
    QVERIFY(root.isValid() && scratch.isValid());
    const QString problem = prepare(how, root.path());
    if (problem.startsWith(u"no package"_s))
        QSKIP(qPrintable(problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString usr = root.filePath(u"usr"_s);

    // Each part stops the test at its first failure.
    for (const auto &check : std::initializer_list<std::function<void()>>{
             [&] { checkFiles(usr); }, [&] { checkValidators(usr); }, [&] { checkPrograms(usr, scratch.path()); },
             [&] { checkWindowFindsGerman(usr, scratch.path()); }, [&] { checkCompletion(usr); }}) {
        check();
        if (QTest::currentTestFailed())
            return;
    }
}

void TestInstalledProgram::checkFiles(const QString &usr)
{
    const QStringList files{
        u"bin/halvex"_s,
        u"bin/halvex-cli"_s,
        u"share/halvex/lang/German.ini"_s,
        u"share/halvex/lang/Polish.ini"_s,
        u"share/halvex/data/presets/mp4_h264_aac.ini"_s,
        u"share/applications/app.halvex.Halvex.desktop"_s,
        u"share/metainfo/app.halvex.Halvex.metainfo.xml"_s,
        u"share/icons/hicolor/scalable/apps/app.halvex.Halvex.svg"_s,
        u"share/man/man1/halvex.1.gz"_s,
        u"share/man/man1/halvex-cli.1.gz"_s,
        u"share/bash-completion/completions/halvex-cli"_s,
        u"share/doc/halvex/copyright"_s,
        u"share/doc/halvex/changelog.gz"_s,
    };
    for (const QString &f : files)
        QVERIFY2(QFileInfo(usr + u'/' + f).isFile(), qPrintable(f));
    QVERIFY(QFileInfo(usr + u"/share/halvex/data"_s).isDir());
    QVERIFY(QFileInfo(usr + u"/bin/halvex"_s).isExecutable());
    // An icon theme trusts the folder name: each PNG must have the size its folder names.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = usr + u"/share/icons/hicolor/%1x%1/apps/app.halvex.Halvex.png"_s.arg(size);
        QCOMPARE(QImage(png).size(), QSize(size, size));
    }
}

void TestInstalledProgram::checkValidators(const QString &usr)
{
    if (const QString validate = tool(u"desktop-file-validate"_s); !validate.isEmpty()) {
        const ProgramRun r = run(validate, {usr + u"/share/applications/app.halvex.Halvex.desktop"_s});
        QVERIFY2(r.code == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));
    }
    if (const QString appstream = tool(u"appstreamcli"_s); !appstream.isEmpty()) {
        const ProgramRun r = run(appstream, {u"validate"_s, u"--no-net"_s, u"--explain"_s,
                                             usr + u"/share/metainfo/app.halvex.Halvex.metainfo.xml"_s});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }
    if (const QString man = tool(u"man"_s); !man.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"MANWIDTH"_s, u"80"_s);
        for (const QString &page : {u"halvex.1.gz"_s, u"halvex-cli.1.gz"_s}) {
            const ProgramRun r =
                run(man, {u"--warnings"_s, u"-l"_s, u"-Tutf8"_s, usr + u"/share/man/man1/"_s + page}, env);
            QVERIFY2(r.code == 0 && r.err.isEmpty() && !r.out.isEmpty(), qPrintable(page + u": "_s + r.err));
        }
    }
}

void TestInstalledProgram::checkPrograms(const QString &usr, const QString &scratch)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, scratch + u"/config"_s);
    const ProgramRun gui = run(usr + u"/bin/halvex"_s, {u"--version"_s}, env);
    QCOMPARE(gui.code, 0);
    QCOMPARE(gui.out, u"halvex " HALVEX_VERSION "\n"_s);
    const ProgramRun cliVersion = run(usr + u"/bin/halvex-cli"_s, {u"--version"_s}, env);
    QCOMPARE(cliVersion.code, 0);
    QCOMPARE(cliVersion.out, u"halvex-cli " HALVEX_VERSION "\n"_s);

    const ProgramRun tools = run(usr + u"/bin/halvex-cli"_s, {u"tools"_s}, env);
    QVERIFY2(tools.code == 0, qPrintable(tools.err));
    const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    QVERIFY2(tools.out.contains(ffmpeg), qPrintable(tools.out));
    QVERIFY2(tools.out.contains(u"libmediainfo.so.0"_s), qPrintable(tools.out));

    // The presets come from share/halvex/data.
    const ProgramRun profiles = run(usr + u"/bin/halvex-cli"_s, {u"profiles"_s}, env);
    QVERIFY2(profiles.code == 0 && profiles.out.startsWith(u"MP4 H.264 + AAC\n"_s),
             qPrintable(profiles.out + profiles.err));
}

void TestInstalledProgram::checkWindowFindsGerman(const QString &usr, const QString &scratch)
{
    const QString config = scratch + u"/config"_s;
    const QString settingsFolder = config + u"/Halvex"_s;
    QDir(settingsFolder).removeRecursively();
    const QStringList binBefore = QDir(usr + u"/bin"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // No settings file yet: the first language follows the user's locale.
    env.insert(u"LANG"_s, u"de_DE.UTF-8"_s);
    env.insert(u"LC_ALL"_s, u"de_DE.UTF-8"_s);
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(usr + u"/bin/halvex"_s, {});
    QVERIFY(window.waitForStarted());
    // The profiles folder appears while the main window is being created.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(settingsFolder + u"/profiles"_s).isDir() || window.state() == QProcess::NotRunning, 120000);
    QCOMPARE(window.state(), QProcess::Running);
    // A session ending closes the program as its window's close does: the settings are written.
    window.terminate();
    QVERIFY(window.waitForFinished(120000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);

    const IniFile ini(settingsFolder + u"/halvex.ini"_s);
    QCOMPARE(ini.readString(u"MAIN"_s, u"LanguageIni"_s), u"German.ini"_s);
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
    const ProgramRun r = run(u"bash"_s, {u"-c"_s, script});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.out, u"avi mpg mp4 mkv webm\nhelp\n"_s);
}

void TestInstalledProgram::packageMetadata()
{
    const QString deb = newestPackage();
    if (deb.isEmpty())
        QSKIP("no package in build/package: run scripts/package (scripts/test does)");
    const ProgramRun depends = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Depends"_s});
    QCOMPARE(depends.code, 0);
    // Worked out from the binaries, plus what the program runs or loads by name.
    for (const QString &package : {u"ffmpeg"_s, u"libmediainfo0v5"_s, u"libqt6widgets6"_s, u"libc6"_s})
        QVERIFY2(depends.out.contains(package), qPrintable(depends.out));
    // What converting on other machines runs, for those who use it.
    const ProgramRun suggests = run(u"dpkg-deb"_s, {u"--field"_s, deb, u"Suggests"_s});
    QCOMPARE(suggests.out.trimmed(), u"parallel, rsync, openssh-client"_s);

    QTemporaryDir root;
    QCOMPARE(run(u"dpkg-deb"_s, {u"-x"_s, deb, root.path()}).code, 0);
    if (const QString file = tool(u"file"_s); !file.isEmpty()) {
        for (const QString &program : {u"halvex"_s, u"halvex-cli"_s}) {
            const ProgramRun r = run(file, {u"-b"_s, root.filePath(u"usr/bin/"_s + program)});
            QVERIFY2(r.out.contains(u"ELF"_s) && r.out.contains(u", stripped"_s), qPrintable(r.out));
        }
    }
}

QTEST_GUILESS_MAIN(TestInstalledProgram)
#include "tst_installed_program.moc"
