#include "core/support/child_process.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void SetChildDiesWithParent(QProcess &process, std::function<void()> inChild)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, inChild = std::move(inChild)] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between the fork and the line above; then nothing would come.
        if (::getppid() != parent)
            ::_exit(127);
        if (inChild)
            inChild();
    });
}
