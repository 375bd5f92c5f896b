/*
 * Bounds-checked byte access to a file. open decides once whether the bytes live in m_data or are
 * read on demand through m_file. contains and read check every range against m_size first, and the
 * fixed-width readers fetch exactly 2, 4 or 8 bytes through read and decode them with the shared
 * bytesU helpers. open calls close first, so one reader can be reopened on another file.
 */
#include "core/support/binary_reader.h"

namespace {
// Written as length <= size - offset rather than offset + length <= size, so a huge length cannot
// overflow; e.g. size 10, offset 8: length 2 passes, length 3 fails.
bool inRange(qint64 size, qint64 offset, qint64 length)
{
    return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

quint64 decode(const char *p, int n, bool bigEndian)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i) {
        // Bytes are always assembled most significant first, so little-endian takes the last byte
        // first: bytes 01 02 give 0x0201, big-endian gives 0x0102.
        const int index = bigEndian ? i : n - 1 - i;
        v = (v << 8) | static_cast<quint8>(p[index]);
    }
    return v;
}

template <typename T> bool bytesValue(const QByteArray &data, qint64 offset, T &value, bool bigEndian)
{
    constexpr int n = sizeof(T);
    if (!inRange(data.size(), offset, n))
        return false;
    value = static_cast<T>(decode(data.constData() + offset, n, bigEndian));
    return true;
}
} // namespace

bool BinaryReader::open(const QString &fileName, qint64 wholeFileLimit)
{
    close();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    // With a limit of 0, any non-empty file stays on disk; only an empty file is then read into
    // memory.
    if (m_size <= wholeFileLimit) {
        m_data = m_file.readAll();
        // Once its bytes are in memory the file is closed, so later reads never touch it.
        m_file.close();
        // A file that shrank or grew while it was read: trust what was actually read.
        m_size = m_data.size();
        m_inMemory = true;
    }
    m_open = true;
    return true;
}

void BinaryReader::close()
{
    if (m_file.isOpen())
        m_file.close();
    m_data.clear();
    // squeeze also releases the capacity of a file of up to the whole-file limit, not only its
    // contents.
    m_data.squeeze();
    m_size = 0;
    m_open = false;
    m_inMemory = false;
}

bool BinaryReader::contains(qint64 offset, qint64 length) const
{
    return m_open && inRange(m_size, offset, length);
}

bool BinaryReader::read(qint64 offset, qint64 length, QByteArray &out)
{
    // Cleared first, so a rejected range or a failed seek leaves out empty; a short read returns
    // false with the bytes that did arrive.
    out.clear();
    if (!contains(offset, length))
        return false;
    if (m_inMemory) {
        // mid yields exactly length bytes, because contains already proved the range lies within
        // m_size, which equals m_data.size() here.
        out = m_data.mid(offset, length);
        return true;
    }
    if (!m_file.seek(offset))
        return false;
    out = m_file.read(length);
    // A file that shrank since open yields fewer bytes, and the exact-length test turns that into
    // a failure.
    return out.size() == length;
}

bool BinaryReader::readU16(qint64 offset, quint16 &value, bool bigEndian)
{
    QByteArray b;
    // The value is decoded from offset 0 of the fetched bytes, which read has already guaranteed
    // to be all there.
    return read(offset, 2, b) && bytesU16(b, 0, value, bigEndian);
}

bool BinaryReader::readU32(qint64 offset, quint32 &value, bool bigEndian)
{
    QByteArray b;
    return read(offset, 4, b) && bytesU32(b, 0, value, bigEndian);
}

bool BinaryReader::readU64(qint64 offset, quint64 &value, bool bigEndian)
{
    QByteArray b;
    return read(offset, 8, b) && bytesU64(b, 0, value, bigEndian);
}

bool bytesU16(const QByteArray &data, qint64 offset, quint16 &value, bool bigEndian)
{
    return bytesValue(data, offset, value, bigEndian);
}

bool bytesU32(const QByteArray &data, qint64 offset, quint32 &value, bool bigEndian)
{
    return bytesValue(data, offset, value, bigEndian);
}

bool bytesU64(const QByteArray &data, qint64 offset, quint64 &value, bool bigEndian)
{
    return bytesValue(data, offset, value, bigEndian);
}

QByteArray ReadAtMost(QIODevice &device, qint64 limit)
{
    QByteArray data;
    char chunk[65536];
    // Each pass asks for at most one 64 KiB chunk or what is left of the limit; e.g. a limit of
    // 100000 reads 65536 and then 34464.
    while (data.size() < limit) {
        const qint64 n = device.read(chunk, qMin<qint64>(sizeof chunk, limit - data.size()));
        // 0 means the end of the device or no data for now, and a negative value means an error;
        // either ends the loop with what was gathered.
        if (n <= 0)
            break;
        data.append(chunk, qsizetype(n));
    }
    return data;
}
