#include "data/DbError.h"

#include "data/SingleThread.h"

#include <QStringList>

namespace {
// The program's windows and its database share one thread, so the list has no lock;
// debug builds assert that nobody reaches it from another thread.
QList<DbErrorEntry>& currentErrors()
{
    static SingleThreadCheck thread;
    thread.check();
    static QList<DbErrorEntry> errors;
    return errors;
}
} // namespace

DbException::DbException(DbErrorKind kind, QList<DbErrorEntry> entries)
    : m_kind(kind), m_entries(std::move(entries))
{
    if (m_entries.isEmpty())
        m_entries.append({0, QStringLiteral("Unknown database error.")});
    m_what = DbEngine::errorLines(m_entries).toUtf8();
}

DbException::DbException(DbErrorKind kind, int number, const QString& description)
    : DbException(kind, QList<DbErrorEntry>{{number, description}})
{}

int DbException::number() const
{
    return m_entries.first().number;
}

QString DbException::description() const
{
    return m_entries.first().description;
}

const char* DbException::what() const noexcept
{
    return m_what.constData();
}

namespace DbEngine {

const QList<DbErrorEntry>& errors()
{
    return currentErrors();
}

void setErrors(const QList<DbErrorEntry>& entries)
{
    currentErrors() = entries;
}

void clearErrors()
{
    currentErrors().clear();
}

QString errorLines(const QList<DbErrorEntry>& entries)
{
    QStringList lines;
    for (const DbErrorEntry& e : entries)
        lines << QStringLiteral("[%1] %2").arg(e.number).arg(e.description);
    return lines.join(QStringLiteral("\r\n"));
}

void raise(const DbException& e)
{
    setErrors(e.entries());
    throw e;
}

void idle()
{
    // Every statement is reset or finalised before its call returns and no read
    // transaction stays open, so the next read already sees other workstations'
    // committed changes.
}

} // namespace DbEngine
