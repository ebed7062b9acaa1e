#pragma once

// The engine's hold on the database and the other files the upkeep opens.

#include "data/Database.h"
#include "upkeep/DatabaseUpkeep.h"

#include <QString>

namespace Upkeep {

/// The database password, copied for the engine calls of one step and cleared after.
class PasswordCopy
{
public:
    explicit PasswordCopy(const Context& context) : m_text(context.password) {}
    ~PasswordCopy() { m_text.fill(QChar(0)); }
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

/// The engine's exclusive lock on the database file, held from before a replacement
/// until after it: no other connection, of this program or any other, is writing (or
/// reading) while the file is swapped. Taking it rolls back the journal of a writer
/// that crashed, so that journal is never played into the replacement.
class EngineHold
{
public:
    /// Opens the database file at path with the context's password (mode as given) and
    /// takes the lock. Throws DbException: Busy (the engine's busy text) when another
    /// connection holds the file, Damaged when it does not open at all.
    void take(const Context& context, const QString& path, OpenMode mode);
    bool held() const { return m_held; }
    Database& db() { return m_db; }
    /// Ends the lock and closes the handle: a later open of the path then finds the
    /// file that stands there now, not the one this handle had open.
    void release();
    ~EngineHold() { release(); }

private:
    Database m_db;
    bool m_held = false;
};

/// This process's engine holds its lock on the file open at fd: the engine opened
/// that very file. Seen through fd's own open description, whose lock test meets the
/// locks this process's connections hold on the same file and on no other. A file
/// system that cannot test locks so leaves only the check of the name.
bool engineHolds(int fd);

/// The engine's "[11] The database failed its integrity check: ..." line for findings.
QString integrityLine(const QString& findings);
/// Raises the damage findings of a check as an engine error of kind Damaged.
void requireSound(const QString& findings);

/// Opens a file that is not the database itself (the backup, a restored copy) and runs
/// use on it. Such a file is not shared with other instances, so the presence lock its
/// open makes is taken away again.
void useAside(const Context& context, const QString& path,
              const std::function<void(Database&)>& use);
/// The file at path (not the database itself) opens with the password.
bool opensWithPassword(const Context& context, const QString& path);

} // namespace Upkeep
