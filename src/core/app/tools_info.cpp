/*
 * Builds the text report on the FFmpeg executable and the MediaInfo library. GetToolFileInfo gives
 * one tool's block of lines with right-aligned labels: name, size, CRC-32, binary type and version
 * resource. ToolsInfoTextFor adds each block's version line and frames both blocks with headings
 * and separator lines. GetToolsInfoText first looks up both paths from the parameters. Every line
 * break is CR LF.
 */
#include "core/app/tools_info.h"

#include "core/app/app_params.h"
#include "core/support/child_process.h"
#include "core/support/crc32.h"
#include "core/support/elf_file.h"
#include "core/support/pe_file.h"
#include "core/support/procs.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
const QString kLineBreak = u"\r\n"_s;

QString line(const QString &label, const QString &value, int colWidth)
{
    // The label is padded on the left to colWidth. With the default 18, "File size:" (10
    // characters) gets 8 spaces, and every value starts at column 20.
    return label.rightJustified(colWidth) + u' ' + value;
}

QString separator()
{
    // A fixed 83 dashes, independent of colWidth.
    return QString(83, u'-');
}
} // namespace

QString GetToolFileInfo(const QString &file, int colWidth)
{
    const QFileInfo fi(file);
    // An empty name, a missing file or a folder gives an empty block, which ToolsInfoTextFor still
    // places under its heading.
    if (file.isEmpty() || !fi.exists() || fi.isDir())
        return {};

    QStringList lines;
    lines << line(u"File name:"_s, file, colWidth);
    const qint64 size = qMax<qint64>(0, fi.size());
    lines << line(u"File size:"_s, IntToStrSep(size) + u" bytes ("_s + FileSizeToStr(size, u" bytes"_s) + u')',
                  colWidth);
    const std::optional<quint32> crc = GetFileCrc32(file);
    lines << line(u"File CRC32:"_s, crc ? Crc32ToStr(*crc) : u"(the file cannot be read)"_s, colWidth);

    TPeFile pe;
    pe.FFileName = file;
    pe.ReadFileInfo();
    // The PE reader is tried first, and the ELF reader runs only when the file is not PE; a file
    // of neither kind gets no binary type line.
    if (pe.FIsValidPeFile) {
        lines << line(u"Binary type:"_s, QString::number(pe.FBits) + u"-bit "_s + pe.FInfoStr, colWidth);
    } else {
        TElfFile elf;
        elf.FFileName = file;
        elf.ReadFileInfo();
        if (elf.FIsValidElfFile)
            lines << line(u"Binary type:"_s, QString::number(elf.FBits) + u"-bit "_s + elf.FInfoStr, colWidth);
    }
    // Version lines come only from the PE reader, so an ELF file never shows them.
    if (pe.FHasVersionInfo) {
        lines << line(u"Product version:"_s, pe.FProductVersion, colWidth);
        lines << line(u"File version:"_s, pe.FFileVersion, colWidth);
        lines << line(u"File description:"_s, pe.FFileDescription, colWidth);
    }
    return lines.join(kLineBreak);
}

QString GetFFmpegVersionLine(const QString &ffmpegExe, int timeoutMs)
{
    if (ffmpegExe.isEmpty() || !QFileInfo(ffmpegExe).isFile())
        return {};
    QProcess proc;
    proc.setProgram(ffmpegExe);
    proc.setArguments({u"-version"_s});
    // Only stdout is read, so nothing printed on stderr can become the version line; the exit code
    // is not checked.
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    if (!RunToEnd(proc, timeoutMs))
        return {};
    const QByteArray out = proc.readAllStandardOutput();
    // With no newline, indexOf gives -1, and left(-1) returns the whole output, so single-line
    // output still works.
    QString first = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    const QString prefix = u"ffmpeg version "_s;
    if (first.startsWith(prefix, Qt::CaseInsensitive))
        first = first.mid(prefix.size()).trimmed();
    return first;
}

QString ToolsInfoTextFor(const QString &ffmpegExe, const QString &mediaInfoLib, int colWidth,
                         const QString &mediaInfoVersion)
{
    QString ffmpegBlock = GetToolFileInfo(ffmpegExe, colWidth);
    if (!ffmpegBlock.isEmpty()) {
        // The version is asked for only when the file block exists, so a missing tool is never
        // run.
        const QString version = GetFFmpegVersionLine(ffmpegExe);
        if (!version.isEmpty())
            ffmpegBlock += kLineBreak + line(u"FFmpeg version:"_s, version, colWidth);
    }
    QString mediaInfoBlock = GetToolFileInfo(mediaInfoLib, colWidth);
    if (!mediaInfoBlock.isEmpty() && !mediaInfoVersion.isEmpty())
        mediaInfoBlock += kLineBreak + line(u"MediaInfo version:"_s, mediaInfoVersion, colWidth);
    return u"FFmpeg"_s + kLineBreak + ffmpegBlock + kLineBreak + separator() + kLineBreak + u"MediaInfo"_s +
           kLineBreak + mediaInfoBlock + kLineBreak + separator();
}

QString GetToolsInfoText(TAppParams &p, int colWidth)
{
    const QString ffmpeg = GetFFmpegExe(p);
    const QString mediaInfo = GetMediaInfoDll(p);
    // No MediaInfo version is passed here, so this report has no MediaInfo version line.
    return ToolsInfoTextFor(ffmpeg, mediaInfo, colWidth);
}
