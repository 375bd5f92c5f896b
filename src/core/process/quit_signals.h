// SIGINT (Ctrl+C), SIGTERM (a session ending) and SIGHUP (the terminal closed) reach the event loop as a
// Qt signal, so that each host ends its work as when the user asks it to: the window closes, the terminal
// program aborts its batch. A signal that was ignored when the program started (nohup, a job that a
// non-interactive shell started in the background) stays ignored.
#pragma once

#include <QObject>

class QSocketNotifier;

class TQuitSignals final : public QObject
{
    Q_OBJECT
public:
    enum class TRepeat {
        Again,     // every signal is one more quitRequested()
        EndsAtOnce // a second signal takes the default action: the program ends without waiting
    };
    explicit TQuitSignals(TRepeat repeat, QObject *parent = nullptr);
    ~TQuitSignals() override; // the previous actions come back

Q_SIGNALS:
    // `signalNumber`: the signal that asked (SIGINT, SIGTERM, SIGHUP), for an exit code of 128 + N.
    void quitRequested(int signalNumber);

private:
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
