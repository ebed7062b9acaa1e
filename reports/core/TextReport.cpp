#include "reports/core/TextReport.h"

#include "data/Database.h"
#include "data/DbDate.h"
#include "reports/core/QuickFilterRules.h"
#include "shell/core/Formats.h"

#include <QHash>
#include <QLocale>

#include <bit>
#include <memory>

namespace TextReport {

namespace {

using QuickFilterRules::Kind;
using QuickFilterRules::queryName;

// Item stops of the services table.
constexpr int ServiceStops[] = {10, 27, 44, 61, 78, 93, 100, 115};

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString orNa(const QString& text, const char* replacement = "N/A")
{
    return blank(text) ? QString::fromLatin1(replacement) : text;
}

float single(const QVariant& v)
{
    bool ok = false;
    const float f = v.toFloat(&ok);
    return ok ? f : 0.0f;
}

// The QString of a field name given as a literal, made once per literal.
const QString& fieldName(const char* field)
{
    static QHash<const void*, QString> names;
    auto it = names.constFind(field);
    if (it == names.constEnd())
        it = names.insert(field, QString::fromLatin1(field));
    return *it;
}

// One row of a recordset, read once; its fields found by name through the shared
// index of its query's columns.
using Columns = std::shared_ptr<const QHash<QString, int>>;

class Row
{
public:
    Row(const Recordset& rs, const Columns& columns) : m_columns(columns)
    {
        m_values.reserve(columns->size());
        for (int i = 0; i < int(columns->size()); ++i)
            m_values.append(rs.field(i));
    }
    QVariant value(const char* field) const
    {
        const int i = m_columns->value(fieldName(field), -1);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    QString text(const char* field) const { return value(field).toString(); }

private:
    Columns m_columns;
    QList<QVariant> m_values;
};

QList<Row> readAll(Database& db, const QString& sql)
{
    QList<Row> rows;
    Recordset rs = db.openRecordset(sql, RecordsetType::Snapshot);
    auto columns = std::make_shared<QHash<QString, int>>();
    const QStringList names = rs.fieldNames();
    for (int i = 0; i < int(names.size()); ++i)
        columns->insert(names.at(i), i);
    if (!rs.bof() || !rs.eof()) {
        rs.moveLast();
        rows.reserve(rs.recordCount());
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            rows.append(Row(rs, columns));
    }
    rs.close();
    return rows;
}

class Writer
{
public:
    Writer(const ReportOptions& o, const Selection& s, const QStringList& types)
        : opt(o), sel(s), typeNames(types)
    {}

    void client(const Row& c)
    {
        QString header = c.text("Surname") + QStringLiteral(", ") + c.text("GivenName");
        if (!blank(c.text("NickName")))
            header += QStringLiteral(" - ") + c.text("NickName");
        if (opt.IncludeVamoris && opt.PrintBirthDetails) {
            const QString born = reportDate(c.value("BirthDate"));
            const QString place = c.text("BirthPlace");
            if (!born.isEmpty()) {
                header += QStringLiteral(", born on ") + born;
                if (!blank(place))
                    header += QStringLiteral(" in ") + place;
            } else if (!blank(place)) {
                header += QStringLiteral(", born in ") + place;
            }
        }
        w.at(1, header).end();
        w.at(1, QString(60, QLatin1Char('-'))).end();
        if (!opt.IncludeVamoris)
            return;
        auto line = [this](const char* label, const QString& value) {
            w.at(1, QString::fromLatin1(label)).at(20, value).end();
        };
        if (opt.PrintPIDCardDetails) {
            w.blank();
            if (!blank(c.text("PIDNo"))) {
                line("PID card number: ", c.text("PIDNo"));
                line("Date of issue: ", orNa(reportDate(c.value("IssueDate"))));
                line("Place of issue: ", orNa(c.text("IssuePlace")));
                line("Valid until: ", orNa(reportDate(c.value("ValidUntil"))));
            }
        }
        if (opt.PrintAddressDetails) {
            w.blank();
            line("Firm's name: ", orNa(c.text("FirmName")));
            line("Street address: ", c.text("Street"));
            line("City/town: ", c.text("City"));
            line("ZIP (area) code: ", c.text("ZIP"));
            line("State: ", orNa(c.text("State")));
            line("Country: ", c.text("Country"));
            if (c.value("FirmAddress").toBool())
                w.at(20, QStringLiteral("(this is the firm's address)")).end();
        }
        if (opt.PrintContactDetails) {
            w.blank();
            line("Phone number: ", orNa(c.text("Phone")));
            line("Cellular phone: ", orNa(c.text("Cellular")));
            line("Fax number: ", orNa(c.text("FAX")));
            line("E-mail address: ", orNa(c.text("EMail")));
            line("Web site: ", orNa(c.text("Web")));
            line("ICQ number: ", orNa(c.text("ICQ")));
        }
        if (opt.PrintClientComments) {
            w.blank();
            w.put(QStringLiteral("Comments: ") + orNa(c.text("Comments"), "None")).end();
        }
    }

    void computers(const QList<const Row*>& all, bool allCustomers)
    {
        if (!opt.IncludeComputers)
            return;
        QList<const Row*> chosen;
        if (opt.ShowOnlySelectedComputer && !allCustomers) {
            for (const Row* r : all)
                if (sel.computerId != -1 && r->value("MachineID").toLongLong() == sel.computerId) {
                    chosen.append(r);
                    break;
                }
        } else {
            chosen = all;
        }
        if (chosen.isEmpty()) {
            w.at(5, QStringLiteral("Computer name: There are no computers at the moment")).end();
            w.at(5, QString(50, QLatin1Char('-'))).end();
            w.blank();
            return;
        }
        for (const Row* m : chosen) {
            computer(*m);
            w.blank();
            services(servicesOf.value(m->value("MachineID").toLongLong()), allCustomers);
        }
    }

    void computer(const Row& m)
    {
        w.at(5, QStringLiteral("Computer name: ") + m.text("MachineName")).end();
        w.at(5, QString(50, QLatin1Char('-'))).end();
        auto block = [&](bool on, std::initializer_list<std::pair<const char*, const char*>> rows) {
            if (!on)
                return;
            w.blank();
            for (const auto& [label, field] : rows) {
                const bool comments = qstrcmp(field, "Comments") == 0;
                w.at(5, QString::fromLatin1(label))
                    .at(25, orNa(m.text(field), comments ? "None" : "N/A"))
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

    void services(const QList<const Row*>& all, bool allCustomers)
    {
        QList<const Row*> chosen;
        if (opt.ShowOnlySelectedService && !allCustomers) {
            const QString id = sel.serviceKey.mid(1);
            for (const Row* r : all)
                if (sel.serviceKey.startsWith(QLatin1Char('K')) && !id.isEmpty() &&
                    r->value("ID").toString() == id) {
                    chosen.append(r);
                    break;
                }
        } else {
            chosen = all;
        }
        if (chosen.isEmpty()) {
            w.at(10, QStringLiteral("Service(s): No services at this time.")).end();
            w.blank();
            return;
        }
        const QString rule(115, QLatin1Char('-'));
        w.at(10, QStringLiteral("Service(s):")).end();
        w.at(10, rule).end();
        const char* const headings[] = {"Started",  "Due date", "Finished", "Price",
                                        "Discount", "GST",      "Paid",     "Total"};
        for (int i = 0; i < 8; ++i)
            w.at(ServiceStops[i], QString::fromLatin1(headings[i]));
        w.end();
        w.at(10, rule).end();
        for (const Row* s : chosen) {
            const float price = single(s->value("Price"));
            const float discount = single(s->value("Discount"));
            const float gst = single(s->value("GST"));
            const float paid = single(s->value("Paid"));
            const float total = (price - price * discount / 100.0f) * (1.0f + gst / 100.0f) - paid;
            const QString values[] = {date(s->value("ServiceStarted"), true),
                                      date(s->value("ServiceToBeFinished"), false),
                                      date(s->value("ServiceFinished"), false),
                                      money(price),
                                      percentOf(discount),
                                      percentOf(gst),
                                      money(paid),
                                      money(total)};
            for (int i = 0; i < 8; ++i)
                w.at(ServiceStops[i], values[i]);
            w.end();
            bool ok = true;
            w.at(10, QStringLiteral("Service(s): ") + types(s->value("ServiceTypes"), ok)).end();
            if (!ok)
                failed = true;
            w.at(10, QStringLiteral("Comments: ") + orNa(s->text("Comments"), "None")).end();
            w.blank();
        }
    }

    // A service date as printed (always: the start date, printed whenever it is not
    // empty). A report meets the same stored texts again and again, and reading one
    // goes through the local time zone: each text is read and printed once.
    QString date(const QVariant& value, bool always)
    {
        if (value.typeId() == QMetaType::QString) {
            const QString key = value.toString();
            auto it = textDates[always].constFind(key);
            if (it == textDates[always].constEnd())
                it = textDates[always].insert(key, dateOf(value, always));
            return *it;
        }
        return dateOf(value, always);
    }
    QString dateOf(const QVariant& value, bool always)
    {
        const QDateTime d = DbDate::fromStored(value);
        if (!d.isValid())
            return {};
        return always ? Formats::date(d) : reportDate(value);
    }
    QString money(float value)
    {
        const quint32 key = std::bit_cast<quint32>(value);
        auto it = moneys.constFind(key);
        if (it == moneys.constEnd())
            it = moneys.insert(key, currency(value));
        return *it;
    }
    QString percentOf(float value)
    {
        const quint32 key = std::bit_cast<quint32>(value);
        auto it = percents.constFind(key);
        if (it == percents.constEnd())
            it = percents.insert(key, percent(value));
        return *it;
    }
    QString types(const QVariant& stored, bool& ok)
    {
        if (stored.typeId() != QMetaType::QString)
            return serviceTypesText(stored, typeNames, ok);
        const QString key = stored.toString();
        auto it = typeTexts.constFind(key);
        if (it == typeTexts.constEnd())
            it = typeTexts.insert(key, {serviceTypesText(stored, typeNames, ok), ok});
        ok = it->second;
        return it->first;
    }

    QHash<QString, QString> textDates[2];
    // Keyed by the bits of the Single, so that every NaN is found again.
    QHash<quint32, QString> moneys, percents;
    QHash<QString, std::pair<QString, bool>> typeTexts;
    const ReportOptions& opt;
    const Selection& sel;
    const QStringList& typeNames;
    LineWriter w;
    bool failed = false;
    QHash<qint64, QList<const Row*>> computersOf; ///< by CustID, in machine-name order
    QHash<qint64, QList<const Row*>> servicesOf;  ///< by MachineID, in start-date order
};

} // namespace

LineWriter& LineWriter::at(int column, const QString& text)
{
    const int p = int(m_line.size()) + 1;
    if (p > column) {
        m_lines.append(std::move(m_line));
        m_line = QString();
    }
    // Pads in place rather than through a string of spaces made for the purpose.
    m_line.reserve(column - 1 + text.size());
    if (m_line.size() < column - 1)
        m_line.resize(column - 1, QLatin1Char(' '));
    m_line += text;
    return *this;
}

LineWriter& LineWriter::put(const QString& text)
{
    m_line += text;
    return *this;
}

void LineWriter::end()
{
    m_lines.append(std::move(m_line));
    m_line = QString();
}

QString currency(double value)
{
    return QLocale().toCurrencyString(Formats::round(value, 2), QLocale().currencySymbol(), 2);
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
        if (!whole || k < 1 || k > names.size()) {
            ok = false;
            continue;
        }
        out << names.at(k - 1);
    }
    return out.join(QStringLiteral(", "));
}

Result build(Database& db, int n, const ReportOptions& options, const Selection& selection,
             const QStringList& serviceTypeNames)
{
    Result result;
    const QList<Row> customers =
        readAll(db, QStringLiteral("SELECT * FROM ") + queryName(Kind::Customers, n) +
                        QStringLiteral(" ORDER BY Surname COLLATE UNOCASE ASC;"));
    if (customers.isEmpty()) {
        result.outcome = Result::Outcome::Empty;
        return result;
    }
    QList<const Row*> chosen;
    const bool allCustomers = !options.ShowOnlySelectedClient;
    if (allCustomers) {
        for (const Row& c : customers)
            chosen.append(&c);
    } else {
        for (const Row& c : customers)
            if (selection.customerId != -1 &&
                c.value("CustID").toLongLong() == selection.customerId) {
                chosen.append(&c);
                break;
            }
        if (chosen.isEmpty()) {
            result.outcome = Result::Outcome::ClientNotFound;
            return result;
        }
    }

    Writer w(options, selection, serviceTypeNames);
    // Computers and services in two reads, grouped by owner, instead of one query per
    // customer and per computer.
    QList<Row> computers, services;
    if (options.IncludeComputers) {
        try {
            computers =
                readAll(db, QStringLiteral("SELECT * FROM ") + queryName(Kind::Computers, n) +
                                QStringLiteral(" ORDER BY MachineName COLLATE UNOCASE ASC;"));
            services = readAll(db, QStringLiteral("SELECT * FROM ") + queryName(Kind::Services, n) +
                                       QStringLiteral(" ORDER BY ServiceStarted ASC"));
        } catch (const std::exception&) {
            result.sectionFailed = true;
        }
        for (const Row& m : computers)
            w.computersOf[m.value("CustID").toLongLong()].append(&m);
        for (const Row& s : services)
            w.servicesOf[s.value("MachineID").toLongLong()].append(&s);
    }
    for (const Row* c : chosen) {
        w.client(*c);
        w.w.blank();
        w.computers(w.computersOf.value(c->value("CustID").toLongLong()), allCustomers);
    }
    result.lines = w.w.lines();
    result.sectionFailed = result.sectionFailed || w.failed;
    return result;
}

} // namespace TextReport
