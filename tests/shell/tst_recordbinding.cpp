/*
 * Exercises RecordBinding, which ties numbered field slots to the current row of a query, against
 * a fixture database. The Binding helper builds a binding over a record source, binds the slots a
 * customer window would use and refreshes it. It reads what is really stored through a second
 * connection, so writes are checked from outside the binding. The tests follow the binding's rules
 * for pending edits and new rows: finds that miss, refreshes that would drop changes, rows deleted
 * by another connection, and conversion of typed text to each column's declared type. Most tests
 * run both over plain rows and in keyset mode.
 */
#include "shell/core/RecordBinding.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QDate>

namespace {

/// The binding's rules without widgets: one slot per field a window would bind.
struct Binding
{
    // A fixture is created for each Binding, so a data row's writes are checked against a freshly
    // built database.
    QString path = TestDatabase::createFixture();
    RecordBinding b;
    // Slot numbers returned by bind; they stay 0 when the source is not over Customers.
    int surname = 0;
    int firm = 0;
    int birth = 0;

    /// Over the customers, or with no slots over another source; keyset: the rows' keys,
    /// each row read when shown.
    explicit Binding(const QString& source = QStringLiteral("SELECT * FROM Customers"),
                     bool keyset = false)
    {
        // Keyset mode, database, connect string and source are all set before Refresh, which is
        // the first read of the source.
        b.setKeyset(keyset);
        // Only a Customers source gets these three slots; other sources, such as Services, bind
        // their own after construction.
        if (source.contains(QLatin1String("Customers"))) {
            surname = b.bind(QStringLiteral("Surname"), BoundKind::Text);
            firm = b.bind(QStringLiteral("FirmAddress"), BoundKind::Check);
            birth = b.bind(QStringLiteral("BirthDate"), BoundKind::Date);
        }
        b.setDatabaseName(path);
        b.setConnect(QStringLiteral(";Pwd=") + TestDatabase::password());
        b.setRecordSource(source);
        b.Refresh();
    }

    // Reads a single value through its own connection, so the result shows what is in the file,
    // not what the binding holds.
    QString stored(const QString& sql) const
    {
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        return other.scalar(sql);
    }
    /// The number the next new customer would get.
    int nextCustomerNumber() const
    {
        // Takes the larger of the table's autoincrement counter, or 0 when it has none, and the
        // highest CustID, then adds one. Comparing it before and after an action shows whether a
        // key number was used up.
        return stored(QStringLiteral("SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE "
                                     "name='Customers'), 0), (SELECT max(CustID) FROM "
                                     "Customers)) + 1"))
            .toInt();
    }
    int key() const
    {
        // -1 when there is no current row, as after the current row was found deleted.
        return b.noCurrentRow() ? -1 : b.Recordset().field(QStringLiteral("CustID")).toInt();
    }
};

// What the refresh test leaves unsaved before refreshing; CheckedOnly changes only the check-box
// slot.
enum Pending
{
    Nothing,
    EditedRow,
    UntouchedNewRow,
    TypedNewRow,
    CheckedOnly,
};

/// How the binding meets its row after another workstation deleted it.
enum Meeting
{
    WritingIt,  ///< UpdateRecord of a change
    LeavingIt,  ///< a move, which writes the change to the row it leaves
    FindingOn,  ///< a find, which writes it too
    DeletingIt, ///< Delete
    LoadingIt,  ///< moving onto it after a read found it gone
};

// How the refresh test settles that state first, if at all. RefreshDiscarding settles it through
// Refresh with RefreshMode::DiscardChanges.
enum Settle
{
    NotSettled,
    Saved,
    Discarded,
    RefreshDiscarding,
};

} // namespace

class TestRecordBinding : public QObject
{
    Q_OBJECT

private slots:
    // Clears any script and failures left by an earlier test function.
    void init() { ScriptedPrompter::current().reset(); }

    // A check slot loads as a bool, and a date slot as a QDate, with an unset date giving an
    // invalid QDate. syncValue marks a slot changed only when the value it is given differs from
    // what was loaded.
    void loadsSlotsByKind()
    {
        Binding x;
        QCOMPARE(x.b.value(x.surname), QVariant(QStringLiteral("Petrović")));
        QCOMPARE(x.b.value(x.firm), QVariant(false));
        QCOMPARE(x.b.value(x.birth), QVariant(QDate(1980, 4, 12)));
        x.b.MoveNext(); // a firm, dates never set
        QCOMPARE(x.b.value(x.firm), QVariant(true));
        QCOMPARE(x.b.value(x.birth), QVariant(QDate()));
        QVERIFY(!x.b.anyDataChanged());
        // What a control shows only counts as a change when it differs.
        x.b.syncValue(x.surname, x.b.value(x.surname));
        QVERIFY(!x.b.DataChanged(x.surname));
        x.b.syncValue(x.surname, QStringLiteral("Drugi"));
        QVERIFY(x.b.DataChanged(x.surname));
    }

    void sourceWithBoundValues_data()
    {
        QTest::addColumn<bool>("keyset");
        QTest::newRow("rows") << false;
        QTest::newRow("keyset") << true;
    }
    // A source's "?" marks take the values given with it on every read of its rows (a
    // refresh, a find while a new row is pending); a source set without values has none.
    void sourceWithBoundValues()
    {
        QFETCH(bool, keyset);
        Binding x(QStringLiteral("SELECT * FROM Customers"), keyset);
        // The count is taken on a copy of the recordset after moveLast, so it covers every row of
        // the source.
        const auto rowCount = [&x] {
            Recordset rs = x.b.Recordset();
            rs.moveLast();
            return rs.recordCount();
        };
        // The bound values fill the "?" marks in order; here a single key limits the source to one
        // row.
        x.b.setRecordSource(QStringLiteral("SELECT * FROM Customers WHERE CustID=?"),
                            {TestDatabase::Fixture::CustDjordjevic});
        x.b.Refresh();
        QCOMPARE(x.key(), TestDatabase::Fixture::CustDjordjevic);
        QCOMPARE(rowCount(), 1);
        // With a new row pending, a find searches only the bound source. The other customer is
        // outside it, so that find fails and the new row stays; the bound customer is found.
        x.b.AddNew();
        QVERIFY(!x.b.FindFirst(QStringLiteral("CustID"), TestDatabase::Fixture::CustDAmbrosio));
        QVERIFY(x.b.isAddingNew());
        QVERIFY(x.b.FindFirst(QStringLiteral("CustID"), TestDatabase::Fixture::CustDjordjevic));
        QCOMPARE(x.key(), TestDatabase::Fixture::CustDjordjevic);

        // Setting the source with no values drops the earlier value. Refresh with DiscardChanges
        // then reads every customer again.
        x.b.setRecordSource(QStringLiteral("SELECT * FROM Customers"));
        x.b.Refresh(RefreshMode::DiscardChanges);
        QCOMPARE(rowCount(), TestDatabase::Fixture::CustomerCount);
    }

    void unmatchedFindsKeepThePendingRow_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("byCriterion");
        QTest::addColumn<bool>("keyset");
        for (const bool keyset : {false, true}) {
            const QString over = keyset ? QStringLiteral(", keyset") : QString();
            QTest::addRow("untouched, criterion%s", qPrintable(over)) << false << true << keyset;
            QTest::addRow("untouched, field and value%s", qPrintable(over))
                << false << false << keyset;
            QTest::addRow("typed, criterion%s", qPrintable(over)) << true << true << keyset;
            QTest::addRow("typed, field and value%s", qPrintable(over)) << true << false << keyset;
        }
    }
    // Three misses in a row check that a failed find neither settles nor replaces the pending row,
    // whether found by criterion or by field and value.
    void unmatchedFindsKeepThePendingRow()
    {
        QFETCH(bool, typed);
        QFETCH(bool, byCriterion);
        QFETCH(bool, keyset);
        Binding x(QStringLiteral("SELECT * FROM Customers"), keyset);
        x.b.AddNew();
        // AddNew fills the new row's key at once, before anything is saved: the fixture's count
        // plus one.
        const int number = x.b.Recordset().field(QStringLiteral("CustID")).toInt();
        QCOMPARE(number, TestDatabase::Fixture::CustomerCount + 1);
        if (typed)
            x.b.setValue(x.surname, QStringLiteral("Novi"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(byCriterion
                        ? !x.b.FindFirst(QStringLiteral("CustID=99"))
                        : !x.b.FindFirst(QStringLiteral("Surname"), QStringLiteral("Nema")));
        }
        // The same pending row, its number and what was typed; no number taken.
        QVERIFY(x.b.isAddingNew());
        QCOMPARE(x.b.Recordset().field(QStringLiteral("CustID")).toInt(), number);
        QCOMPARE(x.b.value(x.surname).toString(), typed ? QStringLiteral("Novi") : QString());
        QCOMPARE(x.nextCustomerNumber(), number + 1);
        QCOMPARE(x.stored(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(),
                 TestDatabase::Fixture::CustomerCount);

        // A find with a match then settles the new row as a move does.
        QVERIFY(x.b.FindFirst(QStringLiteral("CustID"), TestDatabase::Fixture::CustDAmbrosio));
        QCOMPARE(x.key(), TestDatabase::Fixture::CustDAmbrosio);
        QCOMPARE(
            x.stored(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=%1").arg(number)),
            typed ? QStringLiteral("Novi") : QString());
        // The same as before the matching find, so settling the pending row used the number it
        // already had.
        QCOMPARE(x.nextCustomerNumber(), number + 1);
    }

    // refused means the plain Refresh must throw UnsavedChanges. An edited row, an edited check
    // box and a typed new row are refused, while an untouched new row is let through. The count
    // column is 4 only when the typed new row was saved first.
    void refreshSettlesNothingOnItsOwn_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("settle");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("storedSurname1"); // Surname of customer 1 afterwards
        QTest::addColumn<int>("count");              // customers stored afterwards

        QTest::newRow("nothing changed")
            << int(Nothing) << int(NotSettled) << false << "Petrović" << 3;
        QTest::newRow("edited row") << int(EditedRow) << int(NotSettled) << true << "Petrović" << 3;
        QTest::newRow("edited check box")
            << int(CheckedOnly) << int(NotSettled) << true << "Petrović" << 3;
        QTest::newRow("untouched new row")
            << int(UntouchedNewRow) << int(NotSettled) << false << "Petrović" << 3;
        QTest::newRow("typed new row")
            << int(TypedNewRow) << int(NotSettled) << true << "Petrović" << 3;
        QTest::newRow("edited row saved") << int(EditedRow) << int(Saved) << false << "Novak" << 3;
        QTest::newRow("typed new row saved")
            << int(TypedNewRow) << int(Saved) << false << "Petrović" << 4;
        QTest::newRow("edited row dropped")
            << int(EditedRow) << int(Discarded) << false << "Petrović" << 3;
        QTest::newRow("typed new row dropped")
            << int(TypedNewRow) << int(Discarded) << false << "Petrović" << 3;
        QTest::newRow("edited row, refresh dropping")
            << int(EditedRow) << int(RefreshDiscarding) << false << "Petrović" << 3;
    }
    void refreshSettlesNothingOnItsOwn()
    {
        QFETCH(int, pending);
        QFETCH(int, settle);
        QFETCH(bool, refused);
        QFETCH(QString, storedSurname1);
        QFETCH(int, count);

        Binding x;
        switch (Pending(pending)) {
        case Nothing:
            break;
        case EditedRow:
            x.b.setValue(x.surname, QStringLiteral("Novak"));
            break;
        case CheckedOnly:
            x.b.setValue(x.firm, true);
            break;
        case UntouchedNewRow:
            x.b.AddNew();
            break;
        case TypedNewRow:
            x.b.AddNew();
            x.b.setValue(x.surname, QStringLiteral("Novi"));
            break;
        }
        // Taken before any settling, so a refused refresh can be shown to leave these exactly as
        // they were.
        const QVariant typed = x.b.value(x.surname);
        const bool adding = x.b.isAddingNew();
        switch (Settle(settle)) {
        case NotSettled:
            break;
        case Saved:
            x.b.UpdateRecord();
            break;
        case Discarded:
            x.b.DiscardChanges();
            break;
        case RefreshDiscarding:
            x.b.Refresh(RefreshMode::DiscardChanges);
            break;
        }
        // The following Refresh runs over a source in a different order, so a refresh that goes
        // ahead would replace what the binding holds.
        x.b.setRecordSource(QStringLiteral("SELECT * FROM Customers ORDER BY CustID DESC"));
        if (refused) {
            try {
                x.b.Refresh();
                QFAIL("Refresh dropped unsaved changes");
            } catch (const DbException& e) {
                // The exception carries the binding's own error number and a non-empty
                // description.
                QCOMPARE(e.number(), RecordBindingError::UnsavedChanges);
                QVERIFY(!e.description().isEmpty());
            }
            // Nothing changed: the changes and a pending row are still there to save.
            QCOMPARE(x.b.value(x.surname), typed);
            QCOMPARE(x.b.isAddingNew(), adding);
            QVERIFY(x.b.hasUnsavedChanges());
        } else {
            // This Refresh is allowed: afterwards no slot is changed and no new row is pending.
            x.b.Refresh();
            QVERIFY(!x.b.anyDataChanged());
            QVERIFY(!x.b.isAddingNew());
        }
        QCOMPARE(x.stored(QStringLiteral("SELECT Surname FROM Customers WHERE CustID=1")),
                 storedSurname1);
        QCOMPARE(x.stored(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), count);
    }

    // LoadingIt runs only in keyset mode, where each row is read when it is shown.
    void rowDeletedElsewhereHoldsNothingUp_data()
    {
        QTest::addColumn<int>("meeting");
        QTest::addColumn<bool>("keyset");
        for (const bool keyset : {false, true}) {
            const QString over = keyset ? QStringLiteral(", keyset") : QString();
            QTest::addRow("a change saved%s", qPrintable(over)) << int(WritingIt) << keyset;
            QTest::addRow("a change left by a move%s", qPrintable(over))
                << int(LeavingIt) << keyset;
            QTest::addRow("a change left by a find%s", qPrintable(over))
                << int(FindingOn) << keyset;
            QTest::addRow("deleted%s", qPrintable(over)) << int(DeletingIt) << keyset;
        }
        QTest::newRow("moved onto, keyset") << int(LoadingIt) << true;
    }
    // The row is gone for good: what was typed into it has nowhere to go, so nothing
    // that settles changes (a move, a refresh, a close) is held up by it.
    void rowDeletedElsewhereHoldsNothingUp()
    {
        QFETCH(int, meeting);
        QFETCH(bool, keyset);
        Binding x(QStringLiteral("SELECT * FROM Customers ORDER BY CustID"), keyset);
        // LoadingIt deletes CustDAmbrosio, the row MoveLast is expected to reach. The other
        // meetings delete CustPetrovic, the current row after the first Refresh.
        const int gone = meeting == LoadingIt ? TestDatabase::Fixture::CustDAmbrosio
                                              : TestDatabase::Fixture::CustPetrovic;
        {
            // The delete runs in its own scope, so the other connection is closed before the
            // binding meets the row.
            TestDatabase::OtherConnection other(x.path, TestDatabase::password());
            QVERIFY(other.exec(QStringLiteral("DELETE FROM Customers WHERE CustID=%1").arg(gone)));
        }
        if (meeting == WritingIt || meeting == LeavingIt || meeting == FindingOn)
            x.b.setValue(x.surname, QStringLiteral("Novak"));
        if (meeting == LoadingIt) {
            // A read of the row elsewhere in the window found it gone.
            Recordset reader = x.b.Recordset();
            reader.moveLast();
            // Rereading the current row, the last one, through a copy of the recordset must throw,
            // because that row was deleted.
            QVERIFY_THROWS_EXCEPTION(DbException, reader.move(0));
        }
        // Every meeting must throw RecordDeleted; reaching QFAIL means the deletion went
        // unnoticed.
        try {
            switch (Meeting(meeting)) {
            case WritingIt:
                x.b.UpdateRecord();
                break;
            case LeavingIt:
                x.b.MoveNext();
                break;
            case FindingOn:
                x.b.FindFirst(
                    QStringLiteral("CustID=%1").arg(TestDatabase::Fixture::CustDAmbrosio));
                break;
            case DeletingIt:
                x.b.Delete();
                break;
            case LoadingIt:
                x.b.MoveLast();
                break;
            }
            QFAIL("the row deleted elsewhere was not met");
        } catch (const DbException& e) {
            QCOMPARE(e.number(), DbErrorNumber::RecordDeleted);
        }
        // After the error the binding is on no row and reports nothing unsaved, though slot edits
        // that had nowhere to go may still count as changed.
        QVERIFY(x.b.noCurrentRow());
        QVERIFY(!x.b.hasUnsavedChanges());
        if (meeting == LoadingIt)
            QCOMPARE(x.b.value(x.surname), QVariant(QString()));
        // Writing it fails the same way again; a move or a refresh goes on.
        if (x.b.anyDataChanged()) {
            try {
                x.b.UpdateRecord();
                QFAIL("wrote to a row that is gone");
            } catch (const DbException& e) {
                QCOMPARE(e.number(), DbErrorNumber::RecordDeleted);
            }
        }
        // Whichever customer was deleted, the other one is still stored.
        const int alive = gone == TestDatabase::Fixture::CustPetrovic
                              ? TestDatabase::Fixture::CustDAmbrosio
                              : TestDatabase::Fixture::CustPetrovic;
        // A find on a surviving row succeeds and leaves no slot changed, and the Refresh after it
        // goes ahead.
        QVERIFY(x.b.FindFirst(QStringLiteral("CustID=%1").arg(alive)));
        QCOMPARE(x.key(), alive);
        QVERIFY(!x.b.anyDataChanged());
        x.b.Refresh();
        // "Novak" was never written anywhere, and exactly one customer is gone.
        QCOMPARE(x.stored(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE Surname='Novak'")),
                 QStringLiteral("0"));
        QCOMPARE(x.stored(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(),
                 TestDatabase::Fixture::CustomerCount - 1);
    }

    // Integer names map to Integer, text names and VARCHAR to Text, REAL and DECIMAL to Real, and
    // an empty declaration to Plain.
    void fieldTypesFromTheTable_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("type");
        QTest::newRow("money") << "REAL" << int(FieldType::Real);
        QTest::newRow("key") << "INTEGER" << int(FieldType::Integer);
        QTest::newRow("big whole number") << "BIGINT" << int(FieldType::Integer);
        QTest::newRow("text") << "TEXT" << int(FieldType::Text);
        QTest::newRow("varchar") << "VARCHAR(50)" << int(FieldType::Text);
        QTest::newRow("Yes/No") << "BOOLEAN" << int(FieldType::Boolean);
        QTest::newRow("date") << "DATETIME" << int(FieldType::Date);
        QTest::newRow("decimal") << "DECIMAL(10,2)" << int(FieldType::Real);
        QTest::newRow("none") << "" << int(FieldType::Plain);
    }
    void fieldTypesFromTheTable()
    {
        QFETCH(QString, declared);
        QFETCH(int, type);
        QCOMPARE(int(RecordBinding::fieldTypeOfDeclared(declared)), type);
        // The CHECK constraint yields no entry, and the quoted column comes back keyed in lower
        // case without its quotes: "F g" is found as "f g".
        const auto types = RecordBinding::fieldTypesOfCreate(
            QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, \"F g\" %1 NOT NULL DEFAULT "
                           "0, CHECK (ID > 0))")
                .arg(declared));
        QCOMPARE(types.size(), 2);
        QCOMPARE(int(types.value(QStringLiteral("f g"))), type);
    }

    // Money text is read with a decimal comma and point groups: "1.234,5" gives 1234.5, yet "12.5"
    // still gives 12.5. An emptied field stores Null, and Text or Plain columns keep the text as
    // typed.
    void typedTextByFieldType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QVariant>("stored");
        const QVariant none;
        const int real = int(FieldType::Real);
        const int whole = int(FieldType::Integer);
        QTest::newRow("money, decimal comma") << "12,5" << real << false << QVariant(12.5);
        QTest::newRow("money with groups") << "1.234,5" << real << false << QVariant(1234.5);
        QTest::newRow("money, whole, spaces") << " 40 " << real << false << QVariant(40.0);
        QTest::newRow("money, negative") << "-3,25" << real << false << QVariant(-3.25);
        QTest::newRow("money, keypad point") << "12.5" << real << false << QVariant(12.5);
        QTest::newRow("money, not a number") << "12,5 din" << real << true << none;
        QTest::newRow("money, emptied: Null") << "" << real << false << none;
        QTest::newRow("whole number") << "7" << whole << false << QVariant(qlonglong(7));
        QTest::newRow("whole number with a fraction") << "7,5" << whole << true << none;
        QTest::newRow("text stays text")
            << "12,5" << int(FieldType::Text) << false << QVariant(QStringLiteral("12,5"));
        QTest::newRow("unknown type, as typed")
            << "abc" << int(FieldType::Plain) << false << QVariant(QStringLiteral("abc"));
    }
    void typedTextByFieldType()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, refused);
        QFETCH(QVariant, stored);
        const QString field = QStringLiteral("Cena");
        if (refused) {
            try {
                RecordBinding::storedFromText(text, FieldType(type), field);
                QFAIL("a text that is not a number was taken");
            } catch (const DbException& e) {
                // The description names both the field and the refused text.
                QCOMPARE(e.number(), RecordBindingError::Conversion);
                QVERIFY(e.description().contains(field));
                QVERIFY(e.description().contains(text));
            }
            return;
        }
        const QVariant got = RecordBinding::storedFromText(text, FieldType(type), field);
        // A Null result is expected exactly where the row gives no stored value; an emptied money
        // field is one such row.
        QCOMPARE(got.isNull(), !stored.isValid());
        if (!stored.isValid())
            return;
        // The type is compared too, so a whole number must come back as qlonglong and money as a
        // double.
        QCOMPARE(got.typeId(), stored.typeId());
        QCOMPARE(got, stored);
        // And back: the text a slot shows for the value reads as the same value.
        QCOMPARE(
            RecordBinding::storedFromText(RecordBinding::editText(got), FieldType(type), field),
            got);
    }

    // Field types come from the Services table itself, so a text slot bound to Price still stores
    // a real.
    void numbersAreStoredAsNumbers()
    {
        Binding x(QStringLiteral("SELECT * FROM Services ORDER BY ID"));
        const int price = x.b.bind(QStringLiteral("Price"), BoundKind::Text);
        const int comments = x.b.bind(QStringLiteral("Comments"), BoundKind::Text);
        x.b.UpdateControls();
        // fieldType looks the column up by name regardless of case.
        QCOMPARE(x.b.fieldType(QStringLiteral("price")), FieldType::Real);
        // quote() gives the SQL literal form, so comparing these strings also compares type and
        // Null.
        const QString before = x.stored(
            QStringLiteral("SELECT quote(Price) || quote(Comments) FROM Services WHERE ID=1"));

        // Not a number: refused with the field's name, and nothing of the row written.
        x.b.setValue(comments, QStringLiteral("promenjeno"));
        x.b.setValue(price, QStringLiteral("12,5x"));
        try {
            // The move writes the row it leaves, so the bad number stops the move. The row is not
            // written, Comments included, and the binding stays on ID 1 with the change kept.
            x.b.MoveNext();
            QFAIL("a text that is not a number was written");
        } catch (const DbException& e) {
            QCOMPARE(e.number(), RecordBindingError::Conversion);
            QVERIFY(e.description().contains(QStringLiteral("Price")));
        }
        QCOMPARE(x.stored(QStringLiteral(
                     "SELECT quote(Price) || quote(Comments) FROM Services WHERE ID=1")),
                 before);
        QCOMPARE(x.b.Recordset().field(QStringLiteral("ID")).toInt(), 1);
        QVERIFY(x.b.DataChanged(price));

        // Corrected in the user's locale: stored as a number.
        x.b.setValue(price, QStringLiteral("12,5"));
        x.b.MoveNext();
        // typeof confirms that a real was written, not the text "12,5".
        QCOMPARE(x.stored(QStringLiteral("SELECT typeof(Price) || ' ' || Price FROM Services "
                                         "WHERE ID=1")),
                 QStringLiteral("real 12.5"));
        // Moving back reloads the row. The stored 12.5 shows as "12,5", the same text that was
        // typed, so the slot is not changed.
        x.b.MovePrevious();
        QCOMPARE(x.b.value(price).toString(), QStringLiteral("12,5"));
        QVERIFY(!x.b.DataChanged(price));
    }
};

DORVANEL_TEST_MAIN(TestRecordBinding)
#include "tst_recordbinding.moc"
