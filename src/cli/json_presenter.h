// The presenter of "--progress json": one JSON object a line on standard output for each event of the
// batch, for programs that follow a conversion. The keys are kept stable (see the manual page).
#pragma once

#include "core/conversion/batch.h"
#include "core/localization/app_strings.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTextStream>

class TJsonLinesPresenter final : public QObject
{
    Q_OBJECT
public:
    // `verbose`: the encoder's own lines go along as "console" events.
    TJsonLinesPresenter(const TAppStrings &strings, bool verbose, QObject *parent = nullptr);

    // `inputs`: the rows' files in the order given, so that a file the batch never reached gets its end.
    void attach(TBatch *batch, const QStringList &inputs);
    // A warning or an error of the batch, as a "message" event.
    void message(const QString &text);

private:
    void onJobChanged(const TJobState &job);
    void onFinished(const TBatchResult &result, const TBatchState &state);
    void write(const QJsonObject &object);

    const TAppStrings &m_strings;
    bool m_verbose;
    QTextStream m_out;
    QStringList m_inputs;
    QSet<int> m_started;
    QSet<int> m_ended;
    QMap<int, qsizetype> m_consoleShown;   // by row: the encoder's lines already written
    QMap<int, QJsonObject> m_lastProgress; // by row; an event that tells nothing new is left out
    QJsonObject m_lastBatch;
};

// "converting", "done", "not_started" ...: a status as the JSON events name it.
QString JsonStatusName(TJobStatus status);
