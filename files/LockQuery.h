#pragma once

#include <QString>

namespace Files {

/// Another process holds a lock on some part of the file open at fd (locks of this
/// process never conflict).
bool othersHoldLock(int fd);

/// What a look at a lock file found.
struct LockQuery
{
    /// Another process holds a lock on it.
    bool others = false;
    /// Why the file could not be looked at (it is no regular file, a link), naming it;
    /// "" when it could, or when there is none.
    QString refused;
};

/// Looks whether another process holds a lock on the file at path, opened through the
/// checked open (read-only, never waiting, no link). A missing file is held by no one.
/// This process must not hold the file open elsewhere: closing the look's descriptor
/// would drop this process's locks on it.
LockQuery othersLock(const QString& path);

} // namespace Files
