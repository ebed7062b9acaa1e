#pragma once

#include <QString>

#include <initializer_list>
#include <memory>

class Database;
class DatabaseConnection;
namespace DbInternal {
class Statement;
}

/// One statement prepared once and run for each set of values given, for many rows
/// written one by one (a temporary table filled from memory). Every failure throws
/// DbException.
class RepeatedStatement
{
public:
    RepeatedStatement(Database& db, const QString& sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    /// Runs the statement with the whole numbers of its "?" marks.
    void run(std::initializer_list<qint64> values);

private:
    std::shared_ptr<DatabaseConnection> m_conn;
    std::unique_ptr<DbInternal::Statement> m_statement;
};
