// The main window's upkeep of the database file: the compact command of the utilities
// menu on a damaged file, driven through its menu entry.

#include "files/FileFaults.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/Database.h"
#include "files/CheckedFile.h"
#include "mainwindow/frmMain.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "upkeep/UpkeepTestHooks.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString S = QStringLiteral("Settings");

/// Fills a table of its own with rows enough to make it most of the file, then
/// overwrites the page in the middle of the file, one of that table's.
void damageScratchRows(const QString& path)
{
    {
        Database db = Database::open(path, TestDatabase::password());
        db.execute(QStringLiteral("CREATE TABLE Scratch (x TEXT)"));
        db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                  "WHERE i < 3000) INSERT INTO Scratch SELECT hex(randomblob(200)) "
                                  "FROM n"));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    QByteArray junk(4096, Qt::Uninitialized);
    for (char& c : junk)
        c = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(f.seek((pages / 2) * 4096));
    QCOMPARE(f.write(junk), qint64(junk.size()));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int countOf(const QString& path, const QString& sql)
{
    Database db = Database::open(path, TestDatabase::password());
    return db.scalar(sql).toInt();
}

} // namespace

class TestFrmMainUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        TestDatabase::createFixtureInProgramFolder();
        SettingsStore::write(S, QStringLiteral("DatabasePath"),
                             programFile(QStringLiteral("Vamoris.mdb")));
        SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("False"));
    }
    void cleanup()
    {
        QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
                 qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
    }

    void compactOfDamagedFileSaysWhatItLost()
    {
        const QString db = programFile(QStringLiteral("Vamoris.mdb"));
        const QString kept =
            db + QStringLiteral(".damaged-") + QDate::currentDate().toString(u"yyyy-MM-dd");
        QFile::remove(kept);
        damageScratchRows(db);
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok, QStringLiteral("Table Scratch: "));

        auto* compact = w->findChild<QAction*>(QStringLiteral("mnuUtilities_4"));
        QVERIFY(compact);
        QVERIFY(compact->isEnabled());
        compact->trigger();

        QVERIFY2(p.done(), qPrintable(p.pending()));
        const QString shown = p.messages().last();
        // The repair's own text: the rows lost and the name of the kept original.
        QVERIFY2(shown.contains(QStringLiteral("[11] Table Scratch: ")), qPrintable(shown));
        QVERIFY2(shown.contains(LoadResStringEx(1010, {{QStringLiteral("%1"), kept}})),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("multiuser")), qPrintable(shown));
        QVERIFY(QFile::exists(kept));
        // The window carries on with the salvaged file.
        QVERIFY(!w->unloaded());
        QVERIFY(!p.waitCursor());
        w->close();
    }

    void compactThatLosesRowsOffersTheBackupAndKeepsIt()
    {
        // The backup holds the three services; the services' page is overwritten while
        // the window runs. The compact says the database was repaired, what it lost and
        // where the backup that holds it is kept, and offers that backup; declined, the
        // backup at exit leaves the kept one as it was.
        const QString db = programFile(QStringLiteral("Vamoris.mdb"));
        const QString bkp = programFile(QStringLiteral("Vamoris.bkp"));
        const QString kept =
            bkp + QStringLiteral(".before-repair-") + QDate::currentDate().toString(u"yyyy-MM-dd");
        QFile::remove(kept);
        QString err;
        QVERIFY2(BackupDatabase(err, true), qPrintable(err));
        SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("True"));
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        TestDatabase::damageTablePage(db, QStringLiteral("Services"));
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::No, LoadResStringEx(1011));

        auto* compact = w->findChild<QAction*>(QStringLiteral("mnuUtilities_4"));
        QVERIFY(compact);
        compact->trigger();

        QVERIFY2(p.done(), qPrintable(p.pending()));
        const auto shown = p.exchanges(ScriptedPrompter::Kind::Message);
        QCOMPARE(shown.size(), 1);
        const QString offer = shown.last().text;
        QCOMPARE(shown.last().buttons, MsgButtons::YesNo);
        QVERIFY2(
            offer.startsWith(LoadResStringEx(1011) + QStringLiteral("\n[11] Table Services: ")),
            qPrintable(offer));
        QVERIFY2(offer.contains(LoadResStringEx(1099, {{QStringLiteral("%1"), kept}})),
                 qPrintable(offer));
        QVERIFY2(offer.contains(QDir::toNativeSeparators(bkp)), qPrintable(offer));
        QVERIFY2(!offer.contains(QStringLiteral("Unexpected")), qPrintable(offer));
        QVERIFY(!w->unloaded());
        w->close();
        QVERIFY(w->unloaded());

        const QString services = QStringLiteral("SELECT count(*) FROM Services");
        QCOMPARE(countOf(bkp, services), 0);
        QCOMPARE(countOf(kept, services), 3);
    }

    // The upkeep's paths through the window, each with what it says and what is then on
    // disk. damage: "garbage" (the file before the window opens), "page" (the services'
    // page while it runs) or ""; action: what the person does; unsynced: the folder
    // cannot be synced once the routine's copy has its name; script: the messages in
    // order, "<answer>:<text shown>" ({db}, {bkp} and {kept} stand for the paths);
    // kept: the damaged database is kept beside it; sound: the database passes the
    // full check afterwards. The backup always stays as it was.
    void upkeepPathsSayWhatIsOnDisk_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("unsynced");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("sound");

        const auto said = [](const QString& answer, int id,
                             std::initializer_list<Placeholder> pairs = {}) {
            return answer + u':' + LoadResStringEx(id, pairs);
        };
        // Nothing lost, only the folder: said as it is, and no backup offered.
        QTest::newRow("sync failure after a lossless compact")
            << QString() << "compact" << true << QStringList{said(u"ok"_s, 1030)} << false << true;
        // The restore says that the damaged database it replaced was kept, and where.
        QTest::newRow("restore with a kept damaged file")
            << "garbage"
            << "open" << true
            << QStringList{said(u"ok"_s, 1049), u"yes:Repair database failed"_s,
                           said(u"ok"_s, 1031, {{u"%1"_s, u"{kept}"_s}})}
            << true << true;
        // Damaged while the window ran: no backup over the last one, said as it is.
        QTest::newRow("backup of a file damaged in the session")
            << "page"
            << "close" << false
            << QStringList{u"ok:Application has failed to create backup database:\r\n\r\n"_s +
                           LoadResStringEx(1033, {{u"%2"_s, u"{bkp}"_s}, {u"%1"_s, u"{db}"_s}})}
            << false << false;
        // The restart runs the start's check: the damage is repaired, not read.
        QTest::newRow("restart on a damaged file")
            << "page"
            << "restart" << false << QStringList{said(u"ok"_s, 1049), said(u"no"_s, 1011)} << true
            << true;
    }
    void upkeepPathsSayWhatIsOnDisk()
    {
        QFETCH(QString, damage);
        QFETCH(QString, action);
        QFETCH(bool, unsynced);
        QFETCH(QStringList, script);
        QFETCH(bool, kept);
        QFETCH(bool, sound);
        const QString db = programFile(u"Vamoris.mdb"_s);
        const QString bkp = programFile(u"Vamoris.bkp"_s);
        const QString keptFile = db + u".damaged-"_s + QDate::currentDate().toString(u"yyyy-MM-dd");
        QFile::remove(keptFile);
        QString err;
        QVERIFY2(BackupDatabase(err, true), qPrintable(err));
        const QByteArray bkpBytes = bytesOf(bkp);
        SettingsStore::write(S, u"AlwaysCreateBackupDB"_s,
                             action == u"close" ? u"True"_s : u"False"_s);
        if (damage == u"garbage") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(64 * 1024, 'x'));
        }
        if (unsynced)
            SetBeforeRenameHook([] { Files::Faults::failFolderSync(EIO); });
        auto& p = ScriptedPrompter::current();
        for (QString step : script) {
            step.replace(u"{db}"_s, QDir::toNativeSeparators(db))
                .replace(u"{bkp}"_s, QDir::toNativeSeparators(bkp))
                .replace(u"{kept}"_s, keptFile);
            const QString answer = step.section(u':', 0, 0);
            p.expectMessage(answer == u"yes"  ? MsgResult::Yes
                            : answer == u"no" ? MsgResult::No
                                              : MsgResult::Ok,
                            step.section(u':', 1));
        }
        ShowTipsAtStartup = false;
        auto w = std::make_unique<frmMain>();
        w->Display();
        if (damage == u"page")
            TestDatabase::damageTablePage(db, u"Services"_s);
        if (action == u"compact")
            w->findChild<QAction*>(u"mnuUtilities_4"_s)->trigger();
        else if (action == u"restart")
            w->findChild<QAction*>(u"mnuUtilities_3"_s)->trigger();
        const bool ranOn = !w->unloaded();
        w->close();
        SetBeforeRenameHook({});
        Files::Faults::failFolderSync(0);

        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY(ranOn);
        const QStringList shown = p.messages();
        if (unsynced)
            QVERIFY2(shown.last().endsWith(Files::folderNotSynced(programFolder(), EIO)),
                     qPrintable(shown.last()));
        // Only a repair that lost rows offers the backup.
        QCOMPARE(shown.last().contains(LoadResStringEx(1012)), action == u"restart");
        QCOMPARE(bytesOf(bkp), bkpBytes);
        QCOMPARE(QFile::exists(keptFile), kept);
        Database check = Database::open(db, TestDatabase::password());
        try {
            QCOMPARE(check.integrityCheck() == u"ok", sound);
        } catch (const DbException&) {
            QVERIFY(!sound);
        }
    }
};

DORVANEL_TEST_MAIN(TestFrmMainUpkeep)
#include "tst_frmmain_upkeep.moc"
