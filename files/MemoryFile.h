#pragma once

#include <QByteArrayView>
#include <QString>

namespace Files {

/// Bytes as a file of memory of this process, for a reader that takes only a file name
/// (QSettings): the bytes already read through the checked open are read again from
/// memory, never from the file they came from. Each has a name and a time stamp no file
/// of memory had before in this process, so that a reader that keeps what it read of a
/// name while its size and time stamp stay never mistakes it for an earlier one.
class MemoryFile
{
public:
    /// Not open when the system has no file of memory to give.
    explicit MemoryFile(QByteArrayView bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    /// The name the file is read by while this object lives.
    QString path() const;

private:
    int m_fd = -1;
};

} // namespace Files
