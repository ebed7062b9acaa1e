#include "upkeep/KeptCopies.h"

#include "files/FileCopy.h"
#include "files/FileIdentity.h"
#include "upkeep/OwnCopy.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace Upkeep {

namespace {

QString datedName(const QString& stem, int n)
{
    return n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
}

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

/// Makes the new file name for a kept copy, never over anything: true when made, false
/// for a name taken (error unset) or a failure (error set).
bool claimName(const QString& name, FileError& error, bool& taken)
{
    const Files::PlainFile probe = Files::PlainFile::open(name, O_WRONLY | O_CREAT | O_EXCL);
    taken = !probe.isOpen() && (probe.error() == EEXIST || probe.notPlain());
    if (!probe.isOpen() && !taken)
        error = systemError(probe.error());
    return probe.isOpen();
}

} // namespace

bool openBackup(const QString& path, Files::PlainFile& file, FileError& error)
{
    file = Files::PlainFile::open(path);
    if (file.isOpen())
        return true;
    if (file.error() == ELOOP)
        error = {runtimeNumber(EINVAL),
                 text(1095, {{QStringLiteral("%1"), QDir::toNativeSeparators(path)}})};
    else if (file.notPlain())
        error = {runtimeNumber(EINVAL), file.message()};
    else
        error = systemError(file.error());
    return false;
}

namespace {

/// Keeps the file at path under the free name stem, or stem with a counter, never over
/// an existing file: a second name of it when the file system allows it (quick, and
/// nothing can change in between), else a copy, read through open when this process's
/// engine holds the file. The name, or "" with error.
QString keepAs(const QString& path, const QString& stem, FileError& error, Database* open)
{
    for (int n = 1; n < 1000; ++n) {
        const QString name = datedName(stem, n);
        const int linked = Files::linkFile(path, name);
        if (linked == 0)
            return name;
        if (linked == EEXIST || QFileInfo::exists(name))
            continue;
        Files::PlainFile in;
        if (!open) {
            in = Files::PlainFile::open(path, O_RDONLY, 0600, Files::PlainFile::Links::Followed);
            if (!in.isOpen()) {
                error = in.notPlain() ? FileError{runtimeNumber(in.error()), in.message()}
                                      : systemError(in.error());
                return {};
            }
        }
        bool taken = false;
        if (!claimName(name, error, taken)) {
            if (taken)
                continue;
            return {};
        }
        const unsigned mode = Files::modeOfCopies(path);
        if (!(open ? copyDatabase(*open, name, mode, error) : copyInto(in.fd(), name, mode, error)))
            return {};
        return name;
    }
    error = systemError(EEXIST);
    return {};
}

} // namespace

QString keepDamaged(const QString& db, FileError& error, Database* open)
{
    return keepAs(db,
                  QFileInfo(db).dir().filePath(QFileInfo(db).fileName() +
                                               QStringLiteral(".damaged-") + today()),
                  error, open);
}

QString keepPreviousBackup(const Context& context, FileError& error, Files::FileIdentity& file)
{
    const QString bkp = backupPath(context);
    const QString kept = keepAs(bkp, bkp + QStringLiteral(".replaced-") + today(), error, nullptr);
    const std::optional<Files::FileIdentity> keptFile = Files::identityOf(kept);
    if (keptFile)
        file = *keptFile;
    return kept;
}

QString keepReplaced(const Context& context, const Files::PlainFile& safety, FileError& error)
{
    const QString stem = context.file(QStringLiteral("Vamoris.mdb.replaced-") + today());
    for (int n = 1; n < 1000; ++n) {
        const QString name = datedName(stem, n);
        const int err = Files::moveNoReplace(tempPath(context), name, safety.identity());
        if (err == 0)
            return name;
        if (err != EEXIST) {
            error = systemError(err == Files::kNotTheFileMoved ? EEXIST : err);
            return {};
        }
    }
    error = systemError(EEXIST);
    return {};
}

QString keepBackup(const Context& context, FileError& error, Files::FileIdentity& file)
{
    Files::PlainFile in;
    if (!openBackup(backupPath(context), in, error))
        return {};
    // Written whole beside the backup under a name of its own, then given its dated
    // name, never over anything: a kill midway leaves no part-written file under a
    // name the person is told to copy back. It holds the database's rows: it takes the
    // database's permissions and group.
    const QString& db = context.databasePath;
    OwnCopy copy(context);
    if (!copy.writeFrom(in.fd(), besideBackupStem(context), Files::modeOfCopies(db), db, error))
        return {};
    runKeepingHook(copy.name());
    const QString stem = backupPath(context) + QStringLiteral(".before-repair-") + today();
    for (int n = 1; n < 1000; ++n) {
        const QString name = datedName(stem, n);
        const int err = copy.linkAs(name);
        if (err == 0) {
            file = copy.identity();
            copy.release();
            return name;
        }
        if (err == OwnCopy::kExchanged) {
            error = copy.exchanged(name);
            return {};
        }
        if (err != EEXIST) {
            error = systemError(err);
            return {};
        }
    }
    error = systemError(EEXIST);
    return {};
}

void forgetKept(const QString& db, QString& kept, QString& ErrText)
{
    if (kept.isEmpty())
        return;
    // A second name of the database, which stays where it was, is no copy of it.
    const std::optional<Files::FileIdentity> keptFile = Files::identityOf(kept);
    const std::optional<Files::FileIdentity> dbFile = Files::identityOf(db);
    if (keptFile && dbFile && keptFile->sameFile(*dbFile) && Files::removeEntry(kept) == 0) {
        kept.clear();
        return;
    }
    ErrText += kCrLf + text(1010, {{QStringLiteral("%1"), kept}});
}

void forgetKeptBackup(QString& kept, const Files::FileIdentity& file)
{
    if (kept.isEmpty())
        return;
    const std::optional<Files::FileIdentity> named = Files::identityOf(kept);
    if (named && named->sameFile(file))
        Files::removeEntry(kept);
    kept.clear();
}

QStringList keptBackups(const Context& context)
{
    const QDir folder(context.programFolder);
    QStringList found;
    for (const QString& name : folder.entryList({QStringLiteral("Vamoris.bkp.before-repair-*")},
                                                QDir::Files | QDir::System, QDir::Name))
        found << folder.filePath(name);
    return found;
}

} // namespace Upkeep
