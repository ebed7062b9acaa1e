/*
 * Turns stored services into list rows and holds the text rules that the services list and its
 * dialog share. fromRecord looks up the field positions by name (ServiceFields::of), reads the
 * record's values and passes them to fromValues. fromValues formats the dates with ServiceDates,
 * the amounts with Money::shown in the display currency and the percents as Singles. It then works
 * out the state key from the finish date and what is owed, and packs the types and comments into
 * the tag. ServiceDates::parse and ServiceTypesText::build serve the other direction, from the
 * dialog's boxes to stored text, through DetailsValidation.
 */
#include "services/core/ServiceRules.h"

#include "data/Database.h"
#include "data/DbDate.h"
#include "data/Recordset.h"
#include "money/AmountOwed.h"
#include "money/ShownPrice.h"
#include "services/core/ServiceTypeList.h"
#include "shell/core/Formats.h"

#include <QRegularExpression>

#include <algorithm>

namespace ServiceState {

QStringList keys()
{
    return {FinishedPayed, NotFinishedNotPayed, NotFinishedPayed, FinishedNotPayed};
}

QString key(bool finished, bool paid)
{
    if (finished)
        return paid ? FinishedPayed : FinishedNotPayed;
    return paid ? NotFinishedPayed : NotFinishedNotPayed;
}

bool isSet(const QDateTime& date)
{
    // An invalid date and any date before 1 January 1990 both count as not set, so textIfSet shows
    // them blank and stateOf treats the service as unfinished.
    return date.isValid() && date.date() >= QDate(1990, 1, 1);
}

bool isFinishedKey(const QString& key)
{
    return key == FinishedPayed || key == FinishedNotPayed;
}

QString withPaid(const QString& oldKey, bool paid)
{
    // Example: FinishedNotPayed with paid true gives FinishedPayed. A key that is not one of the
    // finished keys counts as not finished.
    return key(isFinishedKey(oldKey), paid);
}

} // namespace ServiceState

namespace ServiceDates {

QString text(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    const QString d = Formats::dateText(value.date());
    const QTime t = value.time();
    // Midnight is taken to mean no time of day, so a date typed without a time reads back without
    // one; seconds are shown only when they are not zero.
    if (t == QTime(0, 0))
        return d;
    return d + QLatin1Char(' ') + Formats::clock(t, t.second() != 0);
}

QString textIfSet(const QDateTime& value)
{
    return ServiceState::isSet(value) ? text(value) : QString();
}

std::optional<QDateTime> parse(const QString& input)
{
    QString t = input.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QTime time(0, 0);
    // The time must come at the end, after whitespace. An out-of-range time such as 25:00 makes an
    // invalid QTime, and the whole text is refused rather than read as a date alone.
    static const QRegularExpression timePart(
        QStringLiteral("\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto tm = timePart.match(t);
    if (tm.hasMatch()) {
        time = QTime(tm.captured(1).toInt(), tm.captured(2).toInt(),
                     tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
        // The time is cut off first, so Formats::parseDate sees only the date part.
        t = t.left(tm.capturedStart()).trimmed();
    }
    // The date as the program writes it or as typed (the month may be a name).
    const auto d = Formats::parseDate(t);
    if (!d || !d->isValid())
        return std::nullopt;
    return QDateTime(*d, time);
}

} // namespace ServiceDates

namespace ServiceTypesText {

QString build(const QList<bool>& checked)
{
    QString out;
    int count = 0;
    for (qsizetype i = 0; i < checked.size(); ++i) {
        if (checked.at(i)) {
            // Type numbers are 1-based, so a ticked row 0 writes "1|".
            out += QString::number(i + 1) + QLatin1Char('|');
            ++count;
        }
    }
    if (count == 0)
        return QStringLiteral("1");
    // Example: rows 0 and 2 ticked build "1|3|", lose the leading "1|" and then the trailing bar,
    // which gives "3"; row 0 alone stays "1".
    if (count >= 2 && out.startsWith(QLatin1String("1|")))
        out.remove(0, 2);
    if (out.endsWith(QLatin1Char('|')))
        out.chop(1);
    return out;
}

QList<int> rowsOf(const QString& types, int rowCount)
{
    QList<int> rows;
    if (types.isEmpty())
        return rows;
    for (const QString& part : types.split(QLatin1Char('|'))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // Numbers outside 1 to rowCount are skipped, and so are repeats. Example: "3|1|3|9" with 4
        // rows gives rows 0 and 2 after the sort.
        if (ok && n >= 1 && n <= rowCount && !rows.contains(n - 1))
            rows.append(n - 1);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString names(const QString& types, const QStringList& names)
{
    QStringList out;
    for (const QString& part : types.split(QLatin1Char('|'))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // A number with no loaded name gives null and adds no line. Unlike rowsOf, this keeps
        // repeats and follows the stored order.
        if (const QString* name = ok ? ServiceTypeList::name(names, n) : nullptr)
            out << *name;
    }
    return out.join(QStringLiteral("\r\n"));
}

} // namespace ServiceTypesText

ServiceTag ServiceTag::parse(const QString& tag)
{
    // Because the split is at the first "##", a comment that itself contains "##" stays whole in
    // comments.
    const qsizetype at = tag.indexOf(QLatin1String("##"));
    if (at < 0)
        return {tag, {}};
    return {tag.left(at), tag.mid(at + 2)};
}

QString ServiceRow::line() const
{
    // The seven texts are joined by "|" as well, so the line reads as one "|"-separated list of
    // key, seven texts, state and tag.
    return QStringList{key, texts.join(QLatin1Char('|')), stateKey, tag}.join(QLatin1Char('|'));
}

ServiceFields ServiceFields::of(const Recordset& rs)
{
    const QStringList names = rs.fieldNames();
    const auto at = [&names](QLatin1String name) {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    ServiceFields f;
    f.id = at(QLatin1String("ID"));
    f.started = at(QLatin1String("ServiceStarted"));
    f.toBeFinished = at(QLatin1String("ServiceToBeFinished"));
    f.finished = at(QLatin1String("ServiceFinished"));
    f.price = at(QLatin1String("Price"));
    f.discount = at(QLatin1String("Discount"));
    f.gst = at(QLatin1String("GST"));
    f.paid = at(QLatin1String("Paid"));
    f.types = at(QLatin1String("ServiceTypes"));
    f.comments = at(QLatin1String("Comments"));
    return f;
}

float percentOf(const QVariant& stored)
{
    // A stored figure no Single holds counts as 0, as one that is no number does.
    return Money::asSingle(stored.toDouble()).value_or(0.0f);
}

ServiceRow ServiceRow::fromRecord(const Recordset& rs, bool dinars, float rate)
{
    // This overload looks up the field positions on every call; a fill over many rows can use the
    // other overload with positions found once.
    return fromRecord(rs, ServiceFields::of(rs), dinars, rate);
}

ServiceRow ServiceRow::fromRecord(const Recordset& rs, const ServiceFields& f, bool dinars,
                                  float rate)
{
    // Discount and GST pass through percentOf, so both the column texts and the state use the same
    // Single values, 0 when unreadable.
    return fromValues(rs.field(f.id).toLongLong(), rs.field(f.started), rs.field(f.toBeFinished),
                      rs.field(f.finished), rs.field(f.price).toDouble(),
                      percentOf(rs.field(f.discount)), percentOf(rs.field(f.gst)),
                      rs.field(f.paid).toDouble(), rs.field(f.types).toString(),
                      rs.field(f.comments).toString(), dinars, rate);
}

ServiceRow ServiceRow::fromValues(qint64 id, const QVariant& started, const QVariant& toBeFinished,
                                  const QVariant& finished, double price, float discount, float gst,
                                  double paid, const QString& types, const QString& comments,
                                  bool dinars, float rate)
{
    ServiceRow r;
    r.id = id;
    // Example: ID 42 gives the key "K42", which is the form serviceIdOfKey reads back.
    r.key = QStringLiteral("K") + QString::number(id);
    // The finish date is converted once and then used both for its column text and for the state.
    const QDateTime finishedAt = DbDate::fromStored(finished);
    r.texts = {ServiceDates::text(DbDate::fromStored(started)),
               ServiceDates::textIfSet(DbDate::fromStored(toBeFinished)),
               ServiceDates::textIfSet(finishedAt),
               Money::shown(price, dinars, rate).text(),
               Formats::single(discount),
               Formats::single(gst),
               Money::shown(paid, dinars, rate).text()};
    // The state is worked out from the stored amounts, not from the shown texts.
    r.stateKey = stateOf(finishedAt, price, discount, gst, paid, dinars, rate);
    r.tag = ServiceTag{types, comments}.text();
    return r;
}

QString ServiceRow::stateOf(const QDateTime& finishedAt, double price, float discount, float gst,
                            double paid, bool dinars, float rate)
{
    const Money::Owed owed = Money::owedOfStored(price, discount, gst, paid, dinars, rate);
    return ServiceState::key(ServiceState::isSet(finishedAt), owed.paid);
}

qint64 serviceIdOfKey(const QString& key)
{
    bool ok = false;
    // Drops the first character without checking that it is "K". Example: "K42" gives 42, while
    // "K" or "Kx" gives 0.
    const qint64 id = key.mid(1).toLongLong(&ok);
    return ok ? id : 0;
}

bool serviceExists(Database& db, qint64 id)
{
    // A null scalar means no Services row has that ID.
    return !db.scalar(QStringLiteral("SELECT ID FROM Services WHERE ID=?"), {id}).isNull();
}
