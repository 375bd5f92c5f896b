// The translatable texts of every window, their English originals and the language-file overlay.
#pragma once

#include <QList>
#include <QString>

// One record per window ("module"); a field's name is its string ID and, with two exceptions in
// "MAIN" (see allStringEntries()), its key in a language file. Texts may hold the two-character
// escapes "\n" and "\t" and the placeholder "%s", which only FormatLangStr interprets.

// 212 strings, section "MAIN" of a language file.
struct TMainModuleStrings {
    QString Auto;
    QString AverageShort;
    QString gbInterlacing;
    QString cbInterlacing_Deinterlace;
    QString cbInterlacing_KeepOriginal;
    QString actShowCmdLine;
    QString cbProfile_TheLastSessionSettings;
    QString cbProfile_DefaultSettings;
    QString lblProfile;
    QString actLoadSelectedProfile;
    QString mnuView;
    QString dlgSaveProfile_Filter;
    QString dlgOpenProfile_Filter;
    QString dlgSaveFileList_Filter;
    QString dlgOpenFileList_Filter;
    QString dlgSaveBAT_Filter;
    QString dlgOpen_Filter1;
    QString dlgOpen_Filter2;
    QString Custom;
    QString mnuFile;
    QString mnuFileList;
    QString mnuEncoder;
    QString mnuHelp;
    QString colNo;
    QString colFile;
    QString colDirectory;
    QString colSize;
    QString colStatus;
    QString colDuration;
    QString colIcon;
    QString colAudio;
    QString colAudioCodec;
    QString colAudioCodecID;
    QString colAudioProfile;
    QString colAudioBitrate;
    QString colAudioChannels;
    QString colAudioSampling;
    QString colAudioStreamSize;
    QString colVideo;
    QString colVideoCodec;
    QString colVideoCodecID;
    QString colVideoProfile;
    QString colVideoBitrate;
    QString colVideoWidth;
    QString colVideoHeight;
    QString colVideoResolution;
    QString colVideoDisplayAspect;
    QString colVideoFPS;
    QString colVideoScanType;
    QString colVideoBpp;
    QString colVideoStreamSize;
    QString actConvert;
    QString actExit;
    QString actLoadProfile;
    QString actSaveProfile;
    QString actAddFiles;
    QString actAddFolder;
    QString actRemoveChecked;
    QString actMinimizeToTray;
    QString actShowMainWindow;
    QString actLoadFileList;
    QString actSaveFileList;
    QString actCheckAll;
    QString actUncheckAll;
    QString actUncheckSelected;
    QString actInvertSelection;
    QString actCheckSelected;
    QString actGoToHomePage;
    QString actAbout;
    QString actShowOptions;
    QString actStayOnTop;
    QString actBrowseOutDir;
    QString actExploreOutDir;
    QString actSaveBAT;
    QString actSetDefaultEncoderSettings;
    QString actShowHideFormErrors;
    QString actShowHideFileInfo;
    QString actClearFileList;
    QString actShowHideBottomPanel;
    QString actShowProgressWindow;
    QString lblIfOutputExists;
    QString lblAfterConversion;
    QString OutputDir;
    QString rbOutDirIsInDir;
    QString cbAfterConversion_DoNothing;
    QString cbAfterConversion_CloseApplication;
    QString cbAfterConversion_CloseWindows;
    QString cbOutputExists_Rename;
    QString cbOutputExists_Overwrite;
    QString cbOutputExists_Skip;
    QString lblOutputFormatVideoSettings;
    QString lblAudioSettings;
    QString lblAdvancedSettings;
    QString gbAviVideoOptions;
    QString lblAviVideoThreads;
    QString lblAviVideoCodec;
    QString chAviVideo2Pass;
    QString chAviVideoDontCopy;
    QString lblAviVideoBitrate;
    QString lblAviVideoFPS;
    QString lblAviVideoAspect;
    QString gbMPEGSettings;
    QString lblMpgVideo;
    QString lblMpegVersion;
    QString chMpgVideo2Pass;
    QString chMpgVideoDontCopy;
    QString lblMpgVideoBitrate;
    QString lblMpgVideoFPS;
    QString gbAudioOptions;
    QString lblAudioCodec;
    QString lblAudioSampling;
    QString lblAudioChannels;
    QString chAudioDontCopy;
    QString lblAudioBitrate;
    QString gbResolution;
    QString edResWidth;
    QString edResHeight;
    QString chVideoFourcc;
    QString gbCropping;
    QString edCropTop;
    QString edCropBottom;
    QString edCropLeft;
    QString edCropRight;
    QString btnAdd;
    QString btnAddFolder;
    QString btnRemove;
    QString btnConvert;
    QString btnOptions;
    QString btnHomePage;
    QString btnAbout;
    QString btnFileInfo;
    QString btnStayOnTop;
    QString cbAviVideoCodec_HuffYUV;
    QString cbAviVideoCodec_Copy;
    QString cbAudioCodec_Copy;
    QString lblAudioVolume;
    QString gbFFmpegParams;
    QString actExploreDirectory;
    QString MpgUserSettings;
    QString Error;
    QString Errors;
    QString Abort;
    QString Aborted;
    QString Close;
    QString CantCreateDirectory;
    QString Converting;
    QString Done;
    QString OK_Renamed;
    QString Skipped;
    QString OK_Overwritten;
    QString PleaseWait;
    QString Ready;
    QString VideoBitrateMustBeInteger;
    QString FPSMustBeFloat;
    QString AudioBitrateMustBeInteger;
    QString AudioSamplingMustBeInteger;
    QString CommandLineInfo;
    QString FFmpegNotExists;
    QString gbAudioTrackNo;
    QString FirstAudioTrack;
    QString AudioLanguageUndefined;
    QString AudioLanguage;
    QString AudioChannels;
    QString pnConversionSettings;
    QString actToolsInfo;
    QString actCheckUpdate;
    QString mnuColumns;
    QString chKeepDates;
    QString KeepDates;
    QString chConvertColors;
    QString chBrightness;
    QString chSaturation;
    QString chFlipHorizontal;
    QString chFlipVertical;
    QString chRotate;
    QString chNegative;
    QString ColorConversion_Grayscale;
    QString ColorConversion_Sepia;
    QString CopyVideoSettings_AVI;
    QString PasteVideoSettings_AVI;
    QString DefaultVideoSettings_AVI;
    QString CopyVideoSettings_MPG;
    QString PasteVideoSettings_MPG;
    QString DefaultVideoSettings_MPG;
    QString CopyAudioSettings;
    QString PasteAudioSettings;
    QString DefaultAudioSettings;
    QString CopyAdvancedSettings;
    QString PasteAdvancedSettings;
    QString DefaultAdvancedSettings;
    QString DeleteUnfinished;
    QString CannotDeleteFile;
    // the MP4 page (MP4, MKV, WebM)
    QString lblMp4Container;
    QString lblMp4RateControl;
    QString cbMp4RateControl_Quality;
    QString cbMp4RateControl_Bitrate;
    QString lblMp4Quality;
    QString Mp4QualityHint;
    QString lblMp4Preset;
    QString chMp4KeepSubtitles;
    QString EncoderMissing;
    QString Mp4ContainerRefusesVideo;
    QString Mp4ContainerRefusesAudio;
    QString Mp4ContainerRefusesCopy;
    QString Mp4QualityOutOfRange;
    QString Mp4PresetInvalid;
    QString Mp4OpusSampling;
    QString Mp4PictureSubtitlesDropped;
    QString AudioCodecNeedsMp4Page;
    QString CopyVideoSettings_MP4;
    QString PasteVideoSettings_MP4;
    QString DefaultVideoSettings_MP4;
    QString cbProfile_PresetsHeading;
    QString cbProfile_ProfilesHeading;
    QString PresetNameTaken;
    QString ConvertAgain;
    QString BatchFinished;
    QString BatchAborted;
    QString SummaryConverted;
    QString SummaryFailed;
    QString SummarySkipped;
    QString SummaryTime;
    QString OpenOutputFolder;
    QString lblEmptyList;
    QString lblMp4AudioTracks;
    QString cbMp4AudioTracks_Chosen;
    QString cbMp4AudioTracks_All;
    QString cbMp4Tracks_Languages;
    QString lblMp4SubtitleTracks;
    QString cbMp4SubtitleTracks_All;
    QString cbMp4SubtitleTracks_None;
    QString Mp4LanguagesHint;
    QString Mp4SubtitleTracksHint;
    QString chMp4BurnSubtitles;
    QString chMp4Chunks;
    QString lblMp4ChunkSeconds;
    QString Mp4ChunksHint;
    QString ChunksDone;
    QString ChunksJoining;
    QString CheckingMachines;
    QString ConvertingOnMachines;
    QString FilesNotAdded;
    QString MoreFiles;
    QString CannotReadFile;
    QString ListFileNotFound;
    QString ShortcutNotCreated;
    QString Mp4LanguagesInvalid;
    QString Mp4NoAudioOfLanguages;
    QString Mp4NoSubtitleToBurn;
    QString Mp4BurnNameRefused;
    QString Preset_mp4_h264_aac;
    QString Preset_mp4_h264_aac_Desc;
    QString Preset_mp4_h265_aac;
    QString Preset_mp4_h265_aac_Desc;
    QString Preset_mkv_av1_opus;
    QString Preset_mkv_av1_opus_Desc;
    QString Preset_webm_vp9_opus;
    QString Preset_webm_vp9_opus_Desc;
    QString Preset_mkv_keep_video;
    QString Preset_mkv_keep_video_Desc;
    QString Preset_dvd_pal;
    QString Preset_dvd_pal_Desc;
    QString Preset_dvd_ntsc;
    QString Preset_dvd_ntsc_Desc;
    QString Preset_avi_xvid_mp3;
    QString Preset_avi_xvid_mp3_Desc;
    QString SaveShellScript;
    QString ShellScriptsFilter;
    QString RemoveAllFiles;
    QString NoWebBrowser;
    QString MachinesRefused;
};

// 6 strings, section "Errors" of a language file.
struct TErrorsModuleStrings {
    QString Caption;
    QString actClose;
    QString actSaveLog;
    QString actClearLog;
    QString dlgSaveLogFilter;
    QString HtmlFileFilter;
};

// 58 strings, section "FileInfo" of a language file.
struct TFileInfoModuleStrings {
    QString Caption;
    QString lblDataStreams;
    QString ColumnTitle_Stream;
    QString ColumnTitle_Details;
    QString gbGeneralInfo;
    QString lblFileSize;
    QString lblDuration;
    QString lblFileName;
    QString lblDirectory;
    QString lblOverallBitrate;
    QString lblFormat;
    QString lblNumberOfDataStreams;
    QString lblNumberOfVideoStreams;
    QString lblNumberOfAudioStreams;
    QString lblEncodedApplication;
    QString gbVideoStream;
    QString lblVideoCodec;
    QString lblVideoProfile;
    QString lblVideoBitrate;
    QString lblResolution;
    QString lblDisplayAspectRatio;
    QString lblFPS;
    QString lblScanType;
    QString lblPixelFormat;
    QString lblBitsPerPixel;
    QString lblVideoFrames;
    QString lblVideoStreamSize;
    QString lblVideoEncodedLibrary;
    QString lblVideoStreamIndex;
    QString gbAudioStream;
    QString lblAudioCodec;
    QString lblAudioProfile;
    QString lblAudioBitrate;
    QString lblChannels;
    QString lblSamplingRate;
    QString lblBitsPerSample;
    QString lblAudioFrames;
    QString lblVideoDelay;
    QString lblAudioLanguage;
    QString lblAudioStreamSize;
    QString lblAudioEncodedLibrary;
    QString lblAudioStreamIndex;
    QString actClose;
    QString actSave;
    QString actCopy;
    QString btnCopy;
    QString dlgSaveFilter;
    QString Report_Info;
    QString Report_File;
    QString Report_GeneralInfo;
    QString Report_FirstVideoStream;
    QString Report_VideoStream;
    QString Report_FirstAudioStream;
    QString Report_AudioStream;
    QString Report_DataStreams;
    QString Report_DataStream;
    QString ScanType_Interlaced;
    QString ScanType_Progressive;
};

// 29 strings, section "Options" of a language file.
struct TOptionsModuleStrings {
    QString Caption;
    QString gbShortcuts;
    QString chShortcutDesktop;
    QString chShortcutStartMenu;
    QString gbLanguage;
    QString pnFileList;
    QString lblFileListFontName;
    QString lblFileListFontSize;
    QString lblFileListRowHeight;
    QString chFileListAllowRowMoving;
    QString chFileListAllowColumnMoving;
    QString chFileListGridLines;
    QString chFileListFooter;
    QString chFileListRowIndicator;
    QString chFileListIconClickOpen;
    QString lblDefaultVideoCodec;
    QString btnCreateShortcutOnDesktop;
    QString lblFileAnalysis;
    QString FileAnalysis_Full;
    QString FileAnalysis_Quick;
    QString FileAnalysis_None;
    QString gbConversion;
    QString lblConversionJobs;
    QString lblStallTimeout;
    QString StallTimeoutOff;
    QString SecondsUnit;
    QString gbMachines;
    QString lblSshLoginsHint;
    QString SshLoginsExamples;
};

// 21 strings, section "Progress" of a language file.
struct TProgressModuleStrings {
    QString Caption;
    QString lblEncoderOutput;
    QString lblStatus;
    QString lblInputFile;
    QString lblOutputFile;
    QString lblProgress;
    QString btnAbort;
    QString Aborting;
    QString chHideEncoderOutput;
    QString ConvertingFile;
    QString Conversion_Pass;
    QString Conversion_Speed;
    QString Conversion_FramesPerSecond;
    QString Conversion_Frame;
    QString Conversion_Complete;
    QString chCloseAfterConversion;
    QString lblBatch;
    QString BatchElapsed;
    QString BatchLeft;
    QString TimeUnknown;
    QString Bytes;
};

// 2 strings, section "About" of a language file.
struct TAboutModuleStrings {
    QString Caption;
    QString Donation;
};

// 2 strings, section "ToolsInfo" of a language file.
struct TToolsInfoModuleStrings {
    QString Caption;
    QString actClose;
};

// 12 strings, section "CheckUpdate" of a language file.
struct TCheckUpdateModuleStrings {
    QString Caption;
    QString actClose;
    QString lblUserVersion;
    QString lblLatestVersion;
    QString CheckNow;
    QString NoUpdates;
    QString UpdatesAvailable;
    QString CheckingUpdates;
    QString ConnectionFailed;
    QString GoToDownloadPage;
    QString btnDownload;
    QString CannotCheck;
};

class TAppStrings
{
public:
    TAppStrings(); // English texts (SetEN)

    TMainModuleStrings Main;
    TErrorsModuleStrings Errors;
    TFileInfoModuleStrings FileInfo;
    TOptionsModuleStrings Options;
    TProgressModuleStrings Progress;
    TAboutModuleStrings About;
    TToolsInfoModuleStrings ToolsInfo;
    TCheckUpdateModuleStrings CheckUpdate;
    QString LanguageName;

    // Every string to its English text, LanguageName to "English".
    void SetEN();
    // Overlays the strings with the values of a language file (full path). A missing file changes
    // nothing; strings the file lacks keep their current text, so a switch calls SetEN first.
    void LoadFromFile(const QString &fName);
};

// One string of the tables: where it lives in TAppStrings and in a language file.
struct TStringEntry {
    QString Module;    // field of TAppStrings: "Main", "Errors", ...
    QString Section;   // language-file section: "MAIN", "Errors", ...
    QString Id;        // string ID, the field's name in the module record
    QString Key;       // key in the language file (equals Id except "chKeepFileDates", "KeepFileDates")
    bool ReadFromFile; // false for actClose of ToolsInfo and CheckUpdate, copied from Errors
    QString English;   // the built-in text
    QString &(*Field)(TAppStrings &);

    const QString &value(const TAppStrings &strings) const { return Field(const_cast<TAppStrings &>(strings)); }
};

// Every string of every module, modules in the order Main, Errors, FileInfo, Options, Progress, About,
// ToolsInfo, CheckUpdate and fields in declaration order; LanguageName is not part of it.
const QList<TStringEntry> &allStringEntries();

// The language-file section that holds LanguageName and the language's own name.
inline constexpr char16_t kLangInfoSection[] = u"INFO";
inline constexpr char16_t kLangNameInEnglishKey[] = u"LangName_InEnglish";
inline constexpr char16_t kLangNameNativeKey[] = u"LangName_Native";

// Makes a message of a string: "\n" becomes a line break, "\t" a tab, then the first "%s" is
// replaced by first and the next "%s" after it by second. Text inserted for the first placeholder
// is never searched for the second, so a value holding "%s" stays as it is.
QString FormatLangStr(const QString &tmpl, const QString &first = {}, const QString &second = {});
