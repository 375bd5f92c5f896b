// "halvex-cli profiles": the built-in presets and the user's profiles that --profile takes by name.
#include "cli/cli_command.h"
#include "cli/cli_options.h"

#include "core/app/app_params.h"
#include "core/ini/ini_file.h"
#include "core/localization/app_strings.h"
#include "core/persistence/presets.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Builds one JSON record for the listing. The format is read from the MAIN section's OutputFormat
// key of the entry's own file, then trimmed and upper-cased, so a stored " mp4" is shown as "MP4".
// The file is opened again for every entry.
QJsonObject entry(const QString &name, const QString &description, const QString &file, bool builtIn)
{
    const IniFile ini(file);
    return {{u"name"_s, name},
            {u"description"_s, description},
            {u"builtIn"_s, builtIn},
            {u"format"_s, ini.readString(u"MAIN"_s, u"OutputFormat"_s).trimmed().toUpper()},
            {u"file"_s, file}};
}

int runProfiles(const QStringList &args)
{
    QList<TCliArg> options;
    QStringList rest;
    QString error;
    // A positional word left over is a usage error as well. When SplitCliArgs fails, its own
    // message is shown; otherwise the first leftover word is named. Both cases exit with status 2.
    if (!SplitCliArgs(u"profiles"_s, args, options, rest, error) || !rest.isEmpty()) {
        QTextStream(stderr) << "halvex-cli profiles: "
                            << (error.isEmpty() ? u"unknown argument "_s + rest.first() : error) << '\n';
        return 2;
    }
    const bool json = !options.isEmpty(); // --json is its only option
    TAppParams params;
    // The data and profiles folders are derived from the executable's own folder, so the listing
    // shows this installation's presets and profiles.
    InitAppParams(params, QCoreApplication::applicationDirPath());
    const TAppStrings strings;
    const QList<TBuiltInPreset> presets = GetBuiltInPresets(params.DataDir, strings);
    const QList<TProfileInfo> profiles = GetProfiles(params.ProfilesDir, params.LastProfileFile);

    QTextStream out(stdout);
    // Plain output is one display name per line, presets first and then the saved profiles. These
    // are the names that --profile accepts.
    if (!json) {
        for (const TBuiltInPreset &p : presets)
            out << p.DisplayName << '\n';
        for (const TProfileInfo &p : profiles)
            out << p.DisplayName << '\n';
        return 0;
    }
    QJsonArray list;
    for (const TBuiltInPreset &p : presets)
        list.append(entry(p.DisplayName, p.Description, p.FilePath, true));
    for (const TProfileInfo &p : profiles)
        list.append(entry(p.DisplayName, QString(), QDir(params.ProfilesDir).filePath(p.ShortFileName), false));
    out << QJsonDocument(list).toJson(QJsonDocument::Indented);
    return 0;
}

CliCommand reg("profiles", "profiles [--json]            list the built-in presets and the saved profiles by name",
               [](const QStringList &args) { return runProfiles(args); });

} // namespace
