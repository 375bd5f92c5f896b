// The progress window's texts, made from the batch's values: the status line with its markup, the captions,
// the window titles and the labels' markup. Qt Core only, so that the fuzzer can build it too.
#pragma once

#include "core/conversion/encoder_output.h"
#include "core/conversion/job_state.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The words of the status line; the defaults are the English texts of the progress string table.
struct TStatusWords {
    QString ConvertingFile = QStringLiteral("Converting file:");
    QString Pass = QStringLiteral("pass");
    QString Speed = QStringLiteral("Speed:");
    QString FramesPerSecond = QStringLiteral("frames/sec");
    QString Frame = QStringLiteral("Frame:");
    QString Bytes = QStringLiteral("bytes");
};

struct TStatusContext {
    int FileNo = 0;       // N, 1-based
    int CheckedCount = 0; // M
    bool AudioOnly = false;
    bool TwoPass = false;
    int PassNo = 1;
    quint32 FrameCount = 0; // F, frames of the first video stream
};

// The speed in its box and the size in bold (or the size as the tool wrote it, escaped); empty when the tool
// has not told.
QString SpeedMarkup(const TJobFigures &f);
QString SizeMarkup(const TJobFigures &f, const QString &bytes = TStatusWords().Bytes);

QString StatusLineText(const TStatusContext &ctx, const TJobFigures &f, const TStatusWords &words = {});

// "(3/10) 42 % - Halvex"
QString ProgressTitleText(int fileNo, int checkedCount, int percent);

// A status in bold in the given colour (a Windows colour value, 0x00BBGGRR).
QString StatusMarkup(const QString &text, quint32 windowsColor);
// The output label: the folder on grey and the name in bold; a skipped row's folder on light grey.
QString OutputLabelMarkup(const QString &fileName, bool skipped);

// Everything one piece of console text changes on the progress display.
struct TProgressUpdate {
    bool Suppressed = false; // nothing below applies
    int Percent = 0;         // above 0: move the bar, set the captions
    QString StatusLine;
    QString MemoText; // the memo's whole new text
};

// The memo's text for the console lines: the lines, or `pleaseWait` while the output is hidden and the run
// has neither reached 100 % nor printed its statistics.
QString MemoText(const QStringList &lines, bool hideEncoderOutput, int percent,
                 const QString &pleaseWait = QStringLiteral("Please wait..."));

// The console-line handler's parsing half: filters the lines (unless the output is hidden), scans them,
// and builds the texts. `pleaseWait` is the memo text while the output is hidden.
TProgressUpdate ConsoleProgressUpdate(QStringList &ConsoleOutput, const TStatusContext &ctx, bool hideEncoderOutput,
                                      const TStatusWords &words = {},
                                      const QString &pleaseWait = QStringLiteral("Please wait..."));
