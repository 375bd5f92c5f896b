// SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C in the terminal that started the program) reach
// the event loop as a signal, so that the program closes as when the user closes its window.
#pragma once

#include <QObject>

class QSocketNotifier;

class TQuitSignals final : public QObject
{
    Q_OBJECT
public:
    explicit TQuitSignals(QObject *parent = nullptr);
    ~TQuitSignals() override;

Q_SIGNALS:
    void quitRequested();

private:
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
