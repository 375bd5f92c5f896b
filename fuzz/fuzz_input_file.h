// The fuzz input as a file, for the readers that take a file name: a file in memory reached through /proc.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

class FuzzInputFile
{
public:
    FuzzInputFile()
        : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        if (m_fd < 0)
            std::abort();
        m_path = QStringLiteral("/proc/self/fd/") + QString::number(m_fd);
    }
    FuzzInputFile(const FuzzInputFile &) = delete;
    FuzzInputFile &operator=(const FuzzInputFile &) = delete;
    ~FuzzInputFile() { ::close(m_fd); }

    // Replaces the file's contents; the name stays the same.
    const QString &write(const uint8_t *data, size_t size)
    {
        if (::ftruncate(m_fd, 0) != 0 || (size && ::pwrite(m_fd, data, size, 0) != ssize_t(size)))
            std::abort();
        return m_path;
    }

private:
    int m_fd;
    QString m_path;
};
