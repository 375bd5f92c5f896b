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

void restorePrevious()
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

// Only async-signal-safe calls here: a byte through the socket pair, and sigaction.
void onSignal(int signalNumber)
{
    if (g_endsAtOnce) {
        struct sigaction dfl {
        };
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig : kSignals)
            ::sigaction(sig, &dfl, nullptr);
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
}

TQuitSignals::~TQuitSignals()
{
    restorePrevious();
    delete m_notifier;
    g_writeFd = -1;
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}
