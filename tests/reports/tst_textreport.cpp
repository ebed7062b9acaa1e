// The text report byte for byte: column stops and overflow, rules, the firm's-address
// note, the identity-card block, the services table, the option matrix and the
// selection; and the file the report command writes and opens.

#include "tests/support/ScopedLocale.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/DbInternal.h"
#include "documents/core/InvoiceTotals.h"
#include "money/StoredAmount.h"
#include "reports/QuickFilters.h"
#include "reports/core/TextReport.h"
#include "services/core/ServiceMoney.h"
#include "services/core/ServiceRules.h"
#include "services/core/ServiceTypeList.h"
#include "shell/core/Formats.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"
#include "tests/reports/FiltersTestHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void insertFixture(Database& db)
{
    // Customer 1 has a nickname, a blank place of issue, a FirmAddress of 1 and a ValidUntil of
    // 1899-12-31. The expected reports show that blank place and that date as N/A, and add the
    // firm's-address note under the address.
    db.execute(QStringLiteral(
        "INSERT INTO Customers (CustID, Surname, GivenName, NickName, BirthDate, BirthPlace, "
        "PIDNo, IssueDate, IssuePlace, ValidUntil, FirmName, FirmAddress, Street, City, ZIP, "
        "Country, Phone, Comments) VALUES (1, 'Petrović', 'Marko', 'Mare', '1980-05-17 00:00:00', "
        "'Beograd', '123456', '2020-01-02 00:00:00', ' ', '1899-12-31 00:00:00', 'Mare d.o.o.', 1, "
        "'Knez Mihailova 1', 'Beograd', '11000', 'Srbija', '011 123', NULL)"));
    // Customer 2 has no computers and no nickname. It sorts before customer 1 by surname, so it
    // comes first in every report of all customers.
    db.execute(QStringLiteral(
        "INSERT INTO Customers (CustID, Surname, GivenName, BirthDate, BirthPlace, PIDNo, "
        "IssueDate, FirmAddress, Street, City, ZIP, Country, Comments) VALUES (2, 'Anić', 'Ana', "
        "'1900-01-01 00:00:00', 'Niš', '  ', '2020-01-02 00:00:00', 0, 'Ulica 2', 'Niš', '18000', "
        "'Srbija', 'Dobar kupac')"));
    // Both computers belong to customer 1. Computer 11 has no services, and its NULL OS shows as
    // N/A.
    db.execute(QStringLiteral(
        "INSERT INTO Computers (MachineID, CustID, MachineName, Processor, OS, Comments) VALUES "
        "(10, 1, 'Radna stanica', 'i5', 'Linux', 'Bučan ventilator'), (11, 1, 'Laptop', NULL, "
        "NULL, NULL)"));
    // Service 100 owes 100 × 0.9 = 90, then × 1.2 = 108, less 50 paid = 58, the 58,00 € of the
    // expected rows. Service 101 starts earlier and is listed first. Its types "2|9" name a type
    // beyond the three the tests load.
    db.execute(QStringLiteral(
        "INSERT INTO Services (ID, MachineID, ServiceStarted, ServiceToBeFinished, "
        "ServiceFinished, Price, Discount, GST, Paid, ServiceTypes, Comments) VALUES "
        "(100, 10, '2026-01-05 10:00:00', '2026-01-10 00:00:00', '1899-12-31 00:00:00', 100, 10, "
        "20, 50, '1|3', ''), "
        "(101, 10, '2026-01-03 09:00:00', '1899-12-31 00:00:00', '2026-01-04 15:00:00', "
        "123456789.5, 0, 0, 123456789.5, '2|9', 'Zamena')"));
}

// The lines of a text whose last line ends in a line break; "~" stands for the
// no-break space of the currency format.
QStringList lines(const QString& text)
{
    // Copies the text, turns each "~" into U+00A0 and splits at "\n". The piece after the last
    // break is empty and is dropped, so "a\nb\n" gives "a" and "b"; a text without a final break
    // would lose its last line.
    QStringList l = QString(text).replace(QLatin1Char('~'), QChar(0xA0)).split(QLatin1Char('\n'));
    l.removeLast();
    return l;
}
QStringList lines(const char* text)
{
    // Raw literals are read as UTF-8 so that the letters with diacritics come through.
    return lines(QString::fromUtf8(text));
}

// The kinds of work, in table order: type 1, 2 and 3.
const QStringList TypeRows{QStringLiteral("Opšti servis"), QStringLiteral("Dijagnostika"),
                           QStringLiteral("Instalacija OS")};

} // namespace

class TestTextReport : public QObject
{
    Q_OBJECT

private:
    // init creates it for each test function and cleanup deletes it, so every test function works
    // on its own freshly created database.
    FiltersTestHost* host = nullptr;
    QStringList Types; ///< as the main window loads them

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        // Each test function gets a newly created database, opened with the test password and
        // holding only the fixture.
        const QString path = TestDatabase::createEmpty();
        host = new FiltersTestHost;
        host->db = Database::open(path, TestDatabase::password());
        insertFixture(host->db);
        // The ServiceTypes table is emptied and refilled from TypeRows before Types is loaded.
        // Types and host->typeNames then hold the table's rows, in the order the TypeRows comment
        // numbers 1, 2 and 3.
        host->db.execute(QStringLiteral("DELETE FROM ServiceTypes"));
        for (const QString& name : TypeRows)
            host->db.execute(QStringLiteral("INSERT INTO ServiceTypes (Service) VALUES (?)"),
                             {name});
        host->createQueries();
        Types = ServiceTypeList::load(host->db);
        host->typeNames = Types;
    }
    void cleanup()
    {
        delete host;
        host = nullptr;
    }

    // IncludeVamoris off: each customer is its header line without birth details, its
    // rule and a blank line; IncludeComputers off: nothing more.
    void headersOnly()
    {
        // With ShowOnlySelectedClient off and an empty selection, every customer is listed by
        // surname: customer 2 before customer 1, whose nickname follows the name after " - ". Each
        // header's rule is 60 dashes.
        ReportOptions o;
        o.ShowOnlySelectedClient = false;
        o.IncludeVamoris = false;
        o.IncludeComputers = false;
        const TextReport::Result r = TextReport::build(host->db, 1, o, {}, Types);
        QCOMPARE(r.outcome, TextReport::Result::Outcome::Written);
        QCOMPARE(r.lines(), lines(R"(Anić, Ana
------------------------------------------------------------

Petrović, Marko - Mare
------------------------------------------------------------

)"));
        QVERIFY(!r.sectionFailed);
    }

    // The selected service only, on the computer that owns it; the customer's other
    // computer has no services to show. A filter in force narrows what is read.
    void selectedServiceOnly_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::newRow("whole tables") << false;
        QTest::newRow("filter in force") << true;
    }
    void selectedServiceOnly()
    {
        QFETCH(bool, filtered);
        // With the filter, the saved queries QDServices1 and QDComputers1 read only service 100
        // and computer 10. Computer 11 drops out of the report, and the rest stays byte for byte
        // the same.
        if (filtered) {
            host->db.setQueryDefSql(QStringLiteral("QDServices1"),
                                    QStringLiteral("SELECT * FROM Services WHERE ID IN (100);"));
            host->db.setQueryDefSql(
                QStringLiteral("QDComputers1"),
                QStringLiteral("SELECT * FROM Computers WHERE MachineID IN (10);"));
        }
        ReportOptions o;
        // ShowOnlySelectedComputer off lists both of customer 1's computers in name order,
        // although the selection names computer 11. Service key K100 picks service 100, so service
        // 101 on the same computer is left out.
        o.ShowOnlySelectedComputer = false;
        o.IncludeVamoris = false;
        o.PrintMemoryDetails = o.PrintStorageDetails = o.PrintPheriperalDetails = false;
        o.PrintComputerComments = false;
        TextReport::Selection sel;
        sel.customerId = 1;
        sel.computerId = 11;
        sel.serviceKey = QStringLiteral("K100");
        const TextReport::Result r = TextReport::build(host->db, 1, o, sel, Types);
        // A computer without services gets the "No services at this time." line in place of the
        // table; its NULL OS shows as N/A.
        const QString laptop = QStringLiteral(R"(    Computer name: Laptop
    --------------------------------------------------

    Operating system:   N/A

         Service(s): No services at this time.

)");
        QCOMPARE(r.lines(), lines(QStringLiteral(R"(Petrović, Marko - Mare
------------------------------------------------------------

)") + (filtered ? QString() : laptop) +
                                  QStringLiteral(R"(    Computer name: Radna stanica
    --------------------------------------------------

    Operating system:   Linux

         Service(s):
         -------------------------------------------------------------------------------------------------------------------
         Started          Due date         Finished         Price            Discount       GST    Paid           Total
         -------------------------------------------------------------------------------------------------------------------
         5.1.2026.        10.1.2026.                        100,00~€         10%            20%    50,00~€        58,00~€
         Service(s): Opšti servis, Instalacija OS
         Comments: None

)")));
        QVERIFY(!r.sectionFailed);
    }

    // Without the service data every computer ends after its own block: no services
    // table and no "no services" line, for the whole report and for one customer.
    void servicesLeftOut_data()
    {
        QTest::addColumn<bool>("allCustomers");
        QTest::newRow("every customer") << true;
        QTest::newRow("the selected customer") << false;
    }
    void servicesLeftOut()
    {
        QFETCH(bool, allCustomers);
        ReportOptions o;
        // IncludeServices off leaves out both the services table and the no-services line.
        // Customer 2, with no computers, still gets its "There are no computers" block.
        o.IncludeServices = false;
        // When on, only customer 1 from the selection is reported; when off, every customer is.
        o.ShowOnlySelectedClient = !allCustomers;
        o.ShowOnlySelectedComputer = false;
        o.IncludeVamoris = false;
        o.PrintMemoryDetails = o.PrintStorageDetails = o.PrintPheriperalDetails = false;
        o.PrintComputerComments = false;
        TextReport::Selection sel;
        sel.customerId = 1;
        sel.computerId = 10;
        sel.serviceKey = QStringLiteral("K100");
        const TextReport::Result r = TextReport::build(host->db, 1, o, sel, Types);
        const QString ana = QStringLiteral(R"(Anić, Ana
------------------------------------------------------------

    Computer name: There are no computers at the moment
    --------------------------------------------------

)");
        QCOMPARE(r.lines(),
                 lines((allCustomers ? ana : QString()) + QStringLiteral(R"(Petrović, Marko - Mare
------------------------------------------------------------

    Computer name: Laptop
    --------------------------------------------------

    Operating system:   N/A

    Computer name: Radna stanica
    --------------------------------------------------

    Operating system:   Linux

)")));
        QVERIFY(!r.sectionFailed);
    }

    // Every block of the selected customer, written to the program folder's Report.txt
    // and opened; a kind of work that names no type brings the closing message.
    void wholeCustomerToTheFile()
    {
        // QuickFilters runs the whole report command on the host's database. picked[0] is the
        // selected customer and picked[1] the selected computer.
        QuickFilters filters(host);
        filters.Options.PrintComputerComments = false;
        filters.Options.PrintStorageDetails = false;
        filters.Options.PrintPheriperalDetails = false;
        // ShowOnlySelectedService off lists both services of computer 10 by start: service 101, on
        // 3 January, before service 100, on 5 January.
        filters.Options.ShowOnlySelectedService = false;
        host->picked[0] = 1;
        host->picked[1] = 10;
        auto& p = ScriptedPrompter::current();
        // The prompter is given an open request and an OK message with this text. p.done() checks
        // that both were used, and pending() describes any left over.
        p.expectOpenTarget();
        p.expectMessage(MsgResult::Ok,
                        QStringLiteral("Some errors have encountered while creating this report."));
        filters.CreateReport();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        const QString path = programFile(QStringLiteral("Report.txt"));
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::OpenTarget).first().text, path);
        QCOMPARE(p.last().icon, MsgIcon::Critical);
        // The status line shows the wait text while the report is built and is cleared afterwards.
        QCOMPARE(host->status,
                 QStringList({QStringLiteral("Genearting report... Please Wait..."), QString()}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must equal the expected lines passed through TextFile::encode. In service 101's
        // row, the paid amount of 16 characters runs past its 15-wide column, and the Total moves
        // to a line of its own at column 114.
        QCOMPARE(f.readAll(),
                 TextFile::encode(lines(R"(Petrović, Marko - Mare, born on 17.5.1980. in Beograd
------------------------------------------------------------

PID card number:   123456
Date of issue:     2.1.2020.
Place of issue:    N/A
Valid until:       N/A

Firm's name:       Mare d.o.o.
Street address:    Knez Mihailova 1
City/town:         Beograd
ZIP (area) code:   11000
State:             N/A
Country:           Srbija
                   (this is the firm's address)

Phone number:      011 123
Cellular phone:    N/A
Fax number:        N/A
E-mail address:    N/A
Web site:          N/A
ICQ number:        N/A

Comments: None

    Computer name: Radna stanica
    --------------------------------------------------

    Processor:          i5
    Mother board:       N/A
    Cache memory:       N/A
    RAM memory:         N/A

    Operating system:   Linux

         Service(s):
         -------------------------------------------------------------------------------------------------------------------
         Started          Due date         Finished         Price            Discount       GST    Paid           Total
         -------------------------------------------------------------------------------------------------------------------
         3.1.2026.                         4.1.2026.        123.456.789,50~€ 0%             0%     123.456.789,50~€
                                                                                                                  0,00~€
         Service(s): Dijagnostika
         Comments: Zamena

         5.1.2026.        10.1.2026.                        100,00~€         10%            20%    50,00~€        58,00~€
         Service(s): Opšti servis, Instalacija OS
         Comments: None

)")));
        QVERIFY(f.readAll().isEmpty());
    }

    // The birth details on the header line (only with the customer data on).
    void birthDetails_data()
    {
        QTest::addColumn<QString>("born");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("clientData");
        QTest::addColumn<QString>("header");
        // The time of day is dropped: 08:00 on 17 May 1980 prints as 17.5.1980.
        QTest::newRow("date and place")
            << QStringLiteral("1980-05-17 08:00:00") << QStringLiteral("Beograd") << true
            << QStringLiteral("Anić, Ana, born on 17.5.1980. in Beograd");
        // A place of a single space counts as none, so only the date is shown.
        QTest::newRow("date, blank place")
            << QStringLiteral("1980-05-17 00:00:00") << QStringLiteral(" ") << true
            << QStringLiteral("Anić, Ana, born on 17.5.1980.");
        // 1899-12-31 counts as no date, which leaves "born in" and the place.
        QTest::newRow("place only")
            << QStringLiteral("1899-12-31 00:00:00") << QStringLiteral("Niš") << true
            << QStringLiteral("Anić, Ana, born in Niš");
        QTest::newRow("2 January 1900 is set")
            << QStringLiteral("1900-01-02 00:00:00") << QStringLiteral("") << true
            << QStringLiteral("Anić, Ana, born on 2.1.1900.");
        QTest::newRow("neither") << QStringLiteral("1899-12-31 00:00:00") << QStringLiteral("")
                                 << true << QStringLiteral("Anić, Ana");
        QTest::newRow("no customer data")
            << QStringLiteral("1980-05-17 00:00:00") << QStringLiteral("Beograd") << false
            << QStringLiteral("Anić, Ana");
    }
    void birthDetails()
    {
        QFETCH(QString, born);
        QFETCH(QString, place);
        QFETCH(bool, clientData);
        QFETCH(QString, header);
        host->db.execute(
            QStringLiteral("UPDATE Customers SET BirthDate=?, BirthPlace=? WHERE CustID=2"),
            {born, place});
        ReportOptions o;
        o.IncludeVamoris = clientData;
        TextReport::Selection sel;
        sel.customerId = 2;
        QCOMPARE(TextReport::build(host->db, 1, o, sel, Types).lines().value(0), header);
    }

    // Nothing to report: a message, no file, an older report left as it was.
    void nothingToReport_data()
    {
        QTest::addColumn<bool>("emptySource");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty source")
            << true << qint64(1)
            << QStringLiteral("Database is empty - nothing to print! Action is cancelled.");
        QTest::newRow("no customer selected")
            << false << qint64(-1)
            << QStringLiteral("An unexpected error has occured - selected client has not been "
                              "found in the database! Action has failed");
        QTest::newRow("selected customer filtered out")
            << false << qint64(99)
            << QStringLiteral("An unexpected error has occured - selected client has not been "
                              "found in the database! Action has failed");
    }
    void nothingToReport()
    {
        QFETCH(bool, emptySource);
        QFETCH(qint64, selected);
        QFETCH(QString, message);
        // QDCustomers1 is made to select a key no customer has, so the customer query returns no
        // rows at all.
        if (emptySource)
            host->db.setQueryDefSql(
                QStringLiteral("QDCustomers1"),
                QStringLiteral("SELECT * FROM Customers WHERE CustID IN (-5);"));
        const QString path = programFile(QStringLiteral("Report.txt"));
        QString error;
        // An older Report.txt is written first. After the command stops, it must still read
        // "older" with the CR LF that TextFile::write puts after each line.
        QVERIFY(TextFile::write(path, {QStringLiteral("older")}, error));
        QuickFilters filters(host);
        // Neither -1 nor 99 matches customer 1 or 2, so those rows bring the not-found message.
        host->picked[0] = selected;
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok);
        filters.CreateReport();
        QCOMPARE(p.last().text, message);
        QCOMPARE(p.last().icon, MsgIcon::Exclamation);
        QVERIFY(p.exchanges(ScriptedPrompter::Kind::OpenTarget).isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("older\r\n"));
        // Even though the command stopped early, the status line ends cleared and the wait cursor
        // is off.
        QCOMPARE(host->status.last(), QString());
        QVERIFY(!p.waitCursor());
    }

    // A report that cannot be written says why and opens nothing.
    void unwritableFileIsReported()
    {
        const QString path = programFile(QStringLiteral("Report.txt"));
        // Removing any earlier file lets mkpath put a folder at that path, which the report then
        // cannot open for writing.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path)); // a folder in the file's place
        QuickFilters filters(host);
        host->picked[0] = 2;
        auto& p = ScriptedPrompter::current();
        p.expectMessage(
            MsgResult::Ok,
            QStringLiteral("Some errors have encountered while creating this report.\r\n\r\n"));
        filters.CreateReport();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        // The fixed opening is 60 characters with its two CR LF pairs, so a longer text carries a
        // reason after it.
        QVERIFY(p.last().text.size() > 60);
        QVERIFY(p.exchanges(ScriptedPrompter::Kind::OpenTarget).isEmpty());
        // The folder is removed so that later tests can write Report.txt again.
        QDir(path).removeRecursively();
    }

    // A read that fails part way through the report is an error: the report command
    // says why and leaves no file behind as if it had been written.
    void failedReadPartWay()
    {
        // Petrović's row cannot be read; Anić comes first.
        host->db.deleteQueryDef(u"QDCustomers1"_s);
        // SQLite's abs raises an integer overflow error for the smallest 64-bit integer. The CASE
        // evaluates it only for CustID 1, so the query fails only when it reaches that row, after
        // the rows sorted before it.
        host->db.createQueryDef(u"QDCustomers1"_s,
                                u"SELECT *, CASE WHEN CustID = 1 THEN abs(-9223372036854775807 - "
                                "1) END AS Broken FROM Customers"_s,
                                true);
        ReportOptions o;
        o.ShowOnlySelectedClient = false;
        TextFile::Builder text;
        // build throws DbException from that row, while the text builder already holds the lines
        // written before it.
        QVERIFY_THROWS_EXCEPTION(DbException,
                                 TextReport::build(host->db, 1, o, {}, Types, text, 1));
        QVERIFY(text.lineCount() > 0); // Anić was written before the failure

        const QString path = programFile(QStringLiteral("Report.txt"));
        // Report.txt is removed first, so its absence afterwards shows that the command wrote
        // nothing.
        QFile::remove(path);
        QuickFilters filters(host);
        filters.Options.ShowOnlySelectedClient = false;
        auto& p = ScriptedPrompter::current();
        p.expectMessage(
            MsgResult::Ok,
            QStringLiteral("Some errors have encountered while creating this report.\r\n\r\n"));
        filters.CreateReport();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        // The message carries SQLite's own error text after the fixed opening.
        QVERIFY(p.last().text.contains(u"integer overflow"_s));
        QVERIFY(p.exchanges(ScriptedPrompter::Kind::OpenTarget).isEmpty());
        QVERIFY(!QFile::exists(path));
        // No file whose name contains Report.txt, hidden files included, may be left in the
        // program folder, so no partly written copy remains.
        QCOMPARE(QDir(QFileInfo(path).absolutePath())
                     .entryList({u"*Report.txt*"_s}, QDir::Files | QDir::Hidden)
                     .size(),
                 0);
    }

    // The file is held only while a batch of customers is read: another workstation
    // saves while a batch is written, and the next batch shows what it saved.
    void othersSaveWhileItIsWritten()
    {
        // A second connection to the same file, opened with the test password. A busy timeout of 0
        // makes its UPDATE return SQLITE_BUSY at once, instead of waiting, if the report still
        // held a lock.
        sqlite3* other = DbInternal::openKeyed(host->db.path(), TestDatabase::password(), false);
        sqlite3_busy_timeout(other, 0);
        ReportOptions o;
        o.ShowOnlySelectedClient = false;
        o.IncludeVamoris = false;
        TextFile::Builder text;
        QByteArray written;
        QList<int> saves;
        // The sink collects every byte the builder hands out. On its first call, while the first
        // customer's lines are written, the other connection saves once.
        text.setSink(
            [&](QByteArrayView bytes) {
                written += bytes;
                // While Anić's lines are written, before Petrović's batch is read.
                if (saves.isEmpty())
                    saves << sqlite3_exec(
                        other, "UPDATE Customers SET GivenName = 'Marija' WHERE CustID = 1",
                        nullptr, nullptr, nullptr);
            },
            1);
        const TextReport::Result r = TextReport::build(host->db, 1, o, {}, Types, text, 1);
        // flush hands the bytes still held to the sink before they are checked.
        text.flush();
        sqlite3_close(other);
        QCOMPARE(r.outcome, TextReport::Result::Outcome::Written);
        // The one save must have succeeded, and the second customer's header must show the new
        // given name, so that customer was read after the save.
        QCOMPARE(saves, QList<int>{SQLITE_OK});
        const QString report = QString::fromUtf8(written);
        QVERIFY(report.startsWith(u"Anić, Ana"_s));
        QVERIFY(report.contains(u"\r\nPetrović, Marija - Mare\r\n"_s));
    }

    // Dates and amounts are formatted once and reused: with many different ones, every
    // row still shows its own.
    void manyDifferentRows()
    {
        // The 400 inserts run in one transaction, committed before the report reads them.
        Transaction tr(host->db);
        const QDate first(2025, 1, 1);
        // Service i starts i days after 1 January 2025 at 08:00, is due the next day at midnight
        // and costs i + 1, all on computer 11 with type 1. No two rows share a start, a due date
        // or a price.
        for (int i = 0; i < 400; ++i)
            host->db.execute(
                QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                               "ServiceToBeFinished, ServiceFinished, Price, Discount, "
                               "GST, Paid, ServiceTypes) VALUES (11, ?, ?, "
                               "'1899-12-31 00:00:00', ?, 0, 0, 0, '1')"),
                {first.addDays(i).toString(QStringLiteral("yyyy-MM-dd 08:00:00")),
                 first.addDays(i + 1).toString(QStringLiteral("yyyy-MM-dd 00:00:00")), i + 1});
        tr.commit();
        ReportOptions o;
        o.ShowOnlySelectedService = false;
        o.IncludeVamoris = false;
        TextReport::Selection sel;
        sel.customerId = 1;
        sel.computerId = 11;
        const QStringList l = TextReport::build(host->db, 1, o, sel, Types).lines();
        int rows = 0;
        for (int i = 0; i < int(l.size()); ++i) {
            // Each data row is the line just above its "Service(s): Opšti servis" line. Since
            // services are listed by start, the k-th row found must show the k-th start.
            if (!l[i].startsWith(QStringLiteral("         Service(s): Opšti servis")))
                continue;
            const QString row = l[i - 1];
            const QDate started = first.addDays(rows);
            // Started is columns 9 to 25, Due date 26 to 42 and Price 60 to 76, 17 characters
            // each. Row 0, for example, must show 1 January 2025, 2 January 2025 and the currency
            // text of 1.
            QCOMPARE(row.mid(9, 17).trimmed(), Formats::date(QDateTime(started, QTime(8, 0))));
            QCOMPARE(row.mid(26, 17).trimmed(),
                     Formats::date(QDateTime(started.addDays(1), QTime(0, 0))));
            QCOMPARE(row.mid(60, 17).trimmed(), TextReport::currency(rows + 1));
            ++rows;
        }
        QCOMPARE(rows, 400);
    }

    // The order of the whole report, however many batches of customers it is read in:
    // equal surnames (whatever their case) by key, computers by name and equal names by
    // key, services by start and equal starts by key; customers without computers and
    // computers without services in their places.
    void orderAcrossBatches_data()
    {
        QTest::addColumn<int>("batches"); // 0: as many as the file's size makes
        QTest::newRow("as the file makes them") << 0;
        QTest::newRow("one customer each") << 1;
        QTest::newRow("two") << 2;
    }
    void orderAcrossBatches()
    {
        QFETCH(int, batches);
        Database& db = host->db;
        // Two more customers share customer 2's surname, one in another case. They are inserted
        // with keys 4 then 3, so only key order puts the three as 2, 3, 4.
        db.execute(QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName) VALUES "
                                  "(4, 'Anić', 'Ceca'), (3, 'anić', 'Bojan')"));
        // PC (key 21) and pc (key 20) differ only in case, so key order puts pc first; Apple comes
        // before both by name.
        db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) VALUES "
                                  "(21, 3, 'PC'), (20, 3, 'pc'), (22, 3, 'Apple')"));
        // Services 200 and 201 share a start and come out by key, after 202, which starts a month
        // earlier. 203 is Apple's only service, and PC gets none.
        db.execute(QStringLiteral(
            "INSERT INTO Services (ID, MachineID, ServiceStarted, Price, Comments) VALUES "
            "(201, 20, '2026-02-01 10:00:00', 1, 'drugi'), (200, 20, '2026-02-01 10:00:00', 1, "
            "'prvi'), (202, 20, '2026-01-01 10:00:00', 1, 'nulti'), (203, 22, "
            "'2026-03-01 10:00:00', 1, 'jabuka')"));
        // 0 keeps TextReport::BatchBytes, and 1 byte per batch gives one customer each. For 2, the
        // file's size is page_count × page_size, and half of it plus one byte makes a batch: 20
        // pages of 4096 bytes, 81920 bytes, give 40961.
        qint64 batchBytes = TextReport::BatchBytes;
        if (batches > 0) {
            const qint64 fileBytes = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                                     db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
            batchBytes = batches == 1 ? 1 : fileBytes / batches + 1;
        }
        ReportOptions o;
        o.ShowOnlySelectedClient = false;
        o.IncludeVamoris = false;
        o.PrintComputerComments = false;
        const TextReport::Result r = TextReport::build(db, 1, o, {}, Types, batchBytes);
        QCOMPARE(r.outcome, TextReport::Result::Outcome::Written);
        // The customers, computers and services in their order.
        QStringList order;
        // Customer headers are the unindented lines with a comma. Computer names, comments and the
        // no-services line are picked by their trimmed text, so the list shows the order at every
        // level.
        for (const QString& line : r.lines()) {
            const QString t = line.trimmed();
            if ((!line.startsWith(QLatin1Char(' ')) && line.contains(QLatin1Char(','))) ||
                t.startsWith(QStringLiteral("Computer name:")) ||
                t.startsWith(QStringLiteral("Comments:")) ||
                t.startsWith(QStringLiteral("Service(s): No")))
                order << t;
        }
        QCOMPARE(order, QStringList({
                            u"Anić, Ana"_s,
                            u"Computer name: There are no computers at the moment"_s,
                            u"anić, Bojan"_s,
                            u"Computer name: Apple"_s,
                            u"Comments: jabuka"_s,
                            u"Computer name: pc"_s,
                            u"Comments: nulti"_s,
                            u"Comments: prvi"_s,
                            u"Comments: drugi"_s,
                            u"Computer name: PC"_s,
                            u"Service(s): No services at this time."_s,
                            u"Anić, Ceca"_s,
                            u"Computer name: There are no computers at the moment"_s,
                            u"Petrović, Marko - Mare"_s,
                            u"Computer name: Laptop"_s,
                            u"Service(s): No services at this time."_s,
                            u"Computer name: Radna stanica"_s,
                            u"Comments: Zamena"_s,
                            u"Comments: None"_s,
                        }));
        // Byte for byte the report of one batch.
        QCOMPARE(r.text, TextReport::build(db, 1, o, {}, Types).text);
        // The batched report must equal the one built with the default batch size byte for byte,
        // and its lineCount must be 184.
        QCOMPARE(r.lineCount, 184);
    }

    // Stored amounts are euros: they carry the euro's mark in the locale's own
    // placement, never the locale's currency; a negative amount takes the minus sign in
    // every locale, as the services list and the dialog show it, and every amount shows
    // to the cent.
    void amountsAreEuros_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("sr_RS") << u"sr_Latn_RS"_s << 80.0 << u"80,00~€"_s;
        QTest::newRow("sr_RS, groups") << u"sr_Latn_RS"_s << 1234567.5 << u"1.234.567,50~€"_s;
        QTest::newRow("sr_RS, negative") << u"sr_Latn_RS"_s << -2.675 << u"-2,68~€"_s;
        QTest::newRow("sr_RS, past 10^13")
            << u"sr_Latn_RS"_s << 99411164733880.8 << u"99.411.164.733.880,80~€"_s;
        // An amount that rounds to zero shows as 0,00 € with no minus sign.
        QTest::newRow("sr_RS, nothing below 0") << u"sr_Latn_RS"_s << -0.004 << u"0,00~€"_s;
        // In en_US the minus sign comes first, then the euro sign, then the number.
        QTest::newRow("en_US, negative") << u"en_US"_s << -4.0 << u"-€4.00"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << 80.0 << u"80,00~€"_s;
        QTest::newRow("en_US") << u"en_US"_s << 1234.5 << u"€1,234.50"_s;
        // The C locale puts the euro sign straight after the number, with no space.
        QTest::newRow("C") << u"C"_s << 80.0 << u"80.00€"_s;
    }
    void amountsAreEuros()
    {
        QFETCH(QString, locale);
        QFETCH(double, amount);
        QFETCH(QString, text);
        // ScopedLocale holds the row's locale for the rest of this test function.
        const ScopedLocale inLocale(locale);
        QCOMPARE(TextReport::currency(amount), QString(text).replace(u'~', QChar(0xA0)));
    }

    // A service's amounts in the report are the services list's: the stored decimals
    // rounded to the cent as the list rounds them, and the amount owed as the list works
    // it out, though not settled (an overpaid service owes a negative Total).
    void amountsAsTheServicesList_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("gst");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("listPrice");
        QTest::addColumn<QString>("listPaid");
        QTest::addColumn<QString>("total");
        // Total is worked from the stored 1.285, not the rounded 1,29: 351560.40 − 1.285 =
        // 351559.115, shown as 351.559,12, one cent more than the list's two texts would give.
        QTest::newRow("half a cent paid")
            << 351560.4 << 0.0 << 0.0 << 1.285 << u"351.560,40"_s << u"1,29"_s << u"351.559,12~€"_s;
        // 1.15 × 1.10 = 1.265, shown as 1,27.
        QTest::newRow("tax to half a cent")
            << 1.15 << 0.0 << 10.0 << 0.0 << u"1,15"_s << u"0,00"_s << u"1,27~€"_s;
        QTest::newRow("beyond a Single's digits")
            << 9999999.99 << 0.0 << 0.0 << 0.01 << u"9.999.999,99"_s << u"0,01"_s
            << u"9.999.999,98~€"_s;
        QTest::newRow("discount and tax")
            << 100.0 << 10.0 << 20.0 << 50.0 << u"100,00"_s << u"50,00"_s << u"58,00~€"_s;
        QTest::newRow("a discount no Single holds counts as none")
            << 100.0 << 1e300 << 0.0 << 0.0 << u"100,00"_s << u"0,00"_s << u"100,00~€"_s;
        // 100 − 150.005 = −50.005, shown as −50,01.
        QTest::newRow("overpaid") << 100.0 << 0.0 << 0.0 << 150.005 << u"100,00"_s << u"150,01"_s
                                  << u"-50,01~€"_s;
    }
    void amountsAsTheServicesList()
    {
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(double, gst);
        QFETCH(double, paid);
        QFETCH(QString, listPrice);
        QFETCH(QString, listPaid);
        QFETCH(QString, total);
        host->db.execute(u"UPDATE Services SET Price=?, Discount=?, GST=?, Paid=? WHERE ID=100"_s,
                         {price, discount, gst, paid});
        // The same row is read as the services list reads it. ServiceRow::fromRecord makes the
        // list's texts, and the report's columns must match them with the euro sign added.
        Recordset rs = host->db.openRecordset(u"SELECT * FROM Services WHERE ID=100"_s,
                                              RecordsetType::Snapshot);
        const ServiceRow row = ServiceRow::fromRecord(rs, false, KursKupovni);
        QCOMPARE(row.texts[ServiceRow::Price], listPrice);
        QCOMPARE(row.texts[ServiceRow::Paid], listPaid);

        TextReport::Selection sel;
        sel.customerId = 1;
        sel.computerId = 10;
        sel.serviceKey = u"K100"_s;
        ReportOptions o;
        o.ShowOnlySelectedService = true;
        const QStringList l = TextReport::build(host->db, 1, o, sel, Types).lines();
        // The data row is two lines below the table heading, past the rule. Price is columns 60 to
        // 76, Paid is 99 to 113, and Total runs from column 114 to the end.
        const qsizetype heading = l.indexOf(QRegularExpression(u" {9}Started .*"_s));
        QVERIFY(heading > 0);
        const QString data = l.value(heading + 2);
        const QString euro = QString(QChar(0xA0)) + QChar(0x20AC);
        QCOMPARE(data.mid(60, 17).trimmed(), listPrice + euro);
        QCOMPARE(data.mid(99, 15).trimmed(), listPaid + euro);
        QCOMPARE(data.mid(114), QString(total).replace(u'~', QChar(0xA0)));
    }

    // What a service owes is one figure in the service dialog, the report and the
    // invoice: the total worked out line by line as the invoice prints it (a discount of
    // 0,347 prints 0,35 and the tax is of the 3,12 left), less what was paid.
    // Amounts in the display currency (dinars at rate, or euros), each figure worked by
    // hand as the invoice prints it: the dialog's "for payment" (with and without what was
    // paid), the invoice's total and the report's Total, which is the amount owed in euros.
    void oneFigureInTheDialogTheReportAndTheInvoice_data()
    {
        QTest::addColumn<float>("rate"); // 0: euros
        QTest::addColumn<double>("price");
        QTest::addColumn<float>("discount");
        QTest::addColumn<float>("gst");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("invoice"); // its total
        QTest::addColumn<QString>("owed");
        QTest::addColumn<QString>("report"); // in euros
        QTest::newRow("discount rounded first")
            << 0.0f << 3.47 << 10.0f << 18.0f << 0.0 << u"=3,68"_s << u"3,68"_s << u"3,68"_s;
        QTest::newRow("each line rounded once")
            << 0.0f << 86.85 << 53.91f << 47.28f << 1.58 << u"=58,96"_s << u"57,38"_s << u"57,38"_s;
        QTest::newRow("tax to half a cent")
            << 0.0f << 1.15 << 0.0f << 10.0f << 0.0 << u"=1,27"_s << u"1,27"_s << u"1,27"_s;
        QTest::newRow("discount, tax and paid")
            << 0.0f << 100.0 << 10.0f << 20.0f << 50.0 << u"=108,00"_s << u"58,00"_s << u"58,00"_s;
        // 99,99 × 1,085 = 108,489, shown as 108,49; less 120 paid, that leaves −11,51.
        QTest::newRow("overpaid") << 0.0f << 99.99 << 0.0f << 8.5f << 120.0 << u"=108,49"_s
                                  << u"-11,51"_s << u"-11,51"_s;
        // 1.200,00 din is 10,2345... EUR: worked again in euros it would owe 0,01 EUR.
        QTest::newRow("paid exactly in dinars") << 117.25f << 1000.0 << 0.0f << 20.0f << 1200.0
                                                << u"=1.200,00"_s << u"0,00"_s << u"0,00"_s;
        // 1.699,99 din at 117,3 is 14,4926... EUR.
        QTest::newRow("part paid in dinars at 117,3")
            << 117.3f << 2499.99 << 10.0f << 20.0f << 1000.0 << u"=2.699,99"_s << u"1.699,99"_s
            << u"14,49"_s;
        // 10 − 12,50 = −2,50 dinars. The report's −5,00 shows the euro amount is the dinar amount
        // divided by the rate 0,5.
        QTest::newRow("overpaid in dinars at 0,5")
            << 0.5f << 10.0 << 0.0f << 0.0f << 12.5 << u"=10,00"_s << u"-2,50"_s << u"-5,00"_s;
    }
    void oneFigureInTheDialogTheReportAndTheInvoice()
    {
        QFETCH(float, rate);
        QFETCH(double, price);
        QFETCH(float, discount);
        QFETCH(float, gst);
        QFETCH(double, paid);
        QFETCH(QString, owed);
        QFETCH(QString, report);
        // A rate of 0 means the amounts are euros; any other rate means dinars at that rate.
        const bool dinars = rate != 0;
        // box turns a number into its shortest text, as a field would hold it, and liveTotal works
        // out the owed amount from those texts.
        const auto box = [](double v) { return Formats::plain(Money::shortest(v)); };
        QCOMPARE(ServiceMoney::liveTotal(box(price), Formats::single(discount),
                                         Formats::single(gst), box(paid), dinars, rate)
                     .text(),
                 owed);

        // Stored as the service dialog stores what was typed.
        const auto stored = [&](double v) {
            // Each amount is stored as the service dialog stores a typed value, with the dinars
            // flag and the rate. Discount and GST are stored through storedSingle.
            return Money::stored(Money::Typed{Money::shortest(v), false}, dinars, rate).value();
        };
        host->db.execute(
            u"UPDATE Services SET Price=?, Discount=?, GST=?, Paid=? WHERE ID=100"_s,
            {stored(price), Money::storedSingle(discount), Money::storedSingle(gst), stored(paid)});
        TextReport::Selection sel;
        sel.customerId = 1;
        sel.computerId = 10;
        sel.serviceKey = u"K100"_s;
        sel.dinars = dinars;
        sel.rate = rate;
        ReportOptions o;
        o.ShowOnlySelectedService = true;
        const QStringList l = TextReport::build(host->db, 1, o, sel, Types).lines();
        const qsizetype heading = l.indexOf(QRegularExpression(u" {9}Started .*"_s));
        QVERIFY(heading > 0);
        // The report's Total, in euros, runs from column 114 with a no-break space and the euro
        // sign after it.
        QCOMPARE(l.value(heading + 2).mid(114), report + QChar(0xA0) + QChar(0x20AC));

        // An invoice of one line at the price, with the row's discount and GST and a third figure
        // of 0, must print the row's "invoice" total. QTEST reads that column without a QFETCH.
        InvoiceTotals::Sums sums;
        sums.add(1, price);
        QTEST(InvoiceTotals::block(sums, {discount, gst, 0.0f}, u"#,##0.00"_s, false, dinars).total,
              "invoice");
        // liveTotal with nothing paid, with "=" in front, must equal that same invoice total.
        QTEST(u'=' + ServiceMoney::liveTotal(box(price), Formats::single(discount),
                                             Formats::single(gst), u"0"_s, dinars, rate)
                         .text(),
              "invoice");
    }

    // A comment's line break is the file's own line end (CR LF), never a bare LF.
    void commentLineBreaksAreCrLf()
    {
        host->db.execute(QStringLiteral("UPDATE Customers SET Comments=? WHERE CustID=1"),
                         {u"Prvi\nDrugi"_s});
        host->db.execute(QStringLiteral("UPDATE Computers SET Comments=? WHERE MachineID=10"),
                         {u"Bučan\nventilator"_s});
        // The service comment mixes a lone CR with a CR LF, and both come out as breaks, giving
        // three lines.
        host->db.execute(QStringLiteral("UPDATE Services SET Comments=? WHERE ID=100"),
                         {u"Zamena\rploče\r\nkućišta"_s});
        ReportOptions o;
        o.PrintContactDetails = o.PrintAddressDetails = o.PrintPIDCardDetails = false;
        o.PrintMemoryDetails = o.PrintStorageDetails = o.PrintPheriperalDetails = false;
        o.PrintOSDetails = false;
        TextReport::Selection sel;
        sel.customerId = 1;
        sel.computerId = 10;
        sel.serviceKey = QStringLiteral("K100");
        const TextReport::Result r = TextReport::build(host->db, 1, o, sel, Types);
        // Every LF and every CR in the text must belong to a CR LF pair, and lineCount must equal
        // the number of those pairs.
        QCOMPARE(r.text.count('\n'), r.text.count("\r\n"));
        QCOMPARE(r.text.count('\r'), r.text.count("\r\n"));
        QCOMPARE(r.lineCount, r.text.count("\r\n"));
        const QStringList l = r.lines();
        // As the expected pieces show, each comment's further lines start at column 0, not under
        // the first line's text.
        for (const QStringList& part :
             {QStringList{u"Comments: Prvi"_s, u"Drugi"_s},
              QStringList{u"    Comments:           Bučan"_s, u"ventilator"_s},
              QStringList{u"         Comments: Zamena"_s, u"ploče"_s, u"kućišta"_s}}) {
            const qsizetype at = l.indexOf(part.first());
            QVERIFY2(at >= 0, qPrintable(part.first()));
            QCOMPARE(l.mid(at, part.size()), part);
        }
    }

    void serviceTypes_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // Names come in the stored order, 3 before 1, not in the table's order.
        QTest::newRow("two") << QVariant(QStringLiteral("3|1"))
                             << QStringLiteral("Instalacija OS, Opšti servis") << true;
        QTest::newRow("the third")
            << QVariant(QStringLiteral("3")) << QStringLiteral("Instalacija OS") << true;
        QTest::newRow("every one")
            << QVariant(QStringLiteral("2|3|1"))
            << QStringLiteral("Dijagnostika, Instalacija OS, Opšti servis") << true;
        // A 0, a number past the three types, or a piece that is not a number sets result false
        // and is dropped, while the valid numbers are still named.
        QTest::newRow("no type 0")
            << QVariant(QStringLiteral("0|2")) << QStringLiteral("Dijagnostika") << false;
        // An empty text and a null value both give N/A and count as valid.
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("N/A") << true;
        QTest::newRow("null") << QVariant() << QStringLiteral("N/A") << true;
        QTest::newRow("beyond the list")
            << QVariant(QStringLiteral("1|4")) << QStringLiteral("Opšti servis") << false;
        QTest::newRow("not a number")
            << QVariant(QStringLiteral("x|2")) << QStringLiteral("Dijagnostika") << false;
    }
    void serviceTypes()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // result starts true, so a row expecting true also passes if serviceTypesText leaves the
        // flag untouched.
        bool result = true;
        QCOMPARE(TextReport::serviceTypesText(stored, Types, result), text);
        QCOMPARE(result, ok);
    }
};

DORVANEL_TEST_MAIN(TestTextReport)
#include "tst_textreport.moc"
