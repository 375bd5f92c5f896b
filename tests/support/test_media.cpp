/*
 * Makes and inspects media for tests by running ffmpeg and ffprobe as child processes through
 * runTool, which merges their output streams. makeMedia joins a lavfi test pattern and sine tone
 * with the caller's options, and the probe functions return ffprobe values without keys or
 * wrappers. helperProgram builds a path from a folder fixed at build time.
 */
#include "support/test_media.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {
// -1 when the tool does not start within 10 seconds or does not end normally; it is given up to
// 120 seconds to finish.
QString runTool(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *exitCode = -1;
        return {};
    }
    p.waitForFinished(120000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}
} // namespace

int runFfmpeg(const QStringList &args)
{
    int code = 0;
    const QString out = runTool(
        u"ffmpeg"_s, QStringList{u"-hide_banner"_s, u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-y"_s} + args, &code);
    if (code != 0)
        qWarning().noquote() << "ffmpeg failed:" << args.join(u' ') << "\n" << out;
    return code;
}

bool makeMedia(const QString &path, const QStringList &extraArgs, double seconds, const QString &size, int fps)
{
    // Three decimals, for example 1.0 becomes "1.000", so video and tone get the same length.
    const QString dur = QString::number(seconds, 'f', 3);
    QStringList args{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=%1:rate=%2:duration=%3"_s.arg(size).arg(fps).arg(dur),
                     u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:sample_rate=44100:duration=%1"_s.arg(dur)};
    // extraArgs come after both inputs and before the path, so they act as output options.
    args += extraArgs;
    args << path;
    return runFfmpeg(args) == 0;
}

QString probe(const QString &path, const QString &stream, const QString &field)
{
    int code = 0;
    const QString out = runTool(u"ffprobe"_s,
                                {u"-v"_s, u"error"_s, u"-select_streams"_s, stream, u"-show_entries"_s,
                                 u"stream="_s + field, u"-of"_s, u"default=noprint_wrappers=1:nokey=1"_s, path},
                                &code);
    // Only the first line is kept when ffprobe prints several values; empty when ffprobe fails.
    return code == 0 ? out.trimmed().section(u'\n', 0, 0).trimmed() : QString();
}

QString probeFormat(const QString &path, const QString &field)
{
    int code = 0;
    const QString out = runTool(u"ffprobe"_s,
                                {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format="_s + field, u"-of"_s,
                                 u"default=noprint_wrappers=1:nokey=1"_s, path},
                                &code);
    // All lines are kept, trimmed; empty on failure.
    return code == 0 ? out.trimmed() : QString();
}

QString helperProgram(const QString &name)
{
    return QStringLiteral(HALVEX_BUILD_DIR_FOR_SUPPORT) + u"/tests/helpers/helper_"_s + name;
}

} // namespace testsupport
