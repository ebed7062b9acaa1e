#pragma once

#include "files/PlainFile.h"
#include "upkeep/DatabaseUpkeep.h"

#include <QString>

namespace Upkeep {

/// Held by a routine that writes the program folder's temporary file: two instances
/// of the program never work on Vamoris.$$1 at the same time. Taken before the
/// temporary file is touched; its file is removed again when it is released, so a
/// finished routine leaves nothing behind.
class UpkeepLock
{
public:
    /// The lock of the context's program folder, for a routine on its database.
    explicit UpkeepLock(const Context& context);
    UpkeepLock(const UpkeepLock&) = delete;
    UpkeepLock& operator=(const UpkeepLock&) = delete;
    ~UpkeepLock();

    /// False when another instance holds it, when something that is no plain file
    /// stands under its name (refused() then names it), or when its file cannot be had
    /// or locked at all (a full disk, too many open files, no permission, a file system
    /// without locks): then nothing is taken, and refusalLine() gives the reason.
    bool take();
    /// "[n] <file> is <what>" when take() met no plain file; "" otherwise.
    const QString& refused() const { return m_refused; }
    /// After a take() that failed: it failed because another instance holds the lock.
    bool heldByAnother() const { return m_refused.isEmpty() && m_failed.isEmpty(); }
    /// Why take() failed, as the routines say it: another instance is working, what
    /// stands under the lock's name, or "[n] <file>: <the system's reason>".
    QString refusalLine() const;

private:
    QString m_path;
    QString m_database;
    Files::PlainFile m_file;
    QString m_name;
    QString m_refused;
    QString m_failed;
};

} // namespace Upkeep
