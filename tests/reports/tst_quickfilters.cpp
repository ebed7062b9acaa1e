// The quick filters: which services each filter finds on both sides of its thresholds,
// the saved queries it writes, what the window then shows, and removing and refreshing.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "reports/QuickFilters.h"
#include "reports/core/QuickFilterRules.h"
#include "shell/core/Clock.h"
#include "shell/core/modMain.h"
#include "tests/reports/FiltersTestHost.h"

#include <QTest>

#include <sqlite3.h>

#include <cstring>

using namespace QuickFilterRules;

namespace {

// The program's today for every test: init fixes the clock to it, and the due dates in the fixture
// are counted from it, so which filter finds which service does not depend on when the tests run.
const QDate Today(2026, 3, 10);

// Formats a day as the text stored in the date columns, with the time of day appended; without a
// time the value falls at midnight, the first second of that day.
QString at(const QDate& d, const char* time = "00:00:00")
{
    return d.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
}

// One fixture service. The owed amount follows from price, discount, tax and paid; "finished" and
// "due" are column texts, and a null "finished" is written as SQL NULL.
struct Service
{
    const char* name;
    double price, discount, gst, paid;
    QString finished, due;
};

// Each service on a computer of its own, every computer of customer 1, except the
// last two services, which belong to customer 2. Customer 3 has no computers.
QList<Service> services()
{
    // Stands for a date that is not set: services with it as their finish date are open, and with
    // it as their due date they have no due date.
    const QString never = QStringLiteral("1899-12-31 00:00:00");
    const QString done = QStringLiteral("2026-03-01 12:00:00");
    // Worked example for services 2 and 3: the price of 100 less the discount of 10 gives 90, and
    // 20 percent tax on that gives 108. Paid 107 owes 1, paid 108 owes nothing. Service 4 finished
    // one day after the "not set" value and still counts as finished. Service 6, which owes 0.1,
    // is counted as paid, and service 15, paid past its price, is never found as unpaid.
    return {
        {"finished, owes 100", 100, 0, 0, 0, done, never},                     // 1
        {"finished, discount and tax, owes 1", 100, 10, 20, 107, done, never}, // 2
        {"finished, discount and tax, paid", 100, 10, 20, 108, done, never},   // 3
        {"finished 1900-01-01, owes 100", 100, 0, 0, 0, QStringLiteral("1900-01-01 00:00:00"),
         never},                                                                        // 4
        {"open, owes 100, no due date", 100, 0, 0, 0, never, never},                    // 5
        {"open, owes exactly 0.1", 0.1, 0, 0, 0, never, never},                         // 6
        {"open, price 0", 0, 0, 0, 0, never, never},                                    // 7
        {"open, owes 100, due today late", 100, 0, 0, 0, never, at(Today, "23:59:59")}, // 8
        {"open, owes 100, due 5 days ahead", 100, 0, 0, 0, never,
         at(Today.addDays(5), "23:59:59")},                                              // 9
        {"open, owes 100, due 6 days ahead", 100, 0, 0, 0, never, at(Today.addDays(6))}, // 10
        {"open, owes 100, overdue", 100, 0, 0, 0, never, at(QDate(2025, 12, 1))},        // 11
        {"open, paid, due today", 50, 0, 0, 50, never, at(Today)},                       // 12
        {"open, paid, due 6 days ahead", 50, 0, 0, 50, never, at(Today.addDays(6))},     // 13
        {"open (Null finish), owes 100", 100, 0, 0, 0, QString(), never},                // 14
        {"finished, overpaid", 100, 0, 0, 150, done, never},                             // 15
    };
}

// Fills an empty file with three customers, one computer for each service (MachineID equal to the
// service ID) and two services that no join can reach.
void insertFixture(Database& db)
{
    // Customer 3 gets no computer, so it can only be chosen through the host's preferCustomer.
    for (int c = 1; c <= 3; ++c)
        db.execute(
            QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName, Street, City, "
                           "ZIP, Country) VALUES (?, ?, 'Ime', 'Ulica', 'Grad', '1', 'RS')"),
            {c, QStringLiteral("Kupac%1").arg(c)});
    const QList<Service> list = services();
    for (int i = 0; i < list.size(); ++i) {
        const Service& s = list.at(i);
        // IDs start at 1, so the numbered comments in services() are the service, computer and key
        // values the tests compare.
        const int id = i + 1;
        db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) VALUES "
                                  "(?, ?, ?)"),
                   {id, id >= list.size() - 1 ? 2 : 1, QStringLiteral("PC%1").arg(id)});
        // Service ID and MachineID are both id, so every expected computer list in the tests
        // equals its service list.
        db.execute(QStringLiteral("INSERT INTO Services (ID, MachineID, ServiceStarted, "
                                  "ServiceToBeFinished, ServiceFinished, Price, Discount, GST, "
                                  "Paid) VALUES (?, ?, '2026-02-01 10:00:00', ?, ?, ?, ?, ?, ?)"),
                   {id, id, s.due, s.finished.isNull() ? QVariant() : QVariant(s.finished), s.price,
                    s.discount, s.gst, s.paid});
    }
    // Finished and owing, but without a computer, or on a computer without a customer:
    // no filter finds them.
    db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) VALUES "
                              "(16, NULL, 'PC16')"));
    // One service with a NULL MachineID and one on computer 16, which has no customer. Both are
    // finished and unpaid, yet no expected list contains them.
    for (const QVariant& machine : {QVariant(), QVariant(16)})
        db.execute(QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                                  "ServiceToBeFinished, ServiceFinished, Price) VALUES (?, "
                                  "'2026-02-01 10:00:00', '1899-12-31 00:00:00', "
                                  "'2026-03-01 12:00:00', 100)"),
                   {machine});
}

/// The keys a saved query of instance 1 selects, in key order.
QList<qint64> selected(Database& db, Kind kind)
{
    // Indexed by int(Kind), so the order Customers, Computers, Services must match the Kind
    // values.
    static const char* const keys[] = {"CustID", "MachineID", "ID"};
    QList<qint64> out;
    // Reads the saved query by its name for instance 1 and sorts by key, so the comparisons do not
    // depend on the order the query returns.
    Recordset rs = db.openRecordset(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                                        .arg(QLatin1String(keys[int(kind)]), queryName(kind, 1)),
                                    RecordsetType::Snapshot);
    for (; !rs.eof(); rs.moveNext())
        out << rs.field(0).toLongLong();
    return out;
}

// Builds the QList<qint64> that the data tables and QCOMPARE expect from a braced list of keys.
QList<qint64> ids(std::initializer_list<qint64> l)
{
    return QList<qint64>(l);
}

} // namespace

class TestQuickFilters : public QObject
{
    Q_OBJECT

private:
    // Owned by the test. Deleted and replaced in open() and cleanup(), and always after filters,
    // which is built on it.
    FiltersTestHost* host = nullptr;
    QuickFilters* filters = nullptr;

    // Rebuilds the host and component on the file at path. The host's queries for instance 1 are
    // created before QuickFilters is constructed, and the old component goes before the old host
    // it points to.
    void open(const QString& path)
    {
        delete filters;
        delete host;
        host = new FiltersTestHost;
        host->db = Database::open(path, TestDatabase::password());
        host->createQueries();
        filters = new QuickFilters(host);
    }

private slots:
    // Each test starts on a fresh file at 9:00 on Today, with no scripted prompts left over from
    // the previous test.
    void init()
    {
        ScriptedPrompter::current().reset();
        Clock::setFixed(QDateTime(Today, QTime(9, 0)));
        const QString path = TestDatabase::createEmpty();
        {
            // The fixture connection lives only in this block, so it is closed before open()
            // connects to the same file.
            Database db = Database::open(path, TestDatabase::password());
            insertFixture(db);
        }
        open(path);
    }
    // Resetting both pointers to null keeps the next open() from deleting them a second time.
    // Releasing the clock keeps the fixed time out of other tests.
    void cleanup()
    {
        delete filters;
        delete host;
        filters = nullptr;
        host = nullptr;
        Clock::clearFixed();
    }

    // Columns: the filter index passed to QuickFilter, then the keys the saved customers,
    // computers and services queries must select.
    void eachFilterFindsItsServices_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<qint64>>("customers");
        QTest::addColumn<QList<qint64>>("computers");
        QTest::addColumn<QList<qint64>>("found");
        // Services 1, 2 and 4 owe money. Service 3 is fully paid and 15 overpaid, and the two
        // unreachable services are left out.
        QTest::newRow("finished, not paid") << 0 << ids({1}) << ids({1, 2, 4}) << ids({1, 2, 4});
        // Customer 2 appears only through service 14, whose NULL finish counts as open. Services
        // 6, 7, 12 and 13 do not count as unpaid.
        QTest::newRow("not finished, not paid")
            << 1 << ids({1, 2}) << ids({5, 8, 9, 10, 11, 14}) << ids({5, 8, 9, 10, 11, 14});
        QTest::newRow("not finished, paid")
            << 2 << ids({1}) << ids({6, 12, 13}) << ids({6, 12, 13});
        // Uses the host's default of 5 due days: services 8, 9 and 11 qualify, while 10 (6 days
        // ahead) and 5 (no due date) do not.
        QTest::newRow("not paid, due") << 3 << ids({1}) << ids({8, 9, 11}) << ids({8, 9, 11});
        QTest::newRow("paid, due") << 4 << ids({1}) << ids({12}) << ids({12});
    }
    void eachFilterFindsItsServices()
    {
        QFETCH(int, index);
        QFETCH(QList<qint64>, customers);
        QFETCH(QList<qint64>, computers);
        QFETCH(QList<qint64>, found);
        auto& p = ScriptedPrompter::current();
        // With stats on, exactly one message is scripted, matched by this text (spelled as the
        // program spells it) and answered with Ok.
        p.expectMessage(MsgResult::Ok, QStringLiteral("suceeded"));
        QVERIFY(filters->QuickFilter(qint16(index)));
        // done() fails the test if the component showed fewer messages than were scripted.
        QVERIFY2(p.done(), qPrintable(p.pending()));

        QCOMPARE(selected(host->db, Kind::Customers), customers);
        QCOMPARE(selected(host->db, Kind::Computers), computers);
        QCOMPARE(selected(host->db, Kind::Services), found);
        // The message counts the keys in each saved query, as the spelling and \r\n separators are
        // shown by the program.
        QCOMPARE(p.last().text, QStringLiteral("Filtering the database suceeded. Returned:\r\n\r\n"
                                               "Client(s): %1\r\nComputer(s): %2\r\nSevice(s): %3")
                                    .arg(customers.size())
                                    .arg(computers.size())
                                    .arg(found.size()));
        QCOMPARE(p.last().icon, MsgIcon::Information);

        // The window shows the first matching customer, its first matching computer and
        // that computer's matching services only.
        QCOMPARE(host->rows[0], customers);
        QCOMPARE(host->picked[0], customers.first());
        // After filtering, the computers binding is limited to the customer the picker chose.
        QCOMPARE(
            host->sources[1],
            QStringLiteral("SELECT * FROM QDComputers1 WHERE CustID=%1").arg(customers.first()));
        // Each computer has exactly one service, so the list shows just the service of the picked
        // computer.
        QCOMPARE(host->listed, ids({host->picked[1]}));
        // The host starts at 5, so -1 shows the component reset the computers combo's last index.
        QCOMPARE(host->comboLastIndex1, -1);
        QCOMPARE(filters->CurrentFilter, index);
        QVERIFY(host->panelShown);
        QCOMPARE(host->panel, filterCaption(index));
        // The first status text is the busy text and the last is empty: the status is cleared once
        // the filter is done.
        QCOMPARE(host->status.first(), QStringLiteral("Filtering data... Please wait..."));
        QCOMPARE(host->status.last(), QString());
        QVERIFY(!p.waitCursor());
    }

    // "Due within N days" counts calendar days from the program's today, whatever the hour.
    void dueDaysCountCalendarDays_data()
    {
        QTest::addColumn<int>("due");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("0 days: today and overdue") << 0 << ids({8, 11});
        QTest::newRow("5 days") << 5 << ids({8, 9, 11});
        QTest::newRow("6 days") << 6 << ids({8, 9, 10, 11});
        QTest::newRow("-1 days: overdue only") << -1 << ids({11});
    }
    void dueDaysCountCalendarDays()
    {
        QFETCH(int, due);
        QFETCH(QList<qint64>, found);
        // The last second of today: a due date at 23:59:59 five days ahead still falls within 5
        // days, showing that the hour is not counted.
        Clock::setFixed(QDateTime(Today, QTime(23, 59, 59)));
        host->due = due;
        // With stats off, no message is scripted and none is expected.
        host->stats = false;
        QVERIFY(filters->QuickFilter(3));
        QCOMPARE(selected(host->db, Kind::Services), found);
    }

    void noMatchChangesNothing()
    {
        host->stats = false;
        // Applies filter 1 first, so there is a filter in force for the failed one to leave alone.
        QVERIFY(filters->QuickFilter(1));
        const QStringList before = savedQueries(host->db, 1);
        const QString sources[3] = {host->sources[0], host->sources[1], host->sources[2]};
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok,
                        QStringLiteral("Quick filtering didn't result with any data."));
        // No service was due 1000 or more days before Today, so "paid, due" (filter 4) finds
        // nothing.
        host->due = -1000;
        QVERIFY(!filters->QuickFilter(4));
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.last().icon, MsgIcon::Information);
        QCOMPARE(savedQueries(host->db, 1), before);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(host->sources[k], sources[k]);
        // A search that finds nothing keeps filter 1 in force, along with its caption and its
        // saved queries.
        QCOMPARE(filters->CurrentFilter, 1);
        QCOMPARE(host->panel, filterCaption(1));
        QCOMPARE(host->status.last(), QString());
        QVERIFY(!p.waitCursor());
    }

    // A step that fails puts back the saved queries and the bindings of the filter in
    // force, shows the engine's error and leaves the filter in force as it was.
    void failedStepPutsEverythingBack_data()
    {
        QTest::addColumn<int>("binding");
        QTest::newRow("customers") << 0;
        QTest::newRow("computers") << 1;
        QTest::newRow("services") << 2;
    }
    void failedStepPutsEverythingBack()
    {
        QFETCH(int, binding);
        host->stats = false;
        // Filter 2 is the one in force whose queries and rows must come back after the failure.
        QVERIFY(filters->QuickFilter(2));
        const QStringList before = savedQueries(host->db, 1);
        const QList<qint64> shown[3] = {host->rows[0], host->rows[1], host->rows[2]};
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok, QStringLiteral("[3078] Binding failed"));
        // The host raises on the next rebind of this binding only. It clears failRebind before
        // raising, so the rebinds that put things back succeed.
        host->failRebind = binding;
        QVERIFY(!filters->QuickFilter(0));
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.last().icon, MsgIcon::Critical);
        QCOMPARE(savedQueries(host->db, 1), before);
        // The bindings were rebound to their earlier sources and reread the same keys.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(host->rows[k], shown[k]);
        QCOMPARE(filters->CurrentFilter, 2);
        QCOMPARE(host->panel, filterCaption(2));
        QVERIFY(!p.waitCursor());
    }

    // A customer without computers shows no services, not every service of the file.
    void noComputerSelectedShowsNoServices()
    {
        // The picker selects customer 3, which has no computer, so the computers combo ends up
        // empty and selectedKey(1) returns -1.
        host->preferCustomer = 3;
        filters->RemoveFilters();
        QCOMPARE(host->picked[0], 3);
        QCOMPARE(host->picked[1], -1);
        // The services binding asks for MachineID -1, which matches no row, so the list is empty
        // rather than every service.
        QCOMPARE(host->sources[2], QStringLiteral("Select * FROM QDServices1 Where MachineID=-1"));
        QVERIFY(host->listed.isEmpty());
    }

    void removeAndRefreshPutTheWholeTablesBack_data()
    {
        QTest::addColumn<bool>("refresh");
        // Sets the global CeneDinarske, which decides the currency mark a refresh passes to the
        // host. A removal leaves the mark empty.
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("mark");
        QTest::newRow("remove") << false << true
                                << QStringLiteral("Removing filters... Please wait...")
                                << QStringLiteral("");
        QTest::newRow("refresh in dinars")
            << true << true << QStringLiteral("Refreshing... Please wait...")
            << QStringLiteral(" [DIN]");
        QTest::newRow("refresh in euros")
            << true << false << QStringLiteral("Refreshing... Please wait...")
            << QStringLiteral(" [EUR]");
    }
    void removeAndRefreshPutTheWholeTablesBack()
    {
        QFETCH(bool, refresh);
        QFETCH(bool, dinars);
        QFETCH(QString, statusText);
        QFETCH(QString, mark);
        host->stats = false;
        host->sorted = true;
        host->sortField = QStringLiteral("Price");
        host->sortOrder = QStringLiteral("DESC");
        QVERIFY(filters->QuickFilter(0));
        // Clears the status texts written by the filter, so only those from removal or refresh are
        // compared.
        host->status.clear();
        // Saves and restores the global, so later tests see it unchanged.
        const bool saved = CeneDinarske;
        CeneDinarske = dinars;
        refresh ? filters->RefreshData() : filters->RemoveFilters();
        CeneDinarske = saved;
        QCOMPARE(savedQueries(host->db, 1),
                 QStringList({QStringLiteral("SELECT * FROM Customers"),
                              QStringLiteral("SELECT * FROM Computers"),
                              QStringLiteral("SELECT * FROM Services")}));
        QCOMPARE(host->rows[0], ids({1, 2, 3}));
        // The first customer's first computer is machine 1. The services source takes the host's
        // sort, DESC included.
        QCOMPARE(host->sources[2],
                 QStringLiteral("Select * FROM QDServices1 Where MachineID=1 ORDER BY Price DESC"));
        QCOMPARE(filters->CurrentFilter, -1);
        QVERIFY(!host->panelShown);
        // Exactly one reset, so removing and refreshing each reset the filter buttons once.
        QCOMPARE(host->buttonResets, 1);
        QCOMPARE(host->currencyMark, mark);
        QCOMPARE(host->status, QStringList({statusText, QString()}));
        QVERIFY(!ScriptedPrompter::current().waitCursor());
    }

    // A removal that meets a failure still ends without a filter and with the status text
    // and pointer restored; it shows nothing.
    void removalGoesOnPastFailures()
    {
        host->stats = false;
        QVERIFY(filters->QuickFilter(0));
        // The customers rebind fails during removal, and the removal must still go on.
        host->failRebind = 0;
        filters->RemoveFilters();
        QCOMPARE(filters->CurrentFilter, -1);
        QVERIFY(!host->panelShown);
        QCOMPARE(host->status.last(), QString());
        // The services binding was still rebound after the failure; only its prefix is stable,
        // because the picked machine depends on what was read.
        QCOMPARE(host->sources[2].left(27), QStringLiteral("Select * FROM QDServices1 W"));
        // Nothing is scripted, so done() holds only if no message was shown.
        QVERIFY(ScriptedPrompter::current().done());
    }

    void manyMatches()
    {
        const QString path = TestDatabase::createEmpty();
        {
            Database db = Database::open(path, TestDatabase::password());
            Transaction tr(db);
            // 1500 customers, each with one computer and two open, unpaid services at price 10, so
            // filter 1 matches all of them.
            for (int i = 1; i <= 1500; ++i) {
                db.execute(
                    QStringLiteral("INSERT INTO Customers (CustID, Surname) VALUES (?, 'K')"), {i});
                db.execute(
                    QStringLiteral("INSERT INTO Computers (MachineID, CustID) VALUES (?, ?)"),
                    {i, i});
                for (int j = 0; j < 2; ++j)
                    db.execute(QStringLiteral("INSERT INTO Services (MachineID, ServiceFinished, "
                                              "Price) VALUES (?, '1899-12-31 00:00:00', 10)"),
                               {i});
            }
            // All inserts go in one transaction, committed before open() reconnects.
            tr.commit();
        }
        open(path);
        ScriptedPrompter::current().expectMessage(
            MsgResult::Ok,
            QStringLiteral("Client(s): 1500\r\nComputer(s): 1500\r\nSevice(s): 3000"));
        QVERIFY(filters->QuickFilter(1));
        QCOMPARE(host->rows[0].size(), 1500);
        // Only the picked computer's two services are listed, out of 3000.
        QCOMPARE(host->listed.size(), 2);
        QCOMPARE(selected(host->db, Kind::Services).size(), 3000);
        // The saved queries select by the filter's keys without spelling them out.
        for (const QString& sql : savedQueries(host->db, 1))
            QVERIFY2(sql.size() < 200, qPrintable(sql));
        // A filter after another, and its removal, leave only what is read.
        host->stats = false;
        QVERIFY(filters->QuickFilter(1));
        QCOMPARE(host->rows[0].size(), 1500);
        filters->RemoveFilters();
        // After a second filter and a removal, the connection's temporary schema holds no tables.
        QCOMPARE(host->db
                     .scalar(QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE "
                                            "type='table'"))
                     .toInt(),
                 0);
    }

    // Another workstation that saves while a filter reads waits until the filter has
    // read: its services, their computers and those computers' customers are one state
    // of the file, and the customers listed own the computers listed.
    void oneStateOfTheFile()
    {
        // A second connection to the same file, standing in for another workstation.
        TestDatabase::OtherConnection other(host->db.path(), TestDatabase::password());
        // The other workstation moves the matching computers to customer 2 just as the
        // filter starts on the customers.
        struct Mid
        {
            // tries counts the update attempts so that only one is made; saved records whether the
            // other connection managed to write.
            TestDatabase::OtherConnection* other;
            int tries = 0;
            bool saved = false;
        } mid{&other};
        // The trace callback runs as each statement on the filter's connection starts. The first
        // one whose SQL contains "FROM Customers" makes the other connection try to move computers
        // 1, 2 and 4 to customer 2.
        sqlite3_trace_v2(
            host->db.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* sql) -> int {
                auto* m = static_cast<Mid*>(context);
                if (m->tries == 0 && std::strstr(static_cast<const char*>(sql), "FROM Customers")) {
                    ++m->tries;
                    // exec returns whether the write succeeded. The test requires it to fail while
                    // the filter is reading.
                    m->saved = m->other->exec(QStringLiteral(
                        "UPDATE Computers SET CustID=2 WHERE MachineID IN (1, 2, 4)"));
                }
                // The return value of a trace callback is ignored by SQLite; zero is the usual
                // value.
                return 0;
            },
            &mid);
        host->stats = false;
        const bool found = filters->QuickFilter(0);
        // Tracing stops before the checks, so the selected() queries below cannot start another
        // attempt.
        sqlite3_trace_v2(host->db.handle(), 0, nullptr, nullptr);
        QVERIFY(found);
        QCOMPARE(mid.tries, 1);
        QVERIFY2(!mid.saved, "saved while the filter read");
        // The results match the state before the update: customer 1 still owns computers 1, 2 and
        // 4.
        QCOMPARE(selected(host->db, Kind::Customers), ids({1}));
        QCOMPARE(selected(host->db, Kind::Computers), ids({1, 2, 4}));
        QCOMPARE(host->rows[1], ids({1, 2, 4}));
        // Once the filter has read, the other workstation saves.
        QVERIFY2(other.exec(
                     QStringLiteral("UPDATE Computers SET CustID=2 WHERE MachineID IN (1, 2, 4)")),
                 qPrintable(other.error()));
    }

    // Saved queries kept in the file (as an older program left them) become the
    // connection's own when a filter rewrites them: only those can read its keys.
    void queriesKeptInTheFile()
    {
        const QString path = TestDatabase::createEmpty();
        {
            Database db = Database::open(path, TestDatabase::password());
            insertFixture(db);
            // These definitions are created by the fixture connection itself, not by the host's
            // createQueries, so they are what the file holds when the host opens it.
            for (Kind k : AllKinds)
                db.createQueryDef(queryName(k, 1), wholeTableSql(k));
        }
        // Built without createQueries, so the only saved queries are the ones kept in the file.
        delete filters;
        delete host;
        host = new FiltersTestHost;
        host->db = Database::open(path, TestDatabase::password());
        host->stats = false;
        filters = new QuickFilters(host);
        QVERIFY(filters->QuickFilter(0));
        QCOMPARE(selected(host->db, Kind::Services), ids({1, 2, 4}));
        QCOMPARE(host->rows[0], ids({1}));
    }

    void servicesSortComesOnlyFromAServicesColumn_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("orderBy");
        // A known Services column and an upper-case order give the clause with a leading space,
        // ready to append to a query.
        QTest::newRow("sorted") << true << QStringLiteral("Paid") << QStringLiteral("ASC")
                                << QStringLiteral(" ORDER BY Paid ASC");
        QTest::newRow("descending")
            << true << QStringLiteral("ServiceStarted") << QStringLiteral("DESC")
            << QStringLiteral(" ORDER BY ServiceStarted DESC");
        QTest::newRow("not sorted")
            << false << QStringLiteral("Paid") << QStringLiteral("ASC") << QStringLiteral("");
        // A field carrying extra SQL text gives no clause at all.
        QTest::newRow("unknown field") << true << QStringLiteral("Paid; DROP TABLE Services")
                                       << QStringLiteral("ASC") << QStringLiteral("");
        QTest::newRow("other table's field")
            << true << QStringLiteral("Surname") << QStringLiteral("ASC") << QStringLiteral("");
        // The order is matched case-sensitively: "asc" is not accepted.
        QTest::newRow("unknown order")
            << true << QStringLiteral("Paid") << QStringLiteral("asc") << QStringLiteral("");
    }
    void servicesSortComesOnlyFromAServicesColumn()
    {
        QFETCH(bool, sorted);
        QFETCH(QString, field);
        QFETCH(QString, order);
        QFETCH(QString, orderBy);
        QCOMPARE(servicesOrderBy(sorted, field, order), orderBy);
    }

    void filterPanelCaptions()
    {
        filters->SetFilterPanel(3, false);
        QCOMPARE(host->panel,
                 QStringLiteral("FILTER: Not finished and not paid services with due date"));
        // Index 7 has no caption, yet the panel stays shown with empty text.
        filters->SetFilterPanel(7, false);
        QCOMPARE(host->panel, QString());
        QVERIFY(host->panelShown);
        // -1 with true removes the panel instead of showing one.
        filters->SetFilterPanel(-1, true);
        QVERIFY(!host->panelShown);
    }
};

DORVANEL_TEST_MAIN(TestQuickFilters)
#include "tst_quickfilters.moc"
