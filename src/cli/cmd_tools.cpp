// "halvex-cli tools": the report on the FFmpeg and MediaInfo files that the tool lookup finds.
#include "cli/cli_command.h"
#include "core/app/app_params.h"
#include "core/app/tools_info.h"
#include "core/media/mediainfo_library.h"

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
                          // The library tells its own version; the app layer's report cannot load it.
                          const QString ffmpeg = GetFFmpegExe(p);
                          const QString mediaInfo = GetMediaInfoDll(p);
                          QString report = ToolsInfoTextFor(ffmpeg, mediaInfo, 18, GetMediaInfoVersion(mediaInfo));
                          // The report's own line breaks are CR LF; a terminal wants plain line feeds.
                          report.replace(u"\r\n"_s, u"\n"_s);
                          QTextStream(stdout) << report << '\n';
                          return 0;
                      });
