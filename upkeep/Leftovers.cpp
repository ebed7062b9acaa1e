#include "upkeep/Leftovers.h"

#include "data/Database.h"
#include "files/WritingMark.h"
#include "upkeep/UpkeepFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace Upkeep {

qint64 workingFileOwner(const QString& name)
{
    static const QString prefix = QStringLiteral(".Vamoris.$$1.");
    if (!name.startsWith(prefix))
        return 0;
    QString rest = name.mid(prefix.size());
    if (rest.endsWith(QStringLiteral("-journal")))
        rest.chop(8);
    if (!rest.endsWith(QStringLiteral(".new")))
        return 0;
    rest.chop(4);
    bool ok = false;
    const qint64 pid = rest.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

void removeDebris(const Context& context)
{
    killFile(tempPath(context));
    killFile(tempPath(context) + QStringLiteral("-journal"));
    const QDir folder(context.programFolder);
    const QStringList names = folder.entryList({QStringLiteral(".Vamoris.$$1.*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const qint64 pid = workingFileOwner(name);
        if (pid == 0)
            continue;
        // A process that still runs (or that this one may not signal) keeps its files.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        killFile(folder.filePath(name));
    }
}

void removeStaleLocks(const Context& context)
{
    const QString backupLock = backupPath(context) + QStringLiteral(".lck");
    if (QFileInfo::exists(backupLock) && !Database::othersConnectedTo(backupPath(context)))
        killFile(backupLock);
    const QString beside = besideDatabase(context.databasePath);
    const QString besideLock = beside + QStringLiteral(".lck");
    if (QFileInfo::exists(besideLock) && !Database::othersConnectedTo(beside))
        killFile(besideLock);
}

namespace {

/// Removes the abandoned copies in folder whose names match names, and the engine's
/// files of them: the copies first, then a journal or a lock file whose copy is gone.
void removeCopiesIn(const QDir& folder, const QRegularExpression& names)
{
    QStringList found = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    found.removeIf([&names](const QString& name) { return !names.match(name).hasMatch(); });
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return a.size() < b.size() || (a.size() == b.size() && a < b);
    });
    for (const QString& name : found) {
        const QString path = folder.filePath(name);
        if (name.endsWith(QStringLiteral("-journal"))) {
            if (!QFileInfo::exists(path.chopped(8)))
                Files::removeIfAbandoned(path);
        } else if (name.endsWith(QStringLiteral(".lck"))) {
            const QString copy = path.chopped(4);
            if (!QFileInfo::exists(copy) && !Database::othersConnectedTo(copy))
                killFile(path);
        } else {
            Files::removeIfAbandoned(path);
        }
    }
}

} // namespace

void removeAbandonedCopies(const Context& context)
{
    // The restore's copy under the one name earlier versions gave it, and its journal
    // once the copy itself is gone.
    const QString beside = besideDatabase(context.databasePath);
    Files::removeIfAbandoned(beside);
    if (!QFileInfo::exists(beside))
        Files::removeIfAbandoned(beside + QStringLiteral("-journal"));
    // The copies under names of their own: beside the database, the repair's and the
    // restore's; beside the backup, the backup's and the backup kept before a repair.
    removeCopiesIn(QFileInfo(context.databasePath).dir(), besideCopyNames());
    removeCopiesIn(QDir(context.programFolder), copyNames(besideBackupStem(context)));
}

} // namespace Upkeep
