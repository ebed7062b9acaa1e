#include "data/Salvage.h"

#include "data/Database.h"
#include "data/DbInternal.h"

#include <QFileInfo>
#include <QSet>

#include <limits>
#include <optional>

using namespace DbInternal;

namespace {

/// Runs sql on h, ignoring its rows.
void run(sqlite3* h, const QString& sql, const QVariantList& params = {})
{
    Statement st(h, sql);
    st.bindAll(params);
    while (st.step()) {
    }
}

QStringList columnsOf(sqlite3* h, const QString& schema, const QString& table)
{
    QStringList names;
    Statement st(h, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoteIdentifier(table)));
    while (st.step())
        names << st.value(1).toString();
    return names;
}

/// A write the new file could not take (a full disk, a failed write): the engine may
/// have rolled back all that was written, and nothing after it would be kept, so it
/// ends the salvage. Carried past the catches that skip what the damaged source cannot
/// give.
struct TargetFailure
{
    DbException error;
};

/// Copies the rows of one table from the source connection to the target one.
class TableCopy
{
public:
    TableCopy(sqlite3* source, sqlite3* target, const QString& table, const QStringList& columns)
        : m_source(source), m_table(quoteIdentifier(table))
    {
        QStringList quoted;
        QStringList marks;
        for (const QString& c : columns) {
            quoted << quoteIdentifier(c);
            marks << QStringLiteral("?");
        }
        m_columns = quoted.join(QStringLiteral(", "));
        m_insert.emplace(target, QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)")
                                     .arg(m_table, m_columns, marks.join(QStringLiteral(", "))));
    }

    /// The number of rows lost, or -1 when it cannot be known.
    qint64 run()
    {
        // From the first row up to the first damaged page...
        std::optional<qint64> low;
        bool whole = false;
        try {
            whole = scan(QStringLiteral("SELECT rowid, %1 FROM main.%2 ORDER BY rowid"), low);
        } catch (const DbException&) {
            // No rowid to go by: a plain scan, and what it misses cannot be counted.
            std::optional<qint64> none;
            try {
                return scan(QStringLiteral("SELECT NULL, %1 FROM main.%2"), none) ? m_lost : -1;
            } catch (const DbException&) {
                return -1;
            }
        }
        if (whole)
            return m_lost;
        // ...then from the last row down to the damage...
        const qint64 above = low ? *low : std::numeric_limits<qint64>::min();
        std::optional<qint64> high;
        bool complete = false;
        try {
            complete = scan(QStringLiteral("SELECT rowid, %1 FROM main.%2 WHERE rowid > ? ORDER "
                                           "BY rowid DESC"),
                            high, above);
        } catch (const DbException&) {
        }
        if (complete)
            return m_lost;
        if (!high)
            return -1;
        // ...and each key in between looked up on its own: a row on a sound page is
        // still found, one on the damaged page is counted as lost.
        const qint64 from = low ? *low + 1 : 1;
        constexpr qint64 kMaxProbes = 20'000'000;
        if (*high - from > kMaxProbes)
            return -1;
        Statement probe(m_source, QStringLiteral("SELECT rowid, %1 FROM main.%2 WHERE rowid = ?")
                                      .arg(m_columns, m_table));
        for (qint64 key = from; key < *high; ++key) {
            try {
                probe.reset();
                sqlite3_bind_int64(probe.raw(), 1, key);
                if (probe.step())
                    insert(probe.raw());
            } catch (const DbException& e) {
                if (!isDamage(e))
                    throw;
                ++m_lost;
            }
        }
        return m_lost;
    }

private:
    static bool isDamage(const DbException& e)
    {
        return e.kind() == DbErrorKind::Damaged || e.kind() == DbErrorKind::Io;
    }

    /// Copies rows in the statement's order, remembering the last key copied; false
    /// when a damaged page stopped it.
    bool scan(const QString& sqlTemplate, std::optional<qint64>& last,
              std::optional<qint64> bound = std::nullopt)
    {
        Statement st(m_source, sqlTemplate.arg(m_columns, m_table));
        if (bound)
            sqlite3_bind_int64(st.raw(), 1, *bound);
        for (;;) {
            try {
                if (!st.step())
                    return true;
            } catch (const DbException& e) {
                if (isDamage(e))
                    return false;
                throw;
            }
            last = sqlite3_column_int64(st.raw(), 0);
            insert(st.raw());
        }
    }

    /// Inserts the row the statement stands on (column 0 is its rowid); a row the
    /// target refuses counts as lost.
    void insert(sqlite3_stmt* row)
    {
        sqlite3_stmt* ins = m_insert->raw();
        m_insert->reset();
        sqlite3_clear_bindings(ins);
        const int n = sqlite3_column_count(row);
        for (int i = 1; i < n; ++i)
            sqlite3_bind_value(ins, i, sqlite3_column_value(row, i));
        try {
            m_insert->step();
        } catch (const DbException& e) {
            // A row the new file merely refuses is that row lost.
            if (e.kind() == DbErrorKind::Io || sqlite3_get_autocommit(sqlite3_db_handle(ins)))
                throw TargetFailure{e};
            ++m_lost;
        }
    }

    sqlite3* m_source;
    QString m_table;
    QString m_columns;
    std::optional<Statement> m_insert;
    qint64 m_lost = 0;
};

} // namespace

QList<SalvageLoss> salvageDatabase(Database& source, Database& target)
{
    sqlite3* from = source.handle();
    sqlite3* to = target.handle();
    if (!from || !to)
        throwLayer(DbErrorKind::Other, 3420, QStringLiteral("Object invalid or no longer set."));
    QList<SalvageLoss> losses;
    try {
        run(to, QStringLiteral("PRAGMA foreign_keys=OFF"));
        run(to, QStringLiteral("BEGIN IMMEDIATE"));
        // The source's own counter row replaces the new file's.
        run(to, QStringLiteral("DELETE FROM DocNumber"));

        QList<QPair<QString, QString>> tables;
        {
            Statement st(from, QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE "
                                              "type='table' AND name NOT LIKE 'sqlite\\_%' "
                                              "ESCAPE '\\' ORDER BY rowid"));
            while (st.step())
                tables.append({st.value(0).toString(), st.value(1).toString()});
        }
        for (const auto& [table, sql] : tables) {
            QStringList columns;
            try {
                columns = columnsOf(from, QStringLiteral("main"), table);
            } catch (const DbException&) {
            }
            const QStringList present = columnsOf(to, QStringLiteral("main"), table);
            if (present.isEmpty()) {
                run(to, sql);
            } else {
                QSet<QString> known;
                for (const QString& c : present)
                    known.insert(c.toLower());
                for (const QString& c : columns) {
                    if (!known.contains(c.toLower()))
                        run(to, QStringLiteral("ALTER TABLE main.%1 ADD COLUMN %2")
                                    .arg(quoteIdentifier(table), quoteIdentifier(c)));
                }
            }
            qint64 lost = -1;
            try {
                if (!columns.isEmpty())
                    lost = TableCopy(from, to, table, columns).run();
            } catch (const TargetFailure& failure) {
                throw failure.error;
            }
            if (lost != 0)
                losses.append({table, lost});
        }

        // Key counters: a number handed out before is never handed out again.
        try {
            Statement seq(from, QStringLiteral("SELECT name, seq FROM main.sqlite_sequence"));
            while (seq.step()) {
                const QVariantList p{seq.value(0), seq.value(1)};
                run(to,
                    QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"),
                    p);
                run(to,
                    QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 "
                                   "WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE "
                                   "name = ?1)"),
                    p);
            }
        } catch (const DbException&) {
            // A damaged source is read no further; a write that ended the new file's
            // transaction ends the salvage.
            if (sqlite3_get_autocommit(to))
                throw;
        }
        // Saved queries the schema does not make.
        try {
            Statement views(from, QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE "
                                                 "type='view'"));
            while (views.step()) {
                Statement has(to, QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE "
                                                 "name = ? COLLATE NOCASE"));
                has.bind(1, views.value(0));
                has.step();
                if (has.value(0).toInt() == 0)
                    run(to, views.value(1).toString());
            }
        } catch (const DbException&) {
            // A damaged source is read no further; a write that ended the new file's
            // transaction ends the salvage.
            if (sqlite3_get_autocommit(to))
                throw;
        }
        {
            Statement version(from, QStringLiteral("PRAGMA main.user_version"));
            version.step();
            run(to,
                QStringLiteral("PRAGMA main.user_version = %1").arg(version.value(0).toLongLong()));
        }
        run(to, QStringLiteral("COMMIT"));
        run(to, QStringLiteral("PRAGMA foreign_keys=ON"));
        Statement check(to, QStringLiteral("PRAGMA integrity_check"));
        check.step();
        const QString findings = check.value(0).toString();
        if (findings != QStringLiteral("ok"))
            throwLayer(DbErrorKind::Damaged, SQLITE_CORRUPT, findings);
    } catch (...) {
        if (!sqlite3_get_autocommit(to))
            sqlite3_exec(to, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(to, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        throw;
    }
    return losses;
}

namespace {

const char* const kCounterFields[] = {"PredracunBroj", "RacunBroj"};

DocumentCounters countersOf(sqlite3* h)
{
    DocumentCounters counters;
    std::optional<qint64>* counterOf[] = {&counters.proForma, &counters.invoice};
    for (int i = 0; i < 2; ++i) {
        try {
            // Every row, not only the first: a number any of them holds may have been
            // handed out.
            Statement st(h, QStringLiteral("SELECT max(%1) FROM main.DocNumber WHERE typeof(%1) "
                                           "= 'integer'")
                                .arg(QLatin1String(kCounterFields[i])));
            if (st.step() && !st.value(0).isNull())
                *counterOf[i] = st.value(0).toLongLong();
        } catch (const DbException&) {
        }
    }
    return counters;
}

} // namespace

void DocumentCounters::raiseTo(const DocumentCounters& other)
{
    auto raise = [](std::optional<qint64>& mine, const std::optional<qint64>& theirs) {
        if (theirs && (!mine || *theirs > *mine))
            mine = theirs;
    };
    raise(proForma, other.proForma);
    raise(invoice, other.invoice);
}

DocumentCounters readDocumentCounters(Database& db)
{
    if (!db.handle())
        return {};
    return countersOf(db.handle());
}

DocumentCounters readDocumentCounters(const QString& path, const QString& password)
{
    if (!QFileInfo(path).isFile())
        return {};
    sqlite3* h = nullptr;
    try {
        h = openKeyed(path, password, false);
    } catch (const DbException&) {
        return {};
    }
    const DocumentCounters counters = countersOf(h);
    sqlite3_close_v2(h);
    return counters;
}

namespace {

void putCounters(sqlite3* h, const DocumentCounters& counters)
{
    run(h, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        run(h, QStringLiteral("CREATE TABLE IF NOT EXISTS DocNumber (PredracunBroj INTEGER, "
                              "RacunBroj INTEGER)"));
        run(h, QStringLiteral("DELETE FROM DocNumber"));
        auto value = [](const std::optional<qint64>& c) { return c ? QVariant(*c) : QVariant(); };
        run(h, QStringLiteral("INSERT INTO DocNumber (PredracunBroj, RacunBroj) VALUES (?, ?)"),
            {value(counters.proForma), value(counters.invoice)});
        run(h, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

void writeDocumentCounters(const QString& path, const QString& password,
                           const DocumentCounters& counters)
{
    sqlite3* h = openKeyed(path, password, false);
    try {
        putCounters(h, counters);
    } catch (...) {
        sqlite3_close_v2(h);
        throw;
    }
    const int rc = sqlite3_close(h);
    if (rc != SQLITE_OK)
        throwLayer(DbErrorKind::Io, rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

void writeDocumentCounters(Database& db, const DocumentCounters& counters)
{
    if (!db.handle() || db.inTransaction())
        throwLayer(DbErrorKind::Other, 3034,
                   QStringLiteral("The document numbers cannot be written inside a transaction."));
    putCounters(db.handle(), counters);
}
