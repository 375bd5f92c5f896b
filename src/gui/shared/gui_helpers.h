// Small pieces the conversion and file-information windows share: work in a worker thread with the
// result delivered to the window, centring over the owner, the monospace font and colour values.
#pragma once

#include "core/app/app_params.h"

#include <QColor>
#include <QFont>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

class QAction;
class QKeySequence;
class QWidget;

// Runs `work` in the thread pool and hands its result to `done` on `context`'s thread. When `context`
// is destroyed first, the result is dropped. `work` must hold copies only.
template <typename Work, typename Done> void RunInWorker(QObject *context, Work work, Done done)
{
    using TResult = decltype(work());
    auto *watcher = new QFutureWatcher<TResult>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

// Moves a top-level window to the centre of its owner (or of the screen when it has none).
void CenterOverOwner(QWidget *window);

// A Windows colour value (0x00BBGGRR) as a QColor.
QColor WindowsColor(quint32 value);

// An action of `window` named `name` (its objectName), with a key that works anywhere in that window.
QAction *AddWindowAction(QWidget *window, const QString &name, const QKeySequence &key);
QAction *AddWindowAction(QWidget *window, const QString &name);

// The monospace font of the application parameters.
QFont MonospaceQFont(const TFontParams &font);
