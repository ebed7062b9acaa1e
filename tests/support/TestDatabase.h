#pragma once

// Fresh keyed database files for tests: the schema with a small fixture of
// customers, computers, services, catalogue rows and requisition rows.

#include <QString>
#include <QVariantList>

struct sqlite3;

namespace TestDatabase {

/// The password every test database is keyed with (SettingsStore::databasePassword()).
QString password();

/// A new folder that lives until the test program ends.
QString newFolder();

/// Creates the fixture database at path (which must not exist) and returns path.
QString createFixtureAt(const QString& path);
/// Creates the fixture database as "Vamoris.mdb" in a new temporary folder.
QString createFixture();
/// Creates the fixture database as "Vamoris.mdb" in the program folder
/// (DORVANEL_PROGRAM_FOLDER), replacing one left by an earlier test.
QString createFixtureInProgramFolder();
/// How a main window test starts: the fixture database in the program folder, no
/// backup beside it, a cleared settings store that names it, no backup at exit.
void prepareMainWindowStart();
/// A database with the schema and the starting lists only, in a new folder.
QString createEmpty();

/// Overwrites the page that holds the rows of table with random bytes, as a damaged
/// disk would; a failure fails the calling test.
void damageTablePage(const QString& path, const QString& table);

/// The fixture's rows, for tests to refer to.
namespace Fixture {
// Customers (CustID): 1 Petrović Marko (Beograd), 2 Đorđević Ana (firm "Računari
// Đorđević d.o.o.", Novi Sad), 3 D'Ambrosio Žaklina (Šabac, no computers).
constexpr int CustomerCount = 3;
constexpr int CustPetrovic = 1;
constexpr int CustDjordjevic = 2;
constexpr int CustDAmbrosio = 3;
// Computers (MachineID, CustID): 1 "Markov desktop" (1), 2 "Markov laptop" (1),
// 3 "Kancelarija 1" (2).
constexpr int ComputerCount = 3;
// Services (ID, MachineID): 1 (1) finished and paid, 2 (1) open, 3 (3) open.
constexpr int ServiceCount = 3;
// Grupe 1 "Procesori", 2 "Memorije", 3 "Hard diskovi"; Proizvodjaci 1 "Intel",
// 2 "Kingston", 3 "Seagate"; Oprema 1 "Core i5-12400" (1, 1), 2 "DDR4 16GB" (2, 2),
// 3 "Barracuda 2TB" (3, 3, out of stock), 4 "Core i7-12700" (1, 1).
constexpr int ProductCount = 4;
// InvoiceData (ServiceID, OpremaID): (1, 1), (1, 2), (3, 3).
constexpr int RequisitionCount = 3;
} // namespace Fixture

/// A second connection to a file through the engine's C API, as another
/// workstation would have: it shares nothing with the data layer's connection.
class OtherConnection
{
public:
    OtherConnection(const QString& path, const QString& password);
    ~OtherConnection();
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    /// Runs statements (no parameters); returns false and sets error() on failure.
    bool exec(const QString& sql);
    /// First column of the first row of a query, as text ("" when none).
    QString scalar(const QString& sql);
    QString error() const { return m_error; }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

} // namespace TestDatabase
