/*
 * Opens the database through the engine and holds its exclusive lock across a replacement, then
 * gives it back, with EngineHold tying that lock to its own connection. engineHolds() tests
 * through a file descriptor whether this process's connection holds that lock. integrityLine() and
 * requireSound() turn integrity findings into a line or a thrown Damaged error. useAside() and
 * opensWithPassword() open side files with the password and remove any presence lock that only
 * their own open created.
 */
#include "upkeep/EngineHold.h"

#include "files/LockQuery.h"
#include "upkeep/UpkeepFiles.h"

#include <QFileInfo>

#include <unistd.h>

namespace Upkeep {

void EngineHold::take(const Context& context, const QString& path, OpenMode mode)
{
    PasswordCopy password(context);
    m_db = Database::open(path, password.text(), mode);
    // The connection keeps every lock it takes until told otherwise, so the lock
    // stays between statements - also across a read that meets a damaged page,
    // which would end a transaction's hold on the file.
    m_db.execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    try {
        // Because the locking mode is exclusive, ending this transaction leaves the lock held; on
        // failure, release() closes the handle before the error goes on.
        ReadTransaction(m_db, ReadTransaction::Lock::Exclusive).end();
    } catch (...) {
        release();
        throw;
    }
    m_held = true;
}

void EngineHold::release()
{
    if (m_db.isOpen()) {
        try {
            // Setting NORMAL gives the lock back only at the connection's next access to the file,
            // which the count query provides; errors are ignored because the handle closes anyway.
            m_db.execute(QStringLiteral("PRAGMA locking_mode=NORMAL"));
            m_db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const DbException&) {
        }
    }
    m_held = false;
    m_db.close();
}

bool engineHolds(int fd)
{
    // The engine's lock bytes, held by its connection as this process's own locks.
    const Files::LockHolder holder =
        Files::lockHolder(fd, Files::LockSeen::ByOtherOpens, {0x40000000, 512});
    // When locks cannot be tested, the answer is true, leaving only the name check.
    return !holder.known || (holder.held && holder.pid == ::getpid());
}

QString integrityLine(const QString& findings)
{
    QStringList lines = findings.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Eight finding lines, say, keep the first five, joined with "; ".
    if (lines.size() > 5)
        lines = lines.mid(0, 5);
    return QStringLiteral("[%1] ").arg(DbErrorNumber::Corrupt) + text(1007) + QLatin1Char(' ') +
           lines.join(QStringLiteral("; "));
}

void requireSound(const QString& findings)
{
    if (findings != QStringLiteral("ok"))
        throw DbException(DbErrorKind::Damaged, DbErrorNumber::Corrupt,
                          text(1007) + QLatin1Char(' ') +
                              findings.section(QLatin1Char('\n'), 0, 0));
}

void useAside(const Context& context, const QString& path,
              const std::function<void(Database&)>& use)
{
    const QString lock = path + QStringLiteral(".lck");
    // A lock file that existed before the open stays; one this open created is removed, whether
    // use succeeds or throws.
    const bool lockStood = QFileInfo::exists(lock);
    auto dropLock = [&] {
        if (!lockStood)
            killFile(lock);
    };
    try {
        PasswordCopy password(context);
        Database db = Database::open(path, password.text(), OpenMode::Shared);
        use(db);
        db.close();
        dropLock();
    } catch (...) {
        dropLock();
        throw;
    }
}

bool opensWithPassword(const Context& context, const QString& path)
{
    if (!fileExists(path))
        return false;
    try {
        // Any DbException from the open, such as a wrong password or damage, makes the answer
        // false.
        useAside(context, path, [](Database&) {});
        return true;
    } catch (const DbException&) {
        return false;
    }
}

} // namespace Upkeep
