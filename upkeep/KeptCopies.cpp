#include "upkeep/KeptCopies.h"

#include "files/FileCopy.h"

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

QString keepDamaged(const QString& db, FileError& error, Database* open)
{
    const QDir dir = QFileInfo(db).dir();
    const QString stem = QFileInfo(db).fileName() + QStringLiteral(".damaged-") + today();
    for (int n = 1; n < 1000; ++n) {
        const QString name = dir.filePath(datedName(stem, n));
        // A second name for the same file when the file system allows it (quick, and
        // nothing can change in between); else a copy. Never over an existing file.
        const int linked = Files::linkFile(db, name);
        if (linked == 0)
            return name;
        if (linked == EEXIST || QFileInfo::exists(name))
            continue;
        Files::PlainFile in;
        if (!open) {
            in = Files::PlainFile::open(db, O_RDONLY, 0600, Files::PlainFile::Links::Followed);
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
        const unsigned mode = Files::permissionsOf(db);
        if (!(open ? copyDatabase(*open, name, mode, error) : copyInto(in.fd(), name, mode, error)))
            return {};
        return name;
    }
    error = systemError(EEXIST);
    return {};
}

QString keepBackup(const Context& context, FileError& error)
{
    Files::PlainFile in;
    if (!openBackup(backupPath(context), in, error))
        return {};
    const QString stem = backupPath(context) + QStringLiteral(".before-repair-") + today();
    for (int n = 1; n < 1000; ++n) {
        const QString name = datedName(stem, n);
        bool taken = false;
        if (!claimName(name, error, taken)) {
            if (taken)
                continue;
            return {};
        }
        if (!copyInto(in.fd(), name, Files::permissionsOf(backupPath(context)), error))
            return {};
        return name;
    }
    error = systemError(EEXIST);
    return {};
}

} // namespace Upkeep
