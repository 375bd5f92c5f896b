// The encoder's console text: the noise filter and the progress scan (values; the hosts make texts of them).
#pragma once

#include "core/conversion/job_state.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Removes blank lines and the tool's known noise from the console lines, in place; a progress line that
// arrived glued to the end of the banner keeps only its "frame=" part.
void FilterEncoderOutput(QStringList &ConsoleOutput);

// What one scan of the console lines found, as values. The line nearest the start of the list wins for each
// value.
struct TProgressScan {
    bool Suppressed = false; // a "Multiple frames in a packet" line: show nothing for this call
    qint64 Frame = 0;
    QString FpsText;
    double Fps = -1;
    QString SpeedText; // as the tool wrote it ("2.50x", "N/A"); empty when no "speed=" was seen
    double Speed = -1;
    QString SizeText;      // the size as the tool wrote it, without its unit; empty when none was seen
    qint64 SizeBytes = -1; // the same in bytes; -1 when it is not a number or too large to count in bytes
    qint64 TimeMs = -1;    // "time=" of the output, when given
};

TProgressScan ScanProgress(const QStringList &ConsoleOutput);

// A job's figures as one scan gives them (frame, fps, speed, size, time done); the rest stays unset.
TJobFigures FiguresFromScan(const TProgressScan &scan, quint32 frameCount);

// "2.50x" (or "2.50") as a number; -1 for a text that is no finite number of zero or more ("N/A").
double SpeedFactor(const QString &text);

// frame * 100 / frameCount rounded half to even and limited to 0..100; 0 when frameCount is 0
// (the bar then stays where it is). A frame of 0 gives 0.
int ProgressPercent(qint64 frame, quint32 frameCount);
