// Times the data layer on a database of 100,000 services: opening a recordset,
// walking it, reading fields, looking rows up and sorting names. Run by hand:
//   bench_recordset [rows]

#include "data/Database.h"
#include "data/Schema.h"
#include "shell/core/ProcessSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// Processor-time mark of the last report; main resets it just before the first timed step and
// report() moves it on, so each printed cpu figure covers only the step since the previous line.
std::clock_t cpuStart = std::clock();

// Wall time and this process's processor time: on a busy machine the second is the
// steadier figure.
void report(const char* what, QElapsedTimer& t)
{
    // Wall time comes from the timer and processor time from the clock() difference; e.g. 150000
    // ticks with CLOCKS_PER_SEC at 1000000 prints 150.0 ms cpu.
    const std::clock_t now = std::clock();
    std::printf("%-50s %8.1f ms wall %8.1f ms cpu\n", what, double(t.nsecsElapsed()) / 1e6,
                double(now - cpuStart) * 1000.0 / CLOCKS_PER_SEC);
    // Both marks restart here, so each line is one step; without this the later figures would
    // include every step before them.
    cpuStart = now;
    t.restart();
}

} // namespace

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    QCoreApplication app(argc, argv);
    // The first argument sets the number of service rows, read with QByteArray::toInt; without one
    // the count is 100000.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    // With BENCH_KEEP set the temporary folder is not removed, and its path is printed so the
    // database can be examined after the run.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("BENCH_KEEP"));
    if (!dir.autoRemove())
        std::printf("keeping %s\n", qPrintable(dir.path()));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Vamoris.mdb"));
    const QString password = QStringLiteral("bench-password");
    QElapsedTimer t;
    t.start();
    // Reset right before the first step so process start-up is not counted in "create the
    // database".
    cpuStart = std::clock();
    createNewDatabase(path, password);
    report("create the database", t);
    {
        Database db = Database::open(path, password);
        // All inserts share one transaction, committed at the end of the block; the block then
        // closes this connection before the timed opens below.
        Transaction tr(db);
        // Customer 1 and computer 1 exist so every service row's MachineID of 1 refers to a real
        // computer.
        db.execute(QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName, City) "
                                  "VALUES (1, 'Petrović', 'Marko', 'Beograd')"));
        db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) VALUES "
                                  "(1, 1, 'PC')"));
        // Every service gets MachineID 1, so the MachineID=1 queries below select all of them;
        // Price cycles through 0..499 and Paid through 0..6.
        for (int i = 0; i < rows; ++i)
            db.execute(QStringLiteral("INSERT INTO Services (MachineID, ServiceStarted, "
                                      "ServiceToBeFinished, ServiceFinished, Price, Discount, GST, "
                                      "Paid, ServiceTypes, Comments) VALUES (1, ?, ?, ?, ?, 0, 20, "
                                      "?, '1|3', ?)"),
                       {QStringLiteral("2024-01-01 10:00:00"),
                        QStringLiteral("2024-01-05 00:00:00"),
                        QStringLiteral("1899-12-31 00:00:00"), double(i % 500), double(i % 7),
                        QStringLiteral("Servis računara broj %1").arg(i)});
        // The surname suffix i*7919 % 10007 lies in 0..10006 and is not inserted in order (i = 1
        // gives 7919, i = 2 gives 5831), so the sorted query at the end has real work.
        for (int i = 0; i < rows / 10; ++i)
            db.execute(QStringLiteral("INSERT INTO Customers (Surname, GivenName, City) VALUES (?, "
                                      "?, ?)"),
                       {QStringLiteral("Šćepanović%1").arg(i * 7919 % 10007), QStringLiteral("Ana"),
                        QStringLiteral("Šabac")});
        tr.commit();
    }
    // The customer count includes the fixed customer 1: 100000 services give 10001 customers.
    std::printf("(%d services, %d customers)\n", rows, rows / 10 + 1);
    report("fill", t);

    {
        // What the start-up check does: open, key and the engine's quick check.
        Database check = Database::open(path, password);
        // The result is discarded; only the time of open plus check counts.
        check.scalar(QStringLiteral("PRAGMA quick_check"));
    }
    report("start-up test-open with quick_check", t);

    Database db = Database::open(path, password);
    report("open and key the file", t);

    // The engine-only queries are baselines: they touch the same rows as the recordset walk
    // without the data layer's cost.
    db.scalar(
        QStringLiteral("SELECT sum(length(Comments) + length(ServiceStarted)) FROM Services"));
    report("engine alone: read every row once", t);
    db.scalar(QStringLiteral(
        "SELECT sum(length(Comments) + length(ServiceStarted)) FROM Services WHERE MachineID=1"));
    report("engine alone: every row through the MachineID index", t);
    // The same rows as the indexed query above, now through a recordset, so the difference is the
    // data layer's own time.
    Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Services WHERE MachineID=1"));
    report("open a dynaset of all services", t);
    double sum = 0;
    int n = 0;
    // Each row looks Price up by name, so the figure includes the name lookup for every field
    // read.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        sum += rs.field(QStringLiteral("Price")).toDouble();
        ++n;
    }
    report("walk it, reading Price by name", t);
    // The cursor is moved to the last row before the count is printed, beside n from the walk, so
    // the two figures can be compared.
    rs.moveLast();
    std::printf("  rows %d (count %d), sum %.0f\n", n, rs.recordCount(), sum);
    // Timed alone: the first search for key rows - 5, e.g. 99995 with the default row count.
    rs.findFirst(QStringLiteral("ID=%1").arg(rows - 5));
    report("FindFirst by key (the first)", t);
    for (int i = 0; i < 1000; ++i)
        rs.findFirst(QStringLiteral("ID=%1").arg(1 + (i * 97) % rows));
    report("1000 more FindFirst by key", t);
    // Edits whichever row the last search left current; with 100000 rows the final key searched is
    // 1 + 96903 = 96904.
    rs.edit();
    rs.setField(QStringLiteral("Paid"), 1.0);
    rs.update();
    report("Edit and Update one row", t);
    // Only MachineID is set on the new row; the other columns take whatever the table gives them.
    rs.addNew();
    rs.setField(QStringLiteral("MachineID"), 1);
    rs.update();
    report("AddNew and Update one row", t);

    Recordset snap =
        db.openRecordset(QStringLiteral("SELECT * FROM Services"), RecordsetType::Snapshot);
    report("open a snapshot of all services", t);
    // A table-type recordset is opened by table name, not by a SELECT statement.
    Recordset table = db.openRecordset(QStringLiteral("Services"), RecordsetType::Table);
    report("open table Services in table order", t);

    // The sort uses the UNOCASE collation named in the statement and lists only the key and
    // surname.
    Recordset names = db.openRecordset(
        QStringLiteral("SELECT CustID, Surname FROM Customers ORDER BY Surname COLLATE UNOCASE"),
        RecordsetType::Snapshot);
    report("customers sorted by name without letter case", t);
    std::printf("  %d customers\n", names.recordCount());
    return 0;
}
