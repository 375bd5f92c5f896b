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
        Again, // every signal is one more quitRequested()
        // A second signal takes the default action: the program ends without waiting, except while its
        // settings are being saved (a TSaveGuard lives) or still to be saved after the first signal: then it
        // ends as soon as the save is through, and at the latest kSaveBoundSeconds after the second signal.
        EndsAtOnce
    };
    static constexpr unsigned kSaveBoundSeconds = 5;

    // Held while the settings are written: a second signal then waits for the end of the save.
    class TSaveGuard
    {
    public:
        TSaveGuard();
        ~TSaveGuard(); // a signal that waited ends the program now
        TSaveGuard(const TSaveGuard &) = delete;
        TSaveGuard &operator=(const TSaveGuard &) = delete;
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
