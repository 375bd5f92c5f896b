// Options shared by the terminal's converting commands: profile, format, output folder, existing files.
#pragma once

#include "core/app/app_params.h"
#include "core/conversion/batch_options.h"
#include "core/localization/app_strings.h"
#include "core/remote/ssh_login.h"

#include <QStringList>

// What convert tells while it works: lines for people (all, or only the failures, or with the encoder's own
// lines too), or JSON lines for programs.
enum class TCliProgress { Normal, Quiet, Verbose };

struct CliConversionArgs {
    TBatchOptions Options;
    QStringList Files;                            // absolute paths
    QString ScriptFile;                           // bat: --out
    QList<TSshLogin> Machines;                    // --sshlogin, --sshloginfile: convert through GNU parallel
    TCliProgress Progress = TCliProgress::Normal; // --quiet, --verbose
    bool JsonProgress = false;                    // --progress json
};

// The names of `listFile` ("-": standard input), one a line, or separated by NUL bytes; false (and the
// reason in `error`) when it cannot be read.
bool ReadFileList(const QString &listFile, bool nulSeparated, QStringList &files, QString &error);

// "--jobs N" with N from 1 to 8; false (and the reason in `error`) otherwise.
bool ParseJobs(const QString &value, int &jobs, QString &error);

// Parses `args` for `command` ("convert", "bat" or "cmdline"). On a usage error prints it and returns
// false with exitCode set.
bool ParseConversionArgs(const QString &command, const QStringList &args, TAppParams &params,
                         const TAppStrings &strings, CliConversionArgs &out, int &exitCode);
