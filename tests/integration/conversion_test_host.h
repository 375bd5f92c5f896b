// A batch host for tests: records the questions and messages and runs a batch to its end.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/batch_engine.h"
#include "gui/conversion/batch_presenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QTest>
#include <QTimer>

class TestBatchHost final : public IBatchHost
{
public:
    void ShowWarning(const QString &text) override { Warnings << text; }
    void ShowError(const QString &text) override { Errors << text; }
    bool AskDeletePartialFile(const QString &question) override
    {
        Questions << question;
        return DeletePartial;
    }
    void AfterConversion(TAfterConversion choice) override { After << choice; }

    QStringList Warnings;
    QStringList Errors;
    QStringList Questions;
    QList<TAfterConversion> After;
    bool DeletePartial = true;
};

// One engine with its host and parameters, and the statuses its rows ended with.
struct BatchFixture {
    BatchFixture()
    {
        InitAppParams(Params, QCoreApplication::applicationDirPath());
        Presenter.attach(&Engine);
        QObject::connect(&Engine, &TBatchEngine::rowStatus, &Engine,
                         [this](int row, const QString &status) { Statuses[row] = status; });
        QObject::connect(&Engine, &TBatchEngine::finished, &Engine, [this] { Done = true; });
    }

    // Runs the batch and waits for its end; false when it did not end in time.
    bool run(const QList<TBatchRow> &rows, const TBatchOptions &options, int timeoutMs = 120000)
    {
        Done = false;
        Statuses.clear();
        if (!Engine.start(rows, options))
            return false;
        QEventLoop loop;
        QObject::connect(&Engine, &TBatchEngine::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return Done;
    }

    TAppParams Params;
    TAppStrings Strings;
    TestBatchHost Host;
    TBatchEngine Engine{Params, Strings, Host};
    // What the windows would show of the engine's values.
    TBatchPresenter Presenter{Params, Strings};
    QMap<int, QString> Statuses;
    bool Done = false;
};
