// The encoder's console text: the noise filter, the progress scan and the status-line texts with their markup.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Removes blank lines and the tool's known noise from the console lines, in place; a progress line that
// arrived glued to the end of the banner keeps only its "frame=" part.
void FilterEncoderOutput(QStringList &ConsoleOutput);

// What one scan of the console lines found. The line nearest the start of the list wins for each value.
struct TProgressScan {
    bool Suppressed = false; // a "Multiple frames in a packet" line: show nothing for this call
    qint64 Frame = 0;
    QString FpsText;
    QString SpeedPart; // markup, empty when no "speed=" was seen
    QString SizePart;  // markup: the bold size, or the size text escaped
};

TProgressScan ScanProgress(const QStringList &ConsoleOutput);

// frame * 100 / frameCount rounded half to even and limited to 0..100; 0 when frameCount is 0
// (the bar then stays where it is). A frame of 0 gives 0.
int ProgressPercent(qint64 frame, quint32 frameCount);

// The words of the status line; the defaults are the English texts of the progress string table.
struct TStatusWords {
    QString ConvertingFile = QStringLiteral("Converting file:");
    QString Pass = QStringLiteral("pass");
    QString Speed = QStringLiteral("Speed:");
    QString FramesPerSecond = QStringLiteral("frames/sec");
    QString Frame = QStringLiteral("Frame:");
};

struct TStatusContext {
    int FileNo = 0;       // N, 1-based
    int CheckedCount = 0; // M
    bool AudioOnly = false;
    bool TwoPass = false;
    int PassNo = 1;
    quint32 FrameCount = 0; // F, frames of the first video stream
};

QString StatusLineText(const TStatusContext &ctx, const TProgressScan &scan, const TStatusWords &words = {});

// "(3/10) 42 % - Halvex"
QString ProgressTitleText(int fileNo, int checkedCount, int percent);

// Everything one piece of console text changes on the progress display.
struct TProgressUpdate {
    bool Suppressed = false; // nothing below applies
    int Percent = 0;         // above 0: move the bar, set the captions
    QString StatusLine;
    QString MemoText; // the memo's whole new text
};

// The console-line handler's parsing half: filters the lines (unless the output is hidden), scans them,
// and builds the texts. `pleaseWait` is the memo text while the output is hidden.
TProgressUpdate ConsoleProgressUpdate(QStringList &ConsoleOutput, const TStatusContext &ctx, bool hideEncoderOutput,
                                      const TStatusWords &words = {},
                                      const QString &pleaseWait = QStringLiteral("Please wait..."));
