// The terminal's presenter of a batch: one line per file when it is through, in the order the files were
// given, and on a terminal a live line with each running file's percentage, speed and time left and the
// batch's figures, redrawn in place. Elsewhere (a pipe, a log file) the same figures come as occasional plain
// status lines, each written once.
#pragma once

#include "core/conversion/batch.h"
#include "core/localization/app_strings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTextStream>

class TTerminalPresenter final : public QObject
{
    Q_OBJECT
public:
    // `live`: standard error is a terminal, so that a line can be redrawn there; otherwise plain status lines
    // go there. `quiet`: only the lines of files that did not convert, no status; `verbose`: the encoder's own
    // lines too, on standard error.
    TTerminalPresenter(const TAppStrings &strings, bool live, bool quiet = false, bool verbose = false,
                       QObject *parent = nullptr);

    // `inputs`: the rows' files in the order given, so that a file the batch never reached gets its line.
    void attach(TBatch *batch, const QStringList &inputs);
    // Prints a message on standard error, below the live line.
    void message(const QString &text);

private:
    void onJobChanged(const TJobState &job);
    void onBatchChanged(const TBatchState &state);
    void onFinished(const TBatchState &state);
    void redraw(bool force = false);
    void clearLive();
    void flushDone();
    void plainFileStatus(const TJobState &job);
    void plainBatchStatus();

    const TAppStrings &m_strings;
    bool m_live;
    bool m_quiet;
    bool m_verbose;
    QMap<int, qsizetype> m_consoleShown; // by row: the encoder's lines already printed
    bool m_script = false;
    bool m_liveShown = false;
    QTextStream m_out;
    QTextStream m_err;
    QMap<int, TJobState> m_running; // by row
    QMap<int, QString> m_doneLines; // lines of rows through, waiting for the rows before them
    QList<int> m_order;             // the rows in the order given
    QStringList m_inputs;
    QSet<int> m_ended; // rows whose line is made
    TBatchState m_batch;
    QElapsedTimer m_drawClock;

    // What the plain status lines last told, so that a pipe gets a line only when there is news.
    struct PlainShown {
        bool Started = false;
        int PercentStep = -1; // tenths of the file already told
        QElapsedTimer Clock;  // since the file's last line
        QString Machine;      // where it was last told to run
    };
    bool m_plain;
    QHash<int, PlainShown> m_plainShown; // by row
    int m_plainThrough = 0;              // files through when the batch's last line was written
    int m_plainBatchPercent = 0;
    QElapsedTimer m_plainBatchClock;
};

// "1:02:03" or "2:03" for a time in milliseconds; "--:--" for an unknown one.
QString TerminalClock(qint64 ms);

// The plain status line of a running file: "clip.mp4 [1/3]: 40 %, 2.50x, 0:12 left, on host2".
QString PlainFileStatusLine(const TJobState &job, int files);
// The plain status line of the batch: "Batch: 1 of 3 files through, 45 %, 0:31 elapsed, 0:40 left".
QString PlainBatchStatusLine(const TBatchState &state);
