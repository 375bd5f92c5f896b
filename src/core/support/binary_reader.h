// Bounds-checked random access to a file's bytes, for the executable-header readers.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Files up to the limit are held in memory whole; larger ones are read through the open file, so that a
// header peek at a huge file never allocates its size. Every read names an offset and a length and either
// yields exactly that many bytes or fails; nothing outside the file is ever touched.
class BinaryReader
{
public:
    static constexpr qint64 kWholeFileLimit = 104857600; // 100 MiB

    BinaryReader() = default;
    BinaryReader(const BinaryReader &) = delete;
    BinaryReader &operator=(const BinaryReader &) = delete;

    bool open(const QString &fileName, qint64 wholeFileLimit = kWholeFileLimit);
    void close();
    bool isOpen() const { return m_open; }
    qint64 size() const { return m_size; }
    bool inMemory() const { return m_inMemory; }
    QString errorString() const { return m_error; }

    bool contains(qint64 offset, qint64 length) const;
    bool read(qint64 offset, qint64 length, QByteArray &out);
    bool readU16(qint64 offset, quint16 &value, bool bigEndian = false);
    bool readU32(qint64 offset, quint32 &value, bool bigEndian = false);
    bool readU64(qint64 offset, quint64 &value, bool bigEndian = false);

private:
    QFile m_file;
    QByteArray m_data;
    qint64 m_size = 0;
    bool m_open = false;
    bool m_inMemory = false;
    QString m_error;
};

// Little- and big-endian reads from a byte array; false when the bytes are not all there.
bool bytesU16(const QByteArray &data, qint64 offset, quint16 &value, bool bigEndian = false);
bool bytesU32(const QByteArray &data, qint64 offset, quint32 &value, bool bigEndian = false);
bool bytesU64(const QByteArray &data, qint64 offset, quint64 &value, bool bigEndian = false);

// Reads from the device's position to its end, but never more than `limit` bytes. Unlike
// QIODevice::read(limit), which sets the whole limit aside first, it takes memory as the bytes come.
QByteArray ReadAtMost(QIODevice &device, qint64 limit);
