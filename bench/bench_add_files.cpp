// Adding files through the main window's own path (offscreen): time per file and how it grows.
// Usage: bench_add_files [max-files-without-analysis] [max-files-with-quick-analysis]
#include "gui/app/form_main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Builds `count` paths in `dir`, created first if needed, and returns them in creation order. With
// an empty `source` each file is a one-byte placeholder holding "x"; otherwise each is a copy of
// `source`.
QStringList makeCopies(const QString &dir, const QString &source, int count)
{
    QDir().mkpath(dir);
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The number is zero-padded to width 5 in base 10, so dir "/t/plain" with i = 42 gives
        // "/t/plain/file_00042.mp4", and the names sort in creation order.
        const QString path = u"%1/file_%2.mp4"_s.arg(dir).arg(i, 5, 10, QChar(u'0'));
        // The placeholders only have to exist for the list-only mode, which never reads their
        // content as media.
        if (source.isEmpty()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        } else {
            QFile::copy(source, path);
        }
        paths << path;
    }
    return paths;
}

// Milliseconds until every file is listed (and analysed, when the mode analyses).
double timeAdd(const QString &appDir, TFileAnalysis mode, const QStringList &paths)
{
    // Settings are neither loaded nor saved, so each window built here starts from the same
    // options whatever earlier runs did.
    TFormMainOptions o;
    o.AppDir = appDir;
    o.LoadSettings = false;
    o.SaveOnClose = false;
    // A new window for every call means each count is timed against an empty list.
    TFormMain w(o);
    w.appParams().FileAnalysis = mode;
    w.resize(998, 712);
    w.show();
    QEventLoop loop;
    QObject::connect(&w, &TFormMain::filesAdded, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    // The timer covers `AddFiles` itself plus any work it leaves running after it returns.
    w.AddFiles(paths);
    // Enter the loop only while adding is still under way. If `AddFiles` already finished and
    // emitted `filesAdded`, that `quit` reached a loop that was not running, and `exec` would then
    // wait with nothing left to end it.
    if (w.isAddingFiles())
        loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // A wrong row count is reported on stderr, but the time is still returned and printed.
    if (w.fileListModel()->rowCount() != paths.size())
        std::fprintf(stderr, "expected %lld rows, got %d\n", qlonglong(paths.size()), w.fileListModel()->rowCount());
    return ms;
}

// For each count n, lists the first n paths in a fresh window. Growth is time per file over that
// of the first count: 1250 files in 250 ms give 0.2 ms each; 10000 in 4000 ms give 0.4, printed as
// 2.00x.
void series(const char *title, const QString &appDir, TFileAnalysis mode, const QStringList &all,
            const QList<int> &counts)
{
    std::printf("%s\n%8s %12s %14s %10s\n", title, "files", "total ms", "ms per file", "growth");
    double firstPerFile = 0;
    for (int n : counts) {
        const double ms = timeAdd(appDir, mode, all.mid(0, n));
        const double perFile = ms / n;
        if (firstPerFile == 0)
            firstPerFile = perFile;
        std::printf("%8d %12.1f %14.4f %9.2fx\n", n, ms, perFile, perFile / firstPerFile);
    }
    std::printf("(growth: time per file relative to the smallest count; about 1x means linear)\n\n");
}

} // namespace

int main(int argc, char *argv[])
{
    // A platform already named in the environment is kept; otherwise "offscreen" is used. This
    // must happen before `QApplication` is built, because the platform is chosen then.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // `atoi` gives 0 for text that is not a number.
    const int maxNone = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int maxQuick = argc > 2 ? std::atoi(argv[2]) : 500;
    QTemporaryDir tmp;
    const QString appDir = tmp.path() + u"/app"_s;
    QDir().mkpath(appDir);

    const QStringList plain = makeCopies(tmp.path() + u"/plain"_s, {}, maxNone);
    QList<int> counts;
    // The counts double from an eighth of the maximum, so 10000 gives 1250, 2500, 5000, 10000.
    // With 300 they are 37, 74, 148, 296, and 300 is appended by the check below.
    for (int n = maxNone / 8; n <= maxNone; n *= 2)
        counts << n;
    if (counts.isEmpty() || counts.last() != maxNone)
        counts << maxNone;
    series("faNone: list only", appDir, TFileAnalysis::faNone, plain, counts);

    const QString clip = tmp.path() + u"/clip.mp4"_s;
    // `QProcess::execute` returns ffmpeg's exit code, or a negative value if it could not start or
    // crashed. Any non-zero value stops the benchmark before the analysed series.
    const int rc = QProcess::execute(u"ffmpeg"_s, {u"-hide_banner"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s,
                                                   u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=25:duration=1"_s,
                                                   u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1"_s, u"-c:v"_s,
                                                   u"libx264"_s, u"-c:a"_s, u"aac"_s, clip});
    if (rc != 0) {
        std::fprintf(stderr, "ffmpeg could not make the test clip\n");
        return 1;
    }
    // Real media copies are needed here because quick analysis parses each file's content.
    const QStringList real = makeCopies(tmp.path() + u"/real"_s, clip, maxQuick);
    // Three counts: 500 gives 100, 250 and 500.
    series("faQuick: MediaInfo analysis in worker threads", appDir, TFileAnalysis::faQuick, real,
           {maxQuick / 5, maxQuick / 2, maxQuick});
    return 0;
}
