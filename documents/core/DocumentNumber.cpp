#include "documents/core/DocumentNumber.h"

#include "data/Database.h"
#include "shell/core/modMain.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <limits>
#include <optional>

namespace {

constexpr qint64 Largest = std::numeric_limits<qint32>::max();
/// The message for a counter that is not set (NULL): a repair or restore could not read
/// it, and no document of that kind is numbered until someone sets it.
constexpr int UnsetText = 57011;
/// The message for a counter that holds no whole number from 0 up: as unknown as an
/// unset one, and set the same way.
constexpr int NoNumberText = 57004;
const QString Table = QStringLiteral("DocNumber");
// The table has no key: its first row is the one with the lowest rowid.
const QString FirstRow = QStringLiteral("(SELECT min(rowid) FROM DocNumber)");

/// The counter field of the first row as stored: its engine type and its value.
struct Stored
{
    QString type; ///< "null", "integer", "real", "text" or "blob"
    QVariant value;
};

Stored storedCounter(Database& db, const QString& field)
{
    const QString where = QStringLiteral(" FROM DocNumber WHERE rowid = ") + FirstRow;
    return {db.scalar(QStringLiteral("SELECT typeof(\"%1\")").arg(field) + where).toString(),
            db.scalar(QStringLiteral("SELECT \"%1\"").arg(field) + where)};
}

/// The counter, when it is a whole number from 0 to the largest.
std::optional<qint64> counterOf(const Stored& stored)
{
    if (stored.type != QStringLiteral("integer"))
        return std::nullopt;
    const qint64 n = stored.value.toLongLong();
    if (n < 0 || n > Largest)
        return std::nullopt;
    return n;
}

/// The procedure message of an engine error, step naming the failing step.
QString procedureMessage(const DbException& e, int step, const QString& procedure)
{
    const QString first = QStringLiteral("[%1] %2").arg(e.number()).arg(e.description());
    return LoadResStringEx(57006, {{QStringLiteral("|1"), first},
                                   {QStringLiteral("|2"), step},
                                   {QStringLiteral("|3"), procedure}});
}

DocumentNumber::Outcome failure(int id, MsgIcon icon = MsgIcon::Exclamation)
{
    return {-1, LoadResStringEx(id), icon};
}

} // namespace

namespace DocumentNumber {

QStringList delimiterItems()
{
    return {
        QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("~"),         QStringLiteral("*"),
        QStringLiteral("@"), QStringLiteral("#"), QStringLiteral(" (razmak)"), QString()};
}

QStringList suffixItems()
{
    return {QStringLiteral("YYYY = 2005"), QStringLiteral("YY = 05"),
            QStringLiteral("MMYYYY = 052005"), QStringLiteral("MMYY = 0505")};
}

QString suffix(int index, const QDate& today)
{
    static const char* const formats[] = {"yyyy", "yy", "MMyyyy", "MMyy"};
    const char* format = index >= 0 && index < 4 ? formats[index] : formats[0];
    return today.toString(QString::fromLatin1(format));
}

QString numberText(const QString& counter, const QString& delimiterItem, int suffixIndex,
                   const QDate& today)
{
    return counter + delimiterItem.left(1) + suffix(suffixIndex, today);
}

QString caption(qint32 number)
{
    return number >= 0 ? QString::number(number) : LoadResStringEx(57012);
}

QString previewText(const QString& counter, const QString& delimiterItem, int suffixIndex,
                    const QDate& today)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(counter).hasMatch())
        return LoadResStringEx(57013);
    return numberText(counter, delimiterItem, suffixIndex, today) + QStringLiteral(", od");
}

QString numberTextOfPreview(const QString& preview)
{
    return preview.left(qMax<qsizetype>(0, preview.size() - 4));
}

Entry parseEntry(const QString& text, qint32& value)
{
    if (text.isEmpty())
        return Entry::Empty;
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 30)
        return Entry::Invalid;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return Entry::Invalid;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v > Largest)
        return Entry::Invalid;
    value = qint32(v);
    return Entry::Valid;
}

QString counterField(qint32 openType)
{
    return openType == 0 ? QStringLiteral("PredracunBroj") : QStringLiteral("RacunBroj");
}

Outcome get(const QString& path, const QString& password, qint32 openType)
{
    const QString field = counterField(openType);
    int step = 1;
    try {
        Database db = Database::open(path, password, OpenMode::Shared);
        step = 2;
        Stored v;
        bool hasRow = false;
        {
            // A read: it takes no write lock, so it works on a read-only file and
            // while another workstation writes.
            ReadTransaction read(db);
            if (db.hasTable(Table) &&
                db.scalar(QStringLiteral("SELECT count(*) FROM DocNumber")).toLongLong() > 0) {
                hasRow = true;
                step = 5;
                v = storedCounter(db, field);
            }
        }
        if (!hasRow) {
            // The first use of a new database: the counters start at zero.
            Transaction t(db);
            if (!db.hasTable(Table)) {
                step = 3;
                db.createLongTable(Table,
                                   {QStringLiteral("PredracunBroj"), QStringLiteral("RacunBroj")});
            }
            step = 4;
            if (db.scalar(QStringLiteral("SELECT count(*) FROM DocNumber")).toLongLong() == 0)
                db.execute(QStringLiteral(
                    "INSERT INTO DocNumber (PredracunBroj, RacunBroj) VALUES (0, 0)"));
            step = 5;
            v = storedCounter(db, field);
            t.commit();
        }
        if (v.type == QStringLiteral("null"))
            return failure(UnsetText);
        const std::optional<qint64> n = counterOf(v);
        if (!n)
            return failure(NoNumberText);
        return {qint32(*n), {}, MsgIcon::None};
    } catch (const DbException& e) {
        return {-1, procedureMessage(e, step, QStringLiteral("GetDocumentNumber")),
                MsgIcon::Critical};
    }
}

namespace {

/// Gives the connection of db a busy timeout until destroyed, then the default one.
class BusyTimeout
{
public:
    BusyTimeout(Database& db, qint64 milliseconds) : m_db(db)
    {
        m_db.setBusyTimeout(
            int(qBound(qint64(1), milliseconds, qint64(Database::defaultBusyTimeout()))));
    }
    ~BusyTimeout()
    {
        if (m_db.isOpen())
            m_db.setBusyTimeout(Database::defaultBusyTimeout());
    }
    BusyTimeout(const BusyTimeout&) = delete;
    BusyTimeout& operator=(const BusyTimeout&) = delete;

private:
    Database& m_db;
};

Outcome setOnce(const QString& path, const QString& password, qint32 openType, qint64 value,
                const QDeadlineTimer& deadline)
{
    const QString field = counterField(openType);
    const bool raise = value == -1;
    if (!raise && (value < 0 || value > Largest))
        return failure(57009);
    int step = 1;
    try {
        Database db = Database::open(path, password, OpenMode::Shared);
        // The connection may be the main window's: its own timeout comes back after.
        const BusyTimeout wait(db, deadline.remainingTime());
        // Replacing a counter others may be printing from is refused while another
        // workstation has the file open, or may have it open as far as can be told.
        QString untold;
        if (!raise && db.othersConnected(&untold)) {
            Outcome refused = failure(57001);
            if (!untold.isEmpty())
                refused.message += QStringLiteral("\r\n") + untold;
            return refused;
        }
        step = 2;
        Transaction t(db);
        if (!db.tableNames().contains(Table))
            return failure(57002);
        step = 3;
        if (db.scalar(QStringLiteral("SELECT count(*) FROM DocNumber")).toLongLong() == 0)
            return failure(57003);
        step = 4;
        const QString where = QStringLiteral(" WHERE rowid = ") + FirstRow;
        if (raise) {
            const Stored before = storedCounter(db, field);
            if (before.type == QStringLiteral("null"))
                return failure(UnsetText);
            if (!counterOf(before))
                return failure(NoNumberText);
            // Computed from the stored value inside the transaction, so two
            // workstations never take the same number.
            db.execute(QStringLiteral("UPDATE DocNumber SET \"%1\" = \"%1\" + 1").arg(field) +
                       where);
        } else {
            db.execute(QStringLiteral("UPDATE DocNumber SET \"%1\" = ?").arg(field) + where,
                       {value});
        }
        step = 5;
        const qint64 stored =
            db.scalar(QStringLiteral("SELECT \"%1\" FROM DocNumber").arg(field) + where)
                .toLongLong();
        if (stored > Largest || stored < 0)
            return failure(57005);
        step = 6;
        t.commit();
        return {qint32(stored), {}, MsgIcon::None};
    } catch (const DbException& e) {
        if (e.kind() == DbErrorKind::Busy && !deadline.hasExpired())
            throw;
        return {-1, procedureMessage(e, step, QStringLiteral("SetDocumentNumber")),
                MsgIcon::Critical};
    }
}

} // namespace

Outcome set(const QString& path, const QString& password, qint32 openType, qint64 value)
{
    // Another workstation taking its number holds the file only for a moment, but the
    // engine's wait for it is not fair: try again while the time of one busy timeout
    // lasts, never longer. The person sees the wait pointer meanwhile.
    const WaitPointer pointer;
    const QDeadlineTimer deadline(Database::defaultBusyTimeout());
    for (;;) {
        try {
            return setOnce(path, password, openType, value, deadline);
        } catch (const DbException&) {
        }
    }
}

} // namespace DocumentNumber
