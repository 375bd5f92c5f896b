// halvex-cli: the converter's core from a terminal.
#include "cli/cli_command.h"
#include "cli/cli_options.h"
#include "cli/command_help.h"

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
        out << WrapText(u"  "_s + c.usage, HelpWidth()) << '\n';
    out << "\n\"halvex-cli help COMMAND\" explains a command;\n\"halvex-cli --version\" names the version.\n";
    return to == stdout ? 0 : 2;
}

int commandHelp(const QString &command)
{
    const QString text = CommandHelp(command);
    if (text.isEmpty()) {
        QTextStream(stderr) << "halvex-cli: unknown command \"" << command << "\"\n";
        return usage(stderr);
    }
    QTextStream(stdout) << text;
    return 0;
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
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVEX_VERSION));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString name = args.takeFirst();
    if (name == "--version"_L1) {
        QTextStream(stdout) << "halvex-cli " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (name == "--help"_L1 || name == "-h"_L1 || (name == "help"_L1 && args.isEmpty()))
        return usage(stdout);
    if (name == "help"_L1)
        return args.size() == 1 ? commandHelp(args.first()) : usage(stderr);
    for (const CliCommandEntry &c : cliCommands()) {
        if (c.name != name)
            continue;
        // "COMMAND --help" before the command parses its options, so that it never starts work.
        if (args == QStringList{u"--help"_s} || args == QStringList{u"-h"_s})
            return commandHelp(name);
        return c.run(args);
    }
    QTextStream(stderr) << "halvex-cli: unknown command \"" << name << "\"\n";
    return usage(stderr);
}
