/*
 * Writes a routine's new file under a fresh name of its own and keeps the descriptor it was made
 * through open as the mark. Before each step, it checks through that descriptor that the name
 * still holds this file. The write methods end in made() or its equal, which gives the copy the
 * model's group and runs the written hook; fillEmpty() and hold() then bring in the engine.
 * putInPlace() or linkAs() gives the copy its final name; release() then lets go and keeps the
 * file, while drop(), also run by the destructor, removes it only while the name still leads to
 * it.
 */
#include "upkeep/OwnCopy.h"

#include "data/Schema.h"
#include "files/FileIdentity.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace Upkeep {

bool OwnCopy::made(bool written, const QString& model, const Files::FileFailure& failure,
                   FileError& error)
{
    // Only a failed write turns the failure into error. The group is set through the open
    // descriptor, so a file put under the name meanwhile is never touched.
    if (!written) {
        error = fileError(failure);
        return false;
    }
    Files::keepGroup(model, m_mark.fd());
    runCopyWrittenHook(m_name);
    return true;
}

bool OwnCopy::write(const QString& stem, unsigned mode, const QString& model,
                    const Files::CopyFill& fill, FileError& error)
{
    Files::FileFailure failure;
    return made(Files::writeCopy(stem, mode, fill, failure, &m_mark, &m_name), model, failure,
                error);
}

bool OwnCopy::writeFrom(int source, const QString& stem, unsigned mode, const QString& model,
                        FileError& error)
{
    Files::FileFailure failure;
    return made(Files::copyInto(source, stem, mode, failure, &m_mark, &m_name), model, failure,
                error);
}

bool OwnCopy::writeFrom(Database& db, const QString& stem, unsigned mode, const QString& model,
                        FileError& error)
{
    // copyDatabase fills error itself, so made() is not used here; the group and the hook follow
    // as they do there.
    if (!copyDatabase(db, stem, mode, error, &m_mark, &m_name))
        return false;
    Files::keepGroup(model, m_mark.fd());
    runCopyWrittenHook(m_name);
    return true;
}

bool OwnCopy::writeEmpty(const QString& stem, unsigned mode, const QString& model, FileError& error)
{
    return write(
        stem, mode, model, [](const auto&) { return true; }, error);
}

bool OwnCopy::fillEmpty(const QString& password)
{
    // The engine's locks on the file it opened, seen through the copy's own descriptor,
    // as own() sees them: another file exchanged under the copy's name is never written.
    return fillNewDatabase(m_name, password, false, [this] {
        // Run once the engine has opened and locked the file: the name must still lead to the
        // descriptor's file, and the engine's locks must sit on that same file.
        return Files::stillNamed(m_mark.fd(), m_name) && engineHolds(m_mark.fd());
    });
}

void OwnCopy::hold()
{
    m_hold.take(m_context, m_name, OpenMode::Shared);
}

bool OwnCopy::own() const
{
    // Before hold() there is no engine connection to compare, so only the name is checked.
    return m_mark.isOpen() && Files::stillNamed(m_mark.fd(), m_name) &&
           (!m_hold.held() || engineHolds(m_mark.fd()));
}

bool OwnCopy::taken() const
{
    // typeAt gives 0 when nothing stands under the name, so a copy removed meanwhile is not
    // counted as taken.
    return m_mark.isOpen() && Files::typeAt(m_name) != 0 && !own();
}

QString OwnCopy::notOwnLine(int id) const
{
    QString line = QStringLiteral("[%1] ").arg(runtimeNumber(EEXIST)) +
                   text(id, {{QStringLiteral("%1"), QDir::toNativeSeparators(m_name)}});
    // The system follows the open file through renames: found where an exchange put it.
    if (m_mark.isOpen() && !Files::stillNamed(m_mark.fd(), m_name)) {
        if (const std::optional<QString> written = Files::nameOf(m_mark.fd()))
            line +=
                kCrLf + text(1022, {{QStringLiteral("%1"), QDir::toNativeSeparators(*written)}});
    }
    return line;
}

OwnCopy::Placing OwnCopy::putInPlace(const QString& target, FileError& error)
{
    runBeforeRenameHook();
    if (!own())
        return Placing::NotOwn;
    runRenameGapHook();
    if (!renameOver(m_name, target, error))
        return Placing::Failed;
    // The target is read back by name after the rename. The mark's identity there means Done; any
    // other file, or none, means Exchanged.
    const std::optional<Files::FileIdentity> placed =
        Files::identityAt(AT_FDCWD, QFile::encodeName(target));
    return placed && placed->sameFile(identity()) ? Placing::Done : Placing::Exchanged;
}

FileError OwnCopy::exchanged(const QString& target) const
{
    const QString shown = QDir::toNativeSeparators(target);
    const QString copyName = QDir::toNativeSeparators(m_name);
    struct stat st = {};
    // lstat does not follow a link at target, so the owner named is the owner of that entry
    // itself. With nothing there, 1021 is used and no owner is given.
    const QString standing =
        ::lstat(QFile::encodeName(target).constData(), &st) == 0
            ? text(1020, {{QStringLiteral("%3"), copyName},
                          {QStringLiteral("%2"), Files::userName(st.st_uid)},
                          {QStringLiteral("%1"), shown}})
            : text(1021, {{QStringLiteral("%2"), copyName}, {QStringLiteral("%1"), shown}});
    // The system follows the open file through renames: found where the exchange put it.
    const std::optional<QString> written = Files::nameOf(m_mark.fd());
    return {runtimeNumber(EEXIST),
            standing + kCrLf +
                (written ? text(1022, {{QStringLiteral("%1"), QDir::toNativeSeparators(*written)}})
                         : text(1023))};
}

int OwnCopy::linkAs(const QString& target)
{
    return Files::moveNoReplace(m_name, target, identity());
}

void OwnCopy::forgetEngineFiles()
{
    // A copy never written or already let go has an empty name, and no journal or lock names are
    // built from it.
    if (m_name.isEmpty())
        return;
    killFile(m_name + QStringLiteral("-journal"));
    killFile(m_name + QStringLiteral(".lck"));
}

void OwnCopy::release()
{
    m_hold.release();
    forgetEngineFiles();
    m_mark = Files::PlainFile();
    m_name.clear();
}

void OwnCopy::drop()
{
    m_hold.release();
    if (m_mark.isOpen() && Files::stillNamed(m_mark.fd(), m_name))
        killFile(m_name);
    forgetEngineFiles();
    m_mark = Files::PlainFile();
    m_name.clear();
}

} // namespace Upkeep
