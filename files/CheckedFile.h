#pragma once

#include "files/Folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace Files {

/// The message that refuses to write through the symbolic link at path, naming it.
QString linkRefused(const QString& path);

/// One file written and checked, the way every file of the program is replaced: made
/// under a new temporary name beside path (temporaryNames()) with the permission bits
/// mode, every write checked, synced to disk, renamed over path and only then closed, so
/// that it carries the writing mark until it has its own name; the folder is then
/// synced so that the new name lasts. The folder is opened once: every step after is
/// done in it through its descriptor. A symbolic link at path is refused, never written
/// through, and so is anything else that is no regular file (a folder, a FIFO), which the
/// message names with what it is. Any failure before the rename leaves the file that stood at path
/// as it was, and the temporary file is removed; a folder that cannot be synced after it is
/// reported.
class CheckedFile
{
public:
    CheckedFile(const QString& path, unsigned mode);
    /// The file name in a folder the caller holds already.
    CheckedFile(const Folder& folder, const QString& name, unsigned mode);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    /// Writes all of bytes; false once anything failed (later writes do nothing).
    bool write(QByteArrayView bytes);
    /// Puts the file named from in the place of the file named to, both in the folder
    /// held by the descriptor folder; "" when done, else why not.
    using Replace =
        std::function<QString(int folder, const QByteArray& from, const QByteArray& to)>;
    /// Syncs, renames the file into place and closes it. Returns false and sets error
    /// to the system's own reason when any step, or an earlier write, failed. A caller
    /// that must look at the file it replaces at the last moment gives replace, which
    /// renames instead; what it leaves under the temporary name when it fails is removed,
    /// unless it called leaveTemporaryName().
    bool commit(QString& error, const Replace& replace = {});
    /// The reason of the first failure, "" while there is none.
    const QString& error() const { return m_error; }
    /// The temporary file, for messages and tests.
    QString temporaryPath() const;
    /// The temporary file's name in its folder.
    QString temporaryName() const;
    /// The folder the file is written in, held since the file was made.
    const Folder& folder() const { return m_folder; }
    /// Gives the file this owner and group (those of the file it replaces). False with
    /// errno set when the system refuses; commit() is then the caller's choice.
    bool setOwner(unsigned owner, unsigned group);
    /// The temporary name no longer holds this writer's file (a replace swapped another
    /// file there): nothing removes what stands under it.
    void leaveTemporaryName() { m_temp.clear(); }

private:
    void create(unsigned mode);
    bool fail(int err);
    /// Removes the temporary file, then closes it.
    void discard();

    QString m_path;
    Folder m_folder;
    QByteArray m_name;
    QByteArray m_temp; ///< the temporary name in m_folder
    int m_fd = -1;
    QString m_error;
};

/// Writes bytes to path through a CheckedFile with the permission bits mode.
bool writeChecked(const QString& path, QByteArrayView bytes, unsigned mode, QString& error);

/// Syncs the folder to disk, so that a name just given to a file there (a rename that
/// replaced a file) survives a power failure. 0, or the system's error number when the
/// folder could not be opened or synced.
int syncFolder(const QString& folder);
/// The message for a folder that syncFolder() could not sync (err its error number).
QString folderNotSynced(const QString& folder, int err);

/// Test hooks: make the writer fail as a full disk does, where no full disk can be had.
namespace Faults {
/// The write after `writes` successful ones fails with err; a negative count ends it.
void failWriteAfter(int writes, int err);
/// The final sync to disk fails with err; 0 ends it.
void failSync(int err);
/// The next syncFolder() fails with err when it opens the folder, or when it syncs it;
/// 0 ends it.
void failFolderOpen(int err);
void failFolderSync(int err);
/// Runs hook with the temporary file's path just before a CheckedFile renames it into
/// place: a test stops the writer there, or races it; an empty hook ends it.
void beforeRename(std::function<void(const QString&)> hook);
} // namespace Faults

} // namespace Files
