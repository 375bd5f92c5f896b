// What one tool lookup (GetFFmpegExe + GetMediaInfoDll) costs in each folder layout.
#include "core/app/app_params.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Microseconds per lookup of both tools, the found paths cleared first so that every place is tried.
double measure(TAppParams p, int rounds)
{
    const QString ffmpeg = p.ffmpeg, mediaInfo = p.MediaInfoDll;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        p.ffmpeg = ffmpeg;
        p.MediaInfoDll = mediaInfo;
        GetFFmpegExe(p);
        GetMediaInfoDll(p);
    }
    return double(t.nsecsElapsed()) / 1000.0 / rounds;
}

// A parent folder with `breadth` folders at each of three levels, as beside a program in a busy folder.
void fillParent(const QString &root, int breadth)
{
    for (int a = 0; a < breadth; ++a)
        for (int b = 0; b < breadth; ++b)
            for (int c = 0; c < breadth; ++c)
                QDir().mkpath(u"%1/d%2/d%3/d%4"_s.arg(root).arg(a).arg(b).arg(c));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = 200;

    QTemporaryDir small;
    QDir().mkpath(small.filePath(u"prog"_s));
    TAppParams portable;
    InitAppParams(portable, small.filePath(u"prog"_s), TAppLayout{});

    TAppParams installed;
    InitAppParams(installed, small.filePath(u"prog"_s), TAppLayout{false, small.filePath(u"cfg"_s), {}});

    QTemporaryDir busy;
    QDir().mkpath(busy.filePath(u"prog"_s));
    fillParent(busy.path(), 10); // 1110 folders
    TAppParams portableBusy;
    InitAppParams(portableBusy, busy.filePath(u"prog"_s), TAppLayout{});

    TAppParams resolved = portableBusy;
    GetFFmpegExe(resolved);
    GetMediaInfoDll(resolved); // stored paths: later lookups stop at the first step

    const double tInstalled = measure(installed, rounds);
    const double tPortableSmall = measure(portable, rounds);
    const double tPortableBusy = measure(portableBusy, 20);
    const double tResolved = measure(resolved, rounds);

    out << "Tool lookup, both tools, microseconds per lookup (tools from the system, none beside the program)\n";
    out << "  installed layout (no shared-tools search):        " << tInstalled << "\n";
    out << "  portable, parent with 2 folders:                  " << tPortableSmall << "  ("
        << tPortableSmall / tInstalled << " x installed)\n";
    out << "  portable, parent with 1110 folders:               " << tPortableBusy << "  ("
        << tPortableBusy / tInstalled << " x installed)\n";
    out << "  any layout, path already stored and still there:  " << tResolved << "  (" << tResolved / tInstalled
        << " x installed)\n";
    return 0;
}
