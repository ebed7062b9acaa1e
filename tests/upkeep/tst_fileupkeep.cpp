#include "files/FileFaults.h"
#include "tests/support/NoFile.h"
#include "tests/support/OtherInstance.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "data/Database.h"
#include "data/DbInternal.h"
#include "data/Salvage.h"
#include "data/Schema.h"
#include "documents/core/DocumentNumber.h"
#include "files/CheckedFile.h"
#include "files/FileCopy.h"
#include "files/WritingMark.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"
#include "upkeep/UpkeepTestHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kMultiUser = QStringLiteral(
    "Database is opened in multiuser environment and at least one user is on line thus it is "
    "impossible to create backup database.");
const QString kRepairMultiUser = QStringLiteral(
    "Database is opened in multiuser environment and at least one user is on line thus it is "
    "impossible to repair database.");

QString dbPath()
{
    return programFile(QStringLiteral("Vamoris.mdb"));
}
QString bkpPath()
{
    return programFile(QStringLiteral("Vamoris.bkp"));
}
QString tmpPath()
{
    return programFile(QStringLiteral("Vamoris.$$1"));
}
QString besidePath()
{
    return programFile(QStringLiteral("Vamoris.$$2"));
}
/// How the names of the restore's copies beside the database begin.
QString besideCopyStem()
{
    return programFile(QStringLiteral(".Vamoris.$$2") + Files::kTemporaryMark);
}
/// path is one of the repair's or the restore's copies beside the database (not a file
/// of the engine's beside it).
bool isBesideCopy(const QString& path)
{
    return path.startsWith(besideCopyStem()) && path.size() == besideCopyStem().size() + 6;
}
/// path is one of the copies the backup and the keeping of the backup write beside it.
bool isBackupCopy(const QString& path)
{
    const QString stem = programFile(QStringLiteral(".Vamoris.bkp") + Files::kTemporaryMark);
    return path.startsWith(stem) && path.size() == stem.size() + 6;
}

void setDatabasePath(const QString& path)
{
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

/// A keyed database whose unit list holds one entry, marker, that tells the files apart.
void makeDatabase(const QString& path, const QString& marker)
{
    QFile::remove(path);
    createNewDatabase(path, SettingsStore::databasePassword(), false);
    Database db = Database::open(path, SettingsStore::databasePassword());
    db.execute(QStringLiteral("INSERT INTO JM (Naziv) VALUES (?)"), {marker});
    db.close();
}

/// The backup, a database with marker, as the person's program folder holds it: no
/// lock file of an open beside it.
void makeBackup(const QString& marker)
{
    makeDatabase(bkpPath(), marker);
    QFile::remove(bkpPath() + QStringLiteral(".lck"));
}

/// The files most tests start from: the database ("current") and its backup ("backup").
void makeDatabaseAndBackup()
{
    makeDatabase(dbPath(), QStringLiteral("current"));
    makeBackup(QStringLiteral("backup"));
}

/// The marker of the database at path, or "" when it does not open.
QString markerOf(const QString& path)
{
    try {
        Database db = Database::open(path, SettingsStore::databasePassword());
        return db.scalar(QStringLiteral("SELECT Naziv FROM JM ORDER BY AID")).toString();
    } catch (const DbException&) {
        return {};
    }
}

QByteArray garbage(int size = 64 * 1024)
{
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

/// Empties the program folder (leaving folders other tests made there behind would
/// change what the next test sees).
void clearProgramFolder()
{
    QDir dir(programFolder());
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

/// Fills the unit list of the database at path with rows numbered 1..count (each a
/// few hundred bytes, so they spread over many pages).
void fillUnits(const QString& path, int count)
{
    Database db = Database::open(path, SettingsStore::databasePassword());
    Transaction t(db);
    for (int i = 1; i <= count; ++i)
        db.execute(QStringLiteral("INSERT INTO JM (Naziv) VALUES (?)"),
                   {QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')) + QString(300, u'x')});
    t.commit();
}

/// Overwrites the page in the middle of the file at path with garbage.
void damageMiddlePage(const QString& path)
{
    QByteArray bytes = bytesOf(path);
    const int pages = int(bytes.size() / 4096);
    const QByteArray junk = garbage(4096);
    bytes.replace((pages / 2) * 4096, 4096, junk);
    writeBytes(path, bytes);
}

int countOf(const QString& path, const QString& sql)
{
    Database db = Database::open(path, SettingsStore::databasePassword());
    return db.scalar(sql).toInt();
}

mode_t modeOfFile(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

/// Another program's connection to the database, straight through the engine (no
/// presence lock): holding a write transaction, or dying in the middle of one and
/// leaving its journal behind.
class RawWriter : public OtherProcess
{
public:
    enum Mode
    {
        Holding,
        Crashing
    };

    bool start(const QString& path, Mode mode)
    {
        return OtherProcess::start(
            [&] {
                sqlite3* h = DbInternal::openKeyed(path, SettingsStore::databasePassword(), false);
                if (mode == Holding)
                    return sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) ==
                           SQLITE_OK;
                // A tiny cache makes the engine write changed pages into the file before
                // the commit; dying then leaves a hot journal.
                sqlite3_exec(h, "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
                return sqlite3_exec(h, "BEGIN; UPDATE JM SET Naziv = hex(randomblob(200));",
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
            },
            mode == Holding);
    }
};

/// A short busy timeout for the tests that meet a held lock.
class ShortBusyTimeout
{
public:
    ShortBusyTimeout() : m_old(Database::defaultBusyTimeout())
    {
        Database::setDefaultBusyTimeout(300);
    }
    ~ShortBusyTimeout() { Database::setDefaultBusyTimeout(m_old); }

private:
    int m_old;
};

/// The files that may stand in the program folder after a routine: exactly these
/// names, besides the database's presence-lock file.
QStringList programFolderFiles()
{
    QStringList names = QDir(programFolder()).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString& n) { return n.endsWith(QStringLiteral(".lck")); });
    names.sort();
    return names;
}

/// The name a damaged database is kept under today.
QString keptPath(const QString& db)
{
    return db + QStringLiteral(".damaged-") + QDate::currentDate().toString(u"yyyy-MM-dd");
}

/// Sets the document counters of the database at path ("pro-forma;invoice").
void setCounters(const QString& path, const QString& counters)
{
    Database db = Database::open(path, SettingsStore::databasePassword());
    db.execute(
        QStringLiteral("UPDATE DocNumber SET PredracunBroj = ?, RacunBroj = ?"),
        {counters.section(u';', 0, 0).toLongLong(), counters.section(u';', 1, 1).toLongLong()});
}

/// The stored document counters of the database at path, row by row ("3;41", a counter
/// not set as "null").
QString countersOf(const QString& path)
{
    Database db = Database::open(path, SettingsStore::databasePassword());
    return db
        .scalar(QStringLiteral("SELECT group_concat(coalesce(PredracunBroj, 'null') || ';' || "
                               "coalesce(RacunBroj, 'null'), '|') FROM (SELECT * FROM DocNumber "
                               "ORDER BY rowid)"))
        .toString();
}

/// The id of a process that has ended.
qint64 endedProcess()
{
    OtherProcess ended;
    ended.run([](OtherProcess::Child&) { return 0; });
    ended.finish();
    return ended.pid();
}

/// Runs routine as a user who may not write what another user owns, and returns its
/// ErrText. The superuser may write anything: it runs the routine in a child process
/// that has become the user nobody.
QString runUnprivileged(bool (*routine)(QString&))
{
    QString err;
    if (::geteuid() != 0) {
        routine(err);
        return err;
    }
    OtherProcess unprivileged;
    const bool started = unprivileged.run([&err, routine](OtherProcess::Child& child) {
        err = QStringLiteral("<still the superuser>");
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            err.clear();
            routine(err);
        }
        child.tell(err.toUtf8());
        return 0;
    });
    if (!started)
        return QStringLiteral("<no pipe>");
    QByteArray got;
    unprivileged.finish(&got);
    return QString::fromUtf8(got);
}

/// Another program beside the running routine (engine_writer): opened on the
/// database, it tries to write when told and answers with what the engine said.
class OtherProgram
{
public:
    ~OtherProgram()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(TestWait::Deadline);
    }

    /// early: its connection is open before the routine starts; else it opens only
    /// when told to write.
    bool start(const QString& path, bool early)
    {
        m_process.start(QStringLiteral(ENGINE_WRITER),
                        {path, early ? QStringLiteral("early") : QStringLiteral("late")});
        if (!m_process.waitForStarted(TestWait::Deadline))
            return false;
        m_process.write(SettingsStore::databasePassword().toUtf8() + '\n');
        return readLine() == QStringLiteral("READY");
    }

    /// Raises the invoice number and adds a unit in one transaction: "COMMITTED", or
    /// the engine's text of the step that was refused. hold: after a commit it takes
    /// the file again and keeps it until it is next told something.
    QString write(bool hold = false)
    {
        m_process.write(hold ? "hold\n" : "go\n");
        return readLine();
    }

private:
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(TestWait::Deadline))
                return QStringLiteral("<no answer>");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
};

enum Setup
{
    Healthy,
    NoDatabase,
    DamagedDatabase,
    TruncatedDatabase,
    OtherConnected,
    OtherWriting,
    BackupNameIsFolder,
    TempNameIsFolder,
    BesideNameIsFolder,
    StaleTemp,
    NoBackup,
    PathNamesOtherFile,
    DatabaseElsewhere,
    DamagedBackup,
    WrongPassword,
    BackupIsLink
};

} // namespace

class TestFileUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    // Runs first: nothing in this process has opened a database yet.
    void backupBeforeAnyOpenRefusesDamagedFile();
    void backup_data();
    void backup();
    void restore_data();
    void restore();
    void repair_data();
    void repair();
    void checkDatabase_data();
    void checkDatabase();
    void checkDatabaseDialogAndMessages();
    void replacementKeepsTheDatabasePermissions_data();
    void replacementKeepsTheDatabasePermissions();
    void killFile();
    void probeAnswers();
    void repairSalvagesReadableRows();
    void restoreRefusesBackupDamagedInside();
    void restoreRefusedWhileTheJournalNameIsTaken();
    void replacementWaitsForTheEngineLock_data();
    void replacementWaitsForTheEngineLock();
    void hotJournalIsNeverPlayedIntoTheReplacement_data();
    void hotJournalIsNeverPlayedIntoTheReplacement();
    void repairLeavesAnotherRepairsTemporaryFile();
    void startupCheckFindsDamagedPage_data();
    void startupCheckFindsDamagedPage();
    void copiesAndLocksKeepTheDatabaseMode_data();
    void copiesAndLocksKeepTheDatabaseMode();
    void copiesAreNeverMoreOpenWhileWritten_data();
    void copiesAreNeverMoreOpenWhileWritten();
    void settingsFileIsPrivate();
    void backupRefusesWhatTheFullCheckFinds();
    void documentNumbersAfterReplacement_data();
    void documentNumbersAfterReplacement();
    void documentNumbersOfFilesWithoutTheirTable_data();
    void documentNumbersOfFilesWithoutTheirTable();
    void debrisOfEndedRoutinesIsRemoved_data();
    void debrisOfEndedRoutinesIsRemoved();
    void unwritableFolderIsNamed_data();
    void unwritableFolderIsNamed();
    void unsyncedFolderIsReported_data();
    void unsyncedFolderIsReported();
    void abandonedFilesAreRemovedAtStart_data();
    void abandonedFilesAreRemovedAtStart();
    void restoreMarksItsCopyUntilItIsInPlace();
    void othersWritesWaitUntilTheRoutineIsDone_data();
    void othersWritesWaitUntilTheRoutineIsDone();
    void restoreNeverUndoesAnotherProgramsCommit_data();
    void restoreNeverUndoesAnotherProgramsCommit();
    void restorePutsInPlaceTheBackupItOpened();
    void restoreQuestionNamesTheBackup_data();
    void restoreQuestionNamesTheBackup();
    void rowsARepairLostStayInAKeptBackup();
    void backupTakenAfterARepairWhoseFolderIsNotSynced();
    void twoRestoresAtOnceKeepTheirOwnCopies();
    void restoreRefusesAFilePutUnderItsCopy_data();
    void restoreRefusesAFilePutUnderItsCopy();
    void restoreNamesWhatStandsAtItsCopysJournal_data();
    void restoreNamesWhatStandsAtItsCopysJournal();
    void repairAndBackupRefuseAFilePutUnderTheirCopy_data();
    void repairAndBackupRefuseAFilePutUnderTheirCopy();
    void keptBackupIsWholeOrNothing_data();
    void keptBackupIsWholeOrNothing();
    void noDatabaseFileAtTheDatabasesNameIsNamed_data();
    void noDatabaseFileAtTheDatabasesNameIsNamed();
    void exchangeBeforeTheRenameIsSaid_data();
    void exchangeBeforeTheRenameIsSaid();
    void copyExchangedBeforeTheEngineWritesIsSaid_data();
    void copyExchangedBeforeTheEngineWritesIsSaid();
    void repairNeverMakesItsRemovedCopyAgain_data();
    void repairNeverMakesItsRemovedCopyAgain();
    void failuresSayWhatIsOnDisk_data();
    void failuresSayWhatIsOnDisk();
};

void TestFileUpkeep::init()
{
    clearProgramFolder();
    setDatabasePath(dbPath());
    ScriptedPrompter::current().reset();
}

void TestFileUpkeep::cleanup()
{
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestFileUpkeep::backupBeforeAnyOpenRefusesDamagedFile()
{
    QVERIFY(!DatabaseOpenedThisSession());
    const QByteArray damaged = garbage();
    writeBytes(dbPath(), damaged);
    writeBytes(bkpPath(), "last good backup");

    QString err;
    QVERIFY(!BackupDatabase(err));
    QVERIFY2(err.startsWith(LoadResStringEx(1005) + kCrLf + QLatin1Char('[')), qPrintable(err));
    QCOMPARE(bytesOf(bkpPath()), QByteArray("last good backup"));
    QCOMPARE(bytesOf(dbPath()), damaged);
    QVERIFY(!QFile::exists(tmpPath()));
    QVERIFY(!DatabaseOpenedThisSession());

    // A file that opens but is damaged further in is not copied either.
    makeDatabase(dbPath(), QStringLiteral("tampered"));
    {
        Database db = Database::open(dbPath(), SettingsStore::databasePassword());
        db.execute(QStringLiteral("CREATE TABLE filler (b BLOB)"));
        db.execute(QStringLiteral("INSERT INTO filler VALUES (zeroblob(200000))"));
        db.close();
    }
    QByteArray tampered = bytesOf(dbPath());
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x5a);
    writeBytes(dbPath(), tampered);
    QVERIFY(!BackupDatabase(err));
    QVERIFY2(err.contains(QLatin1Char('[')), qPrintable(err));
    QCOMPARE(bytesOf(bkpPath()), QByteArray("last good backup"));
    QVERIFY(!QFile::exists(tmpPath()));

    // A sound file opens, which is enough for a session that never opened it before.
    makeDatabase(dbPath(), QStringLiteral("fresh"));
    QVERIFY2(BackupDatabase(err), qPrintable(err));
    QCOMPARE(markerOf(bkpPath()), QStringLiteral("fresh"));
    // Whether the session opened the database is the caller's to say, never the backup's.
    QVERIFY(!DatabaseOpenedThisSession());
}

void TestFileUpkeep::backup_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("oldBackup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("textStart");

    const QString none;
    QTest::newRow("first backup") << int(Healthy) << false << true << none;
    QTest::newRow("replaces the old backup") << int(Healthy) << true << true << none;
    QTest::newRow("stale temporary file") << int(StaleTemp) << true << true << none;
    QTest::newRow("database elsewhere") << int(DatabaseElsewhere) << true << true << none;
    QTest::newRow("no database") << int(NoDatabase) << true << false << QStringLiteral("1001");
    QTest::newRow("other instance connected") << int(OtherConnected) << true << false << kMultiUser;
    QTest::newRow("other instance writing") << int(OtherWriting) << true << false << kMultiUser;
    QTest::newRow("backup name taken by a folder")
        << int(BackupNameIsFolder) << false << false << LoadResStringEx(1004) + kCrLf;
    // The copy has a name of its own: a folder under the temporary name is no obstacle.
    QTest::newRow("temporary name taken by a folder")
        << int(TempNameIsFolder) << true << true << none;
    QTest::newRow("backup name taken by a link")
        << int(BackupIsLink) << false << false << LoadResStringEx(1002) + kCrLf;
    // Damaged since the session opened it: said as that, the last backup kept.
    QTest::newRow("damaged database")
        << int(DamagedDatabase) << true << false
        << LoadResStringEx(1033, {{QStringLiteral("%2"), QDir::toNativeSeparators(bkpPath())},
                                  {QStringLiteral("%1"), QDir::toNativeSeparators(dbPath())}}) +
               kCrLf + QLatin1Char('[');
}

void TestFileUpkeep::backup()
{
    QFETCH(int, setup);
    QFETCH(bool, oldBackup);
    QFETCH(bool, ok);
    QFETCH(QString, textStart);

    QString db = dbPath();
    if (setup == DatabaseElsewhere) {
        db = QDir(TestMain::root()).filePath(QStringLiteral("elsewhere/Vamoris.mdb"));
        QDir().mkpath(QFileInfo(db).path());
        setDatabasePath(db);
    }
    if (setup == DamagedDatabase)
        writeBytes(db, garbage());
    else if (setup != NoDatabase)
        makeDatabase(db, QStringLiteral("current"));
    const QByteArray oldBytes = "previous backup";
    if (oldBackup)
        writeBytes(bkpPath(), oldBytes);
    if (setup == StaleTemp)
        writeBytes(tmpPath(), "left over");
    if (setup == BackupNameIsFolder)
        QDir().mkpath(bkpPath());
    if (setup == TempNameIsFolder)
        QDir().mkpath(tmpPath());
    // A link to a file on a stick: written through, or replaced by a local file, the
    // backup would not be where the person looks for it.
    const QString stick = QDir(TestMain::root()).filePath(QStringLiteral("stick/Vamoris.bkp"));
    if (setup == BackupIsLink) {
        QDir().mkpath(QFileInfo(stick).path());
        writeBytes(stick, {});
        QVERIFY(QFile::link(stick, bkpPath()));
    }
    OtherInstance other;
    if (setup == OtherConnected || setup == OtherWriting)
        QVERIFY(other.start(db, setup == OtherConnected ? OtherInstance::Connected
                                                        : OtherInstance::Writing));
    const QByteArray dbBytes = bytesOf(db);

    QString err;
    const bool result = BackupDatabase(err, true);
    QVERIFY2(result == ok, qPrintable(err));
    other.stop();

    QCOMPARE(bytesOf(db), dbBytes);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
    if (ok) {
        QCOMPARE(err, QString());
        QCOMPARE(bytesOf(bkpPath()), dbBytes);
        QCOMPARE(markerOf(bkpPath()), QStringLiteral("current"));
        QCOMPARE(programFolderFiles(),
                 QStringList{QStringLiteral("Vamoris.bkp")} +
                     (db == dbPath() ? QStringList{QStringLiteral("Vamoris.mdb")} : QStringList{}));
    } else {
        if (textStart == QStringLiteral("1001"))
            QCOMPARE(err, LoadResStringEx(1001, {{QStringLiteral("%1"), db}}));
        else
            QVERIFY2(err.startsWith(textStart), qPrintable(err));
        if (oldBackup)
            QCOMPARE(bytesOf(bkpPath()), oldBytes);
        else if (setup != BackupIsLink)
            QVERIFY(!QFileInfo(bkpPath()).isFile());
    }
    if (setup == BackupIsLink) {
        QVERIFY2(err.contains(QDir::toNativeSeparators(bkpPath())), qPrintable(err));
        QVERIFY(QFileInfo(bkpPath()).isSymLink());
        QCOMPARE(QFileInfo(bkpPath()).symLinkTarget(), stick);
        QCOMPARE(bytesOf(stick), QByteArray());
    }
    if (setup == BackupNameIsFolder || setup == TempNameIsFolder)
        QVERIFY(!err.contains(kMultiUser));
}

void TestFileUpkeep::restore_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("textId");

    QTest::newRow("replaces the database") << int(Healthy) << true << 0;
    QTest::newRow("replaces a damaged database") << int(DamagedDatabase) << true << 0;
    QTest::newRow("replaces a truncated database") << int(TruncatedDatabase) << true << 0;
    QTest::newRow("database missing") << int(NoDatabase) << true << 0;
    QTest::newRow("stale temporary file") << int(StaleTemp) << true << 0;
    QTest::newRow("database elsewhere") << int(DatabaseElsewhere) << true << 0;
    QTest::newRow("no backup") << int(NoBackup) << false << 1035;
    QTest::newRow("safety copy fails") << int(TempNameIsFolder) << false << 1037;
    // The copy has a name of its own: a folder under the name copies once had is no obstacle.
    QTest::newRow("folder under the copy's old name") << int(BesideNameIsFolder) << true << 0;
    // Another instance at work is no unexpected error: said as the backup says it, and
    // that nothing was replaced, as a refusal of the engine says it.
    QTest::newRow("other instance connected") << int(OtherConnected) << false << 0;
    QTest::newRow("other instance writing") << int(OtherWriting) << false << 0;
    QTest::newRow("path names another file") << int(PathNamesOtherFile) << false << 1037;
    QTest::newRow("backup does not open") << int(DamagedBackup) << false << 1037;
}

void TestFileUpkeep::restore()
{
    QFETCH(int, setup);
    QFETCH(bool, ok);
    QFETCH(int, textId);

    QString db = dbPath();
    if (setup == DatabaseElsewhere) {
        db = QDir(TestMain::root()).filePath(QStringLiteral("elsewhere2/Vamoris.mdb"));
        QDir().mkpath(QFileInfo(db).path());
    } else if (setup == PathNamesOtherFile) {
        db = programFile(QStringLiteral("notes.txt"));
    }
    setDatabasePath(db);
    if (setup == DamagedDatabase)
        writeBytes(db, garbage());
    else if (setup == PathNamesOtherFile)
        writeBytes(db, "the shop's notes");
    else if (setup != NoDatabase)
        makeDatabase(db, QStringLiteral("current"));
    if (setup == TruncatedDatabase) {
        fillUnits(db, 200);
        writeBytes(db, bytesOf(db).left(15000));
    }
    if (setup == DamagedBackup) {
        writeBytes(bkpPath(), garbage());
    } else if (setup != NoBackup) {
        makeBackup(QStringLiteral("backup"));
    }
    if (setup == StaleTemp)
        writeBytes(tmpPath(), "left over");
    if (setup == TempNameIsFolder)
        QDir().mkpath(tmpPath());
    if (setup == BesideNameIsFolder)
        QDir().mkpath(besidePath());
    OtherInstance other;
    if (setup == OtherConnected || setup == OtherWriting)
        QVERIFY(other.start(db, setup == OtherConnected ? OtherInstance::Connected
                                                        : OtherInstance::Writing));
    const QByteArray dbBytes = bytesOf(db);
    const QByteArray bkpBytes = bytesOf(bkpPath());

    QString err;
    const bool result = RestoreBackupDatabase(err);
    QVERIFY2(result == ok, qPrintable(err));
    other.stop();

    QCOMPARE(bytesOf(bkpPath()), bkpBytes);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
    QVERIFY(!QFileInfo(besidePath()).isFile());
    QVERIFY(!QFileInfo(QFileInfo(db).dir().filePath(QStringLiteral("Vamoris.$$2"))).isFile());
    if (ok) {
        QCOMPARE(err, QString());
        QCOMPARE(markerOf(db), QStringLiteral("backup"));
        // A damaged database may hold the only copy of newer work: it is kept.
        const bool damaged = setup == DamagedDatabase || setup == TruncatedDatabase;
        QCOMPARE(bytesOf(keptPath(db)), damaged ? dbBytes : QByteArray());
    } else {
        if (textId == 1035)
            QCOMPARE(err, LoadResStringEx(1035, {{QStringLiteral("%1"), bkpPath()}}));
        else if (textId == 0)
            QCOMPARE(err,
                     QStringLiteral("Database is opened in multiuser environment and at "
                                    "least one user is on line thus it is impossible to "
                                    "restore backup database.") +
                         kCrLf +
                         LoadResStringEx(
                             1053, {{QStringLiteral("%2"), QDir::toNativeSeparators(bkpPath())},
                                    {QStringLiteral("%1"), QDir::toNativeSeparators(db)}}));
        else
            QVERIFY2(err.startsWith(LoadResStringEx(textId) + kCrLf), qPrintable(err));
        // What stands under the temporary name is named, with what it is.
        if (setup == TempNameIsFolder)
            QVERIFY2(
                err.contains(QDir::toNativeSeparators(tmpPath()) + QStringLiteral(" is a folder")),
                qPrintable(err));
        // The database (or whatever file the setting names) is never lost.
        QCOMPARE(bytesOf(db), dbBytes);
    }
}

void TestFileUpkeep::repair_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("textId");

    QTest::newRow("healthy") << int(Healthy) << true << 0;
    QTest::newRow("stale temporary file") << int(StaleTemp) << true << 0;
    QTest::newRow("database elsewhere") << int(DatabaseElsewhere) << true << 0;
    QTest::newRow("no database") << int(NoDatabase) << false << 1025;
    QTest::newRow("garbage") << int(DamagedDatabase) << false << 1027;
    QTest::newRow("truncated") << int(TruncatedDatabase) << false << 1027;
    // Another instance at work is no unexpected error: said as the backup says it.
    QTest::newRow("other instance connected") << int(OtherConnected) << false << 0;
    QTest::newRow("other instance writing") << int(OtherWriting) << false << 0;
    // The copy has a name of its own: a folder under the temporary name is no obstacle.
    QTest::newRow("temporary name taken by a folder") << int(TempNameIsFolder) << true << 0;
    QTest::newRow("another password") << int(WrongPassword) << false << 1027;
}

void TestFileUpkeep::repair()
{
    QFETCH(int, setup);
    QFETCH(bool, ok);
    QFETCH(int, textId);

    QString db = dbPath();
    if (setup == DatabaseElsewhere) {
        db = QDir(TestMain::root()).filePath(QStringLiteral("elsewhere3/Vamoris.mdb"));
        QDir().mkpath(QFileInfo(db).path());
        setDatabasePath(db);
    }
    if (setup == DamagedDatabase) {
        writeBytes(db, garbage());
    } else if (setup == WrongPassword) {
        createNewDatabase(db, QStringLiteral("another password"), false);
    } else if (setup != NoDatabase) {
        makeDatabase(db, QStringLiteral("current"));
        // Room for the compact to give back.
        Database d = Database::open(db, SettingsStore::databasePassword());
        d.execute(QStringLiteral("CREATE TABLE Scratch (x TEXT)"));
        d.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 200) INSERT INTO Scratch SELECT hex(randomblob(250)) "
                                 "FROM n"));
        d.execute(QStringLiteral("DELETE FROM Scratch"));
        d.close();
    }
    if (setup == TruncatedDatabase) {
        const QByteArray whole = bytesOf(db);
        writeBytes(db, whole.left(whole.size() / 2));
    }
    writeBytes(bkpPath(), "backup");
    if (setup == StaleTemp)
        writeBytes(tmpPath(), "left over");
    if (setup == TempNameIsFolder)
        QDir().mkpath(tmpPath());
    OtherInstance other;
    if (setup == OtherConnected || setup == OtherWriting)
        QVERIFY(other.start(db, setup == OtherConnected ? OtherInstance::Connected
                                                        : OtherInstance::Writing));
    const QByteArray dbBytes = bytesOf(db);

    QString err;
    const bool result = RepairDatabase(err);
    QVERIFY2(result == ok, qPrintable(err));
    other.stop();

    QCOMPARE(bytesOf(bkpPath()), QByteArray("backup"));
    QVERIFY(!QFileInfo(tmpPath()).isFile());
    if (ok) {
        QCOMPARE(err, QString());
        QVERIFY(bytesOf(db).size() < dbBytes.size());
        QCOMPARE(markerOf(db), QStringLiteral("current"));
        // The compacted file keeps the password.
        QVERIFY_THROWS_EXCEPTION(DbException, Database::open(db, QStringLiteral("wrong")));
    } else {
        if (textId == 1025)
            QCOMPARE(err, LoadResStringEx(1025, {{QStringLiteral("%1"), db}}));
        else if (textId == 0)
            QCOMPARE(err, kRepairMultiUser);
        else if (setup == WrongPassword || setup == DamagedDatabase)
            QCOMPARE(err, LoadResStringEx(textId) + kCrLf + QStringLiteral("[26] ") +
                              DatabasePasswordText(db));
        else
            QVERIFY2(err.startsWith(LoadResStringEx(textId) + kCrLf + QLatin1Char('[')),
                     qPrintable(err));
        QCOMPARE(bytesOf(db), dbBytes);
        QVERIFY(!QFileInfo::exists(keptPath(db)));
    }
}

void TestFileUpkeep::checkDatabase_data()
{
    // script: the exchanges in order, each "message:<answer>:<string id>" or
    // "open:<path>" / "open:" (cancelled); {db}, {other} and {upper} stand for paths.
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("settingAfter");
    QTest::addColumn<QString>("markerAfter");

    const QString db = QStringLiteral("{db}");
    QTest::newRow("healthy at the stored path")
        << int(Healthy) << db << QStringList{} << true << QString() << db << "current";
    QTest::newRow("name in capitals")
        << int(Healthy) << QStringLiteral("{upper}") << QStringList{} << true << QString()
        << QStringLiteral("{upper}") << "current";
    QTest::newRow("missing, another file picked")
        << int(NoDatabase) << db << QStringList{QStringLiteral("open:  {other}  ")} << true
        << QString() << QStringLiteral("{other}") << "";
    QTest::newRow("wrong name, picked again, then given up")
        << int(Healthy | 0x100) << QStringLiteral("{wrong}")
        << QStringList{QStringLiteral("message:ok:112"), QStringLiteral("open:{wrong}"),
                       QStringLiteral("message:ok:112"), QStringLiteral("open:"),
                       QStringLiteral("message:no:1012")}
        << false << LoadResStringEx(1013) << QStringLiteral("{wrong}") << "current";
    QTest::newRow("missing, cancelled, no")
        << int(NoDatabase | 0x100) << db
        << QStringList{QStringLiteral("open:"), QStringLiteral("message:no:1012")} << false
        << LoadResStringEx(1013) << db << "";
    // Without a backup there is nothing to offer: no question, and the end is the one
    // a restore without a backup has.
    QTest::newRow("missing, cancelled, no backup")
        << int(NoDatabase) << db << QStringList{QStringLiteral("open:")} << false
        << LoadResStringEx(1014) + kCrLf + kCrLf +
               LoadResStringEx(1035, {{QStringLiteral("%1"), bkpPath()}})
        << db << "";
    QTest::newRow("missing, cancelled, yes, backup restored")
        << int(NoDatabase | 0x100) << db
        << QStringList{QStringLiteral("open:"), QStringLiteral("message:yes:1012")} << true
        << QString() << db << "backup";
    QTest::newRow("damaged, repair fails, no")
        << int(TruncatedDatabase | 0x100) << db
        << QStringList{QStringLiteral("message:ok:1016"), QStringLiteral("message:no:1015")}
        << false << LoadResStringEx(1013) << db << "";
    QTest::newRow("damaged, repair fails, backup restored")
        << int(TruncatedDatabase | 0x100) << db
        << QStringList{QStringLiteral("message:ok:1016"), QStringLiteral("message:yes:1015")}
        << true << QString() << db << "backup";
    QTest::newRow("damaged, repair fails, no backup")
        << int(TruncatedDatabase) << db
        << QStringList{QStringLiteral("message:ok:1016"), QStringLiteral("message:ok:1015")}
        << false
        << LoadResStringEx(1014) + kCrLf + kCrLf +
               LoadResStringEx(1035, {{QStringLiteral("%1"), bkpPath()}})
        << db << "";
    // A backup that does not open is not put in the database's place: no second repair,
    // and the file stays as it was (with a wrong password both fail alike).
    QTest::newRow("damaged, backup damaged too")
        << int(TruncatedDatabase | 0x200) << db
        << QStringList{QStringLiteral("message:ok:1016"), QStringLiteral("message:yes:1015")}
        << false
        << LoadResStringEx(1014) + kCrLf + kCrLf + LoadResStringEx(1037) + kCrLf + QLatin1Char('[')
        << db << "";
    // A file that does not open with the password is no case for a repair: said as it
    // is, and the file stays untouched.
    QTest::newRow("another password") << int(WrongPassword) << db << QStringList{} << false
                                      << DatabasePasswordText(QStringLiteral("{db}")) << db << "";
    QTest::newRow("garbage") << int(DamagedDatabase) << db << QStringList{} << false
                             << DatabasePasswordText(QStringLiteral("{db}")) << db << "";
    // A locked file is reported as it is: no repair, no restore, no question.
    QTest::newRow("busy") << int(OtherWriting) << db << QStringList{} << false
                          << LoadResStringEx(1017) + kCrLf + QLatin1Char('[') << db << "";
}

void TestFileUpkeep::checkDatabase()
{
    QFETCH(int, setup);
    QFETCH(QString, setting);
    QFETCH(QStringList, script);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, settingAfter);
    QFETCH(QString, markerAfter);

    const QString other = QDir(TestMain::root()).filePath(QStringLiteral("picked/Vamoris.mdb"));
    QDir().mkpath(QFileInfo(other).path());
    makeDatabase(other, QString());
    const QString upper = programFile(QStringLiteral("VAMORIS.MDB"));
    const QString wrong = programFile(QStringLiteral("Firma.mdb"));
    auto expand = [&](QString s) {
        return s.replace(QStringLiteral("{db}"), dbPath())
            .replace(QStringLiteral("{other}"), other)
            .replace(QStringLiteral("{upper}"), upper)
            .replace(QStringLiteral("{wrong}"), wrong);
    };
    setting = expand(setting);
    setDatabasePath(setting);

    const int kind = setup & 0xff;
    if (kind == DamagedDatabase)
        writeBytes(setting, garbage());
    else if (kind == WrongPassword)
        createNewDatabase(setting, QStringLiteral("another password"), false);
    else if (kind != NoDatabase)
        makeDatabase(setting, QStringLiteral("current"));
    if (kind == TruncatedDatabase) {
        fillUnits(setting, 200);
        writeBytes(setting, bytesOf(setting).left(15000));
    }
    const QByteArray before = bytesOf(setting);
    if (setup & 0x100)
        makeDatabase(bkpPath(), QStringLiteral("backup"));
    if (setup & 0x200)
        writeBytes(bkpPath(), garbage());
    QFile::remove(bkpPath() + QStringLiteral(".lck"));
    OtherInstance holder;
    if (kind == OtherWriting)
        QVERIFY(holder.start(setting, OtherInstance::Writing));

    auto& p = ScriptedPrompter::current();
    for (const QString& step : script) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts[0] == QStringLiteral("open")) {
            const QString path = expand(step.mid(5));
            p.expectOpenFile(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        } else {
            const MsgResult answer = parts[1] == QStringLiteral("yes")  ? MsgResult::Yes
                                     : parts[1] == QStringLiteral("no") ? MsgResult::No
                                                                        : MsgResult::Ok;
            QString shown = LoadResStringEx(parts[2].toInt());
            shown = shown.left(shown.indexOf(QLatin1Char('\n')));
            p.expectMessage(answer, shown);
        }
    }

    QString err;
    const bool result = CheckDatabase(err);
    QVERIFY2(result == ok, qPrintable(err));
    holder.stop();

    QVERIFY2(p.done(), qPrintable(p.pending()));
    text = expand(text);
    if (text.endsWith(QLatin1Char('[')))
        QVERIFY2(err.startsWith(text), qPrintable(err));
    else
        QCOMPARE(err, text);
    if (kind == WrongPassword || kind == DamagedDatabase)
        QCOMPARE(bytesOf(setting), before);
    // A damaged file that was replaced is kept, whether by the repair or the restore.
    if (kind == TruncatedDatabase && bytesOf(setting) != before)
        QCOMPARE(bytesOf(keptPath(setting)), before);
    QCOMPARE(SettingsStore::read(QStringLiteral("Settings"), QStringLiteral("DatabasePath")),
             expand(settingAfter));
    if (!markerAfter.isEmpty())
        QCOMPARE(markerOf(expand(settingAfter)), markerAfter);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
}

void TestFileUpkeep::checkDatabaseDialogAndMessages()
{
    // The dialog and the messages as the person sees them: a damaged file at a path
    // with another name, the right one picked, repaired, the backup declined.
    const QString wrong = programFile(QStringLiteral("Kopija.mdb"));
    makeDatabase(wrong, QStringLiteral("x"));
    setDatabasePath(wrong);
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 500);
    damageMiddlePage(dbPath());
    makeBackup(QStringLiteral("backup"));

    auto& p = ScriptedPrompter::current();
    p.expectMessage(MsgResult::Ok);
    p.expectOpenFile(dbPath());
    p.expectMessage(MsgResult::Ok);
    p.expectMessage(MsgResult::No);
    QString err;
    QVERIFY2(CheckDatabase(err), qPrintable(err));
    QCOMPARE(err, QString());
    QVERIFY2(p.done(), qPrintable(p.pending()));

    const auto files = p.exchanges(ScriptedPrompter::Kind::OpenFile);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].title, QStringLiteral("Find missing \"Vamoris.mdb\" database..."));
    QCOMPARE(files[0].filters.size(), 2);
    QCOMPARE(files[0].filters[0].description,
             QStringLiteral("Microsoft Access Baze Podataka (*.mdb)"));
    QCOMPARE(files[0].filters[0].pattern, QStringLiteral("*.mdb"));
    QCOMPARE(files[0].filters[1].description, QStringLiteral("Svi Fajlovi (*.*)"));
    QCOMPARE(files[0].filters[1].pattern, QStringLiteral("*.*"));
    QCOMPARE(files[0].initialFolder, programFolder());
    QVERIFY(files[0].mustExist);

    const auto shown = p.exchanges(ScriptedPrompter::Kind::Message);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].text, QStringLiteral("Please find 'Vamoris.mdb' database file."));
    QCOMPARE(shown[1].text, QStringLiteral("Database needs to be reapired."));
    QVERIFY2(shown[2].text.startsWith(QStringLiteral("The database has been repaired.\n[11] ")),
             qPrintable(shown[2].text));
    QVERIFY(
        shown[2].text.endsWith(QStringLiteral("\nDo you wish to use backup database instead?")));
    QCOMPARE(shown[2].buttons, MsgButtons::YesNo);
    for (const auto& m : shown) {
        QCOMPARE(m.title, QStringLiteral("Dorvanel"));
        QCOMPARE(m.icon, MsgIcon::Exclamation);
    }
    // The picked path is remembered even though it did not open.
    QCOMPARE(SettingsStore::read(QStringLiteral("Settings"), QStringLiteral("DatabasePath")),
             dbPath());
}

void TestFileUpkeep::killFile()
{
    writeBytes(tmpPath(), "x");
    KillFile(tmpPath());
    QVERIFY(!QFile::exists(tmpPath()));
    KillFile(tmpPath()); // gone already: no error
    KillFile(QString());
    QDir().mkpath(bkpPath());
    KillFile(bkpPath()); // a folder is not a file
    QVERIFY(QFileInfo(bkpPath()).isDir());
}

void TestFileUpkeep::replacementKeepsTheDatabasePermissions_data()
{
    QTest::addColumn<bool>("restore"); // else repair
    QTest::newRow("repair") << false;
    QTest::newRow("restore") << true;
}

void TestFileUpkeep::replacementKeepsTheDatabasePermissions()
{
    // Other users of a shared folder keep the access they had to the file.
    QFETCH(bool, restore);
    makeDatabase(dbPath(), QStringLiteral("db"));
    if (restore)
        makeDatabase(bkpPath(), QStringLiteral("bkp"));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup;
    QVERIFY(QFile::setPermissions(dbPath(), shared));

    // And the shop's group, where this user may give it: one it belongs to other than
    // its own (the superuser may give any).
    gid_t group = gid_t(-1);
    if (::geteuid() == 0) {
        group = ::getegid() + 4242;
    } else {
        gid_t groups[64];
        const int n = ::getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != ::getegid())
                group = groups[i];
    }
    if (group != gid_t(-1))
        QCOMPARE(::chown(QFile::encodeName(dbPath()).constData(), uid_t(-1), group), 0);

    QString err;
    QVERIFY2(restore ? RestoreBackupDatabase(err) : RepairDatabase(err), qPrintable(err));
    QCOMPARE(markerOf(dbPath()), restore ? QStringLiteral("bkp") : QStringLiteral("db"));
    QCOMPARE(QFile::permissions(dbPath()), shared);
    if (group != gid_t(-1)) {
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(dbPath()).constData(), &st), 0);
        QCOMPARE(st.st_gid, group);
    }
}

void TestFileUpkeep::probeAnswers()
{
    const QDir here(QCoreApplication::applicationDirPath());
    const QString probe = here.filePath(QStringLiteral("dorvanel-probe"));
    if (!QFileInfo(probe).isExecutable())
        QFAIL("dorvanel-probe is not built beside the tests");

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("DORVANEL_PROGRAM_FOLDER"), program);
    // stdout of a run, and whether it exited with 0.
    const auto run = [&](const QString& command) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(probe, {command});
        if (!p.waitForFinished(TestWait::Deadline))
            return QStringLiteral("<no answer>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
               (p.exitCode() == 0 ? QString() : QStringLiteral(" <failed>"));
    };
    const QString db = QDir(program).filePath(QStringLiteral("Vamoris.mdb"));
    const QString bkp = QDir(program).filePath(QStringLiteral("Vamoris.bkp"));

    // Each message shown is reported on stderr by its number, and the answers given
    // are used in turn. (A backup stands, so it is offered.)
    writeBytes(bkp, "an old backup");
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(probe, {QStringLiteral("--answers"), QStringLiteral("No"),
                        QStringLiteral("CheckDatabase")});
        QVERIFY(p.waitForFinished(TestWait::Deadline));
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n')).first(),
                 QStringLiteral("MSG 1096"));
    }

    // No database: the dialog is cancelled and the question answered No.
    QCOMPARE(run(QStringLiteral("CheckDatabase")), QStringLiteral("False User abort. <failed>"));
    QCOMPARE(run(QStringLiteral("BackupDatabase")),
             QStringLiteral("False %1 <failed>")
                 .arg(LoadResStringEx(1001, {{QStringLiteral("%1"), db}})));

    makeDatabase(db, QStringLiteral("probe"));
    for (const char* command :
         {"CheckDatabase", "BackupDatabase", "RepairDatabase", "RestoreBackupDatabase"})
        QCOMPARE(run(QString::fromLatin1(command)), QStringLiteral("True"));
    QCOMPARE(markerOf(bkp), QStringLiteral("probe"));
    QCOMPARE(markerOf(db), QStringLiteral("probe"));

    // A damaged file is never backed up by a fresh process; the line breaks of the
    // text are shown as \r\n.
    writeBytes(db, garbage());
    const QByteArray good = bytesOf(bkp);
    QVERIFY(run(QStringLiteral("BackupDatabase"))
                .startsWith(QStringLiteral("False ") + LoadResStringEx(1005) +
                            QStringLiteral("\\r\\n[")));
    QCOMPARE(bytesOf(bkp), good);
    // Repair refused, so the question to use the backup is answered No.
    QCOMPARE(run(QStringLiteral("CheckDatabase")), QStringLiteral("False User abort. <failed>"));

    // A file that does not open with the password in the settings, nor does a backup:
    // said so, and no repair offered.
    QFile::remove(bkp);
    QFile::remove(db);
    createNewDatabase(db, QStringLiteral("another password"), false);
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(probe, {QStringLiteral("CheckDatabase")});
        QVERIFY(p.waitForFinished(TestWait::Deadline));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QStringLiteral("False ") + DatabasePasswordText(db));
        QVERIFY(!QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("MSG 1016")));
    }

    // A document number that a repair could not read: -1, and the refusal says that
    // the number must be set.
    makeDatabase(db, QStringLiteral("probe"));
    {
        Database d = Database::open(db, SettingsStore::databasePassword());
        d.execute(QStringLiteral("UPDATE DocNumber SET RacunBroj = NULL"));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(probe,
            {QStringLiteral("SetDocumentNumber"), QStringLiteral("1"), QStringLiteral("-1")});
    QVERIFY(p.waitForFinished(TestWait::Deadline));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QStringLiteral("-1"));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(LoadResStringEx(57011)));
}

void TestFileUpkeep::repairSalvagesReadableRows()
{
    makeDatabase(dbPath(), QStringLiteral("0"));
    fillUnits(dbPath(), 3000);
    const int before = countOf(dbPath(), QStringLiteral("SELECT count(*) FROM JM"));
    damageMiddlePage(dbPath());
    const QByteArray damaged = bytesOf(dbPath());
    const QString kept =
        dbPath() + QStringLiteral(".damaged-") + QDate::currentDate().toString(u"yyyy-MM-dd");

    QString err;
    QVERIFY(!RepairDatabase(err));
    // What was lost is said, table by table, under the repair's own heading.
    QVERIFY2(err.startsWith(LoadResStringEx(1027) + kCrLf + QStringLiteral("[11] Table JM: ")),
             qPrintable(err));
    QVERIFY2(err.endsWith(kCrLf + LoadResStringEx(1010, {{QStringLiteral("%1"), kept}})),
             qPrintable(err));
    const int lost = err.section(QStringLiteral("Table JM: "), 1).section(u' ', 0, 0).toInt();
    QVERIFY2(lost > 0 && lost < 100, qPrintable(err));
    // The salvage stands in place: sound, with every other row.
    QCOMPARE(countOf(dbPath(), QStringLiteral("SELECT count(*) FROM JM")), before - lost);
    QCOMPARE(markerOf(dbPath()), QStringLiteral("0"));
    {
        Database db = Database::open(dbPath(), SettingsStore::databasePassword());
        QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM DocNumber")).toInt(), 1);
        // Keys are never handed out twice.
        QVERIFY(
            db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='JM'")).toInt() >=
            before);
    }
    QVERIFY_THROWS_EXCEPTION(DbException, Database::open(dbPath(), QStringLiteral("wrong")));
    // The damaged original is kept, never deleted; a second one gets a counter.
    QCOMPARE(bytesOf(kept), damaged);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
    damageMiddlePage(dbPath());
    QVERIFY(!RepairDatabase(err) || err.isEmpty());
    QVERIFY2(QFileInfo::exists(kept + QStringLiteral("-2")), qPrintable(err));
    QCOMPARE(bytesOf(kept), damaged);
}

void TestFileUpkeep::restoreRefusesBackupDamagedInside()
{
    makeDatabase(dbPath(), QStringLiteral("current"));
    makeDatabase(bkpPath(), QStringLiteral("backup"));
    fillUnits(bkpPath(), 2000);
    QFile::remove(bkpPath() + QStringLiteral(".lck"));
    damageMiddlePage(bkpPath());
    const QByteArray dbBytes = bytesOf(dbPath());

    QString err;
    QVERIFY(!RestoreBackupDatabase(err));
    QVERIFY2(err.startsWith(LoadResStringEx(1037) + kCrLf + QLatin1Char('[')), qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
    // The test-open of the backup leaves no presence lock of its own behind.
    QVERIFY(!QFileInfo::exists(bkpPath() + QStringLiteral(".lck")));

    makeBackup(QStringLiteral("backup"));
    QVERIFY2(RestoreBackupDatabase(err), qPrintable(err));
    QCOMPARE(markerOf(dbPath()), QStringLiteral("backup"));
    QVERIFY(!QFileInfo::exists(bkpPath() + QStringLiteral(".lck")));
}

void TestFileUpkeep::restoreRefusedWhileTheJournalNameIsTaken()
{
    // The backup passes its check, but the database's journal name is taken by a
    // folder: the emptied database (damaged, so replaced without the engine's lock)
    // never reads that journal, the restored file could not be read in place past it.
    // The database stays as it is.
    makeBackup(QStringLiteral("backup"));
    writeBytes(dbPath(), QByteArray());
    QVERIFY(QDir().mkpath(dbPath() + QStringLiteral("-journal")));

    QString err;
    QVERIFY(!RestoreBackupDatabase(err));
    QVERIFY2(err.startsWith(LoadResStringEx(1037) + kCrLf + QLatin1Char('[')), qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(dbPath() + QStringLiteral("-journal"))),
             qPrintable(err));
    QVERIFY(QFileInfo(dbPath()).isFile());
    QCOMPARE(QFileInfo(dbPath()).size(), 0);
    QVERIFY(!QFileInfo::exists(tmpPath()));
    QVERIFY(!QFileInfo::exists(besidePath()));
    QVERIFY(QDir(dbPath() + QStringLiteral("-journal")).removeRecursively());
}

void TestFileUpkeep::replacementWaitsForTheEngineLock_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("restore") << true;
    QTest::newRow("repair") << false;
}

void TestFileUpkeep::replacementWaitsForTheEngineLock()
{
    QFETCH(bool, restore);
    makeDatabaseAndBackup();
    const QByteArray dbBytes = bytesOf(dbPath());
    ShortBusyTimeout quick;
    RawWriter writer;
    QVERIFY(writer.start(dbPath(), RawWriter::Holding));

    QString err;
    QVERIFY(!(restore ? RestoreBackupDatabase(err) : RepairDatabase(err)));
    writer.stop();
    QVERIFY2(
        err.startsWith(LoadResStringEx(restore ? 1037 : 1027) + kCrLf + QStringLiteral("[5] ")),
        qPrintable(err));
    QVERIFY2(err.contains(QLatin1String("locked")), qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
}

void TestFileUpkeep::hotJournalIsNeverPlayedIntoTheReplacement_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("restore") << true;
    QTest::newRow("repair") << false;
}

void TestFileUpkeep::hotJournalIsNeverPlayedIntoTheReplacement()
{
    QFETCH(bool, restore);
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 2000);
    makeBackup(QStringLiteral("backup"));
    RawWriter crashed;
    QVERIFY(crashed.start(dbPath(), RawWriter::Crashing));
    QVERIFY(QFileInfo::exists(dbPath() + QStringLiteral("-journal")));

    QString err;
    QVERIFY2(restore ? RestoreBackupDatabase(err) : RepairDatabase(err), qPrintable(err));
    QVERIFY(!QFileInfo::exists(dbPath() + QStringLiteral("-journal")));
    QCOMPARE(markerOf(dbPath()), restore ? QStringLiteral("backup") : QStringLiteral("current"));
    Database db = Database::open(dbPath(), SettingsStore::databasePassword());
    QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
    if (!restore) // the crashed writer's changes were rolled back, none lost
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT count(*) FROM JM WHERE Naziv LIKE '%xxx'")).toInt(),
            2000);
}

void TestFileUpkeep::repairLeavesAnotherRepairsTemporaryFile()
{
    // Another instance is in the middle of its repair: it holds the database alone and
    // is writing the temporary file.
    makeDatabase(dbPath(), QStringLiteral("current"));
    OtherProcess other;
    const bool started = other.start(
        [] {
            new Database(
                Database::open(dbPath(), SettingsStore::databasePassword(), OpenMode::Exclusive));
            QFile f(tmpPath());
            return f.open(QIODevice::WriteOnly) && f.write("half written") > 0;
        },
        true);
    QString err;
    const bool result = started && RepairDatabase(err);
    other.stop();
    QVERIFY(started);
    QVERIFY(!result);
    QCOMPARE(err, kRepairMultiUser);
    QCOMPARE(bytesOf(tmpPath()), QByteArray("half written"));
    QFile::remove(tmpPath());
}

void TestFileUpkeep::startupCheckFindsDamagedPage_data()
{
    // answer: to the offer of the backup after the repair; backup: what stands there
    // (a database, or a file that is none).
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("markerAfter");
    QTest::newRow("repaired database kept") << false << "database"
                                            << "current";
    QTest::newRow("backup taken instead") << true << "database"
                                          << "backup";
    QTest::newRow("backup wanted, it does not open") << true << "garbage"
                                                     << "current";
}

void TestFileUpkeep::startupCheckFindsDamagedPage()
{
    // A file that opens but has a page overwritten in the middle goes to repair; the
    // repair that put its salvage in place says so, with the rows lost and where the
    // original is kept, and offers the backup; the program goes on either way.
    QFETCH(bool, answer);
    QFETCH(QString, backup);
    QFETCH(QString, markerAfter);
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 2000);
    damageMiddlePage(dbPath());
    const QByteArray damaged = bytesOf(dbPath());
    const bool unusable = backup == QStringLiteral("garbage");
    if (unusable) {
        writeBytes(bkpPath(), garbage());
    } else {
        makeBackup(QStringLiteral("backup"));
    }
    auto& p = ScriptedPrompter::current();
    p.expectMessage(MsgResult::Ok, LoadResStringEx(1016));
    p.expectMessage(answer ? MsgResult::Yes : MsgResult::No, LoadResStringEx(1011));
    if (unusable)
        p.expectMessage(MsgResult::Ok, LoadResStringEx(1014));

    QString err;
    QVERIFY2(CheckDatabase(err), qPrintable(err));
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QCOMPARE(err, QString());
    const auto shown = p.exchanges(ScriptedPrompter::Kind::Message);
    const QString repaired = shown[1].text;
    QVERIFY2(repaired.startsWith(LoadResStringEx(1011) + QStringLiteral("\n[11] Table JM: ")),
             qPrintable(repaired));
    // A backup that opens is kept under a dated name of its own, and named.
    const QString keptBackup = bkpPath() + QStringLiteral(".before-repair-") +
                               QDate::currentDate().toString(u"yyyy-MM-dd");
    // Where the copies were kept is no failure: those lines carry no error number.
    const QString keptLine =
        unusable ? QString() : kCrLf + LoadResStringEx(1099, {{QStringLiteral("%1"), keptBackup}});
    QVERIFY2(repaired.contains(kCrLf +
                               LoadResStringEx(1010, {{QStringLiteral("%1"), keptPath(dbPath())}}) +
                               keptLine + QLatin1Char('\n')),
             qPrintable(repaired));
    QCOMPARE(QFileInfo::exists(keptBackup), !unusable);
    QVERIFY(repaired.endsWith(QLatin1Char('\n') + LoadResStringEx(1012)));
    QVERIFY(!repaired.contains(QStringLiteral("failed")));
    QCOMPARE(shown[1].buttons, MsgButtons::YesNo);
    if (unusable) {
        QVERIFY2(shown[2].text.startsWith(LoadResStringEx(1014) + kCrLf + kCrLf +
                                          LoadResStringEx(1037) + kCrLf + QLatin1Char('[')),
                 qPrintable(shown[2].text));
        QVERIFY(shown[2].text.endsWith(LoadResStringEx(1019)));
    }
    QCOMPARE(markerOf(dbPath()), markerAfter);
    QCOMPARE(bytesOf(keptPath(dbPath())), damaged);
    QVERIFY(!QFileInfo(tmpPath()).isFile());
}

void TestFileUpkeep::copiesAndLocksKeepTheDatabaseMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("private") << 0600;
    QTest::newRow("readable") << 0644;
    QTest::newRow("group shared") << 0660;
}

void TestFileUpkeep::copiesAndLocksKeepTheDatabaseMode()
{
    QFETCH(int, mode);
    makeDatabase(dbPath(), QStringLiteral("current"));
    QFile::remove(dbPath() + QStringLiteral(".lck"));
    QVERIFY(::chmod(QFile::encodeName(dbPath()).constData(), mode_t(mode)) == 0);
    QString err;
    QVERIFY2(BackupDatabase(err, true), qPrintable(err));
    QCOMPARE(int(modeOfFile(bkpPath())), mode);
    // The presence lock: as open as the database, never writable by everyone.
    QCOMPARE(int(modeOfFile(dbPath() + QStringLiteral(".lck"))), mode);
    // The repair's copy has the mode already while the rows go in.
    QList<int> copyModes;
    DbInternal::setOpenObserver([&](const char* path, int fd) {
        struct stat st = {};
        if (isBesideCopy(QFile::decodeName(path)) && ::fstat(fd, &st) == 0)
            copyModes << int(st.st_mode & 07777);
    });
    const bool repaired = RepairDatabase(err);
    DbInternal::setOpenObserver({});
    QVERIFY2(repaired, qPrintable(err));
    QCOMPARE(int(modeOfFile(dbPath())), mode);
    QVERIFY(!copyModes.isEmpty());
    for (const int seen : copyModes)
        QCOMPARE(seen, mode);
}

void TestFileUpkeep::copiesAreNeverMoreOpenWhileWritten_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<int>("mode");
    QTest::newRow("compact") << "compact" << 0600;
    QTest::newRow("repair") << "repair" << 0600;
    QTest::newRow("repair, group shared") << "repair" << 0660;
    QTest::newRow("restore") << "restore" << 0600;
    QTest::newRow("backup") << "backup" << 0600;
    QTest::newRow("new database") << "new database" << 0600;
}

void TestFileUpkeep::copiesAreNeverMoreOpenWhileWritten()
{
    // With the usual umask, every file the engine opens while a copy of the database
    // is made (the new file, its journal) already has no more permissions than the
    // database: another user who opens it early holds no readable copy.
    QFETCH(QString, routine);
    QFETCH(int, mode);
    const mode_t oldMask = ::umask(022);
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 300);
    if (routine == QStringLiteral("repair"))
        damageMiddlePage(dbPath());
    makeBackup(QStringLiteral("backup"));
    for (const QString& file : {dbPath(), bkpPath()})
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);

    QStringList tooOpen;
    int seen = 0;
    const QString folder = programFolder();
    DbInternal::setOpenObserver([&](const char* path, int fd) {
        struct stat st = {};
        if (!QFile::decodeName(path).startsWith(folder) || ::fstat(fd, &st) != 0 ||
            !S_ISREG(st.st_mode))
            return;
        ++seen;
        if ((st.st_mode & 0777 & ~mode_t(mode)) != 0)
            tooOpen << QStringLiteral("%1 %2")
                           .arg(QFile::decodeName(path))
                           .arg(st.st_mode & 0777, 0, 8);
    });
    QString err;
    if (routine == QStringLiteral("compact") || routine == QStringLiteral("repair"))
        RepairDatabase(err);
    else if (routine == QStringLiteral("restore"))
        QVERIFY2(RestoreBackupDatabase(err), qPrintable(err));
    else if (routine == QStringLiteral("backup"))
        QVERIFY2(BackupDatabase(err, true), qPrintable(err));
    else
        createNewDatabase(tmpPath(), SettingsStore::databasePassword(), false, mode);
    DbInternal::setOpenObserver({});
    ::umask(oldMask);
    QVERIFY(seen > 0);
    QVERIFY2(tooOpen.isEmpty(), qPrintable(tooOpen.join(u'\n')));
    QCOMPARE(int(modeOfFile(dbPath())), mode);
    if (routine == QStringLiteral("new database"))
        QCOMPARE(int(modeOfFile(tmpPath())), mode);
    QFile::remove(tmpPath());
}

void TestFileUpkeep::settingsFileIsPrivate()
{
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("Probe"), QStringLiteral("x"));
    QVERIFY(SettingsStore::sync());
    const QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                      QStringLiteral("Dorvanel"));
    QVERIFY(QFileInfo::exists(s.fileName()));
    QCOMPARE(int(modeOfFile(s.fileName())), 0600);
}

void TestFileUpkeep::backupRefusesWhatTheFullCheckFinds()
{
    // A broken index is found by the full check only: such a file is not copied over
    // the last good backup.
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 500);
    {
        Database db = Database::open(dbPath(), SettingsStore::databasePassword());
        db.execute(QStringLiteral("CREATE INDEX JM_Naziv ON JM(Naziv)"));
        db.execute(QStringLiteral("PRAGMA writable_schema=ON"));
        // The index now claims to be over another column: its entries no longer match.
        db.execute(QStringLiteral("UPDATE sqlite_master SET sql='CREATE INDEX JM_Naziv ON "
                                  "JM(AID)' WHERE name='JM_Naziv'"));
        db.close();
    }
    writeBytes(bkpPath(), "last good backup");
    QString err;
    QVERIFY(!BackupDatabase(err, true));
    QVERIFY2(
        err.startsWith(
            LoadResStringEx(1033, {{QStringLiteral("%2"), QDir::toNativeSeparators(bkpPath())},
                                   {QStringLiteral("%1"), QDir::toNativeSeparators(dbPath())}}) +
            kCrLf + QStringLiteral("[11] ")),
        qPrintable(err));
    QCOMPARE(bytesOf(bkpPath()), QByteArray("last good backup"));
    QVERIFY(!QFileInfo(tmpPath()).isFile());
}

void TestFileUpkeep::documentNumbersAfterReplacement_data()
{
    // file: the database's counters, "lost" (the page of its number table overwritten),
    // "garbage" (a file that does not open) or "missing"; damaged: another page of the
    // database overwritten; backup: its counters, or "" for none.
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("after");

    QTest::newRow("compact keeps the numbers") << false << "3;41" << false << "1;10"
                                               << "3;41";
    QTest::newRow("repair: the numbers read") << false << "3;41" << true << ""
                                              << "3;41";
    QTest::newRow("repair: never below the backup") << false << "3;41" << true << "5;50"
                                                    << "5;50";
    QTest::newRow("repair: numbers lost, no backup") << false << "lost" << true << ""
                                                     << "null;null";
    QTest::newRow("repair: numbers lost, an older backup") << false << "lost" << true << "1;10"
                                                           << "null;null";
    QTest::newRow("restore: no roll back") << true << "3;41" << false << "1;10"
                                           << "3;41";
    QTest::newRow("restore: the backup higher") << true << "1;10" << false << "3;41"
                                                << "3;41";
    QTest::newRow("restore over a damaged file") << true << "3;41" << true << "1;10"
                                                 << "3;41";
    QTest::newRow("restore over lost numbers") << true << "lost" << true << "1;10"
                                               << "null;null";
    QTest::newRow("restore over a file that does not open") << true << "garbage" << false << "1;10"
                                                            << "null;null";
    QTest::newRow("restore of a missing database") << true << "missing" << false << "1;10"
                                                   << "null;null";
}

void TestFileUpkeep::documentNumbersAfterReplacement()
{
    QFETCH(bool, restore);
    QFETCH(QString, file);
    QFETCH(bool, damaged);
    QFETCH(QString, backup);
    QFETCH(QString, after);

    if (!backup.isEmpty()) {
        makeDatabase(bkpPath(), QStringLiteral("backup"));
        setCounters(bkpPath(), backup);
        QFile::remove(bkpPath() + QStringLiteral(".lck"));
    }
    if (file == QStringLiteral("garbage")) {
        writeBytes(dbPath(), garbage());
    } else if (file != QStringLiteral("missing")) {
        makeDatabase(dbPath(), QStringLiteral("current"));
        fillUnits(dbPath(), 2000);
        setCounters(dbPath(), file == QStringLiteral("lost") ? QStringLiteral("3;41") : file);
        if (file == QStringLiteral("lost"))
            TestDatabase::damageTablePage(dbPath(), QStringLiteral("DocNumber"));
        if (damaged)
            damageMiddlePage(dbPath());
    }

    QString err;
    const bool ok = restore ? RestoreBackupDatabase(err) : RepairDatabase(err);
    // A repair of a damaged file reports its losses, with the salvage in place.
    QVERIFY2(ok || (!restore && damaged), qPrintable(err));
    if (file == QStringLiteral("lost") && !restore)
        QVERIFY2(err.contains(
                     LoadResStringEx(1009, {{QStringLiteral("%1"), QStringLiteral("DocNumber")}})),
                 qPrintable(err));
    QCOMPARE(countersOf(dbPath()), after);
    // The next invoice: the number after the last one handed out, or refused until the
    // numbering is set.
    const DocumentNumber::Outcome next =
        DocumentNumber::set(dbPath(), SettingsStore::databasePassword(), 1, -1);
    if (after.contains(QStringLiteral("null"))) {
        QCOMPARE(next.number, -1);
        QCOMPARE(next.message, LoadResStringEx(57011));
        QCOMPARE(DocumentNumber::set(dbPath(), SettingsStore::databasePassword(), 1, 60).number,
                 60);
        QCOMPARE(DocumentNumber::set(dbPath(), SettingsStore::databasePassword(), 1, -1).number,
                 61);
    } else {
        QCOMPARE(next.number, after.section(u';', 1).toInt() + 1);
    }
}

void TestFileUpkeep::documentNumbersOfFilesWithoutTheirTable_data()
{
    // A database from before numbering has no table DocNumber. file and backup: their
    // counters, "none" (no table), "lost" (the page of the table overwritten; the file
    // only), or "" for no backup at all; damaged: another page of the database
    // overwritten.
    QTest::addColumn<bool>("restore");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("after");

    QTest::newRow("restore: neither has the table") << true << "none" << false << "none"
                                                    << "0;0";
    QTest::newRow("restore over a damaged file, neither has it") << true << "none" << true << "none"
                                                                 << "0;0";
    QTest::newRow("restore: the backup's numbers") << true << "none" << false << "1;10"
                                                   << "1;10";
    QTest::newRow("restore: the file's numbers") << true << "3;41" << false << "none"
                                                 << "3;41";
    QTest::newRow("restore over lost numbers") << true << "lost" << true << "none"
                                               << "null;null";
    QTest::newRow("repair: no table, no backup") << false << "none" << true << ""
                                                 << "0;0";
    QTest::newRow("repair: no table anywhere") << false << "none" << true << "none"
                                               << "0;0";
    QTest::newRow("repair: the backup's numbers") << false << "none" << true << "1;10"
                                                  << "1;10";
    QTest::newRow("repair: numbers lost") << false << "lost" << true << "none"
                                          << "null;null";
}

void TestFileUpkeep::documentNumbersOfFilesWithoutTheirTable()
{
    QFETCH(bool, restore);
    QFETCH(QString, file);
    QFETCH(bool, damaged);
    QFETCH(QString, backup);
    QFETCH(QString, after);

    const auto dropNumbers = [](const QString& path) {
        Database db = Database::open(path, SettingsStore::databasePassword());
        db.execute(QStringLiteral("DROP TABLE DocNumber"));
    };
    if (!backup.isEmpty()) {
        makeDatabase(bkpPath(), QStringLiteral("backup"));
        if (backup == QStringLiteral("none"))
            dropNumbers(bkpPath());
        else
            setCounters(bkpPath(), backup);
        QFile::remove(bkpPath() + QStringLiteral(".lck"));
    }
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 2000);
    if (file == QStringLiteral("none")) {
        dropNumbers(dbPath());
    } else {
        setCounters(dbPath(), file == QStringLiteral("lost") ? QStringLiteral("3;41") : file);
        if (file == QStringLiteral("lost"))
            TestDatabase::damageTablePage(dbPath(), QStringLiteral("DocNumber"));
    }
    if (damaged)
        damageMiddlePage(dbPath());

    QString err;
    const bool ok = restore ? RestoreBackupDatabase(err) : RepairDatabase(err);
    QVERIFY2(ok || (!restore && damaged), qPrintable(err));
    QCOMPARE(countersOf(dbPath()), after);
    // Counters that start at 0 number the next invoice 1, as on a new database.
    const DocumentNumber::Outcome next =
        DocumentNumber::set(dbPath(), SettingsStore::databasePassword(), 1, -1);
    if (after.contains(QStringLiteral("null")))
        QCOMPARE(next.message, LoadResStringEx(57011));
    else
        QCOMPARE(next.number, after.section(u';', 1).toInt() + 1);
}

void TestFileUpkeep::debrisOfEndedRoutinesIsRemoved_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("removes");
    QTest::newRow("repair") << "repair" << true;
    QTest::newRow("start-up check") << "check" << true;
    QTest::newRow("backup") << "backup" << false;
    QTest::newRow("restore") << "restore" << false;
}

void TestFileUpkeep::debrisOfEndedRoutinesIsRemoved()
{
    QFETCH(QString, routine);
    QFETCH(bool, removes);
    makeDatabaseAndBackup();
    // What a repair killed midway leaves: its new database's working file and journal,
    // and the temporary file's journal. A process still running keeps its own.
    const QString dead = QStringLiteral(".Vamoris.$$1.%1.new").arg(endedProcess());
    const QString alive = QStringLiteral(".Vamoris.$$1.%1.new").arg(::getppid());
    const QStringList debris{dead, dead + QStringLiteral("-journal"),
                             QStringLiteral("Vamoris.$$1-journal")};
    if (removes) {
        for (const QString& name : debris + QStringList{alive})
            writeBytes(programFile(name), "left over");
    }

    QString err;
    bool ok = false;
    if (routine == QStringLiteral("repair"))
        ok = RepairDatabase(err);
    else if (routine == QStringLiteral("check"))
        ok = CheckDatabase(err);
    else if (routine == QStringLiteral("backup"))
        ok = BackupDatabase(err, true);
    else
        ok = RestoreBackupDatabase(err);
    QVERIFY2(ok, qPrintable(err));

    for (const QString& name : debris)
        QVERIFY2(!QFileInfo::exists(programFile(name)), qPrintable(name));
    if (removes)
        QVERIFY(QFileInfo::exists(programFile(alive)));
    QFile::remove(programFile(alive));
    // A finished routine leaves nothing of its own either.
    QVERIFY(!QFileInfo::exists(tmpPath()));
    QVERIFY(!QFileInfo::exists(programFile(QStringLiteral("Vamoris.$$1.lck"))));
}

void TestFileUpkeep::unwritableFolderIsNamed_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("fileOnly");
    QTest::newRow("repair, read-only folder") << false << false;
    QTest::newRow("restore, read-only folder") << true << false;
    QTest::newRow("repair, read-only database") << false << true;
    QTest::newRow("restore, read-only database") << true << true;
}

void TestFileUpkeep::unwritableFolderIsNamed()
{
    QFETCH(bool, restore);
    QFETCH(bool, fileOnly);
    makeDatabaseAndBackup();
    const QByteArray dbBytes = bytesOf(dbPath());
    const QByteArray root = QFile::encodeName(TestMain::root());
    const QByteArray folder = QFile::encodeName(programFolder());
    const QByteArray db = QFile::encodeName(dbPath());
    const mode_t rootMode = modeOfFile(TestMain::root());
    const mode_t folderMode = modeOfFile(programFolder());
    // Everyone may reach and read the files; only the owner may write them.
    ::chmod(root.constData(), rootMode | 0111);
    ::chmod(folder.constData(), fileOnly ? 0777 : 0555);
    ::chmod(db.constData(), fileOnly ? 0444 : 0644);
    ::chmod(QFile::encodeName(bkpPath()).constData(), 0644);

    // The user nobody must reach the folder for the refusal to be the folder's own.
    const QString unreachable =
        ::geteuid() == 0 ? OtherUsers::cannotReach(65534, 65534, programFolder(), X_OK) : QString();
    const QString err = unreachable.isEmpty()
                            ? runUnprivileged(restore ? RestoreBackupDatabase : RepairDatabase)
                            : QString();
    ::chmod(folder.constData(), folderMode);
    ::chmod(root.constData(), rootMode);
    ::chmod(db.constData(), 0600);
    if (!unreachable.isEmpty())
        QSKIP(qPrintable(unreachable));

    const QString named = fileOnly ? dbPath() : programFolder();
    // A restore also says that the database and the backup are as they were.
    const QString asTheyWere =
        restore ? kCrLf + LoadResStringEx(1053, {{QStringLiteral("%2"), bkpPath()},
                                                 {QStringLiteral("%1"), dbPath()}})
                : QString();
    QCOMPARE(err, LoadResStringEx(restore ? 1037 : 1027) + kCrLf + QStringLiteral("[70] ") +
                      LoadResStringEx(1029, {{QStringLiteral("%1"), named},
                                             {QStringLiteral("%2"),
                                              QString::fromLocal8Bit(std::strerror(EACCES))}}) +
                      asTheyWere);
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(markerOf(dbPath()), QStringLiteral("current"));
}

void TestFileUpkeep::unsyncedFolderIsReported_data()
{
    // A replacement stands only once its folder is on disk: a folder that cannot be
    // opened or synced after the rename is reported, with the new file in place.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<int>("heading");
    QTest::addColumn<QString>("marker");
    QTest::newRow("compact, sync fails") << "compact" << false << 1027 << "current";
    // The restore says that the backup is in place and the replaced file gone.
    QTest::newRow("restore, sync fails") << "restore" << false << 1098 << "backup";
    QTest::newRow("restore, open fails") << "restore" << true << 1098 << "backup";
    QTest::newRow("backup, sync fails") << "backup" << false << 1004 << "current";
}

void TestFileUpkeep::unsyncedFolderIsReported()
{
    QFETCH(QString, routine);
    QFETCH(bool, openFails);
    QFETCH(int, heading);
    QFETCH(QString, marker);
    makeDatabaseAndBackup();
    const int error = openFails ? EACCES : EIO;
    if (openFails)
        Files::Faults::failFolderOpen(error);
    else
        Files::Faults::failFolderSync(error);
    QString err;
    bool ok = false;
    if (routine == QStringLiteral("compact"))
        ok = RepairDatabase(err);
    else if (routine == QStringLiteral("restore"))
        ok = RestoreBackupDatabase(err);
    else
        ok = BackupDatabase(err, true);
    Files::Faults::failFolderOpen(0);
    Files::Faults::failFolderSync(0);
    QVERIFY(!ok);
    QVERIFY2(err.startsWith(LoadResStringEx(heading) + kCrLf + QLatin1Char('[')), qPrintable(err));
    QVERIFY2(err.endsWith(Files::folderNotSynced(programFolder(), error)), qPrintable(err));
    QCOMPARE(markerOf(routine == QStringLiteral("backup") ? bkpPath() : dbPath()), marker);
    QVERIFY(!QFileInfo::exists(tmpPath()));
}

void TestFileUpkeep::abandonedFilesAreRemovedAtStart_data()
{
    // file: where a writer leaves it ({program}, {documents}: the PDF export's folder,
    // {settings}: the settings file); writer: how it is written (the program's checked
    // writer under a temporary name, a plain file with or without the writing mark,
    // the backup opened); running: the writer still runs.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("running");
    QTest::newRow("report, writer killed") << "{program}/Report.txt"
                                           << "checked" << false;
    QTest::newRow("report, still written") << "{program}/Report.txt"
                                           << "checked" << true;
    QTest::newRow("parts price list, writer killed") << "{program}/PriceList.txt"
                                                     << "checked" << false;
    QTest::newRow("failed requisitions, writer killed") << "{program}/TError.txt"
                                                        << "checked" << false;
    QTest::newRow("PDF, writer killed") << "{documents}/Racun 7.pdf"
                                        << "checked" << false;
    QTest::newRow("PDF, still written") << "{documents}/Racun 7.pdf"
                                        << "checked" << true;
    QTest::newRow("settings, writer killed") << "{settings}"
                                             << "checked" << false;
    QTest::newRow("settings, still written") << "{settings}"
                                             << "checked" << true;
    QTest::newRow("restore's copy, restore killed") << "{program}/Vamoris.$$2"
                                                    << "marked" << false;
    QTest::newRow("restore's copy, restore running on another workstation")
        << "{program}/Vamoris.$$2"
        << "marked" << true;
    QTest::newRow("restore's copy's journal, restore killed") << "{program}/Vamoris.$$2-journal"
                                                              << "plain" << false;
    QTest::newRow("restore's copy's lock, restore killed") << "{program}/Vamoris.$$2.lck"
                                                           << "plain" << false;
    // The copies under names of their own, one for each restore.
    const QString copy = QStringLiteral("{program}/.Vamoris.$$2.dorvanel-a1B2c3");
    QTest::newRow("restore's own copy, restore killed") << copy << "marked" << false;
    QTest::newRow("restore's own copy, restore running on another workstation")
        << copy << "marked" << true;
    QTest::newRow("restore's own copy's journal, restore killed")
        << copy + QStringLiteral("-journal") << "plain" << false;
    QTest::newRow("restore's own copy's lock, restore killed")
        << copy + QStringLiteral(".lck") << "plain" << false;
    QTest::newRow("backup's lock, restore killed") << "{program}/Vamoris.bkp.lck"
                                                   << "plain" << false;
    QTest::newRow("backup's lock, backup open") << "{program}/Vamoris.bkp.lck"
                                                << "backup" << true;
}

void TestFileUpkeep::abandonedFilesAreRemovedAtStart()
{
    QFETCH(QString, file);
    QFETCH(QString, writer);
    QFETCH(bool, running);
    makeDatabaseAndBackup();
    // The PDF export's folder, as the desktop's user folders name it.
    const QString documents = QDir(TestMain::root()).filePath(QStringLiteral("documents"));
    QDir(documents).removeRecursively();
    QVERIFY(QDir().mkpath(documents));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    writeBytes(QDir(config).filePath(QStringLiteral("user-dirs.dirs")),
               "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                             QStringLiteral("Dorvanel"));
    file.replace(QStringLiteral("{program}"), programFolder())
        .replace(QStringLiteral("{documents}"), documents)
        .replace(QStringLiteral("{settings}"), settings.fileName());
    const QDir folder = QFileInfo(file).dir();
    // Files of the person's own that merely look alike stay whatever happens.
    const QStringList bystanders{QStringLiteral("Report.txt"), QStringLiteral(".Report.txt.12345"),
                                 QStringLiteral(".notes.txt.abcdef"), QStringLiteral("Racun.pdf")};
    for (const QString& name : bystanders)
        writeBytes(folder.filePath(name), "the person's own");
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);

    OtherProcess other;
    QVERIFY(other.start(
        [&] {
            if (writer == QStringLiteral("checked")) {
                auto* f = new Files::CheckedFile(file, 0600);
                return f->write("half written");
            }
            if (writer == QStringLiteral("backup")) {
                static Database held;
                held = Database::open(bkpPath(), SettingsStore::databasePassword());
                return true;
            }
            const int fd = ::open(QFile::encodeName(file).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            return fd >= 0 && ::write(fd, "half written", 12) == 12 &&
                   (writer != QStringLiteral("marked") || Files::markWriting(fd));
        },
        running));
    QStringList left = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : before)
        left.removeAll(name);
    if (writer == QStringLiteral("backup"))
        left = QStringList{QFileInfo(file).fileName()};
    QCOMPARE(left.size(), 1);

    QString err;
    QVERIFY2(CheckDatabase(err), qPrintable(err));
    QCOMPARE(QFileInfo::exists(folder.filePath(left.first())), running);
    other.stop();
    for (const QString& name : bystanders) {
        QCOMPARE(bytesOf(folder.filePath(name)), QByteArray("the person's own"));
        QFile::remove(folder.filePath(name));
    }
    QFile::remove(folder.filePath(left.first()));
}

void TestFileUpkeep::restoreMarksItsCopyUntilItIsInPlace()
{
    // Another workstation starting while the restore works on the copy beside the
    // database finds it marked as being written and leaves it alone.
    makeDatabaseAndBackup();
    int looked = 0;
    bool leftAlone = true;
    DbInternal::setOpenObserver([&](const char* path, int) {
        const QString copy = QFile::decodeName(path);
        if (!isBesideCopy(copy))
            return;
        ++looked;
        leftAlone = !Files::removeIfAbandoned(copy) && leftAlone;
    });
    QString err;
    const bool ok = RestoreBackupDatabase(err);
    DbInternal::setOpenObserver({});
    QVERIFY2(ok, qPrintable(err));
    QVERIFY(looked > 0);
    QVERIFY(leftAlone);
    QCOMPARE(markerOf(dbPath()), QStringLiteral("backup"));
    // Once in place, its mark is gone with it: nothing of the restore stays behind.
    QVERIFY(!QFileInfo::exists(besidePath()));
    QCOMPARE(programFolderFiles(),
             (QStringList{QStringLiteral("Vamoris.bkp"), QStringLiteral("Vamoris.mdb")}));
}

void TestFileUpkeep::othersWritesWaitUntilTheRoutineIsDone_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<bool>("early");
    for (const char* routine : {"restore", "repair", "backup"}) {
        QTest::addRow("%s, connection open before", routine)
            << QString::fromLatin1(routine) << true;
        QTest::addRow("%s, connection opened meanwhile", routine)
            << QString::fromLatin1(routine) << false;
    }
}

void TestFileUpkeep::othersWritesWaitUntilTheRoutineIsDone()
{
    // Another program's write while the routine has made its copy is refused until the
    // routine is done: a commit then would be lost with the file it replaces, or would
    // be missing from the backup, and a document number issued then issued again.
    QFETCH(QString, routine);
    QFETCH(bool, early);
    makeDatabase(dbPath(), QStringLiteral("current"));
    setCounters(dbPath(), QStringLiteral("3;41"));
    makeDatabase(bkpPath(), QStringLiteral("backup"));
    setCounters(bkpPath(), QStringLiteral("1;10"));
    QFile::remove(bkpPath() + QStringLiteral(".lck"));

    OtherProgram other;
    QVERIFY(other.start(dbPath(), early));
    QString answer;
    SetUpkeepTestHook([&] { answer = other.write(); });
    QString err;
    const bool ok = routine == QStringLiteral("restore")  ? RestoreBackupDatabase(err)
                    : routine == QStringLiteral("repair") ? RepairDatabase(err)
                                                          : BackupDatabase(err, true);
    SetUpkeepTestHook({});
    QVERIFY2(ok, qPrintable(err));
    QCOMPARE(answer, QStringLiteral("database is locked"));

    // Nothing it did survives, and the numbers never go back.
    const QString others = QStringLiteral("SELECT count(*) FROM JM WHERE Naziv = 'other program'");
    QCOMPARE(countOf(dbPath(), others), 0);
    QCOMPARE(countersOf(dbPath()), QStringLiteral("3;41"));
    QCOMPARE(markerOf(dbPath()), routine == QStringLiteral("restore") ? QStringLiteral("backup")
                                                                      : QStringLiteral("current"));
    if (routine == QStringLiteral("backup")) {
        QCOMPARE(bytesOf(bkpPath()), bytesOf(dbPath()));
        QCOMPARE(countOf(bkpPath(), others), 0);
    }
    // Once the routine is done, the file is free to write again.
    Database db = Database::open(dbPath(), SettingsStore::databasePassword());
    QCOMPARE(db.execute(QStringLiteral("UPDATE DocNumber SET RacunBroj = RacunBroj + 1")), 1);
}

void TestFileUpkeep::restoreNeverUndoesAnotherProgramsCommit_data()
{
    QTest::addColumn<bool>("early");
    QTest::newRow("connection open before the restore") << true;
    QTest::newRow("connection opened on the restored file") << false;
}

void TestFileUpkeep::restoreNeverUndoesAnotherProgramsCommit()
{
    // Another program takes the restored file the moment it has the database's name,
    // raises the invoice number and goes on holding the file. What it was told was
    // committed is never undone (nor its number issued again): the restore holds the
    // file until it is done, so the program is refused until then.
    QFETCH(bool, early);
    makeDatabase(dbPath(), QStringLiteral("current"));
    setCounters(dbPath(), QStringLiteral("3;41"));
    makeDatabase(bkpPath(), QStringLiteral("backup"));
    setCounters(bkpPath(), QStringLiteral("1;10"));
    QFile::remove(bkpPath() + QStringLiteral(".lck"));
    ShortBusyTimeout quick;

    OtherProgram other;
    QVERIFY(other.start(dbPath(), early));
    QString atSwap;
    SetRestoreSwapHook([&] { atSwap = other.write(true); });
    QString err;
    const bool ok = RestoreBackupDatabase(err);
    SetRestoreSwapHook({});
    // Its next write once the restore is done: on the replaced file it is refused, on
    // the restored one it goes through.
    const QString after = other.write();

    const int committed =
        int(atSwap == QStringLiteral("COMMITTED")) + int(after == QStringLiteral("COMMITTED"));
    const QString others = QStringLiteral("SELECT count(*) FROM JM WHERE Naziv = 'other program'");
    QCOMPARE(countOf(dbPath(), others), committed);
    QCOMPARE(countersOf(dbPath()), QStringLiteral("3;%1").arg(41 + committed));
    QCOMPARE(atSwap, QStringLiteral("database is locked"));
    QVERIFY2(ok, qPrintable(err));
    QCOMPARE(markerOf(dbPath()), QStringLiteral("backup"));
    if (!early)
        QCOMPARE(after, QStringLiteral("COMMITTED"));
    QCOMPARE(programFolderFiles(),
             (QStringList{QStringLiteral("Vamoris.bkp"), QStringLiteral("Vamoris.mdb")}));
    QVERIFY(!QFileInfo::exists(besidePath() + QStringLiteral(".lck")));
}

void TestFileUpkeep::restorePutsInPlaceTheBackupItOpened()
{
    // Once the restore has the backup open, its name is taken by a link to another
    // database: the database never takes the link's content.
    makeDatabaseAndBackup();
    const QString elsewhere =
        QDir(TestMain::root()).filePath(QStringLiteral("someone/else/Vamoris.mdb"));
    QDir().mkpath(QFileInfo(elsewhere).path());
    makeDatabase(elsewhere, QStringLiteral("someone else's"));
    QFile::remove(elsewhere + QStringLiteral(".lck"));
    const QByteArray elsewhereBytes = bytesOf(elsewhere);

    SetUpkeepTestHook([&] {
        QFile::remove(bkpPath());
        QFile::link(elsewhere, bkpPath());
    });
    QString err;
    const bool ok = RestoreBackupDatabase(err);
    SetUpkeepTestHook({});
    QVERIFY2(ok, qPrintable(err));
    QCOMPARE(markerOf(dbPath()), QStringLiteral("backup"));
    QVERIFY(QFileInfo(bkpPath()).isSymLink());
    QCOMPARE(bytesOf(elsewhere), elsewhereBytes);

    // A link found there when the restore starts is refused, with its name.
    const QByteArray dbBytes = bytesOf(dbPath());
    QVERIFY(!RestoreBackupDatabase(err));
    QVERIFY2(err.startsWith(LoadResStringEx(1037) + kCrLf + QLatin1Char('[')), qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(bkpPath())), qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(bytesOf(elsewhere), elsewhereBytes);
}

void TestFileUpkeep::restoreQuestionNamesTheBackup_data()
{
    // Every place the start offers the backup. found: the database as the start finds
    // it; declinedOk, noBackupOk: CheckDatabase's result when the offer is declined,
    // and when there is no backup to offer.
    QTest::addColumn<QString>("found");
    QTest::addColumn<bool>("declinedOk");
    QTest::addColumn<bool>("noBackupOk");

    QTest::newRow("missing, file dialog cancelled") << QStringLiteral("missing") << false << false;
    QTest::newRow("cut short, repair failed") << QStringLiteral("cut short") << false << false;
    QTest::newRow("damaged page, repaired with rows lost")
        << QStringLiteral("damaged page") << true << true;
}

void TestFileUpkeep::restoreQuestionNamesTheBackup()
{
    QFETCH(QString, found);
    QFETCH(bool, declinedOk);
    QFETCH(bool, noBackupOk);

    const bool missing = found == QStringLiteral("missing");
    for (const bool backup : {true, false}) {
        clearProgramFolder();
        if (!missing)
            makeDatabase(dbPath(), QStringLiteral("current"));
        if (found == QStringLiteral("cut short")) {
            fillUnits(dbPath(), 200);
            writeBytes(dbPath(), bytesOf(dbPath()).left(15000));
        } else if (found == QStringLiteral("damaged page")) {
            fillUnits(dbPath(), 500);
            damageMiddlePage(dbPath());
        }
        const QDateTime made(QDate(2026, 3, 12), QTime(20, 23, 41));
        if (backup) {
            makeBackup(QStringLiteral("backup"));
            QFile file(bkpPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(made, QFileDevice::FileModificationTime));
        }
        auto& p = ScriptedPrompter::current();
        p.reset();
        if (missing)
            p.expectOpenFile(std::nullopt);
        else
            p.expectMessage(MsgResult::Ok, LoadResStringEx(1016));
        // The offer (declined) when there is a backup; else, where the repair has
        // something to say, that there is none.
        if (backup)
            p.expectMessage(MsgResult::No);
        else if (!missing)
            p.expectMessage(MsgResult::Ok);

        QString err;
        QCOMPARE(CheckDatabase(err), backup ? declinedOk : noBackupOk);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        if (backup && !declinedOk)
            QCOMPARE(err, LoadResStringEx(1013));
        if (!backup && !noBackupOk)
            QCOMPARE(err, LoadResStringEx(1014) + kCrLf + kCrLf +
                              LoadResStringEx(1035, {{QStringLiteral("%1"), bkpPath()}}));

        const auto shown = p.exchanges(ScriptedPrompter::Kind::Message);
        if (missing && !backup) {
            QVERIFY(shown.isEmpty());
            continue;
        }
        const QString named = QDir::toNativeSeparators(bkpPath());
        const QString offer = shown.last().text;
        if (backup) {
            // Which backup, when it was made, and that what changed since is lost,
            // then the question.
            QCOMPARE(shown.last().buttons, MsgButtons::YesNo);
            for (const QString& part :
                 {named, Formats::dateText(made.date()), Formats::clock(made.time(), false),
                  QStringLiteral("Everything changed in the database since then is lost")})
                QVERIFY2(offer.contains(part), qPrintable(offer + QStringLiteral(" / ") + part));
            QVERIFY(offer.endsWith(u'\n' + LoadResStringEx(1012)));
        } else {
            QCOMPARE(shown.last().buttons, MsgButtons::Ok);
            QVERIFY2(offer.endsWith(u'\n' + LoadResStringEx(1091, {{QStringLiteral("%1"), named}})),
                     qPrintable(offer));
        }
    }
}

void TestFileUpkeep::rowsARepairLostStayInAKeptBackup()
{
    // A start-up repair loses a table's rows, and the person keeps the repaired file:
    // the backup that holds those rows is kept under a dated name and named, and no
    // backup at exit or on command, nor a start, replaces or removes it.
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 3);
    QString err;
    QVERIFY2(BackupDatabase(err, true), qPrintable(err));
    TestDatabase::damageTablePage(dbPath(), QStringLiteral("JM"));
    const QString kept = bkpPath() + QStringLiteral(".before-repair-") +
                         QDate::currentDate().toString(u"yyyy-MM-dd");
    auto& p = ScriptedPrompter::current();
    p.reset();
    p.expectMessage(MsgResult::Ok, LoadResStringEx(1016));
    p.expectMessage(MsgResult::No, LoadResStringEx(1011));
    QVERIFY2(CheckDatabase(err), qPrintable(err));
    QVERIFY2(p.done(), qPrintable(p.pending()));
    const QString said = p.messages().last();
    QVERIFY2(said.contains(QStringLiteral("Table JM: ")), qPrintable(said));
    QVERIFY2(said.contains(LoadResStringEx(1099, {{QStringLiteral("%1"), kept}})),
             qPrintable(said));

    const QString units = QStringLiteral("SELECT count(*) FROM JM");
    QCOMPARE(countOf(dbPath(), units), 0);
    for (int backups = 0; backups < 2; ++backups)
        QVERIFY2(BackupDatabase(err, true), qPrintable(err));
    QCOMPARE(countOf(bkpPath(), units), 0);
    p.reset();
    QVERIFY2(CheckDatabase(err), qPrintable(err));
    QCOMPARE(countOf(kept, units), 4);
    QCOMPARE(markerOf(kept), QStringLiteral("current"));
}

void TestFileUpkeep::backupTakenAfterARepairWhoseFolderIsNotSynced()
{
    // The person takes the backup after a repair; it is put in place, but the folder
    // cannot be synced then. The backup is in use, and the person reads just that: not
    // that using it failed and the repaired database stays.
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 2000);
    damageMiddlePage(dbPath());
    makeBackup(QStringLiteral("backup"));
    auto& p = ScriptedPrompter::current();
    p.reset();
    p.expectMessage(MsgResult::Ok, LoadResStringEx(1016));
    p.expectMessage(MsgResult::Yes, LoadResStringEx(1011));
    p.expectMessage(MsgResult::Ok, LoadResStringEx(1098));
    SetRestoreSwapHook([] { Files::Faults::failFolderSync(EIO); });
    QString err;
    const bool ok = CheckDatabase(err);
    SetRestoreSwapHook({});
    Files::Faults::failFolderSync(0);
    QVERIFY2(ok, qPrintable(err));
    QVERIFY2(p.done(), qPrintable(p.pending()));
    const QString said = p.messages().last();
    QVERIFY2(said.endsWith(Files::folderNotSynced(programFolder(), EIO)), qPrintable(said));
    QVERIFY2(!said.contains(LoadResStringEx(1019)), qPrintable(said));
    QCOMPARE(markerOf(dbPath()), QStringLiteral("backup"));
}

void TestFileUpkeep::twoRestoresAtOnceKeepTheirOwnCopies()
{
    // Two workstations, each with its own program folder and backup, restore onto one
    // damaged database at once: the second runs all through while the first has its
    // copy open. Neither takes the other's copy, and both end in success.
    const QString shared = QDir(TestMain::root()).filePath(QStringLiteral("shared"));
    const QString second = QDir(TestMain::root()).filePath(QStringLiteral("second"));
    QDir().mkpath(shared);
    QDir().mkpath(second);
    const QString db = QDir(shared).filePath(QStringLiteral("Vamoris.mdb"));
    setDatabasePath(db);
    writeBytes(db, garbage());
    makeBackup(QStringLiteral("first"));
    const QString secondBackup = QDir(second).filePath(QStringLiteral("Vamoris.bkp"));
    makeDatabase(secondBackup, QStringLiteral("second"));
    QFile::remove(secondBackup + QStringLiteral(".lck"));

    // Each restore runs in a process of its own; its ErrText comes back as it tells it.
    const auto start = [](OtherProcess& restore,
                          const std::function<void(OtherProcess::Child&)>& before) {
        return restore.run([&before](OtherProcess::Child& child) {
            before(child);
            QString err;
            const bool ok = RestoreBackupDatabase(err);
            child.tell((ok ? QStringLiteral("True") : err).toUtf8());
            return 0;
        });
    };
    const auto finish = [](OtherProcess& restore) {
        QByteArray got;
        restore.finish(&got);
        return QString::fromUtf8(got);
    };
    // The copy, whatever its name (not the engine's files beside it).
    const QRegularExpression copyName(
        QStringLiteral("/\\.?Vamoris\\.\\$\\$2(\\.dorvanel-[A-Za-z0-9]{6})?$"));
    OtherProcess first;
    QVERIFY(start(first, [&](OtherProcess::Child& child) {
        DbInternal::setOpenObserver([&, once = true](const char* path, int) mutable {
            if (!once || !copyName.match(QFile::decodeName(path)).hasMatch())
                return;
            once = false;
            child.ready();
            child.waitForRelease();
        });
    }));
    if (!first.waitForReady())
        QFAIL(qPrintable(QStringLiteral("the first restore never opened its copy: ") +
                         finish(first)));
    OtherProcess other;
    start(other, [&](OtherProcess::Child&) {
        ::setenv("DORVANEL_PROGRAM_FOLDER", qPrintable(second), 1);
    });
    const QString otherSaid = finish(other);
    first.release();
    const QString firstSaid = finish(first);

    QCOMPARE(otherSaid, QStringLiteral("True"));
    QCOMPARE(firstSaid, QStringLiteral("True"));
    QCOMPARE(markerOf(db), QStringLiteral("first"));
    const QStringList left = QDir(shared).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.filter(QStringLiteral("$$2")).isEmpty(), qPrintable(left.join(u' ')));
}

void TestFileUpkeep::restoreRefusesAFilePutUnderItsCopy_data()
{
    QTest::addColumn<bool>("atOpen"); // else just before the rename
    QTest::newRow("put there once the engine opened the copy") << true;
    QTest::newRow("put there just before the rename") << false;
}

void TestFileUpkeep::restoreRefusesAFilePutUnderItsCopy()
{
    // Another database put under the name of the restore's copy is never put in the
    // database's place: the restore is refused and the database stays as it was.
    QFETCH(bool, atOpen);
    makeDatabaseAndBackup();
    const QString planted = programFile(QStringLiteral("planted.mdb"));
    makeDatabase(planted, QStringLiteral("planted"));
    QFile::remove(planted + QStringLiteral(".lck"));
    const QByteArray dbBytes = bytesOf(dbPath());

    QString copy;
    const auto plant = [&] {
        QVERIFY(::rename(QFile::encodeName(planted).constData(),
                         QFile::encodeName(copy).constData()) == 0);
    };
    DbInternal::setOpenObserver([&](const char* path, int) {
        if (!copy.isEmpty() || !isBesideCopy(QFile::decodeName(path)))
            return;
        copy = QFile::decodeName(path);
        if (atOpen)
            plant();
    });
    if (!atOpen)
        SetBeforeRenameHook(plant);
    QString err;
    const bool ok = RestoreBackupDatabase(err);
    DbInternal::setOpenObserver({});
    SetBeforeRenameHook({});
    QVERIFY(!copy.isEmpty());
    QVERIFY2(!ok, qPrintable(err));
    QVERIFY2(err.startsWith(LoadResStringEx(1037) + kCrLf + QStringLiteral("[58] ")),
             qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(copy)), qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(markerOf(copy), QStringLiteral("planted"));
    QVERIFY(!QFileInfo::exists(tmpPath()));
}

void TestFileUpkeep::restoreNamesWhatStandsAtItsCopysJournal_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"fifo", "folder", "socket"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestFileUpkeep::restoreNamesWhatStandsAtItsCopysJournal()
{
    // A FIFO, folder or socket put where the journal of the restore's copy goes ends
    // the restore at once with a message naming it; the database stays as it was.
    QFETCH(QString, kind);
    makeDatabaseAndBackup();
    const QByteArray dbBytes = bytesOf(dbPath());

    QString journal;
    const auto removeIt = qScopeGuard([&] {
        if (!journal.isEmpty()) {
            QDir(journal).removeRecursively();
            QFile::remove(journal);
        }
    });
    DbInternal::setOpenObserver([&](const char* path, int) {
        if (!journal.isEmpty() || !isBesideCopy(QFile::decodeName(path)))
            return;
        journal = QFile::decodeName(path) + QStringLiteral("-journal");
        NoFile::make(kind, journal);
    });
    QString err;
    const bool ok = RestoreBackupDatabase(err);
    DbInternal::setOpenObserver({});
    QVERIFY(!journal.isEmpty());
    QVERIFY2(!ok, qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(journal) + QStringLiteral(" is ")),
             qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(markerOf(dbPath()), QStringLiteral("current"));
}

void TestFileUpkeep::repairAndBackupRefuseAFilePutUnderTheirCopy_data()
{
    QTest::addColumn<QString>("routine"); // compact, repair (of a damaged file), backup
    QTest::addColumn<bool>("atOpen");     // else just before the rename
    for (const char* routine : {"compact", "repair", "backup"}) {
        QTest::addRow("%s, put there once the engine opened the copy", routine)
            << QString::fromLatin1(routine) << true;
        QTest::addRow("%s, put there just before the rename", routine)
            << QString::fromLatin1(routine) << false;
    }
}

void TestFileUpkeep::repairAndBackupRefuseAFilePutUnderTheirCopy()
{
    // Another member of the shop's group renames her own database (same password) over
    // the copy the routine writes: it is never put in place. The routine is refused,
    // names the copy, and the database and the backup stay as they were, with nothing
    // of the routine's own left (no second name of the database, no backup kept).
    QFETCH(QString, routine);
    QFETCH(bool, atOpen);
    const bool backup = routine == QStringLiteral("backup");
    makeDatabaseAndBackup();
    if (routine == QStringLiteral("repair")) {
        fillUnits(dbPath(), 2000);
        damageMiddlePage(dbPath());
    }
    const QString planted = programFile(QStringLiteral("planted.mdb"));
    makeDatabase(planted, QStringLiteral("planted"));
    QFile::remove(planted + QStringLiteral(".lck"));
    const QByteArray dbBytes = bytesOf(dbPath());
    const QByteArray bkpBytes = bytesOf(bkpPath());

    QString copy;
    // Her program: a process of its own that renames her file over the copy.
    const auto plant = [&] {
        OtherProcess her;
        QVERIFY(her.start(
            [&] {
                return ::rename(QFile::encodeName(planted).constData(),
                                QFile::encodeName(copy).constData()) == 0;
            },
            false));
    };
    DbInternal::setOpenObserver([&](const char* path, int) {
        const QString opened = QFile::decodeName(path);
        if (!copy.isEmpty() || !(backup ? isBackupCopy(opened) : isBesideCopy(opened)))
            return;
        copy = opened;
        if (atOpen)
            plant();
    });
    if (!atOpen)
        SetBeforeRenameHook(plant);
    QString err;
    const bool ok = backup ? BackupDatabase(err, true) : RepairDatabase(err);
    DbInternal::setOpenObserver({});
    SetBeforeRenameHook({});
    QVERIFY(!copy.isEmpty());
    QVERIFY2(!ok, qPrintable(err));
    QVERIFY2(
        err.startsWith(LoadResStringEx(backup ? 1004 : 1027) + kCrLf + QStringLiteral("[58] ")),
        qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(copy)), qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(bytesOf(bkpPath()), bkpBytes);
    QCOMPARE(markerOf(copy), QStringLiteral("planted"));
    QStringList expected{QFileInfo(copy).fileName(), QStringLiteral("Vamoris.bkp"),
                         QStringLiteral("Vamoris.mdb")};
    expected.sort();
    QCOMPARE(programFolderFiles(), expected);
}

void TestFileUpkeep::keptBackupIsWholeOrNothing_data()
{
    QTest::addColumn<bool>("killed"); // else a part-written one found at the start
    QTest::newRow("repair killed while it keeps the backup") << true;
    QTest::newRow("part-written kept backup found at the start") << false;
}

void TestFileUpkeep::keptBackupIsWholeOrNothing()
{
    // The backup kept before a repair that lost rows is what the person is told to
    // copy back: under its dated name it is whole, or it is not there. One that does
    // not open (left by an earlier version) is said at the start and left as it is.
    QFETCH(bool, killed);
    makeDatabase(dbPath(), QStringLiteral("current"));
    fillUnits(dbPath(), 3);
    // Shared with the shop's group, the backup not: the kept copy is as open as the
    // database, for it holds its rows.
    QVERIFY(::chmod(QFile::encodeName(dbPath()).constData(), 0660) == 0);
    QString err;
    QVERIFY2(BackupDatabase(err, true), qPrintable(err));
    QVERIFY(::chmod(QFile::encodeName(bkpPath()).constData(), 0644) == 0);
    TestDatabase::damageTablePage(dbPath(), QStringLiteral("JM"));
    const QByteArray damaged = bytesOf(dbPath());
    const QString kept = bkpPath() + QStringLiteral(".before-repair-") +
                         QDate::currentDate().toString(u"yyyy-MM-dd");
    const QByteArray cutShort = bytesOf(bkpPath()).left(5000);
    auto& p = ScriptedPrompter::current();
    if (killed) {
        OtherProcess repair;
        QVERIFY(!repair.start(
            [] {
                SetKeepingHook([](const QString&) { ::raise(SIGKILL); });
                QString said;
                RepairDatabase(said);
                return true;
            },
            false));
        QVERIFY(!QFileInfo::exists(kept));
        QCOMPARE(bytesOf(dbPath()), damaged);
        QVERIFY(
            !QDir(programFolder())
                 .entryList({QStringLiteral(".Vamoris.bkp.dorvanel-*")}, QDir::Files | QDir::Hidden)
                 .isEmpty());
    } else {
        writeBytes(kept, cutShort);
        p.expectMessage(MsgResult::Ok, LoadResStringEx(1036, {{QStringLiteral("%1"), kept}}));
    }

    // The next start repairs again and keeps the backup whole.
    p.expectMessage(MsgResult::Ok, LoadResStringEx(1016));
    p.expectMessage(MsgResult::No, LoadResStringEx(1011));
    QVERIFY2(CheckDatabase(err), qPrintable(err));
    QVERIFY2(p.done(), qPrintable(p.pending()));
    const QString keptNow = killed ? kept : kept + QStringLiteral("-2");
    QVERIFY2(p.messages().last().contains(LoadResStringEx(1099, {{QStringLiteral("%1"), keptNow}})),
             qPrintable(p.messages().last()));
    QCOMPARE(countOf(keptNow, QStringLiteral("SELECT count(*) FROM JM")), 4);
    QCOMPARE(int(modeOfFile(keptNow)), 0660);
    if (!killed)
        QCOMPARE(bytesOf(kept), cutShort);
    QVERIFY(QDir(programFolder())
                .entryList({QStringLiteral(".Vamoris.*.dorvanel-*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
}

void TestFileUpkeep::noDatabaseFileAtTheDatabasesNameIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("routine"); // the start-up check, the restore
    for (const char* kind : {"fifo", "socket", "folder", "dangling link"}) {
        QTest::addRow("%s, start", kind) << QString::fromLatin1(kind) << "check";
        QTest::addRow("%s, restore", kind) << QString::fromLatin1(kind) << "restore";
    }
}

void TestFileUpkeep::noDatabaseFileAtTheDatabasesNameIsNamed()
{
    // What stands at the database's name and is no database is named: no dialog, no
    // backup offered, and it is never replaced by the backup.
    QFETCH(QString, kind);
    QFETCH(QString, routine);
    makeBackup(QStringLiteral("backup"));
    const QByteArray bkpBytes = bytesOf(bkpPath());
    const QString nowhere = programFile(QStringLiteral("moved/Vamoris.mdb"));
    if (kind == QStringLiteral("dangling link"))
        QVERIFY(QFile::link(nowhere, dbPath()));
    else
        QVERIFY(NoFile::make(kind, dbPath()));
    const auto removeIt = qScopeGuard([] {
        QDir(dbPath()).removeRecursively();
        QFile::remove(dbPath());
    });
    const unsigned type = Files::typeAt(dbPath());

    QString err;
    const bool ok =
        routine == QStringLiteral("check") ? CheckDatabase(err) : RestoreBackupDatabase(err);
    QVERIFY2(!ok, qPrintable(err));
    QVERIFY2(err.startsWith(LoadResStringEx(routine == QStringLiteral("check") ? 1017 : 1037) +
                            kCrLf + QLatin1Char('[')),
             qPrintable(err));
    QVERIFY2(err.contains(QDir::toNativeSeparators(dbPath()) + QStringLiteral(" is ")),
             qPrintable(err));
    if (kind == QStringLiteral("dangling link"))
        QVERIFY2(err.contains(QDir::toNativeSeparators(nowhere)), qPrintable(err));
    QCOMPARE(Files::typeAt(dbPath()), type);
    QCOMPARE(bytesOf(bkpPath()), bkpBytes);
}

namespace {

using namespace Qt::StringLiterals;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

/// The files a routine keeps in the program folder: the damaged database, the backup
/// kept before a repair, the database or the backup a beaten rename replaced.
QStringList keptFiles()
{
    const QDir folder(programFolder());
    QStringList kept;
    for (const QString& name : folder.entryList({QStringLiteral("Vamoris.mdb.damaged-*"),
                                                 QStringLiteral("Vamoris.bkp.before-repair-*"),
                                                 QStringLiteral("Vamoris.*.replaced-*")},
                                                QDir::Files))
        kept << folder.filePath(name);
    return kept;
}

/// While it lives, every write of the engine fails as on a full disk (ENOSPC): the
/// engine's own file layer, whose system calls may be replaced.
class EngineDiskFull
{
public:
    EngineDiskFull()
    {
        for (const auto& [name, full] : kCalls) {
            if (m_vfs->xGetSystemCall(m_vfs, name))
                m_vfs->xSetSystemCall(m_vfs, name, full);
        }
    }
    ~EngineDiskFull()
    {
        for (const auto& call : kCalls)
            m_vfs->xSetSystemCall(m_vfs, call.first, nullptr);
    }
    EngineDiskFull(const EngineDiskFull&) = delete;
    EngineDiskFull& operator=(const EngineDiskFull&) = delete;

private:
    static ssize_t write(int, const void*, size_t)
    {
        errno = ENOSPC;
        return -1;
    }
    static ssize_t pwrite(int, const void*, size_t, off_t)
    {
        errno = ENOSPC;
        return -1;
    }
    static ssize_t pwrite64(int, const void*, size_t, off64_t)
    {
        errno = ENOSPC;
        return -1;
    }
    static inline const std::pair<const char*, sqlite3_syscall_ptr> kCalls[] = {
        {"write", reinterpret_cast<sqlite3_syscall_ptr>(&write)},
        {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&pwrite)},
        {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&pwrite64)}};

    sqlite3_vfs* m_vfs = sqlite3_vfs_find("unix");
};

/// While it lives, the disk has room for `room` bytes more, counted in blocks of 4 KiB
/// as a file system counts them: a write of the engine or of the program's own file code
/// that would make a file take more blocks than are left fails as on a full disk
/// (ENOSPC) and writes nothing, and what the engine removes or shortens gives its
/// blocks back.
class DiskRoom
{
public:
    explicit DiskRoom(qint64 room)
    {
        s_blocksLeft = room / kBlock;
        for (const auto& [name, call] : kCalls) {
            if (m_vfs->xGetSystemCall(m_vfs, name))
                m_vfs->xSetSystemCall(m_vfs, name, call);
        }
        Files::Faults::writeThrough(
            [](int fd, const char* data, size_t size) { return write(fd, data, size); });
    }
    ~DiskRoom()
    {
        Files::Faults::writeThrough({});
        for (const auto& call : kCalls)
            m_vfs->xSetSystemCall(m_vfs, call.first, nullptr);
    }
    DiskRoom(const DiskRoom&) = delete;
    DiskRoom& operator=(const DiskRoom&) = delete;

private:
    static constexpr qint64 kBlock = 4096;

    static qint64 blocks(qint64 bytes) { return (bytes + kBlock - 1) / kBlock; }
    /// Takes the blocks that size bytes written at offset at take in the file open at
    /// fd; false (errno ENOSPC) when there are not that many left.
    static bool take(int fd, qint64 at, size_t size)
    {
        struct stat st = {};
        if (at < 0 || ::fstat(fd, &st) != 0)
            return true;
        const qint64 more = blocks(at + qint64(size)) - blocks(st.st_size);
        if (more <= 0)
            return true;
        if (more > s_blocksLeft) {
            errno = ENOSPC;
            return false;
        }
        s_blocksLeft -= more;
        return true;
    }
    static ssize_t write(int fd, const void* data, size_t size)
    {
        struct stat st = {};
        const qint64 at = (::fcntl(fd, F_GETFL) & O_APPEND) && ::fstat(fd, &st) == 0
                              ? qint64(st.st_size)
                              : qint64(::lseek(fd, 0, SEEK_CUR));
        return take(fd, at, size) ? ::write(fd, data, size) : -1;
    }
    static ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
    {
        return take(fd, at, size) ? ::pwrite(fd, data, size, at) : -1;
    }
    static ssize_t pwrite64(int fd, const void* data, size_t size, off64_t at)
    {
        return take(fd, at, size) ? ::pwrite64(fd, data, size, at) : -1;
    }
    static int ftruncate(int fd, off_t size)
    {
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && size < st.st_size)
            s_blocksLeft += blocks(st.st_size) - blocks(size);
        return ::ftruncate(fd, size);
    }
    static int unlink(const char* path)
    {
        struct stat st = {};
        if (::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
            s_blocksLeft += blocks(st.st_size);
        return ::unlink(path);
    }
    static inline const std::pair<const char*, sqlite3_syscall_ptr> kCalls[] = {
        {"write", reinterpret_cast<sqlite3_syscall_ptr>(&DiskRoom::write)},
        {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&DiskRoom::pwrite)},
        {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&DiskRoom::pwrite64)},
        {"ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(&DiskRoom::ftruncate)},
        {"unlink", reinterpret_cast<sqlite3_syscall_ptr>(&DiskRoom::unlink)}};
    static inline qint64 s_blocksLeft = 0;

    sqlite3_vfs* m_vfs = sqlite3_vfs_find("unix");
};

} // namespace

void TestFileUpkeep::exchangeBeforeTheRenameIsSaid_data()
{
    QTest::addColumn<QString>("routine"); // backup, restore, compact, repair (of a damaged file)
    for (const char* routine : {"backup", "restore", "compact", "repair"})
        QTest::newRow(routine) << QString::fromLatin1(routine);
}

void TestFileUpkeep::exchangeBeforeTheRenameIsSaid()
{
    // Another member of the shop's group exchanges the copy's name with her own database
    // in one step, in the instant between the routine's last check and its rename: the
    // rename puts her file in place. The routine never says it is done: it names what
    // stands there now and whose it is, where its own copy went, and what it kept: the
    // file the rename took the name from is one of them.
    QFETCH(QString, routine);
    const bool backup = routine == QStringLiteral("backup");
    const bool restore = routine == QStringLiteral("restore");
    const bool damaged = routine == QStringLiteral("repair");
    makeDatabaseAndBackup();
    // Work done since the backup, which only the database holds.
    const QString added = QStringLiteral("SELECT count(*) FROM Customers WHERE Surname = 'Novak'");
    {
        Database db = Database::open(dbPath(), SettingsStore::databasePassword());
        db.execute(QStringLiteral("INSERT INTO Customers (Surname) VALUES ('Novak')"));
    }
    if (damaged) {
        fillUnits(dbPath(), 2000);
        damageMiddlePage(dbPath());
    }
    const QString hers = programFile(QStringLiteral("hers.mdb"));
    makeDatabase(hers, QStringLiteral("hers"));
    QFile::remove(hers + QStringLiteral(".lck"));
    const QString target = backup ? bkpPath() : dbPath();
    const QByteArray dbBytes = bytesOf(dbPath());
    const QByteArray bkpBytes = bytesOf(bkpPath());

    QString copy;
    SetRenameGapHook([&] {
        const QDir folder(programFolder());
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            const QString path = folder.filePath(name);
            if (backup ? isBackupCopy(path) : isBesideCopy(path))
                copy = path;
        }
        QVERIFY(!copy.isEmpty());
        QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(hers).constData(), AT_FDCWD,
                             QFile::encodeName(copy).constData(), RENAME_EXCHANGE),
                 0);
    });
    QString err;
    const bool ok = backup    ? BackupDatabase(err, true)
                    : restore ? RestoreBackupDatabase(err)
                              : RepairDatabase(err);
    SetRenameGapHook({});
    QVERIFY(!copy.isEmpty());
    QVERIFY2(!ok, qPrintable(err));
    const QString heading = LoadResStringEx(backup ? 1004 : restore ? 1037 : 1027);
    const QString standing = LoadResStringEx(1020, {{QStringLiteral("%3"), shown(copy)},
                                                    {QStringLiteral("%2"), QFileInfo(hers).owner()},
                                                    {QStringLiteral("%1"), shown(target)}});
    const QString copyFound = LoadResStringEx(1022, {{QStringLiteral("%1"), shown(hers)}});
    QVERIFY2(
        err.startsWith(heading + kCrLf + QStringLiteral("[58] ") + standing + kCrLf + copyFound),
        qPrintable(err));
    // On disk as said: her file in the routine's place, the routine's own copy under her
    // file's old name.
    QCOMPARE(markerOf(target), QStringLiteral("hers"));
    QCOMPARE(markerOf(hers), restore ? QStringLiteral("backup") : QStringLiteral("current"));
    QVERIFY(!QFileInfo::exists(copy));
    if (backup)
        QCOMPARE(bytesOf(dbPath()), dbBytes);
    else
        QCOMPARE(bytesOf(bkpPath()), bkpBytes);
    if (restore)
        QVERIFY2(err.contains(LoadResStringEx(1052, {{QStringLiteral("%1"), shown(bkpPath())}})),
                 qPrintable(err));
    // What the routine kept stays, and the message names it: the damaged database the
    // repair kept; the database the restore's rename replaced, with the work done since
    // the backup; the backup the backup's rename replaced.
    const QString date = QDate::currentDate().toString(u"yyyy-MM-dd");
    const QString replacedDb = programFile(QStringLiteral("Vamoris.mdb.replaced-") + date);
    const QString replacedBkp = programFile(QStringLiteral("Vamoris.bkp.replaced-") + date);
    const QStringList kept = keptFiles();
    QCOMPARE(kept.isEmpty(), routine == QStringLiteral("compact"));
    for (const QString& file : kept)
        QVERIFY2(err.contains(shown(file)), qPrintable(err));
    if (damaged)
        QCOMPARE(bytesOf(keptPath(dbPath())), dbBytes);
    if (restore) {
        QCOMPARE(kept, QStringList{replacedDb});
        QVERIFY2(err.contains(LoadResStringEx(1064, {{QStringLiteral("%1"), shown(dbPath())},
                                                     {QStringLiteral("%2"), shown(replacedDb)}})),
                 qPrintable(err));
        QCOMPARE(markerOf(replacedDb), QStringLiteral("current"));
        QCOMPARE(countOf(replacedDb, added), 1);
    }
    if (backup) {
        QCOMPARE(kept, QStringList{replacedBkp});
        QVERIFY2(err.contains(LoadResStringEx(1065, {{QStringLiteral("%1"), shown(bkpPath())},
                                                     {QStringLiteral("%2"), shown(replacedBkp)}})),
                 qPrintable(err));
        QCOMPARE(bytesOf(replacedBkp), bkpBytes);
    }
    QVERIFY(!QFileInfo::exists(tmpPath()));
}

void TestFileUpkeep::copyExchangedBeforeTheEngineWritesIsSaid_data()
{
    QTest::addColumn<QString>("routine"); // compact, repair (of a damaged file), restore
    QTest::addColumn<bool>("held");       // else once written, before the engine opens it
    QTest::addColumn<bool>("empty");      // her file is empty, else a database of hers
    QTest::newRow("compact, once written, her database") << u"compact"_s << false << false;
    QTest::newRow("compact, once written, her empty file") << u"compact"_s << false << true;
    QTest::newRow("repair, once written, her database") << u"repair"_s << false << false;
    QTest::newRow("compact, once the engine holds it") << u"compact"_s << true << false;
    QTest::newRow("repair, once the engine holds it") << u"repair"_s << true << false;
    QTest::newRow("restore, once the engine holds it") << u"restore"_s << true << false;
}

void TestFileUpkeep::copyExchangedBeforeTheEngineWritesIsSaid()
{
    // Another member of the shop's group exchanges the name of the copy the routine wrote
    // with her own file, in one step, before the engine writes into the copy: nothing is
    // ever written into her file, and the routine says that the copy was exchanged and
    // where its own copy stands now, never an engine's error about her file or about the
    // database. Nothing is replaced.
    QFETCH(QString, routine);
    QFETCH(bool, held);
    QFETCH(bool, empty);
    const bool restore = routine == u"restore";
    makeDatabaseAndBackup();
    if (routine == u"repair") {
        fillUnits(dbPath(), 2000);
        damageMiddlePage(dbPath());
    }
    const QString hers = programFile(u"hers.mdb"_s);
    if (empty) {
        writeBytes(hers, {});
    } else {
        makeDatabase(hers, u"hers"_s);
        QFile::remove(hers + u".lck"_s);
    }
    const QByteArray hersBytes = bytesOf(hers);
    const QByteArray dbBytes = bytesOf(dbPath());
    const QByteArray bkpBytes = bytesOf(bkpPath());

    QString copy;
    const auto exchange = [&](const QString& written) {
        if (!copy.isEmpty() || !isBesideCopy(written))
            return;
        copy = written;
        QCOMPARE(::renameat2(AT_FDCWD, QFile::encodeName(hers).constData(), AT_FDCWD,
                             QFile::encodeName(copy).constData(), RENAME_EXCHANGE),
                 0);
    };
    if (held)
        SetCopyHeldHook(exchange);
    else
        SetCopyWrittenHook(exchange);
    QString err;
    const bool ok = restore ? RestoreBackupDatabase(err) : RepairDatabase(err);
    SetCopyHeldHook({});
    SetCopyWrittenHook({});
    QVERIFY(!copy.isEmpty());
    QVERIFY2(!ok, qPrintable(err));
    // Her file, under the copy's name now, is as she left it.
    QCOMPARE(bytesOf(copy), hersBytes);
    const QString said = LoadResStringEx(restore ? 1037 : 1027) + kCrLf + u"[58] "_s +
                         LoadResStringEx(restore ? 1097 : 1038, {{u"%1"_s, shown(copy)}}) + kCrLf +
                         LoadResStringEx(1022, {{u"%1"_s, shown(hers)}});
    QVERIFY2(err.startsWith(said), qPrintable(err));
    // Nothing was replaced or kept.
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(bytesOf(bkpPath()), bkpBytes);
    QVERIFY(keptFiles().isEmpty());
    QVERIFY(!QFileInfo::exists(tmpPath()));
}

void TestFileUpkeep::repairNeverMakesItsRemovedCopyAgain_data()
{
    QTest::addColumn<bool>("damaged"); // else a compact
    QTest::newRow("compact") << false;
    QTest::newRow("repair of a damaged file") << true;
}

void TestFileUpkeep::repairNeverMakesItsRemovedCopyAgain()
{
    // Another program removes the repair's new file once it is made and before the
    // engine opens it to write the database into it: the engine never makes a file of
    // that name again (it would have the engine's own permissions, not the database's).
    QFETCH(bool, damaged);
    makeDatabaseAndBackup();
    if (damaged) {
        fillUnits(dbPath(), 2000);
        damageMiddlePage(dbPath());
    }
    const QByteArray dbBytes = bytesOf(dbPath());
    QString removed;
    SetCopyWrittenHook([&](const QString& copy) {
        if (!removed.isEmpty() || !isBesideCopy(copy))
            return;
        removed = copy;
        QVERIFY(QFile::remove(copy));
    });
    QString err;
    const bool ok = RepairDatabase(err);
    SetCopyWrittenHook({});
    QVERIFY(!removed.isEmpty());
    QVERIFY2(!ok, qPrintable(err));
    QVERIFY(!QFileInfo::exists(removed));
    QVERIFY2(err.startsWith(LoadResStringEx(1027) + kCrLf + QStringLiteral("[3024] ")),
             qPrintable(err));
    QVERIFY2(err.contains(removed), qPrintable(err));
    QCOMPARE(bytesOf(dbPath()), dbBytes);
    QVERIFY(keptFiles().isEmpty());
}

void TestFileUpkeep::failuresSayWhatIsOnDisk_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause"); // how the line below the heading begins
    QTest::addColumn<int>("reason");    // the plain reason's text id, 0 for none

    QTest::newRow("restore, full disk") << u"restore"_s << u"full disk"_s << u"[61] "_s << 1054;
    QTest::newRow("restore, database held by another program")
        << u"restore"_s << u"held"_s << u"[5] "_s << 1055;
    QTest::newRow("restore, FIFO at the database") << u"restore"_s << u"fifo"_s << u"[75] "_s << 0;
    QTest::newRow("restore, backup does not open")
        << u"restore"_s << u"damaged backup"_s << u"[26] "_s << 0;
    QTest::newRow("restore, link to nothing at the backup")
        << u"restore"_s << u"dangling link"_s << u"[53] "_s << 0;
    QTest::newRow("repair, full disk") << u"repair"_s << u"full disk"_s << u"[13] "_s << 1054;
    // Room for the new file's schema, not for its rows: the engine's write fails in the
    // middle of the copy of the rows, which its commit then no longer finds.
    QTest::newRow("repair of a damaged file, 28 KiB free")
        << u"repair"_s << u"damaged, little room"_s << u"[13] "_s << 1054;
    QTest::newRow("compact, 28 KiB free") << u"compact"_s << u"little room"_s << u"[13] "_s << 1054;
    QTest::newRow("backup, 28 KiB free") << u"backup"_s << u"little room"_s << u"[61] "_s << 1054;
}

void TestFileUpkeep::failuresSayWhatIsOnDisk()
{
    // A restore, a repair, a compact or a backup that fails for a reason one can expect
    // says it in plain words below its heading and the system's line, and says that the
    // files are as they were, which they are.
    QFETCH(QString, routine);
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    QFETCH(int, reason);
    const bool restore = routine == u"restore";
    const bool backup = routine == u"backup";
    makeDatabaseAndBackup();
    fillUnits(dbPath(), 300);
    if (fault == u"damaged, little room")
        damageMiddlePage(dbPath());
    const QString nowhere = programFile(u"stick/Vamoris.bkp"_s);
    if (fault == u"fifo") {
        QFile::remove(dbPath());
        QVERIFY(NoFile::make(fault, dbPath()));
    } else if (fault == u"damaged backup") {
        writeBytes(bkpPath(), garbage());
    } else if (fault == u"dangling link") {
        QFile::remove(bkpPath());
        QVERIFY(QFile::link(nowhere, bkpPath()));
    }
    const bool fifo = fault == u"fifo";
    const QByteArray dbBytes = fifo ? QByteArray() : bytesOf(dbPath());
    const QByteArray bkpBytes = bytesOf(bkpPath());
    RawWriter writer;
    ShortBusyTimeout shortWait;
    if (fault == u"held")
        QVERIFY(writer.start(dbPath(), RawWriter::Holding));
    // A full disk: the copy of the backup cannot be written, nor can the engine write
    // the repair's new database.
    std::optional<EngineDiskFull> engineFull;
    if (fault == u"full disk" && restore)
        Files::Faults::failWriteAfter(0, ENOSPC);
    if (fault == u"full disk" && !restore)
        engineFull.emplace();
    std::optional<DiskRoom> littleRoom;
    if (fault.endsWith(u"little room"))
        littleRoom.emplace(28 * 1024);

    QString err;
    const bool ok = restore                 ? RestoreBackupDatabase(err)
                    : backup                ? BackupDatabase(err, true)
                    : routine == u"compact" ? RepairOfferingBackup(err) != DamageRemedy::Failed
                                            : RepairDatabase(err);
    engineFull.reset();
    littleRoom.reset();
    Files::Faults::failWriteAfter(-1, 0);
    writer.stop();
    QVERIFY2(!ok, qPrintable(err));

    const QStringList lines = err.split(kCrLf);
    if (fault == u"dangling link") {
        QCOMPARE(err, LoadResStringEx(1035, {{u"%1"_s, bkpPath()}}) + kCrLf + cause +
                          LoadResStringEx(
                              1057, {{u"%2"_s, shown(nowhere)}, {u"%1"_s, shown(bkpPath())}}));
    } else {
        QString state =
            restore || backup
                ? LoadResStringEx(1053, {{u"%2"_s, shown(bkpPath())}, {u"%1"_s, shown(dbPath())}})
                : LoadResStringEx(1056, {{u"%1"_s, shown(dbPath())}});
        if (reason != 0)
            state = LoadResStringEx(reason) + u' ' + state;
        QCOMPARE(lines.first(), LoadResStringEx(restore ? 1037 : backup ? 1004 : 1027));
        QVERIFY2(lines.value(1).startsWith(cause), qPrintable(err));
        QCOMPARE(lines.last(), state);
    }
    if (fifo)
        QVERIFY(S_ISFIFO(Files::typeAt(dbPath())));
    else
        QCOMPARE(bytesOf(dbPath()), dbBytes);
    QCOMPARE(bytesOf(bkpPath()), bkpBytes);
    QVERIFY(keptFiles().isEmpty());
    if (fifo)
        QFile::remove(dbPath());
}

DORVANEL_TEST_MAIN(TestFileUpkeep)
#include "tst_fileupkeep.moc"
