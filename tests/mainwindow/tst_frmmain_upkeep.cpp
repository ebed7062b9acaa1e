// The main window's upkeep of the database file: the compact command of the utilities
// menu on a damaged file, driven through its menu entry.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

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
};

DORVANEL_TEST_MAIN(TestFrmMainUpkeep)
#include "tst_frmmain_upkeep.moc"
