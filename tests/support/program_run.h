// Running one of our programs (or a system tool) to its end and keeping what it printed.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ProgramRun {
    int code = -1; // -1 when it did not start, crashed or did not finish in time (it is then killed)
    QString out;
    QString err;
};

// `env` empty: the test's own environment.
ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
                      int timeoutMs = 300000);

} // namespace testsupport
