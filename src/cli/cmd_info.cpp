// "halvex-cli info": the file report of each given file, analysed with FFmpeg (or quickly with MediaInfo).
#include "cli/cli_command.h"
#include "core/app/app_params.h"
#include "core/localization/app_strings.h"
#include "core/media/file_analysis.h"
#include "core/media/file_info_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

static CliCommand reg("info", "info [--quick] FILE... print the file information report of each file",
                      [](const QStringList &args) {
                          QTextStream err(stderr);
                          bool quick = false;
                          QStringList files;
                          bool optionsEnded = false;
                          for (const QString &arg : args) {
                              if (!optionsEnded && arg == "--quick"_L1)
                                  quick = true;
                              else if (!optionsEnded && arg == "--"_L1)
                                  optionsEnded = true;
                              else if (!optionsEnded && arg.startsWith(u'-') && arg.size() > 1) {
                                  err << "halvex-cli info: unknown option \"" << arg << "\"\n";
                                  return 2;
                              } else
                                  files << arg;
                          }
                          if (files.isEmpty()) {
                              err << "Usage: halvex-cli info [--quick] FILE...\n";
                              return 2;
                          }

                          TAppParams p;
                          InitAppParams(p, QCoreApplication::applicationDirPath());
                          const TAppStrings strings;
                          if (!quick && GetFFmpegExe(p).isEmpty()) {
                              QString text = FFmpegNotFoundText(strings);
                              text.replace(u"\r\n"_s, u"\n"_s);
                              err << text << '\n';
                              return 1;
                          }

                          QTextStream out(stdout);
                          int result = 0;
                          for (const QString &file : files) {
                              if (!QFileInfo(file).isFile()) {
                                  err << "halvex-cli info: no such file: " << file << '\n';
                                  result = 1;
                                  continue;
                              }
                              TVideoFileInfo vfi;
                              if (quick)
                                  AnalyzeFile(file, TFileAnalysis::faQuick, vfi, p);
                              else
                                  AnalyzeWithFFmpeg(file, vfi, p);
                              QString report = GetInfoAsText(vfi, strings, AppCaption());
                              // The report's own line breaks are CR LF; a terminal wants plain line feeds.
                              report.replace(u"\r\n"_s, u"\n"_s);
                              out << report;
                              out.flush();
                          }
                          return result;
                      });
