#include "reports/core/TextReport.h"

#include "data/CacheLimit.h"
#include "data/Database.h"
#include "data/DbDate.h"
#include "data/RepeatedStatement.h"
#include "data/RowBlock.h"
#include "money/AmountOwed.h"
#include "money/Decimal.h"
#include "money/ShownPrice.h"
#include "reports/core/QuickFilterRules.h"
#include "services/core/ServiceRules.h"
#include "services/core/ServiceTypeList.h"
#include "shell/core/Formats.h"
#include "shell/core/TextFile.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <bit>

namespace TextReport {

namespace {

using QuickFilterRules::Kind;
using QuickFilterRules::queryName;
using TextFile::Piece;

// Item stops of the services table.
constexpr int ServiceStops[] = {10, 27, 44, 61, 78, 93, 100, 115};

bool blank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// A stored amount as the services list reads it: a field that is no number is 0.
double amount(const QVariant& v)
{
    return v.toDouble();
}

// A key's own copy: a key looked up may be raw data in a block of rows.
template <class Key> Key owned(const Key& key)
{
    return key;
}
QByteArray owned(const QByteArray& key)
{
    return QByteArray(key.constData(), key.size());
}

// The value kept under key in cache, made the first time it is asked for. The
// reference holds until the next value is kept: a new one may move the others.
template <class Key, class Value, class Make>
const Value& cached(QHash<Key, Value>& cache, const Key& key, Make make)
{
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(owned(key), make());
    return *it;
}

// The rows of one kind of the batch of customers being written, in report order. A
// batch's rows are read whole into memory while the file is held, then put in order
// and written while other workstations may save: the file is held only for the read.
// Each field's place is looked up once for each literal that names it.
class Rows
{
public:
    /// A field that orders rows of one report position, as ORDER BY orders it.
    struct Tie
    {
        const char* field;
        bool noCase = false; ///< by the UNOCASE collation
    };
    /// Reads the batch's rows in place of the last batch's, in the order of their
    /// report position (column ReportCustomer) and then of ties.
    void read(Database& db, const QString& sql, const QVariantList& params,
              std::initializer_list<Tie> ties = {})
    {
        m_order.clear();
        m_at = 0;
        m_block.read(db, sql, params);
        const int pos = m_block.column(QLatin1StringView("ReportCustomer"));
        std::vector<std::pair<int, bool>> by;
        for (const Tie& t : ties)
            by.emplace_back(m_block.column(QLatin1StringView(t.field)), t.noCase);
        std::vector<std::pair<qint64, qsizetype>> keys;
        keys.reserve(size_t(m_block.size()));
        for (qsizetype r = 0; r < m_block.size(); ++r)
            keys.emplace_back(m_block.integer(r, pos), r);
        std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            for (const auto& [column, noCase] : by)
                if (const int c = m_block.compare(a.second, b.second, column, noCase))
                    return c < 0;
            return false;
        });
        m_order.reserve(keys.size());
        for (const auto& k : keys)
            m_order.push_back(k.second);
    }
    void clear()
    {
        m_block.clear();
        m_order.clear();
        m_at = 0;
    }

    bool next()
    {
        if (onRow())
            ++m_at;
        return onRow();
    }
    bool onRow() const { return m_at < m_order.size(); }
    /// Calls f with the values of fields a and b of each row, in the order read (the
    /// order the rows lie in memory, quicker to go through than report order).
    template <class F> void forEachRead(const char* a, const char* b, F f) const
    {
        const int x = column(a), y = column(b);
        for (qsizetype r = 0; r < m_block.size(); ++r)
            f(m_block.integer(r, x), m_block.integer(r, y));
    }
    /// The place of a field (-1: the query has none).
    int column(const char* field) const
    {
        auto it = m_places.constFind(field);
        if (it == m_places.constEnd()) {
            if (m_block.fieldNames().isEmpty())
                return -1; // nothing read yet: asked again later
            it = m_places.insert(field, m_block.column(QLatin1StringView(field)));
        }
        return *it;
    }
    QVariant value(int column) const { return m_block.value(row(), column); }
    QVariant value(const char* field) const { return value(column(field)); }
    qint64 integer(int column) const { return m_block.integer(row(), column); }
    QByteArrayView utf8(int column) const { return m_block.utf8(row(), column); }
    QByteArrayView utf8(const char* field) const { return utf8(column(field)); }
    bool isNull(int column) const { return m_block.isNull(row(), column); }

private:
    qsizetype row() const { return onRow() ? m_order[m_at] : -1; }

    RowBlock m_block;
    std::vector<qsizetype> m_order;
    size_t m_at = 0;
    mutable QHash<const void*, int> m_places;
};

bool ascii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// blank() for ASCII text: the spaces QChar::isSpace() finds among ASCII.
bool asciiBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// The text of a value without copying it when it is a text already.
QStringView textOf(const QVariant& v, QString& scratch)
{
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    scratch = v.toString();
    return scratch;
}

class Writer
{
public:
    Writer(const ReportOptions& o, const QStringList& types, const Selection& shown,
           TextFile::Builder& b)
        : opt(o), typeNames(types), dinars(shown.dinars), rate(shown.rate), out(b)
    {}

    // --- Lines of items at column stops (columns from 1): a stop at or after the next
    // column pads with spaces, one before it starts a new line indented to the stop.
    Writer& at(int column)
    {
        if (out.column() + 1 > column)
            out.endLine();
        out.padTo(column - 1);
        return *this;
    }
    Writer& put(QStringView text)
    {
        out.append(text);
        return *this;
    }
    Writer& put(const QString& text) { return put(QStringView(text)); }
    Writer& put(QLatin1StringView text)
    {
        out.append(text);
        return *this;
    }
    Writer& put(const Piece& piece)
    {
        out.append(piece);
        return *this;
    }
    Writer& put(const QVariant& v)
    {
        QString scratch;
        out.append(textOf(v, scratch));
        return *this;
    }
    // The value, or the replacement when it is blank.
    Writer& putOr(const QVariant& v, QLatin1StringView replacement)
    {
        QString scratch;
        const QStringView t = textOf(v, scratch);
        if (blank(t))
            out.append(replacement);
        else
            out.append(t);
        return *this;
    }
    // A field of the current row: a text goes from the engine's bytes to the file
    // without a QString between, other values as put(QVariant) writes them.
    Writer& cell(const Rows& t, const char* field)
    {
        const int c = t.column(field);
        const QByteArrayView u = t.utf8(c);
        if (!u.isNull()) {
            out.appendUtf8(u);
            return *this;
        }
        if (t.isNull(c)) // no text
            return *this;
        return put(t.value(c));
    }
    Writer& cellOr(const Rows& t, const char* field, QLatin1StringView replacement)
    {
        const int c = t.column(field);
        const QByteArrayView u = t.utf8(c);
        if (!u.isNull() && ascii(u)) {
            if (asciiBlank(u))
                out.append(replacement);
            else
                out.appendUtf8(u);
            return *this;
        }
        if (t.isNull(c)) {
            out.append(replacement);
            return *this;
        }
        return putOr(t.value(c), replacement);
    }
    static bool blankCell(const Rows& t, const char* field)
    {
        const int c = t.column(field);
        const QByteArrayView u = t.utf8(c);
        if (!u.isNull() && ascii(u))
            return asciiBlank(u);
        if (t.isNull(c))
            return true;
        QString scratch;
        return blank(textOf(t.value(c), scratch));
    }
    void end() { out.endLine(); }
    Writer& rule(int width)
    {
        static const QByteArray dashes(120, '-');
        out.append(QLatin1StringView(dashes.constData(), width));
        return *this;
    }

    void client(const Rows& t)
    {
        auto v = [&](const char* field) { return t.value(field); };
        at(1).cell(t, "Surname").put(QLatin1StringView(", ")).cell(t, "GivenName");
        if (!blankCell(t, "NickName"))
            put(QLatin1StringView(" - ")).cell(t, "NickName");
        if (opt.IncludeVamoris && opt.PrintBirthDetails) {
            const QString born = reportDateText(v("BirthDate_AsText"));
            const bool place = !blankCell(t, "BirthPlace");
            if (!born.isEmpty()) {
                put(QLatin1StringView(", born on ")).put(born);
                if (place)
                    put(QLatin1StringView(" in ")).cell(t, "BirthPlace");
            } else if (place) {
                put(QLatin1StringView(", born in ")).cell(t, "BirthPlace");
            }
        }
        end();
        at(1).rule(60).end();
        if (!opt.IncludeVamoris)
            return;
        auto line = [&](const char* label, auto&& value) {
            at(1).put(QLatin1StringView(label)).at(20);
            value();
            end();
        };
        auto field = [&](const char* label, const char* name) {
            line(label, [&] { cell(t, name); });
        };
        auto fieldOrNa = [&](const char* label, const char* name) {
            line(label, [&] { cellOr(t, name, QLatin1StringView("N/A")); });
        };
        auto dateOrNa = [&](const char* label, const char* name) {
            line(label, [&] {
                const QString d = reportDateText(v(name));
                if (blank(d))
                    put(QLatin1StringView("N/A"));
                else
                    put(d);
            });
        };
        if (opt.PrintPIDCardDetails) {
            end();
            if (!blankCell(t, "PIDNo")) {
                field("PID card number: ", "PIDNo");
                dateOrNa("Date of issue: ", "IssueDate_AsText");
                fieldOrNa("Place of issue: ", "IssuePlace");
                dateOrNa("Valid until: ", "ValidUntil_AsText");
            }
        }
        if (opt.PrintAddressDetails) {
            end();
            fieldOrNa("Firm's name: ", "FirmName");
            field("Street address: ", "Street");
            field("City/town: ", "City");
            field("ZIP (area) code: ", "ZIP");
            fieldOrNa("State: ", "State");
            field("Country: ", "Country");
            if (v("FirmAddress").toBool())
                at(20).put(QLatin1StringView("(this is the firm's address)")).end();
        }
        if (opt.PrintContactDetails) {
            end();
            fieldOrNa("Phone number: ", "Phone");
            fieldOrNa("Cellular phone: ", "Cellular");
            fieldOrNa("Fax number: ", "FAX");
            fieldOrNa("E-mail address: ", "EMail");
            fieldOrNa("Web site: ", "Web");
            fieldOrNa("ICQ number: ", "ICQ");
        }
        if (opt.PrintClientComments) {
            end();
            put(QLatin1StringView("Comments: "))
                .cellOr(t, "Comments", QLatin1StringView("None"))
                .end();
        }
    }

    // The computers of the customer at position customer in report order, from the
    // computers read in that order (those of customers before it are passed over).
    void computers(qint64 customer)
    {
        if (!opt.IncludeComputers)
            return;
        while (computerRows.onRow() && computerRows.integer(cCustomer) < customer)
            computerRows.next();
        if (opt.IncludeServices)
            takeServices(customer);
        if (!computerRows.onRow() || computerRows.integer(cCustomer) != customer) {
            at(5)
                .put(QLatin1StringView("Computer name: There are no computers at the moment"))
                .end();
            at(5).rule(50).end();
            end();
            return;
        }
        while (computerRows.onRow() && computerRows.integer(cCustomer) == customer) {
            computer(computerRows);
            end();
            // Without the service data each computer ends after its own block.
            if (opt.IncludeServices)
                services(computerRows.integer(cMachine));
            computerRows.next();
        }
    }

    void computer(const Rows& t)
    {
        at(5).put(QLatin1StringView("Computer name: ")).cell(t, "MachineName").end();
        at(5).rule(50).end();
        auto block = [&](bool on, std::initializer_list<std::pair<const char*, const char*>> rows) {
            if (!on)
                return;
            end();
            for (const auto& [label, field] : rows) {
                const bool comments = qstrcmp(field, "Comments") == 0;
                at(5)
                    .put(QLatin1StringView(label))
                    .at(25)
                    .cellOr(t, field, QLatin1StringView(comments ? "None" : "N/A"))
                    .end();
            }
        };
        block(opt.PrintMemoryDetails, {{"Processor: ", "Processor"},
                                       {"Mother board: ", "MotherBoard"},
                                       {"Cache memory: ", "CacheMem"},
                                       {"RAM memory: ", "RAMMem"}});
        block(opt.PrintStorageDetails, {{"Hard disc drive: ", "HD"},
                                        {"Floppy disc drive: ", "Floppy"},
                                        {"CD/DVD drive: ", "CD"},
                                        {"CD writer: ", "CDWriter"}});
        block(opt.PrintPheriperalDetails, {{"Video card: ", "VideoCard"},
                                           {"Sound card: ", "SoundCard"},
                                           {"Modem: ", "Modem"},
                                           {"Power supply: ", "PowerSupply"},
                                           {"Monitor: ", "Monitor"},
                                           {"Printer: ", "Printer"},
                                           {"Scanner: ", "Scanner"},
                                           {"Network: ", "Network"},
                                           {"Internet equip.: ", "InternetEquipment"}});
        block(opt.PrintOSDetails, {{"Operating system: ", "OS"}});
        block(opt.PrintComputerComments, {{"Comments: ", "Comments"}});
    }

    // What the services section prints of a service: the amounts as the services list
    // reads them, the stored decimals and the Single percentages.
    struct ServiceRow
    {
        qint64 machine = 0;
        double price = 0, paid = 0;
        float discount = 0, gst = 0;
        Piece started, due, finished, types;
        bool typesOk = true;
        QVariant comments;
    };

    // The services of the customer at position customer, by computer and start: the
    // few of one customer are kept while its computers are written in their order.
    void takeServices(qint64 customer)
    {
        customerServices.clear();
        Rows& t = serviceRows;
        while (t.onRow() && t.integer(sCustomer) < customer)
            t.next();
        for (; t.onRow() && t.integer(sCustomer) == customer; t.next()) {
            ServiceRow r;
            r.machine = t.integer(sMachine);
            r.price = amount(t.value(sPrice));
            r.discount = ::percentOf(t.value(sDiscount));
            r.gst = ::percentOf(t.value(sGst));
            r.paid = amount(t.value(sPaid));
            r.started = datePiece(t, sStarted, true);
            r.due = datePiece(t, sDue, false);
            r.finished = datePiece(t, sFinished, false);
            r.types = typesPiece(t, sTypes, r.typesOk);
            r.comments = t.value(sComments);
            customerServices.append(std::move(r));
        }
    }

    // The services of computer machine among those taken.
    void services(qint64 machine)
    {
        auto first = std::find_if(customerServices.cbegin(), customerServices.cend(),
                                  [machine](const ServiceRow& r) { return r.machine == machine; });
        if (first == customerServices.cend()) {
            at(10).put(QLatin1StringView("Service(s): No services at this time.")).end();
            end();
            return;
        }
        at(10).put(QLatin1StringView("Service(s):")).end();
        at(10).rule(115).end();
        const char* const headings[] = {"Started",  "Due date", "Finished", "Price",
                                        "Discount", "GST",      "Paid",     "Total"};
        for (int i = 0; i < 8; ++i)
            at(ServiceStops[i]).put(QLatin1StringView(headings[i]));
        end();
        at(10).rule(115).end();
        for (auto r = first; r != customerServices.cend() && r->machine == machine; ++r) {
            // The stored euro amounts; the Total is the amount owed that the services
            // list and the service dialog show (in dinars when they show dinars), to the
            // cent but not settled (an overpaid service owes a negative Total), in euros
            // at the rate, rounded once.
            const Money::Amount owed = Money::inEuros(
                Money::owedOfStored(r->price, r->discount, r->gst, r->paid, dinars, rate)
                    .remainder.cents(),
                dinars, rate);
            // Each piece is put before the next is looked up: a new one may move the
            // others in their cache.
            at(ServiceStops[0]).put(r->started);
            at(ServiceStops[1]).put(r->due);
            at(ServiceStops[2]).put(r->finished);
            at(ServiceStops[3]).put(money(Money::Amount::of(r->price)));
            at(ServiceStops[4]).put(percentOf(r->discount));
            at(ServiceStops[5]).put(percentOf(r->gst));
            at(ServiceStops[6]).put(money(Money::Amount::of(r->paid)));
            at(ServiceStops[7]).put(money(owed));
            end();
            at(10).put(QLatin1StringView("Service(s): ")).put(r->types).end();
            if (!r->typesOk)
                failed = true;
            at(10)
                .put(QLatin1StringView("Comments: "))
                .putOr(r->comments, QLatin1StringView("None"))
                .end();
            end();
        }
    }

    // Pieces of the services table made once each, by the engine's own bytes of a text:
    // a report meets the same dates, amounts and kinds of work again and again. A date
    // printed always (the start date) shows whenever it is set; the others from
    // 2 January 1900 on.
    Piece datePiece(const Rows& t, int column, bool always)
    {
        const QByteArrayView u = t.utf8(column);
        if (u.isNull())
            return out.piece(dateOf(t.value(column), always));
        return cached(dates[always], QByteArray::fromRawData(u.data(), u.size()),
                      [&] { return out.piece(dateOf(QVariant(QString::fromUtf8(u)), always)); });
    }
    Piece typesPiece(const Rows& t, int column, bool& ok)
    {
        auto make = [&](const QVariant& stored) {
            bool whole = true;
            Piece p = out.piece(serviceTypesText(stored, typeNames, whole));
            return std::pair{std::move(p), whole};
        };
        const QByteArrayView u = t.utf8(column);
        const std::pair<Piece, bool> types =
            u.isNull() ? make(t.value(column))
                       : cached(typeTexts, QByteArray::fromRawData(u.data(), u.size()),
                                [&] { return make(QVariant(QString::fromUtf8(u))); });
        ok = types.second;
        return types.first;
    }
    static QString dateOf(const QVariant& value, bool always)
    {
        const QDateTime d = DbDate::fromStored(value);
        if (!d.isValid())
            return {};
        return always ? Formats::date(d) : reportDate(value);
    }
    // The customer's dates: the same texts come back from one customer to the next.
    QString reportDateText(const QVariant& value)
    {
        if (value.typeId() != QMetaType::QString)
            return reportDate(value);
        return cached(customerDates, *static_cast<const QString*>(value.constData()),
                      [&] { return reportDate(value); });
    }
    // Keyed by the exact amount; one beyond a qint64 of ten-thousandths is made each time.
    Piece money(Money::Amount value)
    {
        const Money::Decimal d = value.decimal();
        if (d.scale != 4)
            return out.piece(currency(d));
        return cached(moneys, d.digits, [&] { return out.piece(currency(d)); });
    }
    // Keyed by the bits of the Single, so that every NaN is found again.
    const Piece& percentOf(float value)
    {
        return cached(percents, std::bit_cast<quint32>(value),
                      [&] { return out.piece(percent(value)); });
    }

    const ReportOptions& opt;
    const QStringList& typeNames;
    const bool dinars;
    const float rate;
    TextFile::Builder& out;
    bool failed = false;

    Rows computerRows, serviceRows;
    QList<ServiceRow> customerServices;
    int cCustomer = -1, cMachine = -1;
    int sCustomer = -1, sMachine = -1, sPrice = -1, sDiscount = -1, sGst = -1, sPaid = -1,
        sStarted = -1, sDue = -1, sFinished = -1, sTypes = -1, sComments = -1;

    QHash<QByteArray, Piece> dates[2];
    QHash<QString, QString> customerDates;
    QHash<qint64, Piece> moneys;
    QHash<quint32, Piece> percents;
    QHash<QByteArray, std::pair<Piece, bool>> typeTexts;
};

} // namespace

QStringList Result::lines() const
{
    QStringDecoder decoder(QStringConverter::System);
    QStringList out = QString(decoder.decode(text)).split(QStringLiteral("\r\n"));
    out.removeLast();
    return out;
}

namespace {

/// The locale's currency form of the euro, taken apart once per locale: what stands
/// before and after the amount's digits.
struct EuroForm
{
    QLocale locale;
    bool ready = false;
    bool found = false;
    QString before, after, minus, zero;

    void build()
    {
        // Stored amounts are euros, whatever the locale's own currency.
        const QString euro(QChar(0x20AC));
        const QString one = locale.toString(1.0, 'f', 2);
        const QString form = locale.toCurrencyString(1.0, euro, 2);
        const qsizetype at = form.indexOf(one);
        found = at >= 0;
        before = form.left(at);
        after = form.mid(at + one.size());
        minus = locale.negativeSign();
        zero = Formats::money(Money::Decimal{});
        ready = true;
    }
};

} // namespace

QString currency(const Money::Decimal& exact)
{
    // The locale's currency form of one euro, with the amount's digits in place of the
    // one. A negative amount takes the minus sign, as the services list and the dialog
    // show it, never the parentheses some locales' currency forms use.
    const EuroForm& f = Money::perLocale<EuroForm>();
    const Money::Decimal magnitude{exact.digits < 0 ? -exact.digits : exact.digits, exact.scale};
    const QString digits = Formats::money(magnitude);
    const QString text =
        f.found ? f.before + digits + f.after
                : f.locale.toCurrencyString(Money::toDouble(magnitude), QString(QChar(0x20AC)), 2);
    return exact.digits < 0 && digits != f.zero ? f.minus + text : text;
}

QString currency(double value)
{
    return currency(Money::shortest(Money::rounded(value, 2)));
}

QString percent(float value)
{
    return Formats::single(value) + QLatin1Char('%');
}

QString reportDate(const QVariant& value)
{
    const QDateTime d = DbDate::fromStored(value);
    if (!d.isValid() || d.date() < QDate(1900, 1, 2))
        return {};
    return Formats::date(d);
}

QString serviceTypesText(const QVariant& stored, const QStringList& names, bool& ok)
{
    ok = true;
    const QString text = stored.toString();
    if (stored.isNull() || text.isEmpty())
        return QStringLiteral("N/A");
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char('|'))) {
        bool whole = false;
        const int k = piece.toInt(&whole);
        const QString* name = whole ? ServiceTypeList::name(names, k) : nullptr;
        if (!name) {
            ok = false;
            continue;
        }
        out << *name;
    }
    return out.join(QStringLiteral(", "));
}

Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames, qint64 batchBytes)
{
    TextFile::Builder text;
    Result result = build(db, n, options, selection, serviceTypeNames, text, batchBytes);
    result.text = text.take();
    return result;
}

namespace {

const char* const ReportTables[] = {"ReportCustomers", "ReportCustomerBatch", "ReportMachineBatch"};

// The report's order, kept in the connection's own tables while it is written: the
// customers' positions (by surname), the customers of the batch being read and their
// computers' keys.
class ReportOrder
{
public:
    explicit ReportOrder(Database& db) : m_db(db) { drop(); }
    ~ReportOrder()
    {
        DbEngine::ErrorsKept kept;
        try {
            drop();
        } catch (...) {
        }
    }
    ReportOrder(const ReportOrder&) = delete;
    ReportOrder& operator=(const ReportOrder&) = delete;

    /// Numbers the customers of source (only the one of key only, when it is not -1)
    /// in report order and sizes the batches for a file of fileBytes.
    void number(const QString& source, qint64 only, qint64 fileBytes, qint64 batchBytes)
    {
        m_db.execute(QStringLiteral(
            "CREATE TABLE temp.ReportCustomers (Pos INTEGER PRIMARY KEY, CustID INTEGER)"));
        m_db.execute(QStringLiteral(
            "CREATE TABLE temp.ReportCustomerBatch (CustID INTEGER PRIMARY KEY, Pos INTEGER)"));
        m_db.execute(QStringLiteral(
            "CREATE TABLE temp.ReportMachineBatch (MachineID INTEGER PRIMARY KEY, Pos INTEGER)"));
        // Customers with equal surnames by their key.
        m_db.execute(QStringLiteral("INSERT INTO temp.ReportCustomers (CustID) SELECT CustID "
                                    "FROM %1%2 ORDER BY Surname COLLATE UNOCASE, CustID")
                         .arg(source, only == -1 ? QString() : QStringLiteral(" WHERE CustID=?")),
                     only == -1 ? QVariantList() : QVariantList{only});
        m_last = m_db.scalar(QStringLiteral("SELECT ifnull(max(Pos), 0) FROM temp.ReportCustomers"))
                     .toLongLong();
        // As many batches as the file holds batchBytes: a batch's rows are about that
        // much, whatever the shop keeps for each customer.
        const qint64 per = std::max<qint64>(1, batchBytes);
        const qint64 count = std::max<qint64>(1, (fileBytes + per - 1) / per);
        m_batchSize = std::max<qint64>(1, (m_last + count - 1) / count);
    }
    qint64 last() const { return m_last; }
    qint64 batchSize() const { return m_batchSize; }

    /// Makes the customers at positions from to to the batch.
    void takeCustomers(qint64 from, qint64 to)
    {
        m_db.execute(QStringLiteral("DELETE FROM temp.ReportCustomerBatch"));
        m_db.execute(QStringLiteral("DELETE FROM temp.ReportMachineBatch"));
        m_db.execute(QStringLiteral("INSERT INTO temp.ReportCustomerBatch SELECT CustID, Pos "
                                    "FROM temp.ReportCustomers WHERE Pos BETWEEN ? AND ?"),
                     {from, to});
    }
    /// Keeps the keys of the batch's computers, as read.
    void takeMachines(const Rows& computers)
    {
        RepeatedStatement insert(
            m_db,
            QStringLiteral("INSERT INTO temp.ReportMachineBatch (MachineID, Pos) VALUES (?, ?)"));
        computers.forEachRead("MachineID", "ReportCustomer", [&](qint64 machine, qint64 position) {
            insert.run({machine, position});
        });
    }

private:
    void drop()
    {
        for (const char* table : ReportTables)
            m_db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + QLatin1StringView(table));
    }

    Database& m_db;
    qint64 m_last = 0;
    qint64 m_batchSize = 1;
};

/// The service key of the services list ("K" and the ID): the ID, -1 when it is none.
qint64 serviceId(const QString& key)
{
    bool ok = false;
    const QString id = key.mid(1);
    const qint64 v = id.toLongLong(&ok);
    return key.startsWith(QLatin1Char('K')) && ok && QString::number(v) == id ? v : -1;
}

// The page cache while a report reads a file bigger than WholeFileKiB: the tables are
// read along the file once for each batch, and a cache that cannot hold the file saves
// little; a smaller file is kept whole.
constexpr qint64 ReportCacheKiB = 16 << 10;
constexpr qint64 WholeFileKiB = 32 << 10;

// The rows of source (as alias) joined with the batch table (%1) on key, driven by the
// batch table for a report of a few customers and by source otherwise.
QString joined(bool lookUp, const QString& source, const char* alias, const char* key)
{
    const QString a = QLatin1StringView(alias), k = QLatin1StringView(key);
    return lookUp ? QStringLiteral("%1 b CROSS JOIN %2 %3 ON %3.%4 = b.%4")
                        .arg(QStringLiteral("%1"), source, a, k)
                  : QStringLiteral("%2 %3 CROSS JOIN %1 b ON b.%4 = %3.%4")
                        .arg(QStringLiteral("%1"), source, a, k);
}

// Fields of alias by their own names.
QString fields(const char* alias, std::initializer_list<const char*> names)
{
    QStringList columns;
    for (const char* f : names)
        columns
            << QStringLiteral("%1.%2 AS %2").arg(QLatin1StringView(alias), QLatin1StringView(f));
    return columns.join(QStringLiteral(", "));
}

// Dates as the text they are stored in, whatever their type: the report formats each
// text once.
QString asText(const char* alias, std::initializer_list<const char*> dates)
{
    QStringList columns;
    for (const char* d : dates)
        columns << QStringLiteral("%1.%2 || '' AS %2_AsText")
                       .arg(QLatin1StringView(alias), QLatin1StringView(d));
    return columns.join(QStringLiteral(", "));
}

} // namespace

Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames, TextFile::Builder& text, qint64 batchBytes)
{
    Result result;
    const qsizetype linesBefore = text.lineCount();
    const QString customers = queryName(Kind::Customers, n);
    const QString computers = queryName(Kind::Computers, n);
    if (db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT 1)").arg(customers))
            .toInt() == 0) {
        result.outcome = Result::Outcome::Empty;
        return result;
    }
    const bool allCustomers = !options.ShowOnlySelectedClient;
    if (!allCustomers &&
        (selection.customerId == -1 ||
         db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE CustID=?").arg(customers),
                   {selection.customerId})
                 .toInt() == 0)) {
        result.outcome = Result::Outcome::ClientNotFound;
        return result;
    }

    const qint64 fileBytes = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                             db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const CacheLimit cache(db, fileBytes / 1024 <= WholeFileKiB ? WholeFileKiB : ReportCacheKiB);
    ReportOrder order(db);
    order.number(customers, allCustomers ? -1 : selection.customerId, fileBytes, batchBytes);
    // The selected customer's rows are looked up; the others' are found by reading each
    // table along.
    const bool lookUp = !allCustomers;
    const QString batch = QStringLiteral("temp.ReportCustomerBatch");
    const QString customerRead = QStringLiteral("SELECT c.*, %2, b.Pos AS ReportCustomer FROM %1")
                                     .arg(joined(lookUp, customers, "c", "CustID").arg(batch),
                                          asText("c", {"BirthDate", "IssueDate", "ValidUntil"}));
    // Only the selected computer and service of the selected customer, when asked.
    const bool onlyComputer = options.ShowOnlySelectedComputer && !allCustomers;
    const bool onlyService = options.ShowOnlySelectedService && !allCustomers;
    const QVariantList computerParams =
        onlyComputer ? QVariantList{selection.computerId} : QVariantList();
    const QString computerWhere = onlyComputer ? QStringLiteral(" WHERE m.MachineID=?") : QString();
    const QString computerRead =
        QStringLiteral("SELECT m.*, b.Pos AS ReportCustomer FROM %1%2")
            .arg(joined(lookUp, computers, "m", "CustID").arg(batch), computerWhere);
    const QString serviceRead =
        // What the report prints of a service and what orders them: no more, as a
        // batch's services are most of what it holds.
        QStringLiteral("SELECT %4, %3, b.Pos AS ReportCustomer FROM %1%2")
            .arg(joined(lookUp, queryName(Kind::Services, n), "s", "MachineID")
                     .arg(QStringLiteral("temp.ReportMachineBatch")),
                 onlyService ? QStringLiteral(" WHERE s.ID=?") : QString(),
                 asText("s", {"ServiceStarted", "ServiceToBeFinished", "ServiceFinished"}),
                 fields("s", {"ID", "MachineID", "ServiceStarted", "Price", "Discount", "GST",
                              "Paid", "ServiceTypes", "Comments"}));
    const QVariantList serviceParams =
        onlyService ? QVariantList{serviceId(selection.serviceKey)} : QVariantList();

    Writer w(options, serviceTypeNames, selection, text);
    Rows customerRows;
    bool withComputers = options.IncludeComputers;
    for (qint64 from = 1; from <= order.last(); from += order.batchSize()) {
        {
            // One state of the file for each batch's rows. Other workstations save
            // between batches, while a batch is written.
            ReadTransaction read(db);
            order.takeCustomers(from, from + order.batchSize() - 1);
            customerRows.read(db, customerRead, {});
            if (withComputers) {
                try {
                    // Computers with equal names by their key; each customer's services
                    // by computer key and start, equal starts by their key.
                    w.computerRows.read(db, computerRead, computerParams,
                                        {{"MachineName", true}, {"MachineID"}});
                    if (options.IncludeServices) {
                        order.takeMachines(w.computerRows);
                        w.serviceRows.read(db, serviceRead, serviceParams,
                                           {{"MachineID"}, {"ServiceStarted"}, {"ID"}});
                    }
                } catch (const std::exception&) {
                    // The customers are written all the same, without computers; a
                    // failure after the first batch fails the report.
                    if (from > 1)
                        throw;
                    result.sectionFailed = true;
                    withComputers = false;
                    w.computerRows.clear();
                    w.serviceRows.clear();
                }
            }
        }
        const Rows& m = w.computerRows;
        const Rows& s = w.serviceRows;
        w.cCustomer = m.column("ReportCustomer");
        w.cMachine = m.column("MachineID");
        w.sCustomer = s.column("ReportCustomer");
        w.sMachine = s.column("MachineID");
        w.sPrice = s.column("Price");
        w.sDiscount = s.column("Discount");
        w.sGst = s.column("GST");
        w.sPaid = s.column("Paid");
        w.sStarted = s.column("ServiceStarted_AsText");
        w.sDue = s.column("ServiceToBeFinished_AsText");
        w.sFinished = s.column("ServiceFinished_AsText");
        w.sTypes = s.column("ServiceTypes");
        w.sComments = s.column("Comments");
        const int position = customerRows.column("ReportCustomer");
        for (; customerRows.onRow(); customerRows.next()) {
            w.client(customerRows);
            w.end();
            w.computers(customerRows.integer(position));
        }
    }
    result.lineCount = text.lineCount() - linesBefore;
    result.sectionFailed = result.sectionFailed || w.failed;
    return result;
}

} // namespace TextReport
