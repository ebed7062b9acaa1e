#pragma once

#include "files/CopyMode.h"
#include "files/PlainFile.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace Files {

/// Why a file operation failed: the system's error number (0 when the caller's own
/// reader ended it) and the text to show, which names the file when it is no plain
/// file.
struct FileFailure
{
    int error = 0;
    QString text;

    static FileFailure of(int err) { return {err, systemText(err)}; }
};

/// Hands the bytes of a copy to put from the first on; false when reading failed (the
/// reader keeps why) or when put refused a block.
using CopyFill = std::function<bool(const std::function<bool(QByteArrayView block)>& put)>;

/// Makes a new file at target, replacing what stands there, fills it with what fill
/// hands over and syncs it to disk. The new file has the permission bits mode from its
/// first byte: a copy of the database is never more open than the database. It
/// carries the writing mark while it is written, and after that as long as the caller
/// keeps it open in held (when given). A partly written target is removed while it
/// still carries the mark. With made given, target is only the start of the name: the
/// file takes a new name of its own (target and six letters or digits, see
/// createMarked()), nothing is replaced, and made tells the name.
bool writeCopy(const QString& target, unsigned mode, const CopyFill& fill, FileFailure& failure,
               PlainFile* held = nullptr, QString* made = nullptr);
/// Copies everything readable from source (read from its start) into a new file at
/// target, as writeCopy() makes it. Only for a file no connection of this process
/// has open: the descriptor is the caller's.
bool copyInto(int source, const QString& target, unsigned mode, FileFailure& failure,
              PlainFile* held = nullptr, QString* made = nullptr);

/// Renames from to to, replacing what stands there; the system's error number, 0 when
/// done.
int renameFile(const QString& from, const QString& to);
/// Gives the file at from a second name to, never over anything; the system's error
/// number, 0 when done.
int linkFile(const QString& from, const QString& to);
/// What moveNoReplace() gives when to would hold another file than the one moved.
inline constexpr int kNotTheFileMoved = -1;
/// Gives the file moved, which stands at from, the name to instead, never over anything:
/// a second name, checked to lead to moved (another file put under from meanwhile is
/// never kept there), then from removed while it still holds moved. 0 when done, else
/// the system's error number (EEXIST for a name taken) or kNotTheFileMoved. Where the
/// file system has no hard links (some network shares), from is renamed unless to
/// exists, and to looked at again: kNotTheFileMoved when it then holds another file.
int moveNoReplace(const QString& from, const QString& to, const FileIdentity& moved);
/// Deletes what stands at path; nothing standing there is no failure. The system's
/// error number when it stays (a folder, a file that may not be deleted), else 0.
int removeEntry(const QString& path);
/// Deletes what stands at path unless it is a folder (a file, a link, a FIFO); nothing
/// standing there is no failure. The system's error number when it stays, else 0.
int removeUnlessFolder(const QString& path);
/// This process may write the file or folder at path; the system's error number when
/// it may not, else 0.
int writeAccess(const QString& path);
/// What stands under path itself (a link not followed): its type bits, 0 when nothing.
unsigned typeAt(const QString& path);

} // namespace Files
