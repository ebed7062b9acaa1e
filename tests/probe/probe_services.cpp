// Probe commands of the services list and the service details dialog.

#include "tests/probe/Probe.h"

#include "data/Database.h"
#include "data/Recordset.h"
#include "money/AmountOwed.h"
#include "services/core/DetailsValidation.h"
#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "services/core/ServiceTypeList.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

namespace {

using namespace Probe;

// Unlike the requisition probe, opening here sets no globals; a DbException is reported as
// "[number] description".
Database openDatabase()
{
    try {
        return Database::open(databasePath(), SettingsStore::databasePassword());
    } catch (const DbException& e) {
        throw Error{QStringLiteral("[%1] %2").arg(e.number()).arg(e.description())};
    }
}

// The rate and currency flag are set as the program sets them before the row is formatted, since
// ServiceRow takes both.
QString serviceRow(const QStringList& a)
{
    const int id = toInt(a.at(0), QStringLiteral("ID"));
    KursKupovni = GetExchangeRate();
    CeneDinarske =
        SettingsStore::readBool(QStringLiteral("Settings"), QStringLiteral("CeneDinarske"), true);
    Database db = openDatabase();
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Services WHERE ID=?"),
                                    RecordsetType::Snapshot, {id});
    // A missing ID fails instead of printing an empty row.
    if (rs.eof())
        throw Error{QStringLiteral("There is no service %1.").arg(id)};
    return oneLine(ServiceRow::fromRecord(rs, CeneDinarske, KursKupovni).line());
}

/// A percent as the dialog's box reads it: a Single, 0 for no number.
float localePercent(const QString& text)
{
    double v = 0;
    // The text is read by the locale's rules; a number outside a Single's range also gives 0,
    // because asSingle then has no value.
    return Formats::parseNumber(text, v) ? Money::asSingle(v).value_or(0.0f) : 0.0f;
}

/// An amount as the dialog's box reads it, exactly as typed; 0 for no number.
double localeAmount(const QString& text)
{
    const std::optional<Money::Typed> t = Formats::parseTyped(text);
    // Text that does not parse gives 0, as the box reads it, rather than an error.
    return t ? Money::toDouble(t->value) : 0.0;
}

// Unlike localePercent, an argument that parses but does not fit a Single is an error, not 0.
float percentArg(const QString& text, const QString& what)
{
    const std::optional<float> v = Money::asSingle(toDouble(text, what));
    if (!v)
        throw Error{QStringLiteral("%1 is beyond a Single's range: %2").arg(what, text)};
    return *v;
}

// The owed amount and the state key, joined by "|".
QString result(const Money::Owed& o, const QString& state)
{
    return number(o.amount) + QLatin1Char('|') + state;
}

// Dispatch is case-insensitive. List takes stored amounts, Details the dialog's texts, Price a
// row's total and old state, and Dialog the boxes' live total.
QString serviceMoney(const QStringList& a)
{
    const QString kind = a.at(0).toLower();
    const QStringList x = a.mid(1);
    // Checks the number of arguments after KIND and raises the usage text when it falls outside
    // min to max.
    const auto need = [&x](int min, int max, const char* usage) {
        if (x.size() < min || x.size() > max)
            throw Error{QString::fromLatin1(usage)};
    };
    if (kind == QLatin1String("list")) {
        need(5, 6,
             "ServiceMoney List PRICE DISCOUNT GST PAID FINISHED [RATE]: stored euro "
             "amounts, FINISHED yyyy-MM-dd or \"\", RATE shows dinars");
        // A sixth argument is the rate, and its presence alone switches to dinars; otherwise the
        // rate is 1.
        const bool dinars = x.size() == 6;
        const Money::Owed o = Money::owedOfStored(
            toDouble(x[0], QStringLiteral("PRICE")), percentArg(x[1], QStringLiteral("DISCOUNT")),
            percentArg(x[2], QStringLiteral("GST")), toDouble(x[3], QStringLiteral("PAID")), dinars,
            dinars ? percentArg(x[5], QStringLiteral("RATE")) : 1.0f);
        // An empty or malformed FINISHED gives an invalid QDate, and isSet decides what that
        // QDateTime counts as.
        const QDate finished = QDate::fromString(x[4], Qt::ISODate);
        return result(
            o, ServiceState::key(ServiceState::isSet(QDateTime(finished, QTime(0, 0))), o.paid));
    }
    if (kind == QLatin1String("details")) {
        need(5, 5, "ServiceMoney Details PRICE DISCOUNT GST PAID FINISHED: the dialog's texts");
        const Money::Owed o =
            Money::owed(Money::Amount::of(localeAmount(x[0])), localePercent(x[1]),
                        localePercent(x[2]), Money::Amount::of(localeAmount(x[3])));
        // The service counts as finished only when the text parses to a date that isSet accepts.
        const auto finished = ServiceDates::parse(x[4]);
        return result(o, ServiceState::key(finished && ServiceState::isSet(*finished), o.paid));
    }
    if (kind == QLatin1String("price")) {
        need(5, 5, "ServiceMoney Price TOTAL DISCOUNT GST PAID OLDSTATE: the row's texts");
        const Money::Owed o = Money::owed(
            Money::Amount::of(toDouble(x[0], QStringLiteral("TOTAL"))), localePercent(x[1]),
            localePercent(x[2]), Money::Amount::of(localeAmount(x[3])));
        // OLDSTATE must be one of ServiceState::keys(); withPaid then derives the new state from
        // it and from whether the amount is paid.
        if (!ServiceState::keys().contains(x[4]))
            throw Error{QStringLiteral("OLDSTATE must be one of ") +
                        ServiceState::keys().join(QStringLiteral(", "))};
        return result(o, ServiceState::withPaid(x[4], o.paid));
    }
    if (kind == QLatin1String("dialog")) {
        need(4, 5,
             "ServiceMoney Dialog PRICE DISCOUNT GST PAID [RATE]: the boxes' texts, "
             "RATE: typed in dinars");
        // A fifth argument is the rate and switches the texts to dinars.
        const bool dinars = x.size() == 5;
        const Money::Amount total =
            ServiceMoney::liveTotal(x[0], x[1], x[2], x[3], dinars,
                                    dinars ? percentArg(x[4], QStringLiteral("RATE")) : 1.0f);
        // The live total as a number and as the Amount's own text, so both forms can be compared.
        return number(total.toDouble()) + QLatin1Char('|') + total.text();
    }
    throw Error{QStringLiteral("KIND must be List, Details, Price or Dialog")};
}

QString serviceTypesText(const QStringList& a)
{
    Database db = openDatabase();
    const QStringList names = ServiceTypeList::load(db);
    // There is one row fewer than names loaded, and never fewer than one row: 4 names give rows 0
    // to 2, and no names still give row 0.
    const int rows = std::max<int>(int(names.size()) - 1, 1);
    QList<bool> checked(rows, false);
    for (const QString& r : a) {
        const int row = toInt(r, QStringLiteral("ROW"));
        // Each ROW must be in range or the command fails; a row given twice is simply checked
        // twice.
        if (row < 0 || row >= rows)
            throw Error{QStringLiteral("ROW must be from 0 to %1: %2").arg(rows - 1).arg(r)};
        checked[row] = true;
    }
    return ServiceTypesText::build(checked);
}

// Arguments are PROPERTY=VALUE pairs. AllServiceTypes lists the types' names separated by "|",
// other known keys replace the defaults below, and any other key fails.
QString validateDetails(const QStringList& a)
{
    // Creation values, then the properties given; Display shows them as they are.
    QHash<QString, QString> p{
        {QStringLiteral("ServiceStarted"), Formats::date(QDateTime(Clock::today(), QTime(0, 0)))},
        {QStringLiteral("ServiceToBeFinished"), QString()},
        {QStringLiteral("ServiceFinished"), QString()},
        {QStringLiteral("Price"), QStringLiteral("0")},
        {QStringLiteral("Discount"), QStringLiteral("0")},
        {QStringLiteral("Paid"), QStringLiteral("0")},
        {QStringLiteral("GST"), QStringLiteral("0")},
        {QStringLiteral("ServiceTypes"), QStringLiteral("1")},
        {QStringLiteral("Comments"), QString()}};
    std::optional<QStringList> all;
    for (const auto& [key, value] : keyValues(a)) {
        if (key == QLatin1String("AllServiceTypes"))
            all = QStringList{QString()} + value.split(QLatin1Char('|'));
        else if (p.contains(key))
            p[key] = value;
        else
            throw Error{QStringLiteral("unknown property %1").arg(key)};
    }
    DetailsValidation::Boxes b;
    b.start = p[QStringLiteral("ServiceStarted")];
    b.due = p[QStringLiteral("ServiceToBeFinished")];
    b.finished = p[QStringLiteral("ServiceFinished")];
    b.price = p[QStringLiteral("Price")];
    b.discount = p[QStringLiteral("Discount")];
    b.paid = p[QStringLiteral("Paid")];
    b.gst = p[QStringLiteral("GST")];
    b.comments = p[QStringLiteral("Comments")];
    // With AllServiceTypes=A|B|C the list has 4 entries, so n is 3 and rowsOf reads ServiceTypes
    // against 3 rows. Without it n is 0: one unchecked row, and ServiceTypes is not read.
    const int n = all ? int(all->size()) - 1 : 0;
    b.checked = QList<bool>(std::max(n, 1), false);
    if (n > 0)
        for (int row : ServiceTypesText::rowsOf(p[QStringLiteral("ServiceTypes")], n))
            b.checked[row] = true;
    // The amounts are typed in the display currency the settings give.
    b.dinars =
        SettingsStore::readBool(QStringLiteral("Settings"), QStringLiteral("CeneDinarske"), true);
    b.rate = GetExchangeRate();
    // The validation gets the boxes' texts, the checked types, and the currency and rate read from
    // the settings just above.
    const DetailsValidation::Result r = DetailsValidation::validate(b);
    // "OK", or the failing message numbers joined by commas, then "|" and the error text on one
    // line.
    QString verdict = QStringLiteral("OK");
    if (!r.ok) {
        QStringList numbers;
        for (int m : r.messages)
            numbers << QString::number(m);
        verdict = numbers.join(QLatin1Char(',')) + QLatin1Char('|') + oneLine(r.errorText);
    }
    // What OK writes of the amounts (left out when the box failed).
    for (const char* amount : {"Price", "Paid"}) {
        const QString name = QLatin1String(amount);
        // Only amounts the validation would write are appended, as "|Price=..." and "|Paid=".
        if (r.wrote(name))
            verdict += QLatin1Char('|') + name + QLatin1Char('=') + r.value(name);
    }
    return verdict;
}

// ServiceMoney needs at least KIND, and -1 as the maximum allows any number of further arguments;
// ServiceTypesText and ValidateDetails also accept none at all.
const Registrar commands{{
    {QStringLiteral("ServiceRow"), QStringLiteral("ID"), 1, 1, serviceRow},
    {QStringLiteral("ServiceMoney"), QStringLiteral("List|Details|Price|Dialog ARGS..."), 1, -1,
     serviceMoney},
    {QStringLiteral("ServiceTypesText"), QStringLiteral("[ROW]..."), 0, -1, serviceTypesText},
    {QStringLiteral("ValidateDetails"), QStringLiteral("[PROPERTY=VALUE]..."), 0, -1,
     validateDetails},
}};

} // namespace
