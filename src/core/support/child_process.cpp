/*
 * Starts tools so that they die with the starting thread. SetChildDiesWithParent installs a
 * modifier that runs in the forked child before exec. RunToEnd uses it to run a tool
 * synchronously, with input from the null device and a timeout on both start and finish.
 */
#include "core/support/child_process.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void SetChildDiesWithParent(QProcess &process, std::function<void()> inChild, int deathSignal)
{
    // Taken in the parent before the fork, so the child can compare its actual parent against it.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, inChild = std::move(inChild), deathSignal] {
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
        // The parent may have died between the fork and the line above; then nothing would come.
        if (::getppid() != parent)
            ::_exit(127);
        if (inChild)
            inChild();
    });
}

bool RunToEnd(QProcess &process, int timeoutMs)
{
    process.setStandardInputFile(QProcess::nullDevice());
    SetChildDiesWithParent(process);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return false;
    if (!process.waitForFinished(timeoutMs)) {
        // A run that timed out is killed and given a moment to be reaped, and it counts as a
        // failure.
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit;
}
