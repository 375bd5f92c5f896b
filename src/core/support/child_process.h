// Children that never outlive the program: every tool is started through here.
#pragma once

#include <QProcess>

#include <csignal>

#include <functional>

// The child of `process` gets `deathSignal` when the thread that starts it ends, which for the threads we
// start children from means the program: a crash or kill -9 leaves no encoder behind. SIGKILL unless the
// child must clean up after itself first. The kernel ties the signal to that thread, not to the process,
// so start the child from a thread that outlives it (the main thread, or a worker that waits for its
// child). `inChild` runs in the child as well, before exec; it may only make async-signal-safe calls.
void SetChildDiesWithParent(QProcess &process, std::function<void()> inChild = {}, int deathSignal = SIGKILL);

// Runs the tool set up in `process` (program, arguments, channels) to its end on the calling thread, with
// no input and dying with this program; a run longer than `timeoutMs` (to start, then to end) is killed.
// Blocking: for worker threads. True when it started and ended on its own, whatever its exit code.
bool RunToEnd(QProcess &process, int timeoutMs);
