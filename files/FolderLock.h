#pragma once

#include "files/Folder.h"

namespace Files {

/// A lock on a folder held, for one writer at a time among the program's instances: it
/// needs no file of its own, so it is had on a full disk too. Ends with the object.
class FolderLock
{
public:
    explicit FolderLock(const Folder& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    /// Takes the lock when no one holds it: 0, else the system's error (EWOULDBLOCK while
    /// another holds it).
    int tryTake() const;
    /// Tries again for up to milliseconds while another holds it: 0 once the lock is had,
    /// else the system's error (EWOULDBLOCK when the other did not let go in time).
    int waitFor(int milliseconds) const;

private:
    int m_fd = -1;
    int m_openError = 0;
};

} // namespace Files
