/*
 * Prepares one statement on a database's connection once, then runs it for each set of whole
 * numbers, stepping it to the end and discarding any rows it gives.
 */
#include "data/RepeatedStatement.h"

#include "data/Database.h"
#include "data/DbInternal.h"

using namespace DbInternal;

RepeatedStatement::RepeatedStatement(Database& db, const QString& sql) : m_conn(db.connection())
{
    m_statement = std::make_unique<Statement>(handleOf(m_conn), sql);
}

RepeatedStatement::~RepeatedStatement() = default;

void RepeatedStatement::run(std::initializer_list<qint64> values)
{
    sqlite3* h = handleOf(m_conn);
    sqlite3_stmt* st = m_statement->raw();
    int index = 0;
    // Engine parameters count from 1, so the index is raised before each bind: the first value
    // goes to the first "?".
    for (const qint64 v : values)
        if (const int rc = sqlite3_bind_int64(st, ++index, v); rc != SQLITE_OK)
            throwEngine(h, rc);
    while (m_statement->step()) {
    }
    m_statement->reset();
}
