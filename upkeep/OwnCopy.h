#pragma once

// The copy a routine writes before it puts it in place: under a name of its own, made
// exclusively, marked as being written, and checked to be the file written here before
// anything is done with it.

#include "files/FileCopy.h"
#include "files/PlainFile.h"
#include "upkeep/EngineHold.h"
#include "upkeep/UpkeepFiles.h"

#include <QString>

namespace Upkeep {

class OwnCopy
{
public:
    explicit OwnCopy(const Context& context) : m_context(context) {}
    ~OwnCopy() { drop(); }
    OwnCopy(const OwnCopy&) = delete;
    OwnCopy& operator=(const OwnCopy&) = delete;

    /// Writes the copy under a new name, stem and six letters or digits, never over
    /// anything (Files::writeCopy): fill hands over its bytes, and it has the
    /// permission bits mode from its first byte and the group of the file at model.
    /// False with error.
    bool write(const QString& stem, unsigned mode, const QString& model,
               const Files::CopyFill& fill, FileError& error);
    /// The same with the bytes of the file open at source, read from its start.
    bool writeFrom(int source, const QString& stem, unsigned mode, const QString& model,
                   FileError& error);
    /// The same with the database that db has open, read through the engine's own
    /// descriptor (copyDatabase).
    bool writeFrom(Database& db, const QString& stem, unsigned mode, const QString& model,
                   FileError& error);
    /// The same with an empty file, which fillNewDatabase then makes a database of.
    bool writeEmpty(const QString& stem, unsigned mode, const QString& model, FileError& error);

    /// Makes the program's empty database of the copy written by writeEmpty()
    /// (fillNewDatabase): once the engine has the file open and locked, before anything
    /// is written, the file it holds is checked to be the copy written here. False when
    /// it is another (nothing was written into it). Throws DbException.
    bool fillEmpty(const QString& password);

    const QString& name() const { return m_name; }
    /// The file written here.
    Files::FileIdentity identity() const { return m_mark.identity(); }
    /// Opens the copy through the engine and takes its lock (EngineHold). Throws
    /// DbException.
    void hold();
    Database& db() { return m_hold.db(); }
    /// The copy's name still holds the file written here and, while the engine holds
    /// the copy, the engine's connection opened that very file: anything put under
    /// the name meanwhile is another's, never checked, put in place or removed.
    bool own() const;
    /// Not own() because another file stands under the copy's name, or the engine holds
    /// another (a copy removed meanwhile is not taken).
    bool taken() const;
    /// "[58] " and message id (its "%1" the copy's name): the file under the copy's
    /// name is not the one written here; then, on a line of its own, where the copy
    /// written here stands when an exchange gave it another name.
    QString notOwnLine(int id) const;
    /// What became of putting the copy in place.
    enum class Placing
    {
        Done,     ///< target holds the file written here
        NotOwn,   ///< the copy's name no longer held it: nothing was renamed
        Failed,   ///< the rename failed, with the system's error
        Exchanged ///< target holds another file now (exchanged())
    };
    /// Gives the copy the name target, replacing what stands there, while the copy's
    /// name still holds the file written here (own()); then looks at what target holds.
    /// A rename by name puts in place whatever holds the name at that moment, and in a
    /// folder others may write, another program can exchange it with a file of its own
    /// between the check and the rename: that is never taken for done.
    Placing putInPlace(const QString& target, FileError& error);
    /// After Exchanged: [58] with what stands at target now (its owner, that it is not
    /// the copy written here, that another program exchanged it), and on a line of its
    /// own where the copy written here stands, if a name still leads to it.
    FileError exchanged(const QString& target) const;
    /// Gives the copy the name target instead of its own, never over anything
    /// (Files::moveNoReplace): the system's error number (EEXIST for a name taken), 0
    /// when done, kExchanged when target would hold another file (exchanged() says what).
    int linkAs(const QString& target);
    static constexpr int kExchanged = Files::kNotTheFileMoved;
    /// Lets go of the copy once it has its new name: the engine's hold first, then its
    /// journal and lock files, then the mark (closing it before would drop the engine's
    /// locks on the file).
    void release();
    /// Removes the copy, only while its name still holds the file written here, with
    /// its journal and lock files. Nothing when it was released or never written.
    void drop();

private:
    bool made(bool written, const QString& model, const Files::FileFailure& failure,
              FileError& error);
    void forgetEngineFiles();

    Context m_context;
    QString m_name;
    Files::PlainFile m_mark;
    EngineHold m_hold;
};

} // namespace Upkeep
