#include "core/process/quit_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kSignalCount = 3;
constexpr int kSignals[kSignalCount] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
int g_writeFd = -1;
bool g_endsAtOnce = false;
// Shared with the handlers: written by one side, read by the other.
volatile sig_atomic_t g_signalsSeen = 0;
volatile sig_atomic_t g_saving = 0;  // a TSaveGuard lives
volatile sig_atomic_t g_saved = 0;   // a save ended since the first signal: nothing more to wait for
volatile sig_atomic_t g_pending = 0; // a later signal waiting for the save, ending the program after it
struct sigaction g_previousAlarm;
bool g_alarmInstalled = false;

void restorePrevious()
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

// Only async-signal-safe calls from here on: sigaction, raise, alarm and a byte through the socket pair.
// The program ends by the signal's default action, as if it had never been caught.
void endBySignal(int signalNumber)
{
    struct sigaction dfl {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &dfl, nullptr);
    ::raise(signalNumber);
}

// The bound of the wait for a save: the program ends by the signal that waited.
void onAlarm(int)
{
    endBySignal(g_pending != 0 ? int(g_pending) : SIGTERM);
}

void onSignal(int signalNumber)
{
    const sig_atomic_t seen = g_signalsSeen;
    g_signalsSeen = seen + 1;
    if (g_endsAtOnce && seen > 0) {
        // A signal after the first: the first one's save (the settings of this run) is let through.
        if (g_saved != 0 && g_saving == 0) {
            endBySignal(signalNumber);
            return;
        }
        if (g_pending == 0) {
            g_pending = signalNumber;
            ::alarm(TQuitSignals::kSaveBoundSeconds);
        }
        return;
    }
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
}
} // namespace

TQuitSignals::TQuitSignals(TRepeat repeat, QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0)
        return;
    g_writeFd = m_fds[0];
    g_endsAtOnce = repeat == TRepeat::EndsAtOnce;
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        const ssize_t n = ::read(m_fds[1], buf, sizeof buf);
        if (n > 0)
            Q_EMIT quitRequested(int(buf[0]));
    });
    struct sigaction sa {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0 || g_previous[i].sa_handler == SIG_IGN)
            continue;
        g_installed[i] = ::sigaction(kSignals[i], &sa, nullptr) == 0;
    }
    if (g_endsAtOnce) {
        struct sigaction alarmAction {
        };
        alarmAction.sa_handler = onAlarm;
        sigemptyset(&alarmAction.sa_mask);
        g_alarmInstalled = ::sigaction(SIGALRM, &alarmAction, &g_previousAlarm) == 0;
    }
}

TQuitSignals::TSaveGuard::TSaveGuard()
{
    g_saving = g_saving + 1;
}

TQuitSignals::TSaveGuard::~TSaveGuard()
{
    g_saving = g_saving - 1;
    if (g_saving > 0)
        return;
    if (g_signalsSeen > 0)
        g_saved = 1;
    if (g_pending != 0)
        endBySignal(int(g_pending));
}

TQuitSignals::~TQuitSignals()
{
    restorePrevious();
    if (g_alarmInstalled) {
        ::alarm(0);
        ::sigaction(SIGALRM, &g_previousAlarm, nullptr);
        g_alarmInstalled = false;
    }
    g_signalsSeen = 0;
    g_pending = 0;
    g_saved = 0;
    delete m_notifier;
    g_writeFd = -1;
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}
