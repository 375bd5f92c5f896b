// Output files that appear whole or not at all: the encoder writes to a temporary name beside the final
// one, and the finished file is moved into place in one step.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The longest file name (one path component) that Linux file systems take, in bytes.
inline constexpr int MaxFileNameBytes = 255;

// `text` cut at a character boundary so that its UTF-8 form has at most `maxBytes` bytes.
QString FitToUtf8Bytes(const QString &text, int maxBytes);

// The name with the stem of its file-name part shortened so that the file name fits MaxFileNameBytes;
// the folder and the extension stay as they are.
QString FitFileNameToLimit(const QString &fileName);

// The marker in every temporary output name; a file that carries it is never a finished output.
inline constexpr char TempOutputMarker[] = ".halvex-part-";
// Beside a temporary output: the folder of the chunks it is joined from; it goes with the file.
inline const QString ChunkFolderSuffix = QStringLiteral(".chunks");
bool IsTempOutputName(const QString &fileName);

// A lock that this process holds on a temporary output while it is written: the file is then never taken
// for a killed run's leftover. The system drops it when the process ends, however it ends.
class TOutputLock
{
public:
    explicit TOutputLock(int fd = -1)
        : m_fd(fd)
    {}
    ~TOutputLock();
    TOutputLock(const TOutputLock &) = delete;
    TOutputLock &operator=(const TOutputLock &) = delete;
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Creates an empty file beside `finalName` under a new temporary name that keeps the extension (the
// encoder picks the container by it) and has a bounded length. Returns the name; empty (with `error`
// set) when no file can be made there. With `lock`, the file is locked from the moment it exists, and the
// lock goes to `lock`.
QString CreateTempOutput(const QString &finalName, QString *error = nullptr,
                         std::unique_ptr<TOutputLock> *lock = nullptr);

// Removes the temporary outputs in `folder` that no living process holds (what a killed run left), and
// returns their names. A file locked by another running batch, or younger than a second, is left alone.
QStringList RemoveStaleTempOutputs(const QString &folder);

struct TPlaceResult {
    bool Ok = false;
    QString FinalName;    // where the file is now
    bool Renamed = false; // another file had taken the name meanwhile; the next free name was used
    QString Error;        // the system's reason when Ok is false
};

// Moves the finished `tempName` to `finalName`. With `replace` an existing file there is replaced in one
// step; otherwise a file that appeared there is never replaced and the next free unique name is taken.
TPlaceResult PlaceOutput(const QString &tempName, const QString &finalName, bool replace);

// Writes `bytes` to `fileName` whole or not at all (an old file stays until the new one is complete).
// Empty on success, else the system's reason ("No space left on device").
QString WriteFileWhole(const QString &fileName, const QByteArray &bytes);
