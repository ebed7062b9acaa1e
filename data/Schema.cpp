/*
 * Builds new keyed database files. statements() gives the schema in the order it is run, and
 * fillNewDatabase runs it, adds the DocNumber row (0, 0) and, when asked, the starting lists, all
 * in one immediate transaction. createNewDatabase first makes an empty file under a working name
 * of its own beside path, fills it through fillNewDatabase, checks the name still points at that
 * file, and only then moves it to path without replacing anything. On a failure after the working
 * file exists, its journal is removed, and the file itself only while the name still points at the
 * file made here.
 */
#include "data/Schema.h"

#include "data/DbInternal.h"
#include "files/FileCopy.h"
#include "files/FileIdentity.h"
#include "files/WritingMark.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DbInternal;

// Dates are text "yyyy-MM-dd HH:mm:ss" (declared DATETIME), Booleans 0/1 (declared
// BOOLEAN), amounts, quantities and percentages REAL. No custom collation appears
// here, so the file still opens in the plain sqlcipher shell.
QStringList Schema::statements()
{
    // fillNewDatabase runs these one after another, so each index comes after the table it indexes
    // and the view after the tables it reads.
    return {
        QStringLiteral(
            "CREATE TABLE Customers (CustID INTEGER PRIMARY KEY AUTOINCREMENT, Surname TEXT, "
            "GivenName TEXT, NickName TEXT, BirthDate DATETIME, BirthPlace TEXT, PIDNo TEXT, "
            "IssueDate DATETIME, IssuePlace TEXT, ValidUntil DATETIME, FirmName TEXT, "
            "FirmAddress BOOLEAN NOT NULL DEFAULT 0, Street TEXT, City TEXT, State TEXT, ZIP TEXT, "
            "Country TEXT, Phone TEXT, Cellular TEXT, FAX TEXT, EMail TEXT, Web TEXT, ICQ TEXT, "
            "Comments TEXT)"),
        QStringLiteral(
            "CREATE TABLE Computers (MachineID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "CustID INTEGER REFERENCES Customers(CustID) ON DELETE CASCADE, MachineName TEXT, "
            "Processor TEXT, MotherBoard TEXT, CacheMem TEXT, RAMMem TEXT, HD TEXT, Floppy TEXT, "
            "CD TEXT, CDWriter TEXT, VideoCard TEXT, SoundCard TEXT, PowerSupply TEXT, Modem TEXT, "
            "Monitor TEXT, Printer TEXT, Scanner TEXT, OS TEXT, Network TEXT, "
            "InternetEquipment TEXT, Comments TEXT)"),
        QStringLiteral("CREATE INDEX Computers_CustID ON Computers(CustID)"),
        QStringLiteral(
            "CREATE TABLE Services (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "MachineID INTEGER REFERENCES Computers(MachineID) ON DELETE CASCADE, "
            "ServiceStarted DATETIME, ServiceToBeFinished DATETIME, ServiceFinished DATETIME, "
            "Price REAL NOT NULL DEFAULT 0, Discount REAL NOT NULL DEFAULT 0, "
            "GST REAL NOT NULL DEFAULT 0, Paid REAL NOT NULL DEFAULT 0, ServiceTypes TEXT, "
            "Comments TEXT)"),
        QStringLiteral("CREATE INDEX Services_MachineID ON Services(MachineID)"),
        // A kind of work's number is its position in table order.
        QStringLiteral("CREATE TABLE ServiceTypes (Service TEXT)"),
        QStringLiteral("CREATE TABLE Grupe (ID INTEGER PRIMARY KEY AUTOINCREMENT, Grupa TEXT)"),
        QStringLiteral(
            "CREATE TABLE Proizvodjaci (ID INTEGER PRIMARY KEY AUTOINCREMENT, Proizvodjac TEXT)"),
        QStringLiteral(
            "CREATE TABLE Oprema (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "IDGrupe INTEGER REFERENCES Grupe(ID) ON DELETE CASCADE, "
            "IDProizvodjaca INTEGER REFERENCES Proizvodjaci(ID) ON DELETE CASCADE, Naziv TEXT, "
            "Opis TEXT, Stanje REAL NOT NULL DEFAULT 0, Cena REAL NOT NULL DEFAULT 0, "
            "Napomena TEXT, JM TEXT)"),
        QStringLiteral("CREATE INDEX Oprema_IDGrupe ON Oprema(IDGrupe)"),
        QStringLiteral("CREATE INDEX Oprema_IDProizvodjaca ON Oprema(IDProizvodjaca)"),
        QStringLiteral("CREATE TABLE JM (AID INTEGER PRIMARY KEY AUTOINCREMENT, Naziv TEXT)"),
        // Requisition rows outlive their products: OpremaID has no reference. The
        // key's index also serves the look-ups by ServiceID.
        QStringLiteral(
            "CREATE TABLE InvoiceData (ServiceID INTEGER NOT NULL REFERENCES Services(ID) ON "
            "DELETE CASCADE, OpremaID INTEGER NOT NULL, Proizvodjac TEXT, Grupa TEXT, "
            "Naziv TEXT, Opis TEXT, SN TEXT, Stanje REAL NOT NULL DEFAULT 0, "
            "Cena REAL NOT NULL DEFAULT 0, JM TEXT, PRIMARY KEY (ServiceID, OpremaID))"),
        QStringLiteral("CREATE TABLE DocNumber (PredracunBroj INTEGER, RacunBroj INTEGER)"),
        QStringLiteral(
            "CREATE VIEW \"OpremaGrupe\" AS SELECT Oprema.ID, Oprema.IDGrupe, "
            "Oprema.IDProizvodjaca, Oprema.Naziv, Oprema.Opis, Oprema.Stanje, Oprema.Cena, "
            "Oprema.Napomena, Grupe.Grupa FROM Oprema LEFT JOIN Grupe ON Grupe.ID = "
            "Oprema.IDGrupe"),
    };
}

QStringList Schema::requiredTables()
{
    return {
        QStringLiteral("Customers"),    QStringLiteral("Computers"), QStringLiteral("Services"),
        QStringLiteral("ServiceTypes"), QStringLiteral("Grupe"),     QStringLiteral("Proizvodjaci"),
        QStringLiteral("Oprema"),       QStringLiteral("JM"),        QStringLiteral("InvoiceData")};
}

QStringList Schema::startingServiceTypes()
{
    // fillNewDatabase inserts these in this order. ServiceTypes has no key of its own, so this
    // order is the numbering the kinds of work get.
    return {
        QStringLiteral("Opšti servis"),
        QStringLiteral("Dijagnostika kvara"),
        QStringLiteral("Instalacija operativnog sistema"),
        QStringLiteral("Instalacija programa"),
        QStringLiteral("Uklanjanje virusa"),
        QStringLiteral("Spasavanje podataka"),
        QStringLiteral("Zamena delova"),
        QStringLiteral("Nadogradnja računara"),
        QStringLiteral("Sklapanje računara"),
        QStringLiteral("Čišćenje i održavanje"),
        QStringLiteral("Podešavanje mreže i interneta"),
        QStringLiteral("Servis štampača"),
        QStringLiteral("Servis monitora"),
        QStringLiteral("Servis laptopa"),
    };
}

QStringList Schema::startingUnits()
{
    // Inserted into JM in this order, so each gets the next AUTOINCREMENT AID: "Kom." is 1 in a
    // new file.
    return {
        QStringLiteral("Kom."), QStringLiteral("Kpl."), QStringLiteral("Pak."), QStringLiteral("m"),
        QStringLiteral("kg"),   QStringLiteral("l"),    QStringLiteral("Sat"),
    };
}

namespace {

// Steps until the statement yields no more rows, so a statement that returns rows still runs to
// its end; the rows are dropped. Errors come out of Statement as DbException.
void run(sqlite3* db, const QString& sql, const QVariantList& params = {})
{
    Statement st(db, sql);
    st.bindAll(params);
    while (st.step()) {
    }
}

mode_t currentUmask()
{
    // The umask can only be read by setting it, so a placeholder is set and the old mask is put
    // straight back.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Never returns, so callers need no code after it.
[[noreturn]] void refuseExisting(const QString& path)
{
    throwLayer(DbErrorKind::Io, ErrFileExists,
               QStringLiteral("File '%1' already exists.").arg(path));
}

} // namespace

bool fillNewDatabase(const QString& path, const QString& password, bool withStartingLists,
                     const std::function<bool()>& holdsTheFile)
{
    sqlite3* db = nullptr;
    try {
        db = openKeyed(path, password, true);
        // The write lock is taken before anything is written, so holdsTheFile below is asked while
        // the engine already holds the file.
        run(db, QStringLiteral("BEGIN IMMEDIATE"));
        // The engine holds its locks on the file it opened from here on, and has
        // written nothing yet.
        if (holdsTheFile && !holdsTheFile()) {
            // Rolls back an empty transaction and lets the file go. The file stays as the caller
            // made it, with nothing written.
            run(db, QStringLiteral("ROLLBACK"));
            sqlite3_close_v2(db);
            return false;
        }
        for (const QString& s : Schema::statements())
            run(db, s);
        // Both counters start at 0, so a new file's first document of each kind follows 0.
        run(db, QStringLiteral("INSERT INTO DocNumber (PredracunBroj, RacunBroj) VALUES (0, 0)"));
        if (withStartingLists) {
            for (const QString& s : Schema::startingServiceTypes())
                run(db, QStringLiteral("INSERT INTO ServiceTypes (Service) VALUES (?)"), {s});
            for (const QString& u : Schema::startingUnits())
                run(db, QStringLiteral("INSERT INTO JM (Naziv) VALUES (?)"), {u});
        }
        run(db, QStringLiteral("COMMIT"));
        // db is cleared before rc is checked, so the catch below does not close the handle a
        // second time.
        const int rc = sqlite3_close(db);
        db = nullptr;
        if (rc != SQLITE_OK)
            throwLayer(DbErrorKind::Io, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    } catch (...) {
        // Closing a connection that still has a transaction open makes SQLite roll it back, so a
        // failed fill keeps none of its writes.
        if (db)
            sqlite3_close_v2(db);
        throw;
    }
    return true;
}

void createNewDatabase(const QString& path, const QString& password, bool withStartingLists,
                       std::optional<unsigned> mode)
{
    const QFileInfo target(path);
    // exists() follows links and is false for a dangling one, so isSymLink also refuses a link
    // that points nowhere.
    if (target.exists() || target.isSymLink())
        refuseExisting(path);
    if (!target.absoluteDir().exists())
        throwLayer(DbErrorKind::Io, SQLITE_CANTOPEN,
                   QStringLiteral("The folder '%1' does not exist.").arg(target.absolutePath()));
    // Made here and not by the engine: when it cannot create a file it retries
    // read-only and then reports that retry's "no such file", not the reason. Made
    // through the checked open under a name of its own beside path (never over
    // anything, never through a link), with its permissions from the first byte (the
    // engine's journal takes the file's), and marked as being written until it has
    // its name.
    const QString stem =
        target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + Files::kTemporaryMark);
    QString working;
    Files::PlainFile mark;
    Files::FileFailure failure;
    // A given mode keeps only its permission bits: 04755 becomes 0755. Without one, a umask of 022
    // gives 0644 and 077 gives 0600.
    if (!Files::writeCopy(
            stem, mode ? *mode & 0777 : 0644 & ~currentUmask(), [](const auto&) { return true; },
            failure, &mark, &working))
        throwLayer(DbErrorKind::Io, SQLITE_CANTOPEN,
                   QStringLiteral("Could not create a file in the folder '%1': %2")
                       .arg(QDir::toNativeSeparators(target.absolutePath()), failure.text));
    // The working file is removed only while its name still points at the descriptor held in mark.
    // The journal is removed by name either way.
    const auto dropWorking = [&] {
        // Only the file made here: whatever else took its name stays.
        if (Files::stillNamed(mark.fd(), working))
            QFile::remove(working);
        QFile::remove(working + QStringLiteral("-journal"));
    };
    try {
        // No holdsTheFile is passed here, so this fill cannot return false. It only throws.
        fillNewDatabase(working, password, withStartingLists);
    } catch (const DbException& e) {
        dropWorking();
        // Keeps the error's kind and number, and adds the working file's native path to its
        // description.
        throwLayer(
            e.kind(), e.number(),
            QStringLiteral("%1 (%2)").arg(e.description(), QDir::toNativeSeparators(working)));
    }
    // Someone else's file now has the working name: only the journal is removed, and that file is
    // left where it is.
    if (!Files::stillNamed(mark.fd(), working)) {
        QFile::remove(working + QStringLiteral("-journal"));
        throwLayer(DbErrorKind::Io, ErrFileExists,
                   QStringLiteral("File '%1' is not the file written there.")
                       .arg(QDir::toNativeSeparators(working)));
    }
    // moveNoReplace returns 0 when the file now has its name. Any other value is handled below,
    // after the working file is dropped.
    const int named = Files::moveNoReplace(working, path, mark.identity());
    if (named == 0)
        return;
    dropWorking();
    // A file appeared at path after the check at the top.
    if (named == EEXIST)
        refuseExisting(path);
    // The file under the working name when it was moved was not the one written here, by mark's
    // identity.
    if (named == Files::kNotTheFileMoved)
        throwLayer(DbErrorKind::Io, ErrFileExists,
                   QStringLiteral("'%1' does not hold the new database written here: another "
                                  "program put a file of its own under its working name, '%2', "
                                  "just before it took its name.")
                       .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(working)));
    // Any other code is a system error number, named in the message through Files::systemText.
    throwLayer(DbErrorKind::Io, SQLITE_CANTOPEN,
               QStringLiteral("The new database could not be given the name '%1': %2")
                   .arg(QDir::toNativeSeparators(path), Files::systemText(named)));
}
