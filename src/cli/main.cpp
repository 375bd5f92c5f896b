// halvex-cli: the converter's core from a terminal.
#include "cli/cli_command.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
QList<CliCommandEntry> &registry()
{
    static QList<CliCommandEntry> commands;
    return commands;
}

int usage(FILE *to)
{
    QTextStream out(to);
    out << "Usage: halvex-cli COMMAND [OPTIONS] [FILE...]\n\nCommands:\n";
    for (const CliCommandEntry &c : cliCommands())
        out << "  " << c.usage << '\n';
    return to == stdout ? 0 : 2;
}
} // namespace

CliCommand::CliCommand(const char *name, const char *usageText, Run run)
{
    registry().append({QString::fromUtf8(name), QString::fromUtf8(usageText), std::move(run)});
}

const QList<CliCommandEntry> &cliCommands()
{
    return registry();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Halvex"_s);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString name = args.takeFirst();
    if (name == "--help"_L1 || name == "-h"_L1 || name == "help"_L1)
        return usage(stdout);
    for (const CliCommandEntry &c : cliCommands()) {
        if (c.name == name)
            return c.run(args);
    }
    QTextStream(stderr) << "halvex-cli: unknown command \"" << name << "\"\n";
    return usage(stderr);
}
