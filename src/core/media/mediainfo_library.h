// The MediaInfo library, loaded at run time: one module per process, a handle per analysed file.
#pragma once

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

struct MediaInfoFunctions;

// One opened media file. Every value is copied out at once: the library reuses its buffer per call.
// A handle belongs to one thread at a time; handles in different threads are independent.
// The library's own version ("23.04" from "MediaInfoLib - v23.04"); empty when it cannot be loaded.
QString GetMediaInfoVersion(const QString &libraryPath);

class MediaInfoHandle
{
public:
    // Loads the library at `libraryPath` (once per process and path) and creates a handle; invalid when
    // the library cannot be loaded.
    explicit MediaInfoHandle(const QString &libraryPath);
    ~MediaInfoHandle();
    MediaInfoHandle(const MediaInfoHandle &) = delete;
    MediaInfoHandle &operator=(const MediaInfoHandle &) = delete;

    bool isValid() const;
    bool open(const QString &fileName);
    void close();
    QString inform();
    // kind: 0 general, 1 video, 2 audio, 3 text, 4 other, 5 image, 6 menu; the value as text, by key name.
    QString get(int kind, int streamNumber, const QString &key);
    // The chapter entries of the first menu that has any, as the library names them: the start
    // ("00:01:02.500") and the title (sometimes behind a language: "en:Intro").
    QList<QPair<QString, QString>> chapterEntries();

private:
    const MediaInfoFunctions *m_functions = nullptr;
    // The library turns wide names into bytes by the C locale; a name it cannot encode is reached
    // through an open descriptor instead.
    std::unique_ptr<QFile> m_aliasFile;
    QString m_alias;
    QString m_fileName;
    void *m_handle = nullptr;
    bool m_open = false;
};
