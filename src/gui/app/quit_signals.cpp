#include "gui/app/quit_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_writeFd = -1;
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void restoreDefaults()
{
    for (int sig : kSignals)
        std::signal(sig, SIG_DFL);
}

// Only async-signal-safe calls here. A second signal finds the default action again and ends the
// program at once, for a user who does not want to wait for the close.
void onSignal(int)
{
    restoreDefaults();
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
}
} // namespace

TQuitSignals::TQuitSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0)
        return;
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        [[maybe_unused]] const ssize_t n = ::read(m_fds[1], buf, sizeof buf);
        Q_EMIT quitRequested();
    });
    struct sigaction sa {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

TQuitSignals::~TQuitSignals()
{
    restoreDefaults();
    delete m_notifier;
    g_writeFd = -1;
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}
