/*
 * Helpers that feed the file list. They keep a fixed table of accepted extensions, with an
 * extension test and dialog patterns built from it, and turn drops into local paths. They also
 * sort paths by locale ignoring case, scan a folder to a depth limit, and read and write list
 * files of one path per line. The only shared state is the function-local statics built on first
 * use.
 */
#include "gui/media/file_sources.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

const QStringList &SupportedFileExts()
{
    // Built once, on the first call, by splitting one space-separated literal, so the list keeps
    // the literal's order. The returned reference stays valid for the rest of the program.
    static const QStringList exts = u"WEBM AVI DIVX XVID MPG MPEG MPE MP4V WMV ASF MP4 M4V MOV QT 3GP 3GPP 3G2 "
                                    u"3GP2 3GA MKV MKA FLV SWF F4V F4P F4A F4B VOB DAT RM RMVB OGM OGV AMV "
                                    u"DVR-MS DAV M2TS MTS WTV TS M2T VIDEO HEVC WAV MP3 AC3 EAC3 AAC MPC MPA "
                                    u"MP1 MP2 M4B M4P WMA FLAC SHN APE OGG OGA M4A WV AMR AIFF DTS GSM QCP RA "
                                    u"VQF THD TRUEHD TRUE-HD DTSHD DTS-HD AVS M4R TTA MXF"_s.split(u' ');
    return exts;
}

bool IsSupportedFileExt(const QString &path)
{
    // A set built once from the list gives constant-time lookups.
    static const QSet<QString> set(SupportedFileExts().cbegin(), SupportedFileExts().cend());
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // The extension must come after the last '/'. Example: "/a.b/file" has its dot at 3 and its
    // slash at 4, so it returns false. "clip.mkv" is tested as "MKV". Only '/' counts as a
    // separator.
    if (dot < 0 || dot < slash)
        return false;
    return set.contains(path.mid(dot + 1).toUpper());
}

QString SupportedFilesPattern()
{
    QStringList parts;
    parts.reserve(SupportedFileExts().size());
    for (const QString &ext : SupportedFileExts())
        parts << u"*."_s + ext.toLower();
    return parts.join(u';');
}

QString DialogFilter(const QString &text, const QString &extension)
{
    QString shown = text.trimmed();
    // Only a trailing group in parentheses that contains '*' is removed. Example: "File list
    // (*.LST)" with "lst" gives "File list (*.lst *.LST)", while a group without a star, such as
    // "(UTF-8)", stays.
    static const QRegularExpression patternGroup(u"\\s*\\([^()]*\\*[^()]*\\)$"_s);
    shown.remove(patternGroup);
    return QString(shown + u" (*."_s + extension.toLower() + u" *."_s + extension.toUpper() + u')').trimmed();
}

QStringList DroppedLocalPaths(const QMimeData *data)
{
    QStringList paths;
    const QList<QUrl> urls = data->urls();
    // URLs keep their order. Anything that is not a local file is skipped.
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void SortPathsNoCase(QStringList &paths)
{
    // The collator follows the default locale. The stable sort keeps paths that compare equal,
    // such as those differing only in case, in their input order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(paths.begin(), paths.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

QStringList ScanFolder(const QString &dir, int maxDepth)
{
    const QDir::Filters hiddenToo = QDir::Hidden | QDir::System;
    QStringList folders;
    QSet<QString> seen;
    struct Pending {
        QString path;
        int depth;
    };
    // A depth-first walk with an explicit stack. Depth 0 is dir itself, so maxDepth 1 means dir
    // plus its direct subfolders.
    QList<Pending> stack{{QDir::cleanPath(dir), 0}};
    while (!stack.isEmpty()) {
        const Pending cur = stack.takeLast();
        const QFileInfo info(cur.path);
        if (!info.isDir())
            continue;
        const QString real = info.canonicalFilePath();
        // An empty canonical path means the entry does not resolve, such as a broken link. A
        // canonical path already seen means a second route to the same folder, which is skipped.
        if (real.isEmpty() || seen.contains(real))
            continue;
        seen.insert(real);
        // The path is stored as it was reached, through any links, not as its canonical form.
        folders << cur.path;
        if (cur.depth >= maxDepth)
            continue;
        const QStringList subs =
            QDir(cur.path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | hiddenToo, QDir::Unsorted);
        for (const QString &sub : subs)
            stack.append({cur.path + u'/' + sub, cur.depth + 1});
    }
    // Sorting the folders before listing their files makes the result independent of the stack's
    // visiting order.
    SortPathsNoCase(folders);

    QStringList files;
    for (const QString &folder : std::as_const(folders)) {
        // Files are not filtered by extension here. Hidden and system files are listed too.
        const QStringList names = QDir(folder).entryList(QDir::Files | hiddenToo, QDir::Unsorted);
        for (const QString &name : names)
            files << folder + u'/' + name;
    }
    return files;
}

QStringList ReadListFile(const QString &lstFile, bool *ok)
{
    QFile file(lstFile);
    // A file that cannot be opened yields an empty list with ok false. An empty file that opens
    // yields an empty list with ok true.
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (ok)
        *ok = true;
    QStringDecoder decoder = [&bytes] {
        // A byte-order mark found in the data picks the decoder; otherwise the data is read as
        // UTF-8.
        if (auto enc = QStringConverter::encodingForData(bytes))
            return QStringDecoder(*enc);
        return QStringDecoder(QStringConverter::Utf8);
    }();
    QString text = decoder.decode(bytes);
    // A leading U+FEFF left in the text would become part of the first path.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QStringList paths;
    // Accepts CR LF, LF and lone CR line ends. Lines that are only whitespace are skipped, but
    // other lines keep their surrounding spaces.
    const QStringList lines = text.split(QRegularExpression(u"\r\n|\n|\r"_s));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype slash = line.lastIndexOf(u'/');
        // Examples: "./clip.mp4" has its slash at 1, so its folder is "." and becomes empty,
        // giving "clip.mp4". "/clip.mp4" has its slash at 0, giving folder "/". "clip.mp4" has no
        // slash, so its name is the whole line. Only '/' splits folders.
        QString folder = slash > 0 ? line.left(slash) : (slash == 0 ? u"/"_s : QString());
        const QString name = line.mid(slash + 1);
        // Only a "." step (this folder) goes: ".." is a step up, and a folder may end its own name with
        // a dot; either way cutting the dot would name another file.
        if (folder == "."_L1 || folder.endsWith("/."_L1))
            folder.chop(1);
        // A trailing separator is cut, except on the root itself. Example: "a/./b.mkv" gives "a/."
        // then "a/" then "a", so the result is "a/b.mkv".
        if (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        if (folder.isEmpty())
            paths << name;
        else if (folder == "/"_L1)
            paths << u'/' + name; // a file in the root folder keeps its root
        else
            paths << folder + u'/' + name;
    }
    return paths;
}

bool WriteListFile(const QString &lstFile, const QStringList &paths)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier list as it was. An empty list writes an empty file.
    QSaveFile file(lstFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &path : paths) {
        bytes += path.toUtf8();
        bytes += "\r\n";
    }
    file.write(bytes);
    return file.commit();
}
