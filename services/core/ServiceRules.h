#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class Database;
class Recordset;

/// The state of a service as its row's icon shows it.
namespace ServiceState {

inline const QString FinishedPayed = QStringLiteral("FinishedPayed");
inline const QString FinishedNotPayed = QStringLiteral("FinishedNotPayed");
inline const QString NotFinishedPayed = QStringLiteral("NotFinishedPayed");
inline const QString NotFinishedNotPayed = QStringLiteral("NotFinishedNotPayed");

/// The four keys, in the order of their icons 107 to 110.
QStringList keys();
QString key(bool finished, bool paid);
/// A due or finish date counts as set from 1 January 1990 on.
bool isSet(const QDateTime& date);
bool isFinishedKey(const QString& key);
/// The key with its finished half kept and its paid half replaced.
QString withPaid(const QString& oldKey, bool paid);

} // namespace ServiceState

/// Dates of services as text: the user's short date with a four-digit year, the time
/// of day added when the value has one.
namespace ServiceDates {

/// The text of a date (with its time of day when not midnight); "" for an invalid one.
QString text(const QDateTime& value);
/// The text of a due or finish date: "" unless it is set (ServiceState::isSet).
QString textIfSet(const QDateTime& value);
/// Reads a date typed in the user's short date order (day, month and year in the
/// format's order, any separators, a two-digit year read in 1930 to 2029), optionally
/// followed by a time "HH:mm" or "HH:mm:ss". nullopt when it is no date; an empty
/// text gives nullopt too.
std::optional<QDateTime> parse(const QString& text);

} // namespace ServiceDates

/// The kinds of work of a service: 1-based type numbers joined by "|".
namespace ServiceTypesText {

/// The stored text for the rows of the dialog's check list that are ticked (row i is
/// type i + 1): "1" when none is ticked; the generic first type dropped when others
/// are ticked with it.
QString build(const QList<bool>& checked);
/// The rows (0-based, ascending, no repeats) that a stored text ticks in a list of
/// rowCount rows; parts that are not a number or name no row are skipped.
QList<int> rowsOf(const QString& types, int rowCount);
/// The names of the types, one per line (CR LF between them); names[k] is the name of
/// type k (names[0] unused). Parts naming no loaded type add nothing.
QString names(const QString& types, const QStringList& names);

} // namespace ServiceTypesText

/// A stored discount or tax as the services read it: a Single; a figure no Single holds
/// counts as 0, as one that is no number does.
float percentOf(const QVariant& stored);

/// A row's tag: the types, "##", the comment.
struct ServiceTag
{
    QString types;
    QString comments;

    QString text() const { return types + QStringLiteral("##") + comments; }
    /// Splits at the first "##"; a tag without one is all types.
    static ServiceTag parse(const QString& tag);
};

/// Where a row's fields stand in a services recordset: looked up by name once, so a
/// fill reads every row by position.
struct ServiceFields
{
    int id = -1;
    int started = -1;
    int toBeFinished = -1;
    int finished = -1;
    int price = -1;
    int discount = -1;
    int gst = -1;
    int paid = -1;
    int types = -1;
    int comments = -1;

    /// The positions in rs (names without regard to letter case); a field it lacks
    /// stays -1, and reading it then fails as reading an unknown name does.
    static ServiceFields of(const Recordset& rs);
};

/// One row of the services list.
struct ServiceRow
{
    enum Column
    {
        Started,
        ToBeFinished,
        Finished,
        Price,
        Discount,
        GST,
        Paid,
        ColumnCount
    };

    qint64 id = 0;
    QString key;       ///< "K" and the ID
    QStringList texts; ///< the seven column texts, in column order
    QString stateKey;
    QString tag;

    /// key|seven texts|state|tag.
    QString line() const;

    /// The row a fill builds from the recordset's current row. Amounts are shown in
    /// dinars (times rate) when dinars is set.
    static ServiceRow fromRecord(const Recordset& rs, bool dinars, float rate);
    /// The same with the field positions looked up beforehand.
    static ServiceRow fromRecord(const Recordset& rs, const ServiceFields& fields, bool dinars,
                                 float rate);
    /// The state key of a row from its finish date and amounts (as stored).
    static QString stateOf(const QDateTime& finished, double price, float discount, float gst,
                           double paid, bool dinars, float rate);
    /// The same from the field values.
    static ServiceRow fromValues(qint64 id, const QVariant& started, const QVariant& toBeFinished,
                                 const QVariant& finished, double price, float discount, float gst,
                                 double paid, const QString& types, const QString& comments,
                                 bool dinars, float rate);
};

/// The service ID that a row key ("K" and the number) names; 0 when it names none.
qint64 serviceIdOfKey(const QString& key);

/// Whether the service of id is still in the file: another workstation may have deleted
/// it, or its computer or customer, while it was shown here. Throws DbException.
bool serviceExists(Database& db, qint64 id);
