#include "reports/core/TextReport.h"

#include "data/Database.h"
#include "data/DbDate.h"
#include "reports/core/QuickFilterRules.h"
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

float single(const QVariant& v)
{
    bool ok = false;
    const float f = v.toFloat(&ok);
    return ok ? f : 0.0f;
}

// The rows of one query, read once and kept in their recordset; a row's fields are
// read when it is printed. A report reads every row of the database: nothing is
// copied, and each field's place is looked up once per query, not once per row.
class Table
{
public:
    Table() = default;
    Table(Database& db, const QString& sql)
        : m_rs(db.openRecordset(sql, RecordsetType::Snapshot)), m_names(m_rs.fieldNames())
    {
        if (!m_rs.bof() || !m_rs.eof()) {
            m_rs.moveLast();
            m_marks.reserve(m_rs.recordCount());
            for (m_rs.moveFirst(); !m_rs.eof(); m_rs.moveNext())
                m_marks.append(m_rs.bookmark());
        }
    }
    int rows() const { return int(m_marks.size()); }
    /// The place of a field (-1: the query has none). Looked up once for each literal
    /// that names it.
    int column(const char* field) const
    {
        auto it = m_places.constFind(field);
        if (it == m_places.constEnd())
            it = m_places.insert(field, int(m_names.indexOf(QLatin1StringView(field))));
        return *it;
    }
    QVariant value(int row, int column) const
    {
        if (column < 0)
            return {};
        if (row != m_at) {
            m_rs.setBookmark(m_marks.at(row));
            m_at = row;
        }
        return m_rs.field(column);
    }

private:
    mutable Recordset m_rs;
    QStringList m_names;
    QList<Bookmark> m_marks;
    mutable int m_at = -1;
    mutable QHash<const void*, int> m_places;
};

// The text of a value without copying it when it is a text already.
QStringView textOf(const QVariant& v, QString& scratch)
{
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    scratch = v.toString();
    return scratch;
}

// Dates as the text they are stored in: the report formats each text once, and a date
// read as a date costs a look at the time zone for every row.
QString withDatesAsText(const QString& source, std::initializer_list<const char*> dates)
{
    QString sql = QStringLiteral("SELECT *");
    for (const char* d : dates)
        sql += QStringLiteral(", %1 || '' AS %1_AsText").arg(QLatin1StringView(d));
    return sql + QStringLiteral(" FROM ") + source;
}

class Writer
{
public:
    Writer(const ReportOptions& o, const Selection& s, const QStringList& types,
           TextFile::Builder& b)
        : opt(o), sel(s), typeNames(types), out(b)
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
    void end() { out.endLine(); }
    Writer& rule(int width)
    {
        static const QByteArray dashes(120, '-');
        out.append(QLatin1StringView(dashes.constData(), width));
        return *this;
    }

    void client(const Table& t, int r)
    {
        auto v = [&](const char* field) { return t.value(r, t.column(field)); };
        QString scratch;
        at(1).put(v("Surname")).put(QLatin1StringView(", ")).put(v("GivenName"));
        if (!blank(textOf(v("NickName"), scratch)))
            put(QLatin1StringView(" - ")).put(v("NickName"));
        if (opt.IncludeVamoris && opt.PrintBirthDetails) {
            const QString born = reportDateText(v("BirthDate_AsText"));
            const bool place = !blank(textOf(v("BirthPlace"), scratch));
            if (!born.isEmpty()) {
                put(QLatin1StringView(", born on ")).put(born);
                if (place)
                    put(QLatin1StringView(" in ")).put(v("BirthPlace"));
            } else if (place) {
                put(QLatin1StringView(", born in ")).put(v("BirthPlace"));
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
            line(label, [&] { put(v(name)); });
        };
        auto fieldOrNa = [&](const char* label, const char* name) {
            line(label, [&] { putOr(v(name), QLatin1StringView("N/A")); });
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
            if (!blank(textOf(v("PIDNo"), scratch))) {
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
                .putOr(v("Comments"), QLatin1StringView("None"))
                .end();
        }
    }

    void computers(const QList<int>& all, bool allCustomers)
    {
        if (!opt.IncludeComputers)
            return;
        QList<int> chosen;
        if (opt.ShowOnlySelectedComputer && !allCustomers) {
            for (int r : all)
                if (sel.computerId != -1 &&
                    computerTable.value(r, machineId).toLongLong() == sel.computerId) {
                    chosen.append(r);
                    break;
                }
        } else {
            chosen = all;
        }
        if (chosen.isEmpty()) {
            at(5)
                .put(QLatin1StringView("Computer name: There are no computers at the moment"))
                .end();
            at(5).rule(50).end();
            end();
            return;
        }
        for (int m : chosen) {
            computer(m);
            end();
            // Without the service data each computer ends after its own block.
            if (opt.IncludeServices)
                services(servicesOf.value(computerTable.value(m, machineId).toLongLong()),
                         allCustomers);
        }
    }

    void computer(int r)
    {
        const Table& t = computerTable;
        auto v = [&](const char* field) { return t.value(r, t.column(field)); };
        at(5).put(QLatin1StringView("Computer name: ")).put(v("MachineName")).end();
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
                    .putOr(v(field), QLatin1StringView(comments ? "None" : "N/A"))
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

    void services(const QList<int>& all, bool allCustomers)
    {
        const Table& t = serviceTable;
        QList<int> chosen;
        if (opt.ShowOnlySelectedService && !allCustomers) {
            const QString id = sel.serviceKey.mid(1);
            for (int r : all)
                if (sel.serviceKey.startsWith(QLatin1Char('K')) && !id.isEmpty() &&
                    t.value(r, sId).toString() == id) {
                    chosen.append(r);
                    break;
                }
        } else {
            chosen = all;
        }
        if (chosen.isEmpty()) {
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
        for (int s : chosen) {
            const float price = single(t.value(s, sPrice));
            const float discount = single(t.value(s, sDiscount));
            const float gst = single(t.value(s, sGst));
            const float paid = single(t.value(s, sPaid));
            const float total = (price - price * discount / 100.0f) * (1.0f + gst / 100.0f) - paid;
            // Each piece is put before the next is looked up: a new one may move the
            // others in their cache.
            at(ServiceStops[0]).put(date(t.value(s, sStarted), true));
            at(ServiceStops[1]).put(date(t.value(s, sDue), false));
            at(ServiceStops[2]).put(date(t.value(s, sFinished), false));
            at(ServiceStops[3]).put(money(price));
            at(ServiceStops[4]).put(percentOf(discount));
            at(ServiceStops[5]).put(percentOf(gst));
            at(ServiceStops[6]).put(money(paid));
            at(ServiceStops[7]).put(money(total));
            end();
            bool ok = true;
            at(10).put(QLatin1StringView("Service(s): ")).put(types(t.value(s, sTypes), ok)).end();
            if (!ok)
                failed = true;
            at(10)
                .put(QLatin1StringView("Comments: "))
                .putOr(t.value(s, sComments), QLatin1StringView("None"))
                .end();
            end();
        }
    }

    // Pieces of the services table made once each: a report meets the same dates,
    // amounts and kinds of work again and again. A date printed always (the start
    // date) shows whenever it is set; the others from 2 January 1900 on.
    const Piece& date(const QVariant& value, bool always)
    {
        if (value.typeId() != QMetaType::QString) {
            scratchPiece = out.piece(dateOf(value, always));
            return scratchPiece;
        }
        const QString& key = *static_cast<const QString*>(value.constData());
        auto it = dates[always].constFind(key);
        if (it == dates[always].constEnd())
            it = dates[always].insert(key, out.piece(dateOf(value, always)));
        return *it;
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
        const QString& key = *static_cast<const QString*>(value.constData());
        auto it = customerDates.constFind(key);
        if (it == customerDates.constEnd())
            it = customerDates.insert(key, reportDate(value));
        return *it;
    }
    // Keyed by the bits of the Single, so that every NaN is found again.
    const Piece& money(float value)
    {
        const quint32 key = std::bit_cast<quint32>(value);
        auto it = moneys.constFind(key);
        if (it == moneys.constEnd())
            it = moneys.insert(key, out.piece(currency(value)));
        return *it;
    }
    const Piece& percentOf(float value)
    {
        const quint32 key = std::bit_cast<quint32>(value);
        auto it = percents.constFind(key);
        if (it == percents.constEnd())
            it = percents.insert(key, out.piece(percent(value)));
        return *it;
    }
    const Piece& types(const QVariant& stored, bool& ok)
    {
        if (stored.typeId() != QMetaType::QString) {
            scratchPiece = out.piece(serviceTypesText(stored, typeNames, ok));
            return scratchPiece;
        }
        const QString& key = *static_cast<const QString*>(stored.constData());
        auto it = typeTexts.constFind(key);
        if (it == typeTexts.constEnd())
            it = typeTexts.insert(key, {out.piece(serviceTypesText(stored, typeNames, ok)), ok});
        ok = it->second;
        return it->first;
    }

    const ReportOptions& opt;
    const Selection& sel;
    const QStringList& typeNames;
    TextFile::Builder& out;
    bool failed = false;

    Table computerTable, serviceTable;
    int machineId = -1;
    int sId = -1, sPrice = -1, sDiscount = -1, sGst = -1, sPaid = -1, sStarted = -1, sDue = -1,
        sFinished = -1, sTypes = -1, sComments = -1;
    QHash<qint64, QList<int>> computersOf; ///< by CustID, in machine-name order
    QHash<qint64, QList<int>> servicesOf;  ///< by MachineID, in start-date order

    const Piece noText;
    Piece scratchPiece;
    QHash<QString, Piece> dates[2];
    QHash<QString, QString> customerDates;
    QHash<quint32, Piece> moneys, percents;
    QHash<QString, std::pair<Piece, bool>> typeTexts;
};

} // namespace

QStringList Result::lines() const
{
    QStringDecoder decoder(QStringConverter::System);
    QStringList out = QString(decoder.decode(text)).split(QStringLiteral("\r\n"));
    out.removeLast();
    return out;
}

QString currency(double value)
{
    // Stored amounts are euros, whatever the locale's own currency.
    static const QString euro(QChar(0x20AC));
    return QLocale().toCurrencyString(Formats::round(value, 2), euro, 2);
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
             const QStringList& serviceTypeNames)
{
    TextFile::Builder text;
    Result result = build(db, n, options, selection, serviceTypeNames, text);
    result.text = text.take();
    return result;
}

Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames, TextFile::Builder& text)
{
    Result result;
    const qsizetype linesBefore = text.lineCount();
    const Table customers(db, withDatesAsText(queryName(Kind::Customers, n),
                                              {"BirthDate", "IssueDate", "ValidUntil"}) +
                                  QStringLiteral(" ORDER BY Surname COLLATE UNOCASE ASC;"));
    if (customers.rows() == 0) {
        result.outcome = Result::Outcome::Empty;
        return result;
    }
    Writer w(options, selection, serviceTypeNames, text);
    const int custId = customers.column("CustID");
    QList<int> chosen;
    const bool allCustomers = !options.ShowOnlySelectedClient;
    if (allCustomers) {
        chosen.reserve(customers.rows());
        for (int r = 0; r < customers.rows(); ++r)
            chosen.append(r);
    } else {
        for (int r = 0; r < customers.rows(); ++r)
            if (selection.customerId != -1 &&
                customers.value(r, custId).toLongLong() == selection.customerId) {
                chosen.append(r);
                break;
            }
        if (chosen.isEmpty()) {
            result.outcome = Result::Outcome::ClientNotFound;
            return result;
        }
    }

    // Computers and services in two reads, grouped by owner, instead of one query per
    // customer and per computer.
    if (options.IncludeComputers) {
        try {
            w.computerTable =
                Table(db, QStringLiteral("SELECT * FROM ") + queryName(Kind::Computers, n) +
                              QStringLiteral(" ORDER BY MachineName COLLATE UNOCASE ASC;"));
            w.serviceTable = Table(
                db, withDatesAsText(queryName(Kind::Services, n),
                                    {"ServiceStarted", "ServiceToBeFinished", "ServiceFinished"}) +
                        QStringLiteral(" ORDER BY ServiceStarted ASC"));
        } catch (const std::exception&) {
            result.sectionFailed = true;
        }
        const Table& m = w.computerTable;
        const Table& s = w.serviceTable;
        w.machineId = m.column("MachineID");
        const int owner = m.column("CustID");
        for (int r = 0; r < m.rows(); ++r)
            w.computersOf[m.value(r, owner).toLongLong()].append(r);
        const int machine = s.column("MachineID");
        for (int r = 0; r < s.rows(); ++r)
            w.servicesOf[s.value(r, machine).toLongLong()].append(r);
        w.sId = s.column("ID");
        w.sPrice = s.column("Price");
        w.sDiscount = s.column("Discount");
        w.sGst = s.column("GST");
        w.sPaid = s.column("Paid");
        w.sStarted = s.column("ServiceStarted_AsText");
        w.sDue = s.column("ServiceToBeFinished_AsText");
        w.sFinished = s.column("ServiceFinished_AsText");
        w.sTypes = s.column("ServiceTypes");
        w.sComments = s.column("Comments");
    }
    for (int c : chosen) {
        w.client(customers, c);
        w.end();
        w.computers(w.computersOf.value(customers.value(c, custId).toLongLong()), allCustomers);
    }
    result.lineCount = text.lineCount() - linesBefore;
    result.sectionFailed = result.sectionFailed || w.failed;
    return result;
}

} // namespace TextReport
