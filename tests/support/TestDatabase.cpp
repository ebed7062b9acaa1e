/*
 * Builds encrypted SQLite databases for tests and damages them on purpose. Each fixture is a
 * schema created by createNewDatabase with the program's own password, filled by fill() with a
 * small set of linked customers, machines, services, stock and requisition rows. The prepare
 * function also clears the user settings and points them at a fresh fixture so the main window
 * starts on it. OtherConnection opens a second raw SQLCipher connection to the same file, which
 * lets tests hold locks or read values independently of Database. damageTablePage overwrites one
 * table's root page with random bytes.
 */
#include "tests/support/TestDatabase.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "shell/core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include <memory>
#include <vector>

namespace TestDatabase {

QString password()
{
    // Fixtures are keyed with the same password the program reads from its settings, so the code
    // under test can open them.
    return SettingsStore::databasePassword();
}

QString newFolder()
{
    // The static list keeps every QTemporaryDir alive until the program exits, so each call gets a
    // new folder that lasts for the whole run and is removed at exit.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    return folders.back()->path();
}

namespace {

void fill(Database& db)
{
    // All rows go in one transaction that is committed at the end.
    Transaction t(db);
    const QString customers = QStringLiteral(
        "INSERT INTO Customers (CustID, Surname, GivenName, NickName, BirthDate, BirthPlace, "
        "PIDNo, IssueDate, IssuePlace, ValidUntil, FirmName, FirmAddress, Street, City, State, "
        "ZIP, Country, Phone, Cellular, FAX, EMail, Web, ICQ, Comments) VALUES (?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Values follow the 24 columns of the INSERT in order; QVariant() binds NULL.
    db.execute(customers, {1,
                           QStringLiteral("Petrović"),
                           QStringLiteral("Marko"),
                           QStringLiteral("Mare"),
                           QStringLiteral("1980-04-12 00:00:00"),
                           QStringLiteral("Beograd"),
                           QStringLiteral("123456789"),
                           QStringLiteral("2015-06-01 00:00:00"),
                           QStringLiteral("Beograd"),
                           QStringLiteral("2025-06-01 00:00:00"),
                           QVariant(),
                           0,
                           QStringLiteral("Knez Mihailova 5"),
                           QStringLiteral("Beograd"),
                           QVariant(),
                           QStringLiteral("11000"),
                           QStringLiteral("Srbija"),
                           QStringLiteral("011/123-456"),
                           QStringLiteral("064/111-222"),
                           QVariant(),
                           QStringLiteral("marko@example.rs"),
                           QVariant(),
                           QVariant(),
                           QStringLiteral("Stalni kupac")});
    db.execute(customers, {2,
                           QStringLiteral("Đorđević"),
                           QStringLiteral("Ana"),
                           QVariant(),
                           QStringLiteral("1899-12-31 00:00:00"),
                           QVariant(),
                           QVariant(),
                           QStringLiteral("1899-12-31 00:00:00"),
                           QVariant(),
                           QStringLiteral("1899-12-31 00:00:00"),
                           QStringLiteral("Računari Đorđević d.o.o."),
                           1,
                           QStringLiteral("Bulevar oslobođenja 12"),
                           QStringLiteral("Novi Sad"),
                           QStringLiteral("Vojvodina"),
                           QStringLiteral("21000"),
                           QStringLiteral("Srbija"),
                           QStringLiteral("021/555-333"),
                           QVariant(),
                           QStringLiteral("021/555-334"),
                           QStringLiteral("office@example.rs"),
                           QStringLiteral("www.example.rs"),
                           QVariant(),
                           QVariant()});
    db.execute(customers, {3,
                           QStringLiteral("D'Ambrosio"),
                           QStringLiteral("Žaklina"),
                           QVariant(),
                           QStringLiteral("1899-12-31 00:00:00"),
                           QStringLiteral("Šabac"),
                           QVariant(),
                           QStringLiteral("1899-12-31 00:00:00"),
                           QVariant(),
                           QStringLiteral("1899-12-31 00:00:00"),
                           QVariant(),
                           0,
                           QStringLiteral("Gospodar Jevremova 3"),
                           QStringLiteral("Šabac"),
                           QVariant(),
                           QStringLiteral("15000"),
                           QStringLiteral("Srbija"),
                           QStringLiteral("015/333-444"),
                           QVariant(),
                           QVariant(),
                           QVariant(),
                           QVariant(),
                           QVariant(),
                           QVariant()});

    const QString computers = QStringLiteral(
        "INSERT INTO Computers (MachineID, CustID, MachineName, Processor, RAMMem, HD, OS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Customer 1 owns machines 1 and 2, customer 2 owns machine 3, and customer 3 owns none, which
    // leaves a customer without computers.
    db.execute(computers, {1, 1, QStringLiteral("Markov desktop"), QStringLiteral("Core i5"),
                           QStringLiteral("16 GB"), QStringLiteral("512 GB SSD"),
                           QStringLiteral("Windows 10")});
    db.execute(computers,
               {2, 1, QStringLiteral("Markov laptop"), QStringLiteral("Ryzen 5"),
                QStringLiteral("8 GB"), QStringLiteral("256 GB SSD"), QStringLiteral("Linux")});
    db.execute(computers,
               {3, 2, QStringLiteral("Kancelarija 1"), QStringLiteral("Pentium"),
                QStringLiteral("4 GB"), QStringLiteral("500 GB"), QStringLiteral("Windows 7")});

    const QString services = QStringLiteral(
        "INSERT INTO Services (ID, MachineID, ServiceStarted, ServiceToBeFinished, "
        "ServiceFinished, Price, Discount, GST, Paid, ServiceTypes, Comments) VALUES (?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?)");
    // Machine 1 has two services and machine 3 has one, while machine 2 has none. Rows 2 and 3
    // have Paid 0 and repeat a placeholder in their unfinished date columns.
    db.execute(services,
               {1, 1, QStringLiteral("2024-03-01 09:30:00"), QStringLiteral("2024-03-05 00:00:00"),
                QStringLiteral("2024-03-04 16:00:00"), 100.0, 10.0, 20.0, 108.0,
                QStringLiteral("1|3"), QStringLiteral("Zamena procesora")});
    db.execute(services,
               {2, 1, QStringLiteral("2024-05-10 10:00:00"), QStringLiteral("2024-05-20 00:00:00"),
                QStringLiteral("1899-12-31 00:00:00"), 50.0, 0.0, 20.0, 0.0, QStringLiteral("2"),
                QStringLiteral("Ne pali se")});
    db.execute(services,
               {3, 3, QStringLiteral("2024-06-01 08:15:00"), QStringLiteral("1899-12-31 00:00:00"),
                QStringLiteral("1899-12-31 00:00:00"), 0.0, 0.0, 20.0, 0.0, QStringLiteral("1"),
                QVariant()});

    // Groups and manufacturers are inserted before products because each product's IDGrupe and
    // IDProizvodjaca refer to them.
    for (const auto& [id, name] : {std::pair{1, "Procesori"}, {2, "Memorije"}, {3, "Hard diskovi"}})
        db.execute(QStringLiteral("INSERT INTO Grupe (ID, Grupa) VALUES (?, ?)"),
                   {id, QString::fromUtf8(name)});
    for (const auto& [id, name] : {std::pair{1, "Intel"}, {2, "Kingston"}, {3, "Seagate"}})
        db.execute(QStringLiteral("INSERT INTO Proizvodjaci (ID, Proizvodjac) VALUES (?, ?)"),
                   {id, QString::fromUtf8(name)});
    const QString products = QStringLiteral(
        "INSERT INTO Oprema (ID, IDGrupe, IDProizvodjaca, Naziv, Opis, Stanje, Cena, Napomena, "
        "JM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db.execute(products,
               {1, 1, 1, QStringLiteral("Core i5-12400"), QStringLiteral("6 jezgara"), 3.0, 180.5,
                QStringLiteral("Garancija 3 godine"), QStringLiteral("Kom.")});
    db.execute(products, {2, 2, 2, QStringLiteral("DDR4 16GB"), QStringLiteral("3200 MHz"), 10.0,
                          45.0, QVariant(), QStringLiteral("Kom.")});
    // Product 3 has a stock of 0, and product 4 is never requisitioned.
    db.execute(products, {3, 3, 3, QStringLiteral("Barracuda 2TB"), QStringLiteral("7200 o/min"),
                          0.0, 60.0, QVariant(), QStringLiteral("Kom.")});
    db.execute(products, {4, 1, 1, QStringLiteral("Core i7-12700"), QStringLiteral("12 jezgara"),
                          1.0, 320.0, QVariant(), QStringLiteral("Kom.")});

    const QString requisitions = QStringLiteral(
        "INSERT INTO InvoiceData (ServiceID, OpremaID, Proizvodjac, Grupa, Naziv, Opis, SN, "
        "Stanje, Cena, JM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Service 1 receives two items and service 3 one, so service 2 has no requisitions.
    db.execute(requisitions, {1, 1, QStringLiteral("Intel"), QStringLiteral("Procesori"),
                              QStringLiteral("Core i5-12400"), QStringLiteral("6 jezgara"),
                              QStringLiteral("SN-A1"), 1.0, 180.5, QStringLiteral("Kom.")});
    db.execute(requisitions, {1, 2, QStringLiteral("Kingston"), QStringLiteral("Memorije"),
                              QStringLiteral("DDR4 16GB"), QStringLiteral("3200 MHz"),
                              QStringLiteral("K1, K2"), 2.0, 45.0, QStringLiteral("Kom.")});
    db.execute(requisitions, {3, 3, QStringLiteral("Seagate"), QStringLiteral("Hard diskovi"),
                              QStringLiteral("Barracuda 2TB"), QStringLiteral("7200 o/min"),
                              QVariant(), 1.0, 60.0, QStringLiteral("Kom.")});
    t.commit();
}

} // namespace

QString createFixtureAt(const QString& path)
{
    // createNewDatabase builds the schema; the fixture is then reopened through Database to fill
    // it.
    createNewDatabase(path, password());
    Database db = Database::open(path, password());
    fill(db);
    return path;
}

QString createFixture()
{
    return createFixtureAt(QDir(newFolder()).filePath(QStringLiteral("Vamoris.mdb")));
}

QString createFixtureInProgramFolder()
{
    // DORVANEL_PROGRAM_FOLDER, when set, decides where the file goes; otherwise a fresh temporary
    // folder is used.
    QString folder = qEnvironmentVariable("DORVANEL_PROGRAM_FOLDER");
    if (folder.isEmpty())
        folder = newFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Vamoris.mdb"));
    // Removing any file already at the path means no earlier run's data survives into the new
    // fixture.
    QFile::remove(path);
    return createFixtureAt(path);
}

void prepareMainWindowStart()
{
    const QString path = createFixtureInProgramFolder();
    // The backup file beside the database is removed too, so a leftover backup cannot affect the
    // start.
    QFile::remove(QFileInfo(path).dir().filePath(QStringLiteral("Vamoris.bkp")));
    // This wipes the INI user settings store of that organisation and application before
    // SettingsStore syncs and new values are written, so only the two keys below are set.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
              QStringLiteral("Dorvanel"))
        .clear();
    SettingsStore::sync();
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("AlwaysCreateBackupDB"),
                         QStringLiteral("False"));
    // A short busy timeout makes a locked database fail quickly in tests instead of waiting.
    Database::setDefaultBusyTimeout(200);
}

QString createEmpty()
{
    const QString path = QDir(newFolder()).filePath(QStringLiteral("Vamoris.mdb"));
    // The schema only, with no rows.
    createNewDatabase(path, password());
    return path;
}

OtherConnection::OtherConnection(const QString& path, const QString& password)
{
    // sqlite3_open_v2 returns a handle even when it fails, except when out of memory, so
    // sqlite3_errmsg can read the reason and the destructor still closes it.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return;
    }
    const QByteArray key = password.toUtf8();
    // The key must be set before any statement touches the file, because the pages are encrypted.
    sqlite3_key(m_db, key.constData(), int(key.size()));
    // The 100 ms busy timeout keeps this second connection from blocking long on locks held by the
    // Database under test.
    sqlite3_busy_timeout(m_db, 100);
    // Foreign keys are enforced per connection in SQLite, so this connection turns them on for
    // itself.
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

OtherConnection::~OtherConnection()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool OtherConnection::exec(const QString& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // A successful call clears m_error, so after exec it always describes the most recent call.
    m_error = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

QString OtherConnection::scalar(const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    QString result;
    // Only the first column of the first row is read. A NULL value gives an empty string, and a
    // query that fails or returns no row gives an empty string while recording SQLite's current
    // message.
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    else
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // sqlite3_finalize accepts a null statement, so it is called on every path.
    sqlite3_finalize(st);
    return result;
}

void damageTablePage(const QString& path, const QString& table)
{
    qint64 page = 0;
    qint64 size = 0;
    {
        Database db = Database::open(path, password());
        page =
            db.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table})
                .toLongLong();
        size = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    // Page 1 holds the file header and the schema table, so the target must be a later page;
    // QVERIFY returns from this function on failure.
    QVERIFY(page > 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray junk(int(size), Qt::Uninitialized);
    for (char& c : junk)
        c = char(QRandomGenerator::global()->bounded(256));
    // Page numbers are 1-based: root page 3 with a page size of 4096 starts at byte 8192.
    QVERIFY(f.seek((page - 1) * size));
    QCOMPARE(f.write(junk), qint64(junk.size()));
}

} // namespace TestDatabase
