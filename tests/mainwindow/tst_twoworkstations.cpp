// Two workstations on one database file: this test's main window and another
// workstation's, in a process of its own (other_workstation.cpp), as in a shop where
// two computers open the file on a shared folder.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "data/Database.h"
#include "mainwindow/frmMain.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"
#include "widgets/RecordPicker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <memory>

using TestDatabase::OtherConnection;

namespace {

const QString S = QStringLiteral("Settings");

/// The other workstation's program. Every wait has a deadline; the process is killed
/// when the test ends early.
class OtherWorkstation
{
public:
    ~OtherWorkstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own settings store; the same program folder and so the same database.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), TestDatabase::newFolder());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(OTHER_WORKSTATION), QStringList{});
    }

    /// The rest of the next line that starts with word; "" when none came in time
    /// (then failure says why).
    QString expect(const QString& word, QString& failure, int ms = 8000)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(word + QLatin1Char(' ')) || line == word)
                    return line.mid(word.size() + 1);
                failure += line + QLatin1Char('\n');
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                failure += QStringLiteral("no %1 from the other workstation (%2)")
                               .arg(word, m_process.errorString());
                return {};
            }
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }

    void send(const QByteArray& command) { m_process.write(command + '\n'); }

    bool finished(int ms = 5000)
    {
        return m_process.waitForFinished(ms) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

void type(frmMain& w, int box, const QString& text)
{
    auto* e = TestWidgets::child<QLineEdit>(&w, QStringLiteral("Text1_%1").arg(box));
    e->setFocus();
    TestWidgets::retype(e, text);
}

QStringList entries(const RecordPicker* picker)
{
    QStringList out;
    for (int i = 0; i < picker->count(); ++i)
        out << picker->itemText(i);
    return out;
}

/// The per-instance queries that a connection sees, with their SQL.
QStringList instanceQueries(::Database& db)
{
    QStringList out;
    for (const QString& name : db.queryDefNames())
        if (name.startsWith(QLatin1String("QD")))
            out << name + QLatin1Char('=') + db.queryDefSql(name);
    out.sort();
    return out;
}

} // namespace

class TestTwoWorkstations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachSeesTheOthersRowsNeverItsQueries();
};

void TestTwoWorkstations::init()
{
    ScriptedPrompter::current().reset();
    TestDatabase::createFixtureInProgramFolder();
    QFile::remove(programFile(QStringLiteral("Vamoris.bkp")));
    TestWidgets::clearSettings();
    SettingsStore::write(S, QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    SettingsStore::write(S, QStringLiteral("AlwaysCreateBackupDB"), QStringLiteral("True"));
    ShowTipsAtStartup = false;
}

void TestTwoWorkstations::cleanup()
{
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestTwoWorkstations::eachSeesTheOthersRowsNeverItsQueries()
{
    auto& p = ScriptedPrompter::current();
    auto w = std::make_unique<frmMain>();
    w->Display();
    QVERIFY(!w->unloaded());
    ::Database& db = w->data(0)->Database();
    QVERIFY(!db.othersConnected());
    const QString n = QString::number(w->queryDefIndex());

    OtherWorkstation other;
    other.start();
    QString failure;
    const QStringList ready = other.expect(QStringLiteral("READY"), failure).split(u' ');
    QVERIFY2(ready.size() == 3, qPrintable(failure));
    const QString otherN = ready[0];
    QCOMPARE(ready[2], QStringLiteral("1")); // the other sees this window connected

    // Its presence shows here, and its narrowed customers query does not: this
    // window's queries are still the whole tables, and the file holds none of them.
    QVERIFY(db.othersConnected());
    QCOMPARE(instanceQueries(db),
             (QStringList{QStringLiteral("QDComputers%1=SELECT * FROM Computers").arg(n),
                          QStringLiteral("QDCustomers%1=SELECT * FROM Customers").arg(n),
                          QStringLiteral("QDServices%1=SELECT * FROM Services").arg(n)}));
    {
        OtherConnection file(databasePath(), TestDatabase::password());
        QCOMPARE(
            file.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'QD%'")),
            QStringLiteral("0"));
    }

    // This window saves a customer while the other workstation holds the file open:
    // nothing the other keeps open may block the write.
    w->EnterAddNewMode();
    type(*w, 0, QStringLiteral("Novak"));
    type(*w, 1, QStringLiteral("Ivan"));
    type(*w, 7, QStringLiteral("Ulica 2"));
    type(*w, 8, QStringLiteral("Beograd"));
    type(*w, 10, QStringLiteral("11000"));
    type(*w, 11, QStringLiteral("Srbija"));
    QCOMPARE(w->SaveRecord(1), 1);

    // Compacting needs the file to itself: refused while the other is on line, and the
    // window restarts on the same file, which the other keeps using below.
    p.expectMessage(MsgResult::Ok, QStringLiteral("impossible to compact database"));
    w->mnuUtilities_Click(4);
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY(!w->unloaded());
    QCOMPARE(w->picker(0)->count(), TestDatabase::Fixture::CustomerCount + 2);
    QVERIFY(!QFile::exists(programFile(QStringLiteral("Vamoris.$$1"))));

    db.setQueryDefSql(QStringLiteral("QDCustomers") + n,
                      QStringLiteral("SELECT * FROM Customers WHERE CustID=2"));

    // The other workstation: its own narrowed query, untouched by this window's, and
    // after its refresh the customer saved here.
    other.send("REFRESH");
    const QString queries = other.expect(QStringLiteral("QUERIES"), failure);
    QVERIFY2(!queries.isEmpty(), qPrintable(failure));
    QVERIFY2(queries.split(u'|').contains(
                 QStringLiteral("QDCustomers%1=SELECT * FROM Customers WHERE CustID=%2")
                     .arg(otherN, ready[1])),
             qPrintable(queries));
    QCOMPARE(queries.split(u'|').size(), 3);
    const QStringList seen = other.expect(QStringLiteral("CUSTOMERS"), failure).split(u'|');
    QVERIFY2(seen.contains(QStringLiteral("Novak, Ivan")), qPrintable(failure + seen.join(u'|')));
    QCOMPARE(seen.size(), TestDatabase::Fixture::CustomerCount + 2);

    // This window, refreshed, sees the other's customer and its computer.
    QString err;
    QVERIFY2(w->ReopenDatabase(err), qPrintable(err));
    QCOMPARE(w->picker(0)->count(), TestDatabase::Fixture::CustomerCount + 2);
    const int kovac = w->picker(0)->findText(QStringLiteral("Kovač, Ilija"));
    QVERIFY2(kovac >= 0, qPrintable(entries(w->picker(0)).join(u'|')));
    w->picker(0)->setCurrentIndex(kovac);
    emit w->picker(0)->activated(kovac);
    w->selectTab(2);
    QCOMPARE(entries(w->picker(1)), QStringList{QStringLiteral("Ilijin laptop")});

    // Leaving while the other workstation is on line: the backup at exit is refused
    // with the multi-user text, and the last good copy stays as it was.
    p.expectMessage(MsgResult::Ok, QStringLiteral("multiuser environment"));
    w->close();
    QVERIFY2(p.done(), qPrintable(p.pending()));
    QVERIFY(p.messages().last().startsWith(
        QStringLiteral("Application has failed to create backup database:\r\n\r\n")));
    QVERIFY(!QFile::exists(programFile(QStringLiteral("Vamoris.bkp"))));

    other.send("QUIT");
    const QString bye = other.expect(QStringLiteral("BYE"), failure);
    QVERIFY2(failure.isEmpty() && bye.isEmpty(), qPrintable(failure + bye));
    QVERIFY(other.finished());
    // Once it has gone, nobody is connected and the backup can be made.
    QVERIFY(!Database::othersConnectedTo(databasePath()));
    QVERIFY2(BackupDatabase(err, true), qPrintable(err));
}

DORVANEL_TEST_MAIN(TestTwoWorkstations)
#include "tst_twoworkstations.moc"
