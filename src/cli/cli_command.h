// The terminal program's commands: each file registers one with a static CliCommand.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct CliCommand {
    using Run = std::function<int(const QStringList &args)>;
    CliCommand(const char *name, const char *usage, Run run);
};

struct CliCommandEntry {
    QString name;
    QString usage;
    CliCommand::Run run;
};

const QList<CliCommandEntry> &cliCommands();
