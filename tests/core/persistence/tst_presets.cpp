// Built-in presets: the shipped ones read, translate and build; a preset replaces every setting; names
// find presets before the user's profiles; the profile list puts them under their own heading.
#include "core/localization/app_strings.h"
#include "core/media/video_file_info.h"
#include "core/persistence/presets.h"
#include "core/settings/enabling.h"
#include "core/settings/param_builders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// HALVEX_SOURCE_DIR must expand to a string literal, because it is joined to "/data" by literal
// concatenation at compile time; the presets read are therefore the ones in the source tree.
QString shippedData()
{
    return QStringLiteral(HALVEX_SOURCE_DIR "/data");
}

// Creates or truncates the file before writing. A file that cannot be opened stops the whole run
// through qFatal, so a later check never fails for an unrelated reason.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write test file");
    f.write(bytes);
}

// A 720p H.264 source at 8 Mbit/s with two audio tracks and a text subtitle, as FFmpeg lists it.
TVideoFileInfo source720p()
{
    TVideoFileInfo info;
    info.FileName = u"/media/film.mkv"_s;
    info.NumberOfVideoStreams = 1;
    // The first video slot is value-initialized before the reference below fills only the fields
    // this source needs.
    info.VideoStreams[0] = {};
    TVideoStreamInfo &v = info.VideoStreams[0];
    v.Exists = true;
    v.Width = 1280;
    v.Height = 720;
    v.FPS = 25;
    v.Bitrate = 8000;
    info.NumberOfAudioStreams = 2;
    for (int i = 0; i < 2; ++i) {
        TAudioStreamInfo &a = info.AudioStreams[i];
        a.Exists = true;
        a.CodecFF = u"aac"_s;
        a.Channels = 2;
        a.SamplingRate = 48000;
        a.Bitrate = 128;
        // Stream indexes 1 and 2 match the two audio lines #0:1 and #0:2 in the listing below; the
        // subtitle exists only as a listing line, with no typed stream record.
        a.StreamIndex = quint8(i + 1);
    }
    const QStringList lines{u"Stream #0:0: Video: h264 (High), yuv420p, 1280x720, 25 fps"_s,
                            u"Stream #0:1(eng): Audio: aac (LC), 48000 Hz, stereo, fltp"_s,
                            u"Stream #0:2(deu): Audio: aac (LC), 48000 Hz, stereo, fltp"_s,
                            u"Stream #0:3(eng): Subtitle: subrip"_s};
    // Slots 0 to 3 of StreamsStr each get true and one listing line, in the order FFmpeg prints
    // them.
    for (int i = 0; i < lines.size(); ++i)
        info.StreamsStr[i] = {true, lines.at(i)};
    return info;
}

} // namespace

// Each private slot is one Qt Test case. m_strings is the default-constructed string table, so
// every expected text here is its English wording.
class TestPresets : public QObject
{
    Q_OBJECT

private:
    TAppStrings m_strings;

private Q_SLOTS:
    void shippedPresets()
    {
        // The comparison below checks order as well as content, so adding or reordering a shipped
        // preset means updating this list.
        const QList<TBuiltInPreset> presets = GetBuiltInPresets(shippedData(), m_strings);
        QStringList ids;
        for (const TBuiltInPreset &p : presets)
            ids << p.Id;
        QCOMPARE(ids, (QStringList{u"mp4_h264_aac"_s, u"mp4_h265_aac"_s, u"mkv_av1_opus"_s, u"webm_vp9_opus"_s,
                                   u"mkv_keep_video"_s, u"dvd_pal"_s, u"dvd_ntsc"_s, u"avi_xvid_mp3"_s}));
        const TVideoFileInfo info = source720p();
        for (const TBuiltInPreset &p : presets) {
            // Every QVERIFY2 here passes the preset id as its message, so a failure names the
            // preset that broke.
            QVERIFY2(!p.Description.isEmpty(), qPrintable(p.Id));
            // The file's own English words are the string table's.
            QFile file(p.FilePath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            // The key and value must appear exactly as "Key=Text", so a translation drifting from
            // the .ini text fails here.
            QVERIFY2(text.contains(u"DisplayName="_s + p.DisplayName), qPrintable(p.Id));
            QVERIFY2(text.contains(u"Description="_s + p.Description), qPrintable(p.Id));

            // Every preset builds its command without a refusal.
            TConversionSettings s;
            // Each preset loads into a fresh record and must report success before the builders
            // run on it.
            QVERIFY(LoadBuiltInPreset(p.FilePath, s, m_strings, vcXvid));
            const TEnabling en = ComputeEnabling(s);
            // The context borrows the loaded settings, their enabling state, the 720p source and
            // the string table; the remaining values are the same for every preset.
            const TBuildContext ctx{s, en, info, m_strings, BuiltInResolutionPresets(), 0, false, 2, {}};
            // All five builders run on the same context; any one returning IsError fails with the
            // preset id and the builder's message.
            for (auto builder :
                 {GetVideoCodecStr, GetVideoParamsStr, GetAudioCodecStr, GetAudioParamsStr, GetAdvancedParamsStr}) {
                const TBuildResult r = builder(ctx);
                QVERIFY2(!r.IsError(), qPrintable(p.Id + u": "_s + r.Message));
            }
        }
    }

    void presetsSpeakTheLanguage()
    {
        TAppStrings german;
        // The German table is read from the source tree's lang folder, and GetBuiltInPresets takes
        // the presets' names and descriptions from it instead of from the .ini.
        german.LoadFromFile(QStringLiteral(HALVEX_SOURCE_DIR "/lang/German.ini"));
        const QList<TBuiltInPreset> presets = GetBuiltInPresets(shippedData(), german);
        QVERIFY(!presets.isEmpty());
        // The preset is looked up by id here; names() shows the same function also accepting file
        // paths and display names.
        const TBuiltInPreset *keep = BuiltInPresetNamed(presets, u"mkv_keep_video"_s);
        QVERIFY(keep);
        QCOMPARE(keep->DisplayName, u"MKV: Video behalten, Ton konvertieren"_s);
        QCOMPARE(keep->Description, u"Kopiert das Bild und alle Spuren; nur der Ton wird AAC"_s);
    }

    // A preset is a whole set of settings: what was chosen before does not shine through.
    void presetReplacesEverySetting()
    {
        const QString file = shippedData() + u"/presets/mp4_h264_aac.ini"_s;
        TConversionSettings fromDefaults = DefaultConversionSettings(m_strings);
        QVERIFY(LoadBuiltInPreset(file, fromDefaults, m_strings, vcXvid));
        // busy changes fields in three groups (Advanced, Mp4, Audio); after loading the preset it
        // must equal fromDefaults, so none of them survives.
        TConversionSettings busy = DefaultConversionSettings(m_strings);
        busy.Advanced.CropTop = 64;
        busy.Advanced.Negative = true;
        busy.Mp4.SubtitleTracks = u"NONE"_s;
        busy.Audio.Volume = 250;
        QVERIFY(LoadBuiltInPreset(file, busy, m_strings, vcXvid));
        QCOMPARE(busy, fromDefaults);
        QCOMPARE(busy.OutputFormat, TOutputFormat::ofMp4);
        QCOMPARE(busy.Mp4.Quality, u"22"_s);
        QCOMPARE(busy.Audio.AudioCodec, int(acAac));

        TConversionSettings untouched = busy;
        // A preset file that does not exist makes the load return false and leaves the record
        // exactly as it was.
        QVERIFY(!LoadBuiltInPreset(file + u".gone"_s, untouched, m_strings, vcXvid));
        QCOMPARE(untouched, busy);
    }

    void names()
    {
        QTemporaryDir dir;
        const QString profilesDir = dir.filePath(u"profiles"_s);
        QVERIFY(QDir().mkpath(profilesDir));
        // A user profile whose file name holds a blank and whose DisplayName differs from that
        // file name.
        writeFile(profilesDir + u"/film night.ini"_s, "[MAIN]\nAppName=Halvex\nAppVer=1.17\nDisplayName=Evening\n");
        // A user's profile that bears a preset's name: the preset comes first.
        writeFile(profilesDir + u"/dvd_pal.ini"_s, "[MAIN]\nAppName=Halvex\nAppVer=1.17\n");
        // The last-session path is passed but never created, so it cannot hide any listed file.
        const QList<TProfileInfo> profiles = GetProfiles(profilesDir, profilesDir + u"/__Last.ini"_s);
        const QList<TBuiltInPreset> presets = GetBuiltInPresets(shippedData(), m_strings);

        // Returns the found file's name plus a " (preset)" marker, or an empty string when nothing
        // matches, because QFileInfo of an empty path has an empty fileName.
        const auto find = [&](const QString &name) -> QString {
            const TProfileLookup found = FindProfileByName(name, presets, profiles, profilesDir);
            return QFileInfo(found.FilePath).fileName() + (found.IsBuiltInPreset ? u" (preset)"_s : QString());
        };
        // A lowercase display name still finds the preset, so the name match ignores case.
        QCOMPARE(find(u"mp4 h.264 + aac"_s), u"mp4_h264_aac.ini (preset)"_s);
        // Blanks around the name are ignored before matching.
        QCOMPARE(find(u" WebM VP9 + Opus "_s), u"webm_vp9_opus.ini (preset)"_s);
        // Both the preset id and the user's dvd_pal.ini match; the preset wins.
        QCOMPARE(find(u"dvd_pal"_s), u"dvd_pal.ini (preset)"_s);
        // A profile is found by its DisplayName, by its file name without ".ini", and by its file
        // name with the extension in any case.
        QCOMPARE(find(u"evening"_s), u"film night.ini"_s);
        QCOMPARE(find(u"Film Night"_s), u"film night.ini"_s);
        QCOMPARE(find(u"film night.INI"_s), u"film night.ini"_s);
        // A path outside the profiles folder finds nothing.
        QCOMPARE(find(u"/somewhere/else.ini"_s), QString());
        QCOMPARE(find(QString()), QString());

        // Saving under a preset's name, as a file name or as the shown name, is refused.
        QVERIFY(BuiltInPresetNamed(presets, profilesDir + u"/MP4_H264_AAC.ini"_s));
        // A display name given as a file name is refused as well.
        QVERIFY(BuiltInPresetNamed(presets, profilesDir + u"/DVD MPG PAL.ini"_s));
        QVERIFY(BuiltInPresetNamed(presets, u"DVD MPG NTSC"_s));
        // The whole name must match: a suffix such as " copy" is enough to allow the save.
        QVERIFY(!BuiltInPresetNamed(presets, profilesDir + u"/DVD MPG PAL copy.ini"_s));
        QVERIFY(!BuiltInPresetNamed(presets, QString()));
    }

    void theList()
    {
        // a has a description and b has none; mine's name holds a literal backslash-n escape.
        TBuiltInPreset a;
        a.DisplayName = u"First"_s;
        a.Description = u"What it is"_s;
        TBuiltInPreset b;
        b.DisplayName = u"Second"_s;
        TProfileInfo mine;
        mine.DisplayName = u"Two\\nlines"_s;
        // Encodes each row as its Kind number, a colon and its text, so the order and the kinds
        // are compared in one list.
        const auto texts = [](const QList<TProfileComboItem> &items) {
            QStringList list;
            for (const TProfileComboItem &i : items)
                list << QString::number(int(i.Kind)) + u':' + i.Text;
            return list;
        };
        // The layout is two fixed rows (kinds 0 and 1), a heading (kind 2), presets (kind 3), a
        // second heading, then profiles (kind 4). The profile's backslash-n becomes CR LF.
        const QList<TProfileComboItem> all = ProfileComboLayout({a, b}, {mine}, m_strings);
        QCOMPARE(texts(all), (QStringList{u"0:The last session settings"_s, u"1:Encoder default settings"_s,
                                          u"2:Built-in presets"_s, u"3:First"_s, u"3:Second"_s, u"2:My profiles"_s,
                                          u"4:Two\r\nlines"_s}));
        // Row 3 is the first preset, and it carries the preset's description.
        QCOMPARE(all.at(3).Description, u"What it is"_s);
        // ProfileComboItemOf maps a kind and its n-th item to a row: preset 1 (Second) is row 4,
        // profile 0 is row 6, and a missing profile 1 gives -1.
        QCOMPARE(ProfileComboItemOf(all, TProfileItemKind::pkPreset, 1), 4);
        QCOMPARE(ProfileComboItemOf(all, TProfileItemKind::pkProfile, 0), 6);
        QCOMPARE(ProfileComboItemOf(all, TProfileItemKind::pkProfile, 1), -1);
        // Without presets the list is what it always was; without profiles no empty heading.
        QCOMPARE(texts(ProfileComboLayout({}, {mine}, m_strings)),
                 (QStringList{u"0:The last session settings"_s, u"1:Encoder default settings"_s, u"4:Two\r\nlines"_s}));
        // With one preset and no profiles: 2 fixed rows + 1 heading + 1 preset = 4, and no "My
        // profiles" heading.
        QCOMPARE(ProfileComboLayout({a}, {}, m_strings).size(), 4);
    }

    void missingFolderHasNoPresets()
    {
        QTemporaryDir dir;
        // A data root without a presets folder, and an empty path, both give an empty list.
        QVERIFY(GetBuiltInPresets(dir.path(), m_strings).isEmpty());
        QVERIFY(GetBuiltInPresets(QString(), m_strings).isEmpty());
        // A file of another program in the folder is no preset.
        QVERIFY(QDir().mkpath(BuiltInPresetsDir(dir.path())));
        writeFile(BuiltInPresetsDir(dir.path()) + u"/x.ini"_s, "[MAIN]\nAppName=Other\n");
        QVERIFY(GetBuiltInPresets(dir.path(), m_strings).isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPresets)
#include "tst_presets.moc"
