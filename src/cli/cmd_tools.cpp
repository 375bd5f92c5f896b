// "halvex-cli tools": the report on the FFmpeg and MediaInfo files that the tool lookup finds.
#include "cli/cli_command.h"
#include "core/app/app_params.h"
#include "core/app/tools_info.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

static CliCommand reg("tools", "tools                        report on the FFmpeg and MediaInfo files found",
                      [](const QStringList &args) {
                          if (!args.isEmpty()) {
                              QTextStream(stderr) << "halvex-cli tools: no arguments expected\n";
                              return 2;
                          }
                          TAppParams p;
                          InitAppParams(p, QCoreApplication::applicationDirPath());
                          QString report = GetToolsInfoText(p, 18);
                          // The report's own line breaks are CR LF; a terminal wants plain line feeds.
                          report.replace(u"\r\n"_s, u"\n"_s);
                          QTextStream(stdout) << report << '\n';
                          return 0;
                      });
