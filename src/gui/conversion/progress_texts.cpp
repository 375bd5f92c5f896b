/*
 * Builds the texts of the progress window from a batch's values: the status line with its coloured
 * boxes, the window title, coloured status messages, the output-file label and the memo text.
 * ConsoleProgressUpdate ties them together for one chunk of console output: it filters the lines,
 * scans them for figures, and returns the percentage, the status line and the memo text in one
 * TProgressUpdate. Text from the encoder is HTML-escaped before it enters markup.
 */
#include "gui/conversion/progress_texts.h"

#include "core/support/procs.h"

using namespace Qt::StringLiterals;

namespace {

// This separator must match the one StatusMarkupInParts splits on; the status label wraps only at
// it.
const QString kSep = u"    ::    "_s;

QString ColorHex(quint32 windowsColor)
{
    // The lowest byte is red and the third byte is blue. For example, 0x000080FF gives "#FF8000".
    const int r = int(windowsColor & 0xFF);
    const int g = int((windowsColor >> 8) & 0xFF);
    const int b = int((windowsColor >> 16) & 0xFF);
    return u"#%1%2%3"_s.arg(r, 2, 16, QChar(u'0')).arg(g, 2, 16, QChar(u'0')).arg(b, 2, 16, QChar(u'0')).toUpper();
}

} // namespace

QString SpeedMarkup(const TJobFigures &f)
{
    if (f.SpeedText.isEmpty())
        return QString();
    // The text is the tool's, from any of its lines (one that quotes a file name too): never markup.
    return u" <b><font bgcolor=\"#496954\" color=\"#E0EBE0\">  "_s + f.SpeedText.toHtmlEscaped() + u"  </font></b> "_s;
}

QString SizeMarkup(const TJobFigures &f, const QString &bytes)
{
    if (f.SizeBytes >= 0)
        return u"<b>"_s + FileSizeToStr(f.SizeBytes, u' ' + bytes) + u"</b>"_s;
    return f.SizeText.toHtmlEscaped();
}

QString StatusLineText(const TStatusContext &ctx, const TJobFigures &f, const TStatusWords &words)
{
    const QString n = QString::number(ctx.FileNo);
    const QString m = QString::number(ctx.CheckedCount);
    // An audio-only line has no markup and stops after the file numbers, since it has no frames
    // and no video speed. For example, "Converting file: 3 / 10".
    if (ctx.AudioOnly)
        return words.ConvertingFile + u' ' + n + u" / "_s + m;
    QString s = words.ConvertingFile + u" <b>"_s + n + u"</b> / <b>"_s + m + u"</b>"_s;
    if (ctx.TwoPass) {
        const bool first = ctx.PassNo == 1;
        // Pass 1 gets one colour pair, and any other pass number gets the second pair.
        s += u"  <font bgcolor=\""_s + (first ? u"#D63D16"_s : u"#2462C8"_s) + u"\" color=\""_s +
             (first ? u"#FAD3C9"_s : u"#D5EBFD"_s) + u"\"><b>  "_s + words.Pass + u' ' + QString::number(ctx.PassNo) +
             u"  </b></font> "_s;
    }
    s += kSep + words.Speed + u' ' + SpeedMarkup(f);
    // In a two-pass run the parentheses have no inner blanks, which keeps the line a little
    // shorter.
    s += (ctx.TwoPass ? u" ("_s : u" ( "_s) + f.FpsText.toHtmlEscaped() + u' ' + words.FramesPerSecond +
         (ctx.TwoPass ? u")"_s : u" )"_s);
    s += kSep + words.Frame + u' ' + QString::number(f.Frame) + u" / ~"_s + QString::number(ctx.FrameCount);
    s += kSep + SizeMarkup(f, words.Bytes);
    return s;
}

QString ProgressTitleText(int fileNo, int checkedCount, int percent)
{
    return u"(%1/%2) %3 % - Halvex"_s.arg(fileNo).arg(checkedCount).arg(percent);
}

QString StatusMarkup(const QString &text, quint32 windowsColor)
{
    return u"<b><font color=\""_s + ColorHex(windowsColor) + u"\">"_s + text.toHtmlEscaped() + u"</font></b>"_s;
}

QString OutputLabelMarkup(const QString &fileName, bool skipped)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    // A name with no slash gets "./" as its folder. A name at the root, such as "/a.mkv", gives an
    // empty left part, which becomes "/".
    QString dir = slash >= 0 ? fileName.left(slash) : u"."_s;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const QString name = fileName.mid(slash + 1).toHtmlEscaped();
    if (skipped)
        return u"<font bgcolor=\"#C0C0C0\">"_s + dir.toHtmlEscaped() + u"</font><b>"_s + name + u"</b>"_s;
    return u"<b><font bgcolor=\"#696969\" color=\"#FFFFFF\"> "_s + dir.toHtmlEscaped() + u" </font> "_s + name +
           u"</b>"_s;
}

QString MemoText(const QStringList &lines, bool hideEncoderOutput, int percent, const QString &pleaseWait)
{
    const QString all = lines.join(u'\n');
    // While the output is hidden, the console text is still shown once the file reaches 100 % or
    // the text contains both statistics markers.
    if (!hideEncoderOutput || percent == 100 ||
        (all.contains("global headers:"_L1) && all.contains("muxing overhead:"_L1)))
        return all;
    return pleaseWait;
}

TProgressUpdate ConsoleProgressUpdate(QStringList &ConsoleOutput, const TStatusContext &ctx, bool hideEncoderOutput,
                                      const TStatusWords &words, const QString &pleaseWait)
{
    TProgressUpdate u;
    // Filtering happens only when the output is shown; the scan below runs on the lines in either
    // case.
    if (!hideEncoderOutput)
        FilterEncoderOutput(ConsoleOutput);
    const TProgressScan scan = ScanProgress(ConsoleOutput);
    if (scan.Suppressed) {
        u.Suppressed = true;
        return u;
    }
    // Percent stays 0 for audio-only runs, and with it the bar and the captions stay as they are.
    if (!ctx.AudioOnly)
        u.Percent = ProgressPercent(scan.Frame, ctx.FrameCount);
    u.StatusLine = StatusLineText(ctx, FiguresFromScan(scan, ctx.FrameCount), words);
    u.MemoText = MemoText(ConsoleOutput, hideEncoderOutput, u.Percent, pleaseWait);
    return u;
}
