#pragma once

#include "files/PlainFile.h"

#include <QString>

#include <sys/types.h>

namespace Files {

/// Bytes of a file that a lock covers, from start on; a length of 0 reaches past any end.
struct LockRange
{
    off_t start = 0;
    off_t length = 0;
};

/// Whose locks a look at a file meets.
enum class LockSeen
{
    /// Other processes' only: this process's locks never stand in its own way.
    ByOtherProcesses,
    /// Every lock but those held through the look's own open of the file: this process's
    /// too, held through another descriptor (the engine's, say).
    ByOtherOpens
};

/// What a look at the locks on a file found.
struct LockHolder
{
    /// The system could look (a file system without locks cannot).
    bool known = false;
    /// A lock that keeps a write lock off the bytes looked at is held.
    bool held = false;
    /// The process that holds it; -1 for a lock held by an open of the file (its
    /// descriptors, in whichever process) rather than by a process.
    pid_t pid = 0;
};

/// The one look at who holds a lock on range of the file open at fd: "another process
/// holds this lock" for every lock the program looks at (the presence lock of a
/// database, the engine's lock bytes, the lock files).
LockHolder lockHolder(int fd, LockSeen seen, LockRange range = {});

/// Whether a take of a lock waits for another's to end.
enum class LockWait
{
    Wait,
    DontWait
};
/// Takes a lock of type (F_RDLCK, F_WRLCK) on range of the file open at fd, held by fd's
/// open of the file until it is closed, and so seen by every other open, this process's
/// included. False with errno set when another holds a lock in its way (without
/// waiting), or when the file system cannot lock.
bool takeOpenLock(int fd, short type, LockRange range, LockWait wait);

/// Takes the lock on the whole file or folder open at fd that the program's instances
/// take on a lock file or a folder, without waiting: 0, else the system's error
/// (EWOULDBLOCK while another holds it).
int tryLockWhole(int fd);

/// The one open of a lock file: the file that stands at path for reading and writing,
/// else for reading only (a lock needs no more); none standing, a new one (O_EXCL, with
/// the permissions copies of the file at model take, see modeOfCopies()), and made then
/// says so. Through the checked open: no link followed (refused with ELOOP), never
/// waiting, anything that is no regular file refused (notPlain()). Not open, with the
/// system's reason, when it cannot be had (a full disk, no permission).
PlainFile openLockFile(const QString& path, const QString& model, bool* made = nullptr);

/// What a look at a lock file found. An answer that cannot be had is no "no": a file that
/// cannot be looked at counts as held by others.
struct LockQuery
{
    /// Another holds a lock on it, or whether one does cannot be told (refused says why).
    bool others = false;
    /// Why the file could not be looked at (it is no regular file, a link, it cannot be
    /// read, the system cannot say who locks it), naming it; "" when it could, or when
    /// there is none.
    QString refused;
};

/// Why whether another holds a lock on a file cannot be told; reason names the file and
/// what kept it from being looked at.
QString holdersUntold(const QString& reason);

/// Looks through the open at fd whether another holds a lock on the file, seen as
/// lockHolder() sees it; path names the file when the system cannot say.
LockQuery othersLock(int fd, LockSeen seen, const QString& path);

/// What a lock file that did not open (file as the open left it) tells: held by no one
/// when nothing stands at its name, else held as far as anyone can tell, and why.
LockQuery othersLock(const PlainFile& file);

/// Looks whether another process holds a lock on the file at path, opened through the
/// checked open (read-only, never waiting, no link). A missing file is held by no one.
/// This process must not hold the file open elsewhere: closing the look's descriptor
/// would drop this process's own locks on it, and a lock of another open of it here
/// (takeOpenLock()) counts as another's.
LockQuery othersLock(const QString& path);

} // namespace Files
