#include "core/support/crc32.h"

#include <QFile>
#include <QFileInfo>
#include <zlib.h>

using namespace Qt::StringLiterals;

std::optional<quint32> GetFileCrc32(const QString &fileName)
{
    constexpr qint64 BlockSize = 102400;
    // A plain read-only open takes no lock on Linux, so writers and other readers are not disturbed.
    // Only regular files: opening a pipe or a device could wait for ever or never end.
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), BlockSize);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(n));
    }
    return quint32(crc);
}

QString Crc32ToStr(quint32 crc)
{
    return u'$' + QString::number(crc, 16).toUpper().rightJustified(8, u'0');
}
