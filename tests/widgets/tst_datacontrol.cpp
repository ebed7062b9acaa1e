/*
 * Tests a DataControl that binds widgets to fields of a database file. It covers loading rows into
 * the controls, writing back only the controls that changed when the binding moves or saves,
 * AddNew, CancelUpdate, FindFirst, Delete, date boxes and their never-set date, several bindings
 * on one file, and failures thrown as DbException. Panel builds a window of five bound controls
 * over the fixture's customers. Its stored helpers read through a separate OtherConnection, so a
 * check sees only what reached the file and not what the binding merely holds.
 */
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"
#include "widgets/DataControl.h"
#include "widgets/DateBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

/// A customer panel bound to the fixture's customers through a per-instance saved
/// query, as the main window reads them.
struct Panel
{
    // Declared before the other members so it already holds the fixture path when the constructor
    // passes it to setDatabaseName, since members initialise in declaration order.
    QString path = TestDatabase::createFixture();
    QWidget window;
    // Each control is a child of window, which deletes it with the Panel, so these raw pointers
    // are never deleted here.
    QLineEdit* surname = new QLineEdit(&window);
    QLineEdit* givenName = new QLineEdit(&window);
    QPlainTextEdit* comments = new QPlainTextEdit(&window);
    QCheckBox* firm = new QCheckBox(&window);
    DateBox* birth = new DateBox(&window);
    // Declared last, so it is destroyed first, while the bound controls still exist.
    DataControl data;

    Panel()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : QList<QWidget*>{surname, givenName, comments, firm, birth})
            layout->addWidget(w);
        // Each bind pairs one control with one field of the record source; DataChanged and the
        // writes on a move are then kept per control.
        data.bind(surname, QStringLiteral("Surname"));
        data.bind(givenName, QStringLiteral("GivenName"));
        data.bind(comments, QStringLiteral("Comments"));
        data.bind(firm, QStringLiteral("FirmAddress"));
        data.bind(birth, QStringLiteral("BirthDate"));
        data.setDatabaseName(path);
        // The same form that passwordOfConnectText checks: an empty engine part, then the password
        // after Pwd=.
        data.setConnect(QStringLiteral(";Pwd=") + TestDatabase::password());
        // The per-instance saved query is made through a first open, as at start-up.
        data.setRecordSource(QStringLiteral("Customers"));
        // This first open makes Database() available for createQueryDef; threeBindingsShareOneFile
        // checks that such a query is gone once every binding on the file has closed.
        data.Refresh();
        data.Database().createQueryDef(QStringLiteral("QDCustomers0"),
                                       QStringLiteral("SELECT * FROM Customers"), true);
        data.setRecordSource(QStringLiteral("SELECT * FROM QDCustomers0"));
        // Rebinding to the saved query reloads the controls; loadsTheFirstRowAndItsDates expects
        // Petrović as the current row.
        data.Refresh();
    }

    /// What another workstation reads.
    QString stored(const QString& sql) const
    {
        // A new connection for every call, so each read reflects only what has been written to the
        // file up to that point.
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        return other.scalar(sql);
    }
    QString storedSurname(int custId) const
    {
        return stored(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=%1").arg(custId));
    }
    int storedCount() const
    {
        return stored(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt();
    }
    int currentKey()
    {
        // Returns -1 when there is no current row, which matches the -1 convention of the key
        // column in behaviours_data.
        return data.noCurrentRow() ? -1 : data.Recordset().field(QStringLiteral("CustID")).toInt();
    }
};

using TestWidgets::retype;

// Each value selects one case in behaviours; the data rows carry it as an int so it fits a QTest
// column.
enum Scenario
{
    EditThenMove,
    MoveUnchanged,
    AddNewUntouchedThenMove,
    AddNewUpdateLastModified,
    CancelUpdateAfterAddNew,
    UpdateControlsDropsChanges,
    FindWithoutMatch,
    FindWithMatch,
    AddNewTypedThenFind,
    UpdateRecordWithoutMove,
    DeleteThenMove,
    ReadThroughRecordsetThenFind,
    NewRowDirectBookmarkThenEdit,
};

} // namespace

class TestDataControl : public QObject
{
    Q_OBJECT

private slots:
    void init() { ScriptedPrompter::current().reset(); }

    void loadsTheFirstRowAndItsDates()
    {
        Panel p;
        QCOMPARE(p.currentKey(), TestDatabase::Fixture::CustPetrovic);
        QCOMPARE(p.surname->text(), QStringLiteral("Petrović"));
        QCOMPARE(p.comments->toPlainText(), QStringLiteral("Stalni kupac"));
        QVERIFY(!p.firm->isChecked());
        QCOMPARE(p.birth->value(), QDate(1980, 4, 12));
        QVERIFY(p.birth->text().contains(QStringLiteral("1980")));
        // Right after a load, no bound control counts as changed, so a move at this point would
        // write nothing.
        for (QWidget* w : p.data.boundControls())
            QVERIFY(!p.data.DataChanged(w));

        p.data.MoveNext(); // Đorđević: a firm, dates never set
        QVERIFY(p.firm->isChecked());
        QVERIFY(p.birth->isEmpty());
        QCOMPARE(p.birth->text(), QString());
        QCOMPARE(p.comments->toPlainText(), QString()); // Null shows empty
    }

    // Each row names a scenario and the state expected after it. For example, "edit then move"
    // expects CustID 1 stored as Novak, still 3 customers, CustID 2 current, Đorđević shown and
    // the surname box unchanged.
    void behaviours_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("storedSurname1"); // Surname of CustID 1 afterwards
        QTest::addColumn<int>("count");              // customers stored afterwards
        QTest::addColumn<int>("key");                // current CustID (-1: none)
        QTest::addColumn<QString>("shown");          // the surname box afterwards
        QTest::addColumn<bool>("changed");           // the surname box's DataChanged

        QTest::newRow("edit then move writes the row left")
            << int(EditThenMove) << "Novak" << 3 << 2 << "Đorđević" << false;
        QTest::newRow("move with nothing changed writes nothing")
            << int(MoveUnchanged) << "Drugi" << 3 << 2 << "Đorđević" << false;
        // Nothing typed on the new row, so MoveFirst saves no row: the count stays 3 and CustID 1
        // is current again.
        QTest::newRow("AddNew then move with nothing typed leaves no row")
            << int(AddNewUntouchedThenMove) << "Petrović" << 3 << 1 << "Petrović" << false;
        // The fixture holds three customers, so the saved new row is expected to be the fourth
        // (count 4) and to carry CustID 4.
        QTest::newRow("AddNew, type, UpdateRecord, Bookmark = LastModified")
            << int(AddNewUpdateLastModified) << "Petrović" << 4 << 4 << "Novi" << false;
        QTest::newRow("CancelUpdate returns to the previous row")
            << int(CancelUpdateAfterAddNew) << "Petrović" << 3 << 2 << "Đorđević" << false;
        QTest::newRow("UpdateControls drops the changes")
            << int(UpdateControlsDropsChanges) << "Petrović" << 3 << 2 << "Đorđević" << false;
        // With no match, the binding stays on CustID 1 with Novak still pending: nothing is
        // written and DataChanged stays true.
        QTest::newRow("FindFirst without a match stays and writes nothing")
            << int(FindWithoutMatch) << "Petrović" << 3 << 1 << "Novak" << true;
        QTest::newRow("FindFirst with a match writes the row left")
            << int(FindWithMatch) << "Novak" << 3 << 3 << "D'Ambrosio" << false;
        QTest::newRow("FindFirst from a typed new row writes it")
            << int(AddNewTypedThenFind) << "Petrović" << 4 << 2 << "Đorđević" << false;
        QTest::newRow("UpdateRecord writes without moving")
            << int(UpdateRecordWithoutMove) << "Novak" << 3 << 1 << "Novak" << false;
        QTest::newRow("changes go to their row after the window read the recordset")
            << int(ReadThroughRecordsetThenFind) << "Novak" << 3 << 3 << "D'Ambrosio" << false;
        QTest::newRow("a saved new row made current on the recordset takes the next edit")
            << int(NewRowDirectBookmarkThenEdit) << "Petrović" << 4 << 1 << "Petrović" << false;
        // The empty expected surname is what the scalar read gives for a CustID 1 row that no
        // longer exists; the count falls to 2.
        QTest::newRow("a deleted row is not written by the move")
            << int(DeleteThenMove) << "" << 2 << 2 << "Đorđević" << false;
    }
    void behaviours()
    {
        QFETCH(int, scenario);
        QFETCH(QString, storedSurname1);
        QFETCH(int, count);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QFETCH(bool, changed);

        Panel p;
        // Catches every loaded signal so the end of the test can check that moves and reloads told
        // the window.
        QSignalSpy loaded(&p.data, &DataControl::loaded);
        switch (Scenario(scenario)) {
        case EditThenMove:
            retype(p.surname, QStringLiteral("Novak"));
            QVERIFY(p.data.DataChanged(p.surname));
            QVERIFY(!p.data.DataChanged(p.givenName));
            p.data.MoveNext();
            break;
        case MoveUnchanged: {
            // Another workstation renames the customer; an unchanged binding must
            // not write its old values back over that.
            TestDatabase::OtherConnection other(p.path, TestDatabase::password());
            QVERIFY(
                other.exec(QStringLiteral("UPDATE Customers SET Surname='Drugi' WHERE CustID=1")));
            p.data.MoveNext();
            break;
        }
        case AddNewUntouchedThenMove:
            p.data.AddNew();
            QVERIFY(p.data.isAddingNew());
            QCOMPARE(p.surname->text(), QString());
            QVERIFY(p.birth->isEmpty());
            p.data.MoveFirst();
            break;
        case AddNewUpdateLastModified:
            p.data.AddNew();
            retype(p.surname, QStringLiteral("Novi"));
            p.data.UpdateRecord();
            QVERIFY(!p.data.isAddingNew());
            // UpdateRecord saves the new row but does not move to it; setBookmark with
            // lastModified then reaches it, giving key 4 and Novi shown.
            QVERIFY(p.currentKey() != 4); // not on the new row yet
            p.data.setBookmark(p.data.Recordset().lastModified());
            break;
        case CancelUpdateAfterAddNew:
            p.data.MoveNext();
            p.data.AddNew();
            retype(p.surname, QStringLiteral("Novi"));
            // The typed Novi is dropped and the binding goes back to Đorđević, the row current
            // before AddNew, so the count stays 3.
            p.data.CancelUpdate();
            QVERIFY(!p.data.isAddingNew());
            break;
        case UpdateControlsDropsChanges:
            retype(p.surname, QStringLiteral("Novak"));
            // Reloads the controls from the current row and clears the change, so the MoveNext
            // below writes nothing and Petrović stays stored.
            p.data.UpdateControls();
            QCOMPARE(p.surname->text(), QStringLiteral("Petrović"));
            QVERIFY(!p.data.DataChanged(p.surname));
            p.data.MoveNext();
            break;
        case FindWithoutMatch:
            retype(p.surname, QStringLiteral("Novak"));
            QVERIFY(!p.data.FindFirst(QStringLiteral("CustID=99")));
            break;
        case FindWithMatch:
            retype(p.surname, QStringLiteral("Novak"));
            // The pending Novak is written to CustID 1 before the binding lands on CustID 3.
            QVERIFY(p.data.FindFirst(QStringLiteral("CustID=3")));
            break;
        case AddNewTypedThenFind:
            p.data.AddNew();
            retype(p.surname, QStringLiteral("Novi"));
            // A failed find from a typed new row neither saves nor leaves it, as the checks below
            // it show.
            QVERIFY(!p.data.FindFirst(QStringLiteral("CustID=99")));
            QVERIFY(p.data.isAddingNew()); // still the new row, with what was typed
            QCOMPARE(p.surname->text(), QStringLiteral("Novi"));
            QCOMPARE(p.storedCount(), 3);
            // This form is expected to save the typed new row and land on CustID 2, as the row's
            // count of 4 and key of 2 show.
            QVERIFY(p.data.FindFirst(QStringLiteral("CustID"), 2));
            QCOMPARE(
                p.stored(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE Surname='Novi'")),
                QStringLiteral("1"));
            break;
        case UpdateRecordWithoutMove:
            retype(p.surname, QStringLiteral("Novak"));
            p.data.UpdateRecord();
            break;
        case ReadThroughRecordsetThenFind: {
            retype(p.surname, QStringLiteral("Novak"));
            // Filling a list reads every row without the binding.
            ::Recordset& rs = p.data.Recordset();
            // This loop moves the recordset itself and leaves it at eof; the checks below show
            // that the pending change still goes to CustID 1 and not to the row the loop visited
            // last.
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                QVERIFY(!rs.field(QStringLiteral("Surname")).toString().isEmpty());
            QVERIFY(p.data.FindFirst(QStringLiteral("CustID=3")));
            // CustID 3 keeps its own surname, so the Novak typed on CustID 1 was not written to
            // it.
            QCOMPARE(p.storedSurname(3), QStringLiteral("D'Ambrosio"));
            break;
        }
        case NewRowDirectBookmarkThenEdit:
            p.data.AddNew();
            retype(p.surname, QStringLiteral("Novi"));
            p.data.UpdateRecord();
            // Moving the recordset directly rather than through the binding; the next edit still
            // reaches CustID 4, and CustID 1 stays Petrović.
            p.data.Recordset().setBookmark(p.data.Recordset().lastModified());
            retype(p.surname, QStringLiteral("Nova"));
            p.data.MoveFirst();
            QCOMPARE(p.storedSurname(4), QStringLiteral("Nova"));
            break;
        case DeleteThenMove:
            retype(p.surname, QStringLiteral("Novak"));
            // Novak is pending when the row is deleted; the move must not write it back, so the
            // count is 2.
            p.data.Delete();
            p.data.MoveNext();
            break;
        }
        QCOMPARE(p.storedSurname(1), storedSurname1);
        QCOMPARE(p.storedCount(), count);
        QCOMPARE(p.currentKey(), key);
        QCOMPARE(p.surname->text(), shown);
        QCOMPARE(p.data.DataChanged(p.surname), changed);
        // Every move and reload told the window.
        if (scenario != FindWithoutMatch && scenario != UpdateRecordWithoutMove)
            QVERIFY(!loaded.isEmpty());
    }

    void neverSetDateRoundTripsAsEmpty()
    {
        Panel p;
        const QString birth1 = QStringLiteral("SELECT BirthDate FROM Customers WHERE CustID=1");
        const QString birth2 = QStringLiteral("SELECT BirthDate FROM Customers WHERE CustID=2");
        // A cleared date is stored as the never-set date.
        p.birth->selectAll();
        QTest::keyClick(p.birth, Qt::Key_Delete);
        QVERIFY(p.birth->isEmpty());
        QVERIFY(p.data.DataChanged(p.birth));
        p.data.MoveNext();
        // A cleared date is not stored as Null but as this never-set value.
        QCOMPARE(p.stored(birth1), QStringLiteral("1899-12-31 00:00:00"));
        // ... and shows empty again when read back.
        p.data.MovePrevious();
        QVERIFY(p.birth->isEmpty());
        // Reading the never-set value back shows an empty box and does not count as a change.
        QVERIFY(!p.data.DataChanged(p.birth));

        // A never-set date left alone is not rewritten; a date set alone is written
        // when the binding moves on.
        p.data.MoveNext();
        QVERIFY(p.birth->isEmpty());
        // A value set by code counts as a change like typing; only the date box is marked, and
        // only it is written on the move.
        p.birth->setValue(QDate(2006, 3, 15));
        QVERIFY(p.data.DataChanged(p.birth));
        QVERIFY(!p.data.DataChanged(p.surname));
        p.data.MoveNext();
        QCOMPARE(p.stored(birth2), QStringLiteral("2006-03-15 00:00:00"));

        // A new row's date that nobody set is Null and shows empty.
        p.data.AddNew();
        // On a new row nobody has touched, the date is Null, which also shows as empty.
        QVERIFY(p.birth->isEmpty());
    }

    void changesByTheBindingAreNotThePersons()
    {
        Panel p;
        // A window's handler connected before the binding still reads the new state.
        auto* late = new QLineEdit(&p.window);
        QList<bool> seen;
        // Connected before bind, so the lambda runs ahead of any slot the binding adds and records
        // what DataChanged says at that point.
        QObject::connect(late, &QLineEdit::textChanged, [&] { seen << p.data.DataChanged(late); });
        p.data.bind(late, QStringLiteral("NickName"));
        // A control bound after the load stays empty until UpdateControls fills it.
        QCOMPARE(late->text(), QString()); // bound after the load
        p.data.UpdateControls();
        QCOMPARE(late->text(), QStringLiteral("Mare"));
        // Exactly one textChanged fired, from the load, and it was read as no change.
        QCOMPARE(seen, QList<bool>{false}); // the load is not a change

        late->setText(QStringLiteral("M")); // code counts, as a person's typing does
        QCOMPARE(seen.last(), true);
        p.firm->setChecked(true);
        QVERIFY(p.data.DataChanged(p.firm));
        // Clearing the flag makes the move skip this control: NickName keeps Mare while the firm
        // box is written as 1.
        p.data.setDataChanged(late, false);
        QVERIFY(!p.data.DataChanged(late));
        p.data.MoveNext();
        QCOMPARE(p.stored(QStringLiteral("SELECT NickName FROM Customers WHERE CustID=1")),
                 QStringLiteral("Mare"));
        QCOMPARE(p.stored(QStringLiteral("SELECT FirmAddress FROM Customers WHERE CustID=1")),
                 QStringLiteral("1"));
    }

    void withoutRecordSourceOnlyTheDatabaseOpens()
    {
        const QString path = TestDatabase::createFixture();
        QLineEdit box;
        DataControl data;
        data.bind(&box, QStringLiteral("Surname"));
        box.setText(QStringLiteral("left over"));
        data.setDatabaseName(path);
        data.setConnect(QStringLiteral("Access 2000;Pwd=") + TestDatabase::password());
        // Without a record source, Refresh opens only the database, leaves no current row and
        // clears the bound box.
        data.Refresh();
        QVERIFY(data.Database().isOpen());
        QVERIFY(!data.Recordset().isOpen());
        QVERIFY(data.noCurrentRow());
        QCOMPARE(box.text(), QString());
        data.setRecordSource(QStringLiteral("SELECT * FROM Customers WHERE CustID=3"));
        data.Refresh();
        QCOMPARE(box.text(), QStringLiteral("D'Ambrosio"));
        data.Close();
        QVERIFY(!data.Database().isOpen());
        // After Close, Refresh reopens the file and reloads the same source, filling the box
        // again.
        data.Refresh(); // opens again
        QCOMPARE(box.text(), QStringLiteral("D'Ambrosio"));
    }

    void threeBindingsShareOneFile()
    {
        const QString path = TestDatabase::createFixture();
        DataControl data[3];
        QLineEdit machineName;
        data[1].bind(&machineName, QStringLiteral("MachineName"));
        for (DataControl& d : data) {
            d.setDatabaseName(path);
            d.setConnect(QStringLiteral(";Pwd=") + TestDatabase::password());
        }
        // With no source set yet, this opens the file so that the per-instance queries can be
        // created on it.
        data[0].Refresh(); // no source yet: opens the file for the instance's queries
        for (const char* table : {"Customers", "Computers", "Services"}) {
            const QString t = QString::fromLatin1(table);
            data[0].Database().createQueryDef(QStringLiteral("QD") + t + QLatin1Char('0'),
                                              QStringLiteral("SELECT * FROM ") + t, true);
        }
        const QString sources[3] = {
            QStringLiteral("SELECT * FROM QDCustomers0"),
            QStringLiteral("SELECT * FROM QDComputers0 WHERE CustID=1"),
            QStringLiteral("Select * FROM QDServices0 Where MachineID=1 ORDER BY ID DESC")};
        for (int i = 0; i < 3; ++i) {
            data[i].setRecordSource(sources[i]);
            data[i].Refresh();
            QCOMPARE(data[i].RecordSource(), sources[i]); // kept as given
        }
        QCOMPARE(data[2].Recordset().field(QStringLiteral("ID")).toInt(), 2);
        // data[1] is on the computers of CustID 1, whose first row, MachineID 1, is named Markov
        // desktop.
        QCOMPARE(machineName.text(), QStringLiteral("Markov desktop"));

        // The picker's move writes the renamed computer through its own binding.
        machineName.setText(QStringLiteral("Markov server"));
        // The move to MachineID 2 writes the rename to MachineID 1 first, which the other
        // connection then reads.
        QVERIFY(data[1].FindFirst(QStringLiteral("MachineID=2")));
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QCOMPARE(
            other.scalar(QStringLiteral("SELECT MachineName FROM Computers WHERE MachineID=1")),
            QStringLiteral("Markov server"));

        // Closing every binding lets the file go: the instance's queries go with the
        // connection, and a later open starts without them.
        for (DataControl& d : data)
            d.Close();
        // An empty source makes the following Refresh open only the database, where the instance's
        // query is no longer found.
        data[0].setRecordSource({});
        data[0].Refresh();
        QVERIFY(!data[0].Database().hasQueryDef(QStringLiteral("QDCustomers0")));
    }

    void failuresReachTheCaller()
    {
        Panel p;
        // Another workstation deletes the row being edited: the write fails, the
        // binding stays on the row with the change still pending.
        retype(p.surname, QStringLiteral("Novak"));
        {
            TestDatabase::OtherConnection other(p.path, TestDatabase::password());
            QVERIFY(other.exec(QStringLiteral("DELETE FROM Customers WHERE CustID=1")));
        }
        // The write fails because the row is gone; the box keeps Novak and the change stays
        // pending, so UpdateRecord fails the same way.
        QVERIFY_THROWS_EXCEPTION(DbException, p.data.MoveNext());
        QCOMPARE(p.surname->text(), QStringLiteral("Novak"));
        QVERIFY(p.data.DataChanged(p.surname));
        QVERIFY_THROWS_EXCEPTION(DbException, p.data.UpdateRecord());
        // Drops the pending change, so the MoveLast below does not meet the failing write again.
        p.data.UpdateControls();

        // Past the last row nothing is shown: typing there and saving is no write.
        p.data.MoveLast();
        // One move past the last row leaves no current row, and UpdateRecord there throws rather
        // than writing anywhere.
        p.data.MoveNext();
        QVERIFY(p.data.noCurrentRow());
        retype(p.surname, QStringLiteral("Nigde"));
        QVERIFY_THROWS_EXCEPTION(DbException, p.data.UpdateRecord());
        p.data.MoveFirst();

        DataControl wrong;
        wrong.setDatabaseName(p.path);
        wrong.setConnect(QStringLiteral(";Pwd=not the password"));
        wrong.setRecordSource(QStringLiteral("Customers"));
        QVERIFY_THROWS_EXCEPTION(DbException, wrong.Refresh());
        // The binding never opened, so a move throws too instead of acting on nothing.
        QVERIFY_THROWS_EXCEPTION(DbException, wrong.MoveNext()); // never opened

        p.data.setRecordSource(QStringLiteral("SELECT * FROM NoSuchTable"));
        QVERIFY_THROWS_EXCEPTION(DbException, p.data.Refresh());
        // A source that fails to open leaves the previous recordset open and in use.
        QVERIFY(p.data.Recordset().isOpen()); // the old rows stay
    }

    // What the person typed reaches the rules: a refused number keeps the box as typed,
    // and a rebind refuses to drop it until the window settles it.
    void typedValuesAndRebinding()
    {
        Panel p;
        QLineEdit price(&p.window);
        DataControl services;
        services.bind(&price, QStringLiteral("Price"));
        services.setDatabaseName(p.path);
        services.setConnect(QStringLiteral(";Pwd=") + TestDatabase::password());
        services.setRecordSource(QStringLiteral("SELECT * FROM Services ORDER BY ID"));
        services.Refresh();
        // The text is not accepted as a number: the move throws, the binding stays and the box
        // keeps the text exactly as typed.
        retype(&price, QStringLiteral("12,5 din"));
        QVERIFY_THROWS_EXCEPTION(DbException, services.MoveNext());
        QCOMPARE(price.text(), QStringLiteral("12,5 din"));
        retype(&price, QStringLiteral("12,5"));
        services.MoveNext();
        // The comma is taken as the decimal separator and the value is stored as a real, not as
        // text.
        QCOMPARE(p.stored(QStringLiteral("SELECT typeof(Price) || ' ' || Price FROM Services "
                                         "WHERE ID=1")),
                 QStringLiteral("real 12.5"));

        retype(p.surname, QStringLiteral("Šćepanović")); // typed, not set by code
        QVERIFY(p.data.hasUnsavedChanges());
        // A plain Refresh refuses to drop a typed change; only the DiscardChanges mode reloads
        // Petrović and clears the pending change.
        QVERIFY_THROWS_EXCEPTION(DbException, p.data.Refresh());
        QCOMPARE(p.surname->text(), QStringLiteral("Šćepanović"));
        p.data.Refresh(RefreshMode::DiscardChanges);
        QCOMPARE(p.surname->text(), QStringLiteral("Petrović"));
        QVERIFY(!p.data.hasUnsavedChanges());
    }

    // A date box that keeps a mistyped text gives the binding that text: no move writes
    // it (as no date, or the old one); emptied, the box stores the never-set date.
    void aMistypedDateIsNeverStored()
    {
        Panel p;
        p.birth->setKeepsMistyped(true);
        const QString birth1 = QStringLiteral("SELECT BirthDate FROM Customers WHERE CustID=1");
        const QString before = p.stored(birth1);
        // Not a valid date, and the box keeps this text because of setKeepsMistyped.
        retype(p.birth, QStringLiteral("32.3.2024"));
        QVERIFY(p.birth->isMistyped());
        QVERIFY(p.data.hasUnsavedChanges());
        try {
            p.data.MoveNext();
            QFAIL("the mistyped date was written");
        } catch (const DbException& e) {
            // The error is a Conversion, and its description quotes both the mistyped text and the
            // field; the row and the current key stay unchanged.
            QCOMPARE(e.number(), RecordBindingError::Conversion);
            QVERIFY2(e.description().contains(QStringLiteral("\"32.3.2024\"")) &&
                         e.description().contains(QStringLiteral("BirthDate")),
                     qPrintable(e.description()));
        }
        QCOMPARE(p.stored(birth1), before);
        QCOMPARE(p.currentKey(), 1);
        QCOMPARE(p.birth->text(), QStringLiteral("32.3.2024"));
        // Corrected by emptying: the value stays empty, the text no longer counts.
        retype(p.birth, QString());
        p.data.MoveNext();
        // Once emptied, the box no longer carries the mistyped text, so the move stores the
        // never-set date.
        QCOMPARE(p.stored(birth1), QStringLiteral("1899-12-31 00:00:00"));
    }

    void passwordOfConnectText_data()
    {
        // The password is whatever follows the Pwd= key, matched without regard to case, up to the
        // end, so ";" and "=" after it belong to it; it is empty when there is no such key, and
        // Xpwd is not taken for it.
        QTest::addColumn<QString>("connect");
        QTest::addColumn<QString>("password");
        QTest::newRow("main window form") << ";Pwd=tajna"
                                          << "tajna";
        QTest::newRow("with the engine name") << "Access 2000;PWD=a;b=c"
                                              << "a;b=c";
        QTest::newRow("none") << "Access 2000;"
                              << "";
        QTest::newRow("not a key of its own") << "Xpwd=no"
                                              << "";
    }
    void passwordOfConnectText()
    {
        QFETCH(QString, connect);
        QFETCH(QString, password);
        QCOMPARE(DataControl::passwordOf(connect), password);
    }
};

DORVANEL_TEST_MAIN(TestDataControl)
#include "tst_datacontrol.moc"
