// The MediaInfo library, loaded at run time: one module per process, a handle per analysed file.
#pragma once

#include <QString>

#include <memory>

struct MediaInfoFunctions;

// One opened media file. Every value is copied out at once: the library reuses its buffer per call.
// A handle belongs to one thread at a time; handles in different threads are independent.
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

private:
    const MediaInfoFunctions *m_functions = nullptr;
    void *m_handle = nullptr;
    bool m_open = false;
};
