/*
 * Tests the document-number counters kept in the DocNumber table, reading them with
 * DocumentNumber::get and raising or setting them with DocumentNumber::set. databaseWith prepares
 * a fresh database through a second connection, and stored reads the table back so each case can
 * check what was written. Child wraps OtherProcess as a second running program. It either keeps
 * the database open, so that setting is refused, or raises the invoice number in a loop, so that
 * two processes can compete for numbers. Busy timeouts and the installed Prompter are changed only
 * around a single call and put back before any check, so later tests run with the defaults.
 */
#include "data/Database.h"
#include "documents/core/DocumentNumber.h"
#include "files/FileFaults.h"
#include "files/LockQuery.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

QString pw()
{
    return TestDatabase::password();
}

/// A database whose DocNumber table is set up by sql (run on another connection).
QString databaseWith(const QString& sql)
{
    // A fresh database gets a DocNumber table that the cases expect to read as "0;0". The setup
    // SQL runs on a separate connection, which the code under test never shares. A failure in the
    // setup only logs a warning, so the comparisons that follow report it.
    const QString path = TestDatabase::createEmpty();
    TestDatabase::OtherConnection o(path, pw());
    if (!sql.isEmpty() && !o.exec(sql))
        qWarning("%s", qPrintable(o.error()));
    return path;
}

// Gives the table as "PredracunBroj;RacunBroj" per row, rows joined by '|' in rowid order, with
// NULL shown as "null". For example, a table with rows (0, 9) and (1, 2) gives "0;9|1;2". The
// cases without a table expect a null string here.
QString stored(const QString& path)
{
    TestDatabase::OtherConnection o(path, pw());
    return o.scalar(
        u"SELECT group_concat(coalesce(PredracunBroj, 'null') || ';' || "
        "coalesce(RacunBroj, 'null'), '|') FROM (SELECT * FROM DocNumber ORDER BY rowid)"_s);
}

/// Another running instance of the program (a child process) that holds the file open
/// until stopped, or raises the invoice number count times when told to go and writes
/// each number taken to a file.
class Child
{
public:
    // The child opens the database and never deletes the connection. The file stays open for as
    // long as that process runs, which makes Database::othersConnectedTo true for the parent.
    bool hold(const QString& path)
    {
        return m_process.start(
            [path] {
                // Kept open until the process ends.
                new Database(Database::open(path, pw()));
                return true;
            },
            true);
    }
    bool raise(const QString& path, int count, const QString& out)
    {
        // The child sends its readiness only after the database and the output file are open.
        // Because this call waits for that readiness, both children already have the database open
        // before either is released by go().
        return m_process.run([=](OtherProcess::Child& child) {
            // Every raise is to succeed, however loaded the machine: a wait as long
            // as it takes.
            Database::setDefaultBusyTimeout(TestWait::Deadline);
            // The main window keeps the file open while the dialog prints.
            Database db = Database::open(path, pw());
            QFile f(out);
            // Reports to the parent whether the output file opened. A child that could not open it
            // ends with 1, and finish() then returns false.
            child.ready(f.open(QIODevice::WriteOnly));
            if (!f.isOpen())
                return 1;
            // Blocks until go(), so that two children released one after the other raise at the
            // same time.
            child.waitForRelease();
            for (int i = 0; i < count; ++i) {
                // openType 1 with value -1 raises the invoice counter by one. Each number is
                // written on its own line. A failed raise also writes its message, which cannot be
                // read as a number, so the parent's check fails and prints the file.
                const DocumentNumber::Outcome o = DocumentNumber::set(path, pw(), 1, -1);
                f.write(QByteArray::number(o.number) + '\n');
                if (!o.ok())
                    f.write(o.message.toUtf8() + '\n');
            }
            return 0;
        }) && m_process.waitForReady();
    }
    /// Lets a raising child run.
    void go() { m_process.release(); }
    /// Waits for the child to end; true when it ended normally.
    bool finish() { return m_process.finish() == 0; }
    void stop() { finish(); }

private:
    OtherProcess m_process;
};

} // namespace

// Each case builds its own database file, so no table state carries over between cases.
class TestDocumentNumbers : public QObject
{
    Q_OBJECT

private slots:
    // "setup" is SQL run on the new database. "openType" 0 selects the pro-forma counter; 1 and 5
    // select the invoice counter in these rows. "expected" -1 means the number is not known.
    // "message" is a resource id, or 0 for no message.
    void reads_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("openType");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("message"); // when the number is not known
        QTest::newRow("no table: created with zeros")
            << u"DROP TABLE DocNumber"_s << 1 << 0 << u"0;0"_s << 0;
        QTest::newRow("empty table: the zero row added")
            << u"DELETE FROM DocNumber"_s << 0 << 0 << u"0;0"_s << 0;
        QTest::newRow("pro-forma counter")
            << u"UPDATE DocNumber SET PredracunBroj = 7, RacunBroj = 9"_s << 0 << 7 << u"7;9"_s
            << 0;
        // Only the first row counts. The table holds (0, 9) and (1, 2), and openType 5 reads 9
        // from RacunBroj.
        QTest::newRow("invoice counter, first row only")
            << u"UPDATE DocNumber SET RacunBroj = 9; INSERT INTO DocNumber VALUES (1, 2)"_s << 5
            << 9 << u"0;9|1;2"_s << 0;
        // A repair or restore that could not read the number left it unset.
        QTest::newRow("a number not set")
            << u"UPDATE DocNumber SET RacunBroj = NULL"_s << 1 << -1 << u"0;null"_s << 57011;
        QTest::newRow("the other kind not set")
            << u"UPDATE DocNumber SET PredracunBroj = NULL, RacunBroj = 4"_s << 1 << 4
            << u"null;4"_s << 0;
        // A counter that is no whole number is as unknown: it is set with the button.
        QTest::newRow("a number stored as text")
            << u"UPDATE DocNumber SET RacunBroj = 'abc'"_s << 1 << -1 << u"0;abc"_s << 57004;
        QTest::newRow("a negative number")
            << u"UPDATE DocNumber SET RacunBroj = -3"_s << 1 << -1 << u"0;-3"_s << 57004;
        QTest::newRow("a fraction")
            << u"UPDATE DocNumber SET RacunBroj = 4.5"_s << 1 << -1 << u"0;4.5"_s << 57004;
    }
    void reads()
    {
        QFETCH(QString, setup);
        QFETCH(int, openType);
        QFETCH(int, expected);
        QFETCH(QString, after);
        QFETCH(int, message);
        const QString path = databaseWith(setup);
        const DocumentNumber::Outcome o = DocumentNumber::get(path, pw(), openType);
        QCOMPARE(o.number, expected);
        // A result is good exactly when a number, zero included, came back.
        QCOMPARE(o.ok(), expected >= 0);
        QCOMPARE(o.message, message ? LoadResStringEx(message) : QString());
        if (!o.ok()) {
            QCOMPARE(o.icon, MsgIcon::Exclamation);
            // Said as a step to take, with the button's own caption.
            QVERIFY2(o.message.contains(u"\"Postavite broj\""_s), qPrintable(o.message));
        }
        // Also shows what get wrote. A missing table is created and an empty one gets a zero row,
        // while unusable values are left as they were.
        QCOMPARE(stored(path), after);
    }

    void readsWhileAnotherWorkstationWrites()
    {
        const QString path = databaseWith(u"UPDATE DocNumber SET RacunBroj = 5"_s);
        TestDatabase::OtherConnection writer(path, pw());
        // The writer holds the write lock with an uncommitted 99 until the ROLLBACK. The short
        // busy timeout means that waiting for that lock would fail the call, yet get must return
        // the committed 5.
        QVERIFY2(writer.exec(u"BEGIN IMMEDIATE; UPDATE DocNumber SET RacunBroj = 99"_s),
                 qPrintable(writer.error()));
        const int old = Database::defaultBusyTimeout();
        // The timeout is restored before any check, so a failing check cannot leave 200 ms in
        // place for later tests.
        Database::setDefaultBusyTimeout(200);
        const DocumentNumber::Outcome o = DocumentNumber::get(path, pw(), 1);
        Database::setDefaultBusyTimeout(old);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.number, 5);
        QVERIFY(writer.exec(u"ROLLBACK"_s));
    }

    void raiseShowsTheWaitPointerWhileItWaits()
    {
        // Records every change of the wait pointer.
        class Recording : public ScriptedPrompter
        {
        public:
            void setWaitCursor(bool on) override
            {
                changes << on;
                ScriptedPrompter::setWaitCursor(on);
            }
            QList<bool> changes;
        };
        const QString path = databaseWith({});
        TestDatabase::OtherConnection writer(path, pw());
        QVERIFY2(writer.exec(u"BEGIN IMMEDIATE; UPDATE DocNumber SET RacunBroj = 99"_s),
                 qPrintable(writer.error()));
        Recording recording;
        // install returns the Prompter it replaces, and that one is put back right after the call.
        Prompter* const before = Prompter::install(&recording);
        const int old = Database::defaultBusyTimeout();
        Database::setDefaultBusyTimeout(200);
        const DocumentNumber::Outcome busy = DocumentNumber::set(path, pw(), 1, -1);
        Database::setDefaultBusyTimeout(old);
        Prompter::install(before);
        QCOMPARE(busy.number, -1);
        QCOMPARE(busy.icon, MsgIcon::Critical);
        // The pointer is switched on once before the wait and off once after the failed wait, with
        // no other changes.
        QCOMPARE(recording.changes, (QList<bool>{true, false}));
        QVERIFY(writer.exec(u"ROLLBACK"_s));
        QCOMPARE(stored(path), u"0;0"_s);
    }

    // In "values", -1 asks for a raise by one and any other value sets the counter to it.
    // "results" holds the number each call returns, where -1 means refused. Only the last call's
    // message is checked.
    void changes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("openType");
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<int>("message"); // of the last change, 0 none
        QTest::addColumn<QString>("after");
        using L = QList<qint64>;
        using R = QList<int>;
        QTest::newRow("two pro-forma raises")
            << QString() << 0 << L{-1, -1} << R{1, 2} << 0 << u"2;0"_s;
        QTest::newRow("set then raise")
            << QString() << 1 << L{41, -1} << R{41, 42} << 0 << u"0;42"_s;
        QTest::newRow("set zero") << u"UPDATE DocNumber SET RacunBroj = 5"_s << 1 << L{0} << R{0}
                                  << 0 << u"0;0"_s;
        QTest::newRow("several rows: the first raised")
            << u"INSERT INTO DocNumber VALUES (5, 5)"_s << 1 << L{-1} << R{1} << 0 << u"0;1|5;5"_s;
        // Unlike get, set does not create a missing table, and an empty table is not given a row.
        QTest::newRow("no table") << u"DROP TABLE DocNumber"_s << 1 << L{-1} << R{-1} << 57002
                                  << QString();
        QTest::newRow("no table, setting")
            << u"DROP TABLE DocNumber"_s << 1 << L{4} << R{-1} << 57002 << QString();
        QTest::newRow("empty table")
            << u"DELETE FROM DocNumber"_s << 0 << L{-1} << R{-1} << 57003 << QString();
        QTest::newRow("number not set: no raise") << u"UPDATE DocNumber SET PredracunBroj = NULL"_s
                                                  << 0 << L{-1} << R{-1} << 57011 << u"null;0"_s;
        QTest::newRow("number not set: set, then raised")
            << u"UPDATE DocNumber SET RacunBroj = NULL"_s << 1 << L{-1, 41, -1} << R{-1, 41, 42}
            << 0 << u"0;42"_s;
        QTest::newRow("a number that is no whole number")
            << u"UPDATE DocNumber SET PredracunBroj = 'x'"_s << 0 << L{-1} << R{-1} << 57004
            << u"x;0"_s;
        QTest::newRow("a negative number: no raise") << u"UPDATE DocNumber SET PredracunBroj = -3"_s
                                                     << 0 << L{-1} << R{-1} << 57004 << u"-3;0"_s;
        QTest::newRow("a number that is no whole number: set, then raised")
            << u"UPDATE DocNumber SET RacunBroj = 'abc'"_s << 1 << L{-1, 41, -1} << R{-1, 41, 42}
            << 0 << u"0;42"_s;
        // 2147483647 is the largest int. Raising it is refused with 57005 and the stored value
        // stays unchanged.
        QTest::newRow("the largest number taken")
            << u"UPDATE DocNumber SET RacunBroj = 2147483647"_s << 1 << L{-1} << R{-1} << 57005
            << u"0;2147483647"_s;
        QTest::newRow("the largest number set") << QString() << 1 << L{2147483647, -1}
                                                << R{2147483647, -1} << 57005 << u"0;2147483647"_s;
        // A value above the int range is refused with its own message, and nothing is stored.
        QTest::newRow("past the largest number")
            << QString() << 1 << L{2147483648LL} << R{-1} << 57009 << u"0;0"_s;
    }
    void changes()
    {
        QFETCH(QString, setup);
        QFETCH(int, openType);
        QFETCH(QList<qint64>, values);
        QFETCH(QList<int>, results);
        QFETCH(int, message);
        QFETCH(QString, after);
        const QString path = databaseWith(setup);
        // Keeps the outcome of the last call only, which is the one whose message is compared.
        DocumentNumber::Outcome o;
        for (int i = 0; i < values.size(); ++i) {
            o = DocumentNumber::set(path, pw(), openType, values.at(i));
            QCOMPARE(o.number, results.at(i));
        }
        QCOMPARE(o.message, message ? LoadResStringEx(message) : QString());
        QCOMPARE(stored(path), after);
    }

    // Setting a number is refused while another instance has the file open, but raising is
    // allowed. After that instance ends, setting is allowed again and overwrites the earlier
    // raise, which is why the table reads "0;41".
    void settingIsRefusedWhileOthersAreConnected()
    {
        const QString path = databaseWith({});
        Child other;
        QVERIFY(other.hold(path));
        // Wait until the other instance holds its presence lock.
        QTRY_VERIFY_WITH_TIMEOUT(Database::othersConnectedTo(path), TestWait::Deadline);
        const DocumentNumber::Outcome refused = DocumentNumber::set(path, pw(), 1, 41);
        QCOMPARE(refused.number, -1);
        QCOMPARE(refused.message, LoadResStringEx(57001));
        QCOMPARE(refused.icon, MsgIcon::Exclamation);
        // Raising is what every workstation does while printing.
        QCOMPARE(DocumentNumber::set(path, pw(), 1, -1).number, 1);
        // Waits for the holding child to end, after which no other connection remains.
        other.stop();
        QCOMPARE(DocumentNumber::set(path, pw(), 1, 41).number, 41);
        QCOMPARE(stored(path), u"0;41"_s);
    }

    void settingIsRefusedWhenOthersCannotBeTold()
    {
        // No lock file to be had here: whether another workstation is connected cannot
        // be told, and the change is refused as while one is, saying why.
        const QString path = databaseWith({});
        const QString before = stored(path);
        {
            // The lock-file fault stays set only inside this block. The scope guard clears it even
            // when a check returns early.
            Files::Faults::failLockFile(EACCES);
            const auto noFault = qScopeGuard([] { Files::Faults::failLockFile(0); });
            const DocumentNumber::Outcome refused = DocumentNumber::set(path, pw(), 1, 41);
            QCOMPARE(refused.number, -1);
            // The refusal text is followed by CRLF and then the reason, which names the database's
            // ".lck" file.
            QVERIFY2(refused.message.startsWith(LoadResStringEx(57001) + u"\r\n"_s) &&
                         refused.message.contains(QFileInfo(path).fileName() + u".lck: "_s),
                     qPrintable(refused.message));
            QCOMPARE(refused.icon, MsgIcon::Exclamation);
        }
        QCOMPARE(stored(path), before);
    }

    // Two processes each take 300 invoice numbers from 1000 at the same time. No number may appear
    // twice, and together they must cover exactly 1001 to 1600, with the counter left at 1600.
    void twoWorkstationsNeverShareANumber()
    {
        const QString path = databaseWith(u"UPDATE DocNumber SET RacunBroj = 1000"_s);
        const int each = 300;
        const QString dir = TestDatabase::newFolder();
        const QString outA = dir + u"/a.txt"_s, outB = dir + u"/b.txt"_s;
        Child a, b;
        QVERIFY(a.raise(path, each, outA));
        QVERIFY(b.raise(path, each, outB));
        a.go();
        b.go();
        QVERIFY(a.finish());
        QVERIFY(b.finish());
        QSet<int> taken;
        for (const QString& out : {outA, outB}) {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = f.readAll().split('\n');
            int count = 0;
            for (const QByteArray& l : lines) {
                if (l.isEmpty())
                    continue;
                bool ok = false;
                const int n = l.toInt(&ok);
                // On a bad line, shows the first 600 characters of the file's lines.
                QVERIFY2(ok && n > 0, lines.join("\n").left(600).constData());
                QVERIFY2(!taken.contains(n), qPrintable(u"number %1 taken twice"_s.arg(n)));
                taken.insert(n);
                ++count;
            }
            QCOMPARE(count, each);
        }
        // The 600 numbers are distinct and every one from 1001 to 1600 is present, so none was
        // skipped and none lies outside that range.
        for (int n = 1001; n <= 1000 + 2 * each; ++n)
            QVERIFY(taken.contains(n));
        QCOMPARE(stored(path), u"0;%1"_s.arg(1000 + 2 * each));
    }
};

DORVANEL_TEST_MAIN(TestDocumentNumbers)
#include "tst_documentnumbers.moc"
