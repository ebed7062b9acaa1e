#pragma once

#include "files/FileIdentity.h"
#include "files/Folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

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
    /// Syncs, renames the file into place and closes it. Returns false and sets error
    /// to the system's own reason when any step, or an earlier write, failed; a close
    /// after the rename is no such step (the sync before it saw every byte to disk).
    bool commit(QString& error);

    /// What became of the version of the file a commitOver() was to replace.
    enum class Outcome
    {
        Done,
        /// Another program saved a file in its place meanwhile: that file stands as that
        /// program saved it, and the caller may read it again.
        SavedMeanwhile,
        /// Another program deleted the file meanwhile: nothing stands in its place, and
        /// the caller may read again (and find no file).
        DeletedMeanwhile,
        /// Another program's save was swapped out and could not be swapped back: it is
        /// kept beside under a name of its own (keptAside()), this file is in place, and
        /// error says why the swap back failed.
        KeptAside,
        /// Another failure, said in error.
        Failed
    };
    /// The moments of commitOver() that no test can hit from outside: just before it
    /// looks whether the file in place is still the version read, between that look and
    /// the swap, and just after the swap.
    enum class Step
    {
        BeforeLook,
        AfterLook,
        Swapped
    };
    /// Commits over the version read of the file at the place (nothing: no file was
    /// there), and over no other: a program that saved the file since (an editor: read,
    /// write anew, rename) would lose its text. The place is looked at just before the
    /// rename; the rename swaps the two names, so what it replaced is at hand, and goes
    /// back at once should it be such a save after all, made between the look and the
    /// swap. Nothing under either name is removed but the version read. Another program's
    /// file that cannot be swapped back is kept under a name of its own, one the start's
    /// clean-up never takes: "<name>.saved-by-another-program-<date>-<time>"; when no
    /// such name can be given either it goes back in the file's place, over this file,
    /// rather than stay under the temporary name (SavedMeanwhile): renamed, or where no
    /// rename is had, its text written over this file's. Only when that fails too does
    /// it stay there, and error names it (Failed). After the swap back the temporary name
    /// is looked at again: removed only while it holds this file; a save made in the
    /// instant before the swap back, which the swap brought out, is the newest and goes
    /// back in place by another swap, and the save before it, brought out in turn, is
    /// kept under a name of its own (keptAside()); where that swap fails the newest is
    /// kept so instead. Either left under the temporary name when no name can be given,
    /// and error says which is where (Failed). On a file system that cannot swap two
    /// names a plain rename replaces the file.
    Outcome commitOver(const std::optional<FileIdentity>& read, QString& error);
    /// The name in the folder under which commitOver() kept another program's save.
    const QString& keptAside() const { return m_keptAside; }
    /// A name by which a reader that takes only a name (QSettings) opens the file being
    /// written before its commit: the temporary name in the very folder held, through the
    /// held folder's descriptor, whatever stands at the folder's path now. "" with error
    /// set when the system offers no such name.
    QString pathThroughFolder(QString& error) const;
    /// The reason of the first failure, "" while there is none.
    const QString& error() const { return m_error; }
    /// The temporary file, for messages and tests.
    QString temporaryPath() const;
    /// The temporary file's name in its folder.
    QString temporaryName() const;
    /// The identity of the file written, from its descriptor; nothing once closed.
    std::optional<FileIdentity> identity() const;
    /// Gives the file this owner and group (those of the file it replaces). False with
    /// errno set when the system refuses; commit() is then the caller's choice.
    bool setOwner(unsigned owner, unsigned group);

private:
    void create(unsigned mode);
    /// The last steps of a commit, with rename putting the file in place ("" when done).
    bool finish(QString& error, const std::function<QString()>& rename);
    /// Renames over the version read only (see commitOver()); "" when done.
    QString replaceVersion(const std::optional<FileIdentity>& read);
    /// The temporary name holds this file still, or nothing (then it is no longer this
    /// writer's to remove).
    bool ownOrNothingHeld();
    /// After a swap back brought out another save: puts it in place, keeps what is left
    /// (see commitOver()); the message.
    QString newestSaveSwappedBack();
    bool fail(int err);
    /// Removes the temporary file, then closes it.
    void discard();

    QString m_path;
    Folder m_folder;
    QByteArray m_name;
    QByteArray m_temp; ///< the temporary name in m_folder
    int m_fd = -1;
    QString m_error;
    Outcome m_outcome = Outcome::Failed;
    QString m_keptAside;
};

/// Writes bytes to path through a CheckedFile with the permission bits mode.
bool writeChecked(const QString& path, QByteArrayView bytes, unsigned mode, QString& error);

/// Syncs the folder to disk, so that a name just given to a file there (a rename that
/// replaced a file) survives a power failure. 0, or the system's error number when the
/// folder could not be opened or synced.
int syncFolder(const QString& folder);
/// The message for a folder that syncFolder() could not sync (err its error number).
QString folderNotSynced(const QString& folder, int err);

/// One write(2) of the program's own file code (a checked file, a copy): fails as
/// Faults::failWriteAfter() says, or goes where Faults::writeThrough() sends it.
ssize_t checkedWrite(int fd, const char* data, size_t size);

} // namespace Files
