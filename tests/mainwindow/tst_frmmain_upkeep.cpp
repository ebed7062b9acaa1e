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
};

DORVANEL_TEST_MAIN(TestFrmMainUpkeep)
#include "tst_frmmain_upkeep.moc"
