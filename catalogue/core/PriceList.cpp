/*
 * Reads and writes the price-list print choices, builds the firm-data footer and the filtered
 * price-list statement, and carries out one print run. Options::load and save go through
 * SettingsStore under Section, and apply changes single fields from key and value pairs. run works
 * in stages: footer, then the statement with the shown-price factor, then a snapshot read of the
 * rows, then report setup and layout. It records a stage number in line before each stage, so that
 * every error line names the stage reached. A read failure returns before the report is touched,
 * and an empty result only sets noData.
 */
#include "catalogue/core/PriceList.h"

#include "catalogue/core/CatalogueStore.h"
#include "data/Database.h"
#include "money/ShownPrice.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

namespace PriceList {

namespace {

QString readText(const QString& key, const QString& def)
{
    // def is handed to SettingsStore::read as the value for a key it does not hold.
    return SettingsStore::read(Section, key, def);
}

bool toInt(const QString& text, int& out)
{
    bool ok = false;
    // Surrounding blanks are dropped, so " 2 " reads as 2; on failure out keeps its value, which
    // lets callers keep their defaults.
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

/// "1" ticked, "0" not; any other number counts as ticked, as a check box's value.
bool toTick(const QString& text, bool& out)
{
    int v = 0;
    if (!toInt(text, v))
        return false;
    // "2" gives true; "x" fails and leaves out unchanged.
    out = v != 0;
    return true;
}

QString tick(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

/// Two parts joined by the middle-dot separator, or the one that is not empty.
QString pair(const QString& a, const QString& b)
{
    // With a phone "011" and an empty fax, the result is just "011"; with both empty it is empty.
    if (!a.isEmpty() && !b.isEmpty())
        return a + QStringLiteral("  \u00B7\u00B7\u00B7  ") + b;
    return a.isEmpty() ? b : a;
}

QString errorLine(int number, const QString& description, int line)
{
    // The three values fill the placeholders %1, %2 and %3 of resource text 10825.
    return LoadResStringEx(10825, {{QStringLiteral("%1"), number},
                                   {QStringLiteral("%2"), description},
                                   {QStringLiteral("%3"), line}});
}

} // namespace

Options Options::load()
{
    Options o;
    o.PageHeader = readText(QStringLiteral("PageHeader"), {});
    o.PageFooter = readText(QStringLiteral("PageFooter"), {});
    // The two flags default to ticked and the numbers to 0; IDGrupe and IDProizvodjaca are not
    // read, so they keep -1.
    toTick(readText(QStringLiteral("UseFirmsData"), QStringLiteral("1")), o.UseFirmsData);
    toTick(readText(QStringLiteral("TOCVisible"), QStringLiteral("1")), o.TOCVisible);
    toInt(readText(QStringLiteral("PriceRoundUp"), QStringLiteral("0")), o.PriceRoundUp);
    toInt(readText(QStringLiteral("OptionRangeIndex"), QStringLiteral("0")), o.OptionRangeIndex);
    toInt(readText(QStringLiteral("OptionStateIndex"), QStringLiteral("0")), o.OptionStateIndex);
    return o;
}

void Options::save() const
{
    SettingsStore::write(Section, QStringLiteral("PageHeader"), PageHeader);
    SettingsStore::write(Section, QStringLiteral("PageFooter"), PageFooter);
    // Flags are stored as "1" or "0" and numbers as decimal text, the forms load reads back.
    SettingsStore::write(Section, QStringLiteral("UseFirmsData"), tick(UseFirmsData));
    SettingsStore::write(Section, QStringLiteral("TOCVisible"), tick(TOCVisible));
    SettingsStore::write(Section, QStringLiteral("PriceRoundUp"), QString::number(PriceRoundUp));
    SettingsStore::write(Section, QStringLiteral("OptionRangeIndex"),
                         QString::number(OptionRangeIndex));
    SettingsStore::write(Section, QStringLiteral("OptionStateIndex"),
                         QString::number(OptionStateIndex));
}

bool Options::apply(const QString& key, const QString& value, QString& error)
{
    // On a bad value, toInt or toTick leaves the field unchanged and only error is set.
    auto number = [&](int& out) {
        if (toInt(value, out))
            return true;
        error = QStringLiteral("%1 is not a whole number: %2").arg(key, value);
        return false;
    };
    auto flag = [&](bool& out) {
        if (toTick(value, out))
            return true;
        error = QStringLiteral("%1 is not 0 or 1: %2").arg(key, value);
        return false;
    };
    // Keys compare case-sensitively, so "tocvisible" is an unknown setting.
    if (key == QLatin1String("OptionRangeIndex"))
        return number(OptionRangeIndex);
    if (key == QLatin1String("OptionStateIndex"))
        return number(OptionStateIndex);
    if (key == QLatin1String("PriceRoundUp"))
        return number(PriceRoundUp);
    if (key == QLatin1String("IDGrupe"))
        return number(IDGrupe);
    if (key == QLatin1String("IDProizvodjaca"))
        return number(IDProizvodjaca);
    if (key == QLatin1String("UseFirmsData"))
        return flag(UseFirmsData);
    if (key == QLatin1String("TOCVisible"))
        return flag(TOCVisible);
    // The text settings take any value, an empty one included.
    if (key == QLatin1String("PageHeader")) {
        PageHeader = value;
        return true;
    }
    if (key == QLatin1String("PageFooter")) {
        PageFooter = value;
        return true;
    }
    error = QStringLiteral("Unknown setting: %1").arg(key);
    return false;
}

QString footer(bool useFirmsData, const QString& pageFooter)
{
    // When firm data is used, pageFooter is ignored entirely.
    if (!useFirmsData)
        return pageFooter;
    auto firm = [](const char* key) { return ReadFirmData(QString::fromLatin1(key)); };
    QStringList lines;
    // The address line is always added; the phone and web lines only when pair gives some text.
    lines << firm("frmSettAdresa") + QStringLiteral(", ") + firm("frmSettGrad") + QLatin1Char(' ') +
                 firm("frmSettZip") + LoadResStringEx(10822);
    const QString phones = pair(firm("frmSettTel"), firm("frmSettFax"));
    if (!phones.isEmpty())
        lines << phones;
    const QString web = pair(firm("frmSettEmail"), firm("frmSettWWW"));
    if (!web.isEmpty())
        lines << web;
    return lines.join(QStringLiteral("\r\n"));
}

Query query(const Options& options, double factor)
{
    Query q;
    // The LEFT JOIN keeps products that have no manufacturer, and their Proizvodjac is null; the
    // price column is multiplied by the first placeholder.
    q.sql = QStringLiteral(
        "SELECT OpremaGrupe.ID AS ID, OpremaGrupe.Grupa AS Grupa, Proizvodjaci.Proizvodjac AS "
        "Proizvodjac, OpremaGrupe.Naziv AS Naziv, OpremaGrupe.Opis AS Opis, OpremaGrupe.Stanje "
        "AS Stanje, OpremaGrupe.Cena*? AS Cena1, OpremaGrupe.Napomena AS Napomena, "
        "OpremaGrupe.IDGrupe AS IDGrupe, OpremaGrupe.IDProizvodjaca AS IDProizvodjaca FROM "
        "OpremaGrupe "
        "LEFT JOIN Proizvodjaci ON Proizvodjaci.ID = OpremaGrupe.IDProizvodjaca");
    // params must follow the order of the ? marks in sql, so factor goes first.
    q.params << factor;
    QStringList where;
    // Range 0 or any value other than 1 to 3 adds no filter; case 3 binds the manufacturer before
    // the group, matching the order of its conditions.
    switch (options.OptionRangeIndex) {
    case 1:
        where << QStringLiteral("OpremaGrupe.IDGrupe=?");
        q.params << options.IDGrupe;
        break;
    case 2:
        where << QStringLiteral("OpremaGrupe.IDProizvodjaca=?");
        q.params << options.IDProizvodjaca;
        break;
    case 3:
        where << QStringLiteral("OpremaGrupe.IDProizvodjaca=?")
              << QStringLiteral("OpremaGrupe.IDGrupe=?");
        q.params << options.IDProizvodjaca << options.IDGrupe;
        break;
    default:
        break;
    }
    // Any stock index other than 1 or 2 leaves stock unfiltered.
    if (options.OptionStateIndex == 1)
        where << QStringLiteral("OpremaGrupe.Stanje>0");
    else if (options.OptionStateIndex == 2)
        where << QStringLiteral("OpremaGrupe.Stanje=0");
    // With range 3 and stock 1 this appends " WHERE OpremaGrupe.IDProizvodjaca=? AND
    // OpremaGrupe.IDGrupe=? AND OpremaGrupe.Stanje>0", with params factor, IDProizvodjaca,
    // IDGrupe.
    if (!where.isEmpty())
        q.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Each column is named as the report binds it (the engine would name a column
    // "OpremaGrupe.Grupa" otherwise). Names sort without regard to letter case, as the shop's lists
    // do; the key last keeps products of one group and manufacturer in a fixed order.
    q.sql += QStringLiteral(" ORDER BY OpremaGrupe.Grupa COLLATE UNOCASE, "
                            "Proizvodjaci.Proizvodjac COLLATE UNOCASE, OpremaGrupe.ID");
    return q;
}

double priceFactor()
{
    return Money::shownFactor(CeneDinarske, KursKupovni);
}

Result run(const Options& options, ActiveReport1& report, const Report::Progress& progress)
{
    Result r;
    int line = 0;
    // Each failure appends one more line, separated by CR LF, so errors from both try blocks are
    // kept together.
    auto fail = [&](int number, const QString& description) {
        r.ok = false;
        if (!r.errorText.isEmpty())
            r.errorText += QStringLiteral("\r\n");
        r.errorText += errorLine(number, description, line);
    };
    QString foot;
    Query q;
    Report::Rows rows;
    try {
        // line marks the stage: 1 footer, 3 query, 4 database read, 6 report layout.
        line = 1;
        foot = footer(options.UseFirmsData, options.PageFooter);
        line = 3;
        q = query(options, priceFactor());
        line = 4;
        Database db = Database::open(databasePath(), SettingsStore::databasePassword());
        Recordset rs = db.openRecordset(q.sql, RecordsetType::Snapshot, q.params);
        rows = Report::Rows::fromRecordset(rs);
    } catch (const DbException& e) {
        fail(e.number(), e.description());
    } catch (const std::exception& e) {
        fail(0, QString::fromUtf8(e.what()));
    }
    // After a read failure layout stays empty and the report keeps its earlier properties.
    if (!r.ok)
        return r;
    // No rows is not an error: ok stays true and nothing is laid out.
    if (rows.isEmpty()) {
        r.noData = true;
        return r;
    }
    try {
        line = 6;
        // The properties are set before layOut because the report's page-start handler reads them
        // on every page.
        report.ReportHeader = options.PageHeader;
        report.ReportFooter = foot;
        report.PriceRoundUp = options.PriceRoundUp;
        report.TOCVisible = options.TOCVisible;
        r.layout = report.layOut(rows, progress);
    } catch (const std::exception& e) {
        fail(0, QString::fromUtf8(e.what()));
    }
    return r;
}

ActiveReport1& report()
{
    // A function-local static is built on its first call and then shared, so its properties
    // persist between runs until run sets them again.
    static ActiveReport1 r;
    return r;
}

} // namespace PriceList
