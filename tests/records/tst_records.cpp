/*
 * Tests the records module on several fronts. It checks the display text of customers and
 * computers, both as computed and as the picker loads it from the database. It checks field
 * validation by field and by bound box, the targets built for web and mail links, and sort
 * settings turned into services record sources. It also covers the picker's order and the save
 * routines' step machine. runSave drives saveStart, afterValidation, afterRecordDeleted,
 * afterAnswer and afterWrite in turn and records their path and effects as one text, which the
 * data rows compare. The database tests share one empty file from initTestCase and clear the
 * tables they use before inserting; the deleted-elsewhere picker test uses a fixture file of its
 * own and a second connection.
 */
#include "records/core/Links.h"
#include "records/core/RecordSources.h"
#include "records/core/Records.h"
#include "records/core/SaveRules.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/Database.h"

#include <QRandomGenerator>

using namespace Records;
using namespace Qt::StringLiterals;

using Fields = QHash<QString, QVariant>;
// QFETCH and QTest::addColumn need these types registered as metatypes, or the data-driven tests
// would not compile.
Q_DECLARE_METATYPE(Fields)
Q_DECLARE_METATYPE(Records::RecordKind)

namespace {

// The line break that joins validation messages, which the expected texts must reproduce.
const QString crlf = QStringLiteral("\r\n");

// The stages a save runs through and its final effects, as one comparable text.
QString runSave(SaveRoutine routine, int tab, bool changed, bool adding, const Validation& v,
                bool yes, bool writeOk, bool deletedElsewhere = false)
{
    // The same context goes to every step, so each step sees the routine, the tab, whether the
    // record changed and whether a new record is being added.
    const SaveContext ctx{routine, tab, changed, adding};
    QStringList path;
    // Each step returns the next one. The stages run in this fixed order, and each runs only when
    // the previous step asked for it, so a step that already gives a result skips the rest.
    SaveStep s = saveStart(ctx);
    if (s.next == SaveStep::Next::Validate) {
        path << QStringLiteral("validate");
        s = afterValidation(ctx, v);
    }
    // The record is looked up before the question only when the step asks for that lookup and the
    // case says it was deleted elsewhere; afterRecordDeleted then replaces the step, and the
    // question follows only if it still says Ask.
    if (s.next == SaveStep::Next::Ask && s.lookUpBeforeAsking && deletedElsewhere) {
        path << QStringLiteral("gone");
        s = afterRecordDeleted(ctx);
    }
    if (s.next == SaveStep::Next::Ask) {
        path << QStringLiteral("ask");
        s = afterAnswer(ctx, v, yes);
    }
    // A write on a record deleted elsewhere never reaches afterWrite and is handled by
    // afterRecordDeleted; otherwise afterWrite gets writeOk and the fixed error "[3022] Locked",
    // which the expected error texts quote.
    if (s.next == SaveStep::Next::Write) {
        path << (s.writeNew ? QStringLiteral("write-new") : QStringLiteral("write-edited"));
        if (s.setOwnerFromCustomerPicker)
            path << QStringLiteral("owner");
        s = deletedElsewhere ? afterRecordDeleted(ctx)
                             : afterWrite(ctx, writeOk, QStringLiteral("[3022] Locked"));
    }
    // The result comes first and the flags follow in this fixed order, so every expected text must
    // list its effects in the same order.
    path << QStringLiteral("=%1").arg(s.result);
    auto flag = [&path](bool on, const char* name) {
        if (on)
            path << QString::fromLatin1(name);
    };
    flag(s.discardChanges, "discard");
    flag(s.clearChangeFlag, "clear-flag");
    flag(s.clearAddNewMode, "clear-add");
    flag(s.cancelNewRecord, "cancel-new");
    flag(s.lockFieldsIfPickerEmpty, "lock-if-empty");
    flag(s.showBindingRecord, "show-binding-record");
    flag(s.entry == EntryChange::Add, "add-entry");
    flag(s.entry == EntryChange::RenameShown, "rename-shown");
    flag(s.selectEntry, "select");
    flag(s.retitle, "retitle");
    flag(s.restorePicker, "restore-picker");
    flag(s.showRecordsAsTheyAre, "records-as-they-are");
    // A negative focusBox means no box takes the focus.
    if (s.focusBox >= 0)
        path << QStringLiteral("focus%1").arg(s.focusBox);
    flag(s.clearStatus, "status");
    flag(s.updateToolbar, "toolbar");
    // The error text comes last and may itself hold spaces and line breaks.
    if (!s.errorText.isEmpty())
        path << QStringLiteral("error:") + s.errorText;
    return path.join(QLatin1Char(' '));
}

} // namespace

class tst_Records : public QObject
{
    Q_OBJECT

    QString m_path;

private slots:
    // One empty database serves every test that writes to it; each test clears the tables it uses
    // before inserting, so the order the tests run in does not matter.
    void initTestCase() { m_path = TestDatabase::createEmpty(); }

    // The display text by the rule in code and by the picker's statement agree.
    void displayText_data()
    {
        // Each row pairs a record kind and its stored fields with the text expected both from
        // displayText and from the picker's query.
        QTest::addColumn<RecordKind>("kind");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("text");
        const auto c = RecordKind::Customer;
        QTest::newRow("no nickname")
            << c << Fields{{u"Surname"_s, u"Petrović"_s}, {u"GivenName"_s, u"Marko"_s}}
            << QStringLiteral("Petrović, Marko");
        QTest::newRow("nickname") << c
                                  << Fields{{u"Surname"_s, u"Đorđević"_s},
                                            {u"GivenName"_s, u"Ana"_s},
                                            {u"NickName"_s, u"Anči"_s}}
                                  << QStringLiteral("Đorđević, Ana - Anči");
        // A nickname of a single blank still adds the " - " separator, followed by that blank,
        // since only emptiness leaves it out.
        QTest::newRow("nickname of one blank is shown")
            << c
            << Fields{{u"Surname"_s, u"S"_s}, {u"GivenName"_s, u"G"_s}, {u"NickName"_s, u" "_s}}
            << QStringLiteral("S, G -  ");
        QTest::newRow("names are not trimmed")
            << c << Fields{{u"Surname"_s, u" S "_s}, {u"GivenName"_s, u"G "_s}}
            << QStringLiteral(" S , G ");
        QTest::newRow("firm, name trimmed") << c
                                            << Fields{{u"Surname"_s, u"S"_s},
                                                      {u"GivenName"_s, u"G"_s},
                                                      {u"FirmAddress"_s, true},
                                                      {u"FirmName"_s, u"  Računari d.o.o. "_s}}
                                            << QStringLiteral("Računari d.o.o.");
        // With the firm flag set but a blank firm name, the person form is shown, nickname
        // included.
        QTest::newRow("firm flag with blank firm name") << c
                                                        << Fields{{u"Surname"_s, u"S"_s},
                                                                  {u"GivenName"_s, u"G"_s},
                                                                  {u"NickName"_s, u"N"_s},
                                                                  {u"FirmAddress"_s, true},
                                                                  {u"FirmName"_s, u"   "_s}}
                                                        << QStringLiteral("S, G - N");
        // A firm name counts only when FirmAddress is set.
        QTest::newRow("firm name without the flag")
            << c
            << Fields{{u"Surname"_s, u"S"_s}, {u"GivenName"_s, u"G"_s}, {u"FirmName"_s, u"Firma"_s}}
            << QStringLiteral("S, G");
        QTest::newRow("firm name keeps inner tab")
            << c << Fields{{u"FirmAddress"_s, true}, {u"FirmName"_s, u" A\tB "_s}}
            << QStringLiteral("A\tB");
        // With every field Null the customer text is still the separator ", ".
        QTest::newRow("all Null") << c << Fields{} << QStringLiteral(", ");
        QTest::newRow("computer as stored")
            << RecordKind::Computer << Fields{{u"MachineName"_s, u" Kasa 2 "_s}}
            << QStringLiteral(" Kasa 2 ");
        // A computer with no name gives a null text, not the separator form customers use.
        QTest::newRow("computer Null") << RecordKind::Computer << Fields{} << QString();
    }
    void displayText()
    {
        QFETCH(RecordKind, kind);
        QFETCH(Fields, fields);
        QFETCH(QString, text);
        QCOMPARE(Records::displayText(kind, fieldsFrom(fields)), text);

        // The same fields are then written to the database, so the picker's own statement can be
        // checked against the rule in code.
        Database db = Database::open(m_path, TestDatabase::password());
        db.execute(QStringLiteral("DELETE FROM Computers"));
        db.execute(QStringLiteral("DELETE FROM Customers"));
        // Customer 7 exists so the computer row inserted below has an owner.
        db.execute(QStringLiteral("INSERT INTO Customers (CustID) VALUES (7)"));
        QStringList names;
        QVariantList values;
        if (kind == RecordKind::Computer) {
            names << QStringLiteral("MachineID") << QStringLiteral("CustID");
            values << 3 << 7;
        } else {
            // For a customer the owner row is removed again, so the tested customer, key 3, is the
            // only row the picker can find.
            db.execute(QStringLiteral("DELETE FROM Customers"));
            names << QStringLiteral("CustID");
            values << 3;
        }
        // The Fields hash keys are column names; they follow the key column or columns in the
        // INSERT, so Null fields are simply absent.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            names << it.key();
            values << it.value();
        }
        // One "?" per column; with two fields on a customer this gives three placeholders for
        // CustID and the two fields.
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tableName(kind), names.join(QLatin1Char(',')),
                            QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   values);
        const PickerEntries e =
            loadPickerEntries(db, kind, QStringLiteral("SELECT * FROM %1").arg(tableName(kind)));
        QCOMPARE(e.size(), 1);
        // The key is MachineID for a computer and CustID for a customer, both 3 here.
        QCOMPARE(e.key(0), 3);
        QCOMPARE(e.text(0), text);
        // The same entry built from a binding's rows, as the tab switch fills the picker.
        const PickerEntries fromRows = pickerEntriesOfRows(
            kind, db.openRecordset(QStringLiteral("SELECT * FROM %1").arg(tableName(kind))));
        QCOMPARE(fromRows.keys(), e.keys());
        QCOMPARE(fromRows.texts(), e.texts());
    }

    void validation_data()
    {
        QTest::addColumn<RecordKind>("kind");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("firstMissing");
        QTest::addColumn<QString>("text");
        // A customer with every required field filled; the rows below change it one field at a
        // time.
        const Fields complete{{u"Surname"_s, u"S"_s},      {u"GivenName"_s, u"G"_s},
                              {u"Street"_s, u"Ulica 1"_s}, {u"City"_s, u"Beograd"_s},
                              {u"ZIP"_s, u"11000"_s},      {u"Country"_s, u"Srbija"_s}};
        QTest::newRow("complete, no state") << RecordKind::Customer << complete << -1 << QString();
        Fields f = complete;
        f.insert(QStringLiteral("Surname"), QStringLiteral("   "));
        f.remove(QStringLiteral("City"));
        // Messages follow the table's field order, not the order of the changes, and are joined
        // with CRLF; firstMissing 0 is the surname, the first field in that order.
        QTest::newRow("blank surname and no town, in table order")
            << RecordKind::Customer << f << 0
            << QStringLiteral("Missing Client's Surname.\r\nMissing Client's Address - "
                              "Town/City Name.");
        f = complete;
        f.insert(QStringLiteral("GivenName"), QString());
        f.insert(QStringLiteral("FirmAddress"), true);
        f.insert(QStringLiteral("FirmName"), QStringLiteral("Firma"));
        // A firm does not exempt the person's names: the given name is still required, and
        // firstMissing is 1.
        QTest::newRow("a firm still needs the names")
            << RecordKind::Customer << f << 1 << QStringLiteral("Missing Client's Given Name.");
        // With nothing filled in, all six customer messages appear and the first missing field is
        // the surname.
        QTest::newRow("empty customer")
            << RecordKind::Customer << Fields{} << 0
            << QStringList{QStringLiteral("Missing Client's Surname."),
                           QStringLiteral("Missing Client's Given Name."),
                           QStringLiteral("Missing Client's Address - Street Name & Number."),
                           QStringLiteral("Missing Client's Address - Town/City Name."),
                           QStringLiteral("Missing Client's Address - Postal/ZIP Code."),
                           QStringLiteral("Missing Client's Address - Country Name.")}
                   .join(crlf);
        QTest::newRow("computer without a name")
            << RecordKind::Computer << Fields{{u"MachineName"_s, u" "_s}} << 19
            << QStringLiteral("Missing Client's Computer Name.");
        QTest::newRow("computer named")
            << RecordKind::Computer << Fields{{u"MachineName"_s, u"PC"_s}} << -1 << QString();
    }
    void validation()
    {
        QFETCH(RecordKind, kind);
        QFETCH(Fields, fields);
        QFETCH(int, firstMissing);
        QFETCH(QString, text);
        const Validation v = validateFields(kind, fieldsFrom(fields));
        QCOMPARE(v.firstMissing, firstMissing);
        QCOMPARE(v.text, text);
        // The boxes give the same answer as the fields they are bound to.
        QHash<int, QString> boxes;
        // Only text boxes get a value; a field not given reads as an empty string, as an empty box
        // would.
        for (const BoundField& b : boundFields(kind))
            if (b.control == ControlKind::TextBox)
                boxes.insert(b.box, fields.value(b.field).toString());
        // validateRecord reads the boxes by number through the lambda and must reach the same
        // verdict as validateFields on the fields those boxes are bound to.
        const Validation byBox = validateRecord(kind, [&](int box) { return boxes.value(box); });
        QCOMPARE(byBox.firstMissing, firstMissing);
        QCOMPARE(byBox.text, text);
    }

    void saveQuestion()
    {
        // The messages keep their own CRLF, while the surrounding text uses "\n\n" around them.
        QCOMPARE(saveQuestionText(QStringLiteral("A\r\nB")),
                 QStringLiteral("Error(s) was(were) encountered while trying to update the "
                                "database:\n\nA\r\nB\n\nDo you want to fix it (them)?"));
    }

    void links_data()
    {
        QTest::addColumn<bool>("web");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address"); // "" with message 0: nothing happens
        QTest::addColumn<int>("message");
        QTest::newRow("web gets http") << true << QStringLiteral(" www.example.rs ")
                                       << QStringLiteral("http://www.example.rs") << 0;
        QTest::newRow("http in capitals kept") << true << QStringLiteral("HTTP://Example.rs")
                                               << QStringLiteral("HTTP://Example.rs") << 0;
        QTest::newRow("https kept, never http://https://")
            << true << QStringLiteral("https://example.rs/a?b=c")
            << QStringLiteral("https://example.rs/a?b=c") << 0;
        QTest::newRow("host and port is no scheme")
            << true << QStringLiteral("example.rs:8080/x")
            << QStringLiteral("http://example.rs:8080/x") << 0;
        // A web address needs a dot; without one it is refused with message 130, the same message
        // the refused schemes give.
        QTest::newRow("web without a dot")
            << true << QStringLiteral("localhost") << QString() << 130;
        QTest::newRow("file scheme refused")
            << true << QStringLiteral("file:///etc/passwd.txt") << QString() << 130;
        QTest::newRow("javascript refused")
            << true << QStringLiteral("JavaScript:alert(document.cookie)") << QString() << 130;
        QTest::newRow("mailto in web box refused")
            << true << QStringLiteral("mailto:a@b.rs") << QString() << 130;
        QTest::newRow("http inside the text is no scheme")
            << true << QStringLiteral("example.rs/?u=http://x")
            << QStringLiteral("http://example.rs/?u=http://x") << 0;
        // A blank box gives neither an address nor a message, so nothing happens.
        QTest::newRow("blank web box") << true << QStringLiteral("   ") << QString() << 0;
        QTest::newRow("mail gets mailto") << false << QStringLiteral("ana@example.rs ")
                                          << QStringLiteral("mailto:ana@example.rs") << 0;
        QTest::newRow("mailto any case kept") << false << QStringLiteral("MailTo:ana@example.rs")
                                              << QStringLiteral("MailTo:ana@example.rs") << 0;
        // A mail address needs an "@"; otherwise it is refused with message 131.
        QTest::newRow("mail without @")
            << false << QStringLiteral("ana.example.rs") << QString() << 131;
        QTest::newRow("other scheme in mail refused")
            << false << QStringLiteral("file:ana@example.rs") << QString() << 131;
        QTest::newRow("blank mail box") << false << QString() << QString() << 0;
    }
    void links()
    {
        QFETCH(bool, web);
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(int, message);
        const LinkTarget t = linkTarget(web ? LinkKind::Web : LinkKind::Mail, text);
        // The expected outcome follows from the row: any address means Open, a non-zero message
        // means Refuse, and otherwise Nothing.
        const LinkTarget::Outcome outcome = !address.isEmpty() ? LinkTarget::Outcome::Open
                                            : message          ? LinkTarget::Outcome::Refuse
                                                               : LinkTarget::Outcome::Nothing;
        QCOMPARE(t.outcome, outcome);
        QCOMPARE(t.address, address);
        QCOMPARE(t.messageId, message);
    }

    void sortState_data()
    {
        QTest::addColumn<QString>("sorted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("source"); // for machine 4, suffix 2
        QTest::addColumn<QStringList>("rejected");
        // The source recordSourceFor builds for tab 3, query suffix 2 and machine 4 when no ORDER
        // BY is added.
        const QString base = QStringLiteral("SELECT * FROM QDServices2 WHERE MachineID=4");
        QTest::newRow("nothing stored")
            << QString() << QString() << QString() << base << QStringList();
        QTest::newRow("sorted by price descending")
            << QStringLiteral("True") << QStringLiteral("Price") << QStringLiteral("DESC")
            << base + QStringLiteral(" ORDER BY Price DESC") << QStringList();
        // A field and order stored while the sorted flag is False add no ORDER BY and are not
        // reported.
        QTest::newRow("stored but not sorted") << QStringLiteral("False") << QStringLiteral("Paid")
                                               << QStringLiteral("ASC") << base << QStringList();
        // A field that is not one of the sortable columns is reported as rejected, and the sort
        // falls back to ServiceStarted while keeping the requested direction.
        QTest::newRow("field not a column")
            << QStringLiteral("True") << QStringLiteral("Comments") << QStringLiteral("ASC")
            << base + QStringLiteral(" ORDER BY ServiceStarted ASC")
            << QStringList{QStringLiteral("LVWSortField: Comments")};
        // Text with SQL in it is rejected like any unknown field and never reaches the statement.
        QTest::newRow("SQL in the field")
            << QStringLiteral("True") << QStringLiteral("GST; DROP TABLE Services")
            << QStringLiteral("DESC") << base + QStringLiteral(" ORDER BY ServiceStarted DESC")
            << QStringList{QStringLiteral("LVWSortField: GST; DROP TABLE Services")};
        // Column names are matched case-sensitively, so "price" is rejected although "Price" is
        // accepted.
        QTest::newRow("field in other case")
            << QStringLiteral("True") << QStringLiteral("price") << QStringLiteral("ASC")
            << base + QStringLiteral(" ORDER BY ServiceStarted ASC")
            << QStringList{QStringLiteral("LVWSortField: price")};
        // "1" reads as sorted; an order that is not exactly ASC or DESC is rejected and ASC is
        // used with the stored field.
        QTest::newRow("order not ASC or DESC")
            << QStringLiteral("1") << QStringLiteral("Discount") << QStringLiteral("desc, 1")
            << base + QStringLiteral(" ORDER BY Discount ASC")
            << QStringList{QStringLiteral("LVWSortOrder: desc, 1")};
        // A sorted flag that cannot be read means no ORDER BY at all, even with a valid field and
        // order.
        QTest::newRow("sorted flag unreadable")
            << QStringLiteral("yes") << QStringLiteral("GST") << QStringLiteral("DESC") << base
            << QStringList{QStringLiteral("LVWSorted: yes")};
    }
    void sortState()
    {
        QFETCH(QString, sorted);
        QFETCH(QString, field);
        QFETCH(QString, order);
        QFETCH(QString, source);
        QFETCH(QStringList, rejected);
        QStringList got;
        // Each rejected setting is appended to got as "Key: value".
        const ServicesSort s = SortStateFromSettings(sorted, field, order, &got);
        QCOMPARE(got, rejected);
        QCOMPARE(recordSourceFor(3, 2, 4, s), source);
    }

    void recordSources()
    {
        // Tab 2 reads computers by CustID and tab 3 services by MachineID; the suffix picks the
        // numbered query, and NoKey becomes -1 in the WHERE clause.
        QCOMPARE(recordSourceFor(2, 0, 12, {}),
                 QStringLiteral("SELECT * FROM QDComputers0 WHERE CustID=12"));
        QCOMPARE(recordSourceFor(2, 3, NoKey, {}),
                 QStringLiteral("SELECT * FROM QDComputers3 WHERE CustID=-1"));
        QCOMPARE(recordSourceFor(3, 1, NoKey, {}),
                 QStringLiteral("SELECT * FROM QDServices1 WHERE MachineID=-1"));
        QCOMPARE(customersRecordSource(5), QStringLiteral("SELECT * FROM QDCustomers5"));
        QCOMPARE(wholeQuerySource(servicesQueryName(2)),
                 QStringLiteral("SELECT * FROM QDServices2"));
        // A sort state that did not come through the settings rule never reaches SQL.
        ServicesSort bad;
        bad.sorted = true;
        bad.field = QStringLiteral("1; DELETE FROM Services");
        QCOMPARE(servicesRecordSource(1, 2, bad),
                 QStringLiteral("SELECT * FROM QDServices1 WHERE MachineID=2"));
        // Tab 1 has no source from recordSourceFor; customers come from customersRecordSource
        // instead.
        QCOMPARE(recordSourceFor(1, 0, 1, {}), QString());
    }

    // The picker's order: letter case ignored, Serbian letters after their base letter,
    // equal texts by key; only the rows of the source.
    void pickerOrder()
    {
        Database db = Database::open(m_path, TestDatabase::password());
        db.execute(QStringLiteral("DELETE FROM Customers"));
        const QStringList surnames{
            QStringLiteral("Žarko"), QStringLiteral("Zorić"), QStringLiteral("Šarić"),
            QStringLiteral("Sava"),  QStringLiteral("Đurić"), QStringLiteral("Dukić"),
            QStringLiteral("Ćirić"), QStringLiteral("Čolić"), QStringLiteral("Cvetković"),
            QStringLiteral("babić"), QStringLiteral("Avram"), QStringLiteral("čolić"),
            QStringLiteral("Čolić"), QStringLiteral("Ćosić"),
        };
        // Keys count down from 100, so insertion order differs from key order. The three Čolić
        // spellings, inserted as 93, 89 and 88, come out as 88, 89, 93, since texts equal but for
        // case are ordered by key.
        int id = 100;
        for (const QString& s : surnames)
            db.execute(QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName) VALUES "
                                      "(?, ?, 'A')"),
                       {id--, s});
        const PickerEntries e =
            loadPickerEntries(db, RecordKind::Customer, QStringLiteral("SELECT * FROM Customers"));
        QStringList got;
        for (qsizetype i = 0; i < e.size(); ++i)
            got << QStringLiteral("%1 %2").arg(e.text(i)).arg(e.key(i));
        QCOMPARE(got, (QStringList{
                          QStringLiteral("Avram, A 90"),
                          QStringLiteral("babić, A 91"),
                          QStringLiteral("Cvetković, A 92"),
                          QStringLiteral("Čolić, A 88"),
                          QStringLiteral("čolić, A 89"),
                          QStringLiteral("Čolić, A 93"),
                          QStringLiteral("Ćirić, A 94"),
                          QStringLiteral("Ćosić, A 87"),
                          QStringLiteral("Dukić, A 95"),
                          QStringLiteral("Đurić, A 96"),
                          QStringLiteral("Sava, A 97"),
                          QStringLiteral("Šarić, A 98"),
                          QStringLiteral("Zorić, A 99"),
                          QStringLiteral("Žarko, A 100"),
                      }));
        // Adjacent entries must also be in comparePickerTexts order, so that comparison agrees
        // with the picker's sort.
        for (qsizetype i = 1; i < e.size(); ++i)
            QVERIFY(comparePickerTexts(e.text(i - 1), e.text(i)) <= 0);
        // Built from the rows a binding read, the picker is the same, entry for entry.
        auto sameFromRows = [&db](RecordKind kind, const QString& source) {
            const PickerEntries queried = loadPickerEntries(db, kind, source);
            Recordset rows = db.openRecordset(source);
            // The rows are moved to the last one first, so the check below can see that building
            // the picker does not move them; an empty result cannot move and passes through eof.
            if (!rows.eof())
                rows.moveLast();
            const PickerEntries built = pickerEntriesOfRows(kind, rows);
            QCOMPARE(built.keys(), queried.keys());
            QCOMPARE(built.texts(), queried.texts());
            // The binding's own position stays where it was.
            QVERIFY(rows.eof() || rows.absolutePosition() == rows.recordCount() - 1);
        };
        sameFromRows(RecordKind::Customer, QStringLiteral("SELECT * FROM Customers"));
        sameFromRows(RecordKind::Customer,
                     QStringLiteral("SELECT * FROM Customers WHERE CustID=-1"));
        db.execute(QStringLiteral("DELETE FROM Computers"));
        id = 50;
        // Besides the surnames there are two Null names and one empty one. Machines count down
        // from 50; odd ones belong to customer 100 and even ones to 99, so the CustID=99 source is
        // a proper subset.
        for (const QString& s : surnames + QStringList{QString(), QString(), QStringLiteral("")}) {
            const int machine = id--;
            db.execute(QStringLiteral("INSERT INTO Computers (MachineID, CustID, MachineName) "
                                      "VALUES (?, ?, ?)"),
                       {machine, machine % 2 ? 100 : 99, s.isNull() ? QVariant() : QVariant(s)});
        }
        sameFromRows(RecordKind::Computer, QStringLiteral("SELECT * FROM Computers"));
        sameFromRows(RecordKind::Computer,
                     QStringLiteral("SELECT * FROM Computers WHERE CustID=99"));
        const PickerEntries none = loadPickerEntries(
            db, RecordKind::Customer, QStringLiteral("SELECT * FROM Customers WHERE CustID=-1"));
        QCOMPARE(none.size(), 0);
        // A stored query that keeps customers above 98; both its name and customersRecordSource(4)
        // must give only keys 99 and 100, Zorić and Žarko.
        db.createQueryDef(u"QDCustomers4"_s, u"SELECT * FROM Customers WHERE CustID > 98"_s, true);
        for (const QString& source : {u"QDCustomers4"_s, customersRecordSource(4)}) {
            const PickerEntries some = loadPickerEntries(db, RecordKind::Customer, source);
            QCOMPARE(some.texts(), (QStringList{u"Zorić, A"_s, u"Žarko, A"_s}));
        }
    }

    // A binding that keeps its rows' keys reads each row when it is listed: one deleted
    // at another workstation meanwhile is left out, not the whole list.
    void pickerOfRowsLeavesOutRowsDeletedElsewhere()
    {
        // A fixture file of its own, so the deletion below leaves the shared database untouched.
        const QString path = TestDatabase::createFixture();
        Database db = Database::open(path, TestDatabase::password());
        RecordsetOptions keyset;
        keyset.keyset = true;
        // A keyset recordset holds the rows' keys and reads each row when it is visited, which is
        // what lets a row deleted after opening go missing.
        Recordset rows = db.openRecordset(u"SELECT * FROM Customers"_s, keyset);
        {
            // The second connection is closed at the end of this block, before the picker reads
            // the rows.
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            QVERIFY(other.exec(QStringLiteral("DELETE FROM Customers WHERE CustID=%1")
                                   .arg(TestDatabase::Fixture::CustDjordjevic)));
        }
        const PickerEntries e = pickerEntriesOfRows(RecordKind::Customer, rows);
        // Only the deleted customer is missing, and the remaining keys are in picker order.
        QCOMPARE(e.keys(), (QList<int>{TestDatabase::Fixture::CustDAmbrosio,
                                       TestDatabase::Fixture::CustPetrovic}));
    }

    // The picker's order is the engine's collation on the display text, equal texts by
    // key, for every kind of letter: the fill sorts in memory, not in the engine.
    void pickerOrderIsTheCollations()
    {
        Database db = Database::open(m_path, TestDatabase::password());
        db.execute(QStringLiteral("DELETE FROM Customers"));
        const QString letters = u"aAbBcCčČćĆdDđĐsSšŠzZžŽ 09,-€ǅßΣσς😀İ"_s;
        // A fixed seed makes the 1500 rows the same on every run, so any failure can be repeated.
        QRandomGenerator rng(27);
        auto word = [&] {
            QString t;
            const int n = int(rng.bounded(0, 5));
            for (int i = 0; i < n; ++i) {
                const QChar c = letters.at(rng.bounded(int(letters.size())));
                t += c;
                // When the high surrogate is drawn, its partner from the letters is appended, so
                // the emoji is whole in the text.
                if (c.isHighSurrogate())
                    t += letters.at(letters.indexOf(c) + 1);
            }
            return t;
        };
        // All 1500 inserts go in one transaction.
        Transaction tr(db);
        for (int id = 1; id <= 1500; ++id)
            db.execute(QStringLiteral("INSERT INTO Customers (CustID, Surname, GivenName, "
                                      "NickName, FirmName, FirmAddress) VALUES (?, ?, ?, ?, ?, ?)"),
                       {id, word(), word(), word(), word(), rng.bounded(2)});
        tr.commit();
        const QString source = QStringLiteral("SELECT * FROM Customers");
        const PickerEntries e = loadPickerEntries(db, RecordKind::Customer, source);
        // The engine orders the same picker query by PickerText under the UNOCASE collation and
        // then by CustID; column 0 is the key and column 1 the text, compared with the in-memory
        // sort entry for entry.
        Recordset engine =
            db.openRecordset(pickerQuery(RecordKind::Customer, source) +
                                 QStringLiteral(" ORDER BY PickerText COLLATE UNOCASE, CustID"),
                             RecordsetType::Snapshot);
        QList<int> keys;
        QStringList texts;
        for (; !engine.eof(); engine.moveNext()) {
            keys << engine.field(0).toInt();
            texts << engine.field(1).toString();
        }
        QCOMPARE(e.keys(), keys);
        QCOMPARE(e.texts(), texts);
    }

    // One row per point where the two routines differ, and the write-first rule.
    void saveRules_data()
    {
        QTest::addColumn<int>("routine"); // 0 SaveRecord, 1 SaveRecordOnSelect
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("missing"); // surname missing
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("writeOk");
        QTest::addColumn<QString>("effects");
        // A failed write's error names the mode and tab, then adds CRLF and the error afterWrite
        // was given.
        const QString edited1044 = QStringLiteral(
            "error:SaveRecord procedure: An unexpected error has occured while trying to update "
            "record while in Edit mode and with Tab index 1:\r\n[3022] Locked");
        const QString new1043 = QStringLiteral(
            "error:SaveRecord procedure: An unexpected error has occured while trying to update "
            "record while in Add New mode and with Tab index 2:\r\n[3022] Locked");
        // argument
        QTest::newRow("SaveRecord, services tab: 1 at once")
            << 0 << 3 << true << false << false << false << true << QStringLiteral("=1");
        // With nothing changed the result is 1 before validation, although the surname is missing.
        QTest::newRow("SaveRecord, no change: 1 at once")
            << 0 << 1 << false << false << true << false << true << QStringLiteral("=1");
        QTest::newRow("OnSelect, no change: 1 at once")
            << 1 << 2 << false << false << true << false << true << QStringLiteral("=1");
        // Yes to the question
        QTest::newRow("SaveRecord, Yes: focus") << 0 << 1 << true << false << true << true << true
                                                << QStringLiteral("validate ask =0 focus0");
        // From a pick, the picker is put back before the focus moves.
        QTest::newRow("OnSelect, Yes: picker back, then focus")
            << 1 << 1 << true << false << true << true << true
            << QStringLiteral("validate ask =0 restore-picker focus0");
        // No to the question, adding
        QTest::newRow("SaveRecord, No while adding: drop, lock, show binding record")
            << 0 << 1 << false << true << true << false << true
            << QStringLiteral("validate ask =1 discard clear-flag clear-add cancel-new "
                              "lock-if-empty show-binding-record status toolbar");
        QTest::newRow("OnSelect, No while adding: add mode cleared only")
            << 1 << 1 << false << true << true << false << true
            << QStringLiteral("validate ask =1 discard clear-flag clear-add status");
        // No to the question after an edit
        QTest::newRow("SaveRecord, No after edit: show binding record")
            << 0 << 1 << true << false << true << false << true
            << QStringLiteral("validate ask =1 discard clear-flag show-binding-record status "
                              "toolbar");
        QTest::newRow("OnSelect, No after edit: picker left to the caller")
            << 1 << 1 << true << false << true << false << true
            << QStringLiteral("validate ask =1 discard clear-flag status");
        // new record written
        QTest::newRow("SaveRecord, new computer: owner, entry added and selected")
            << 0 << 2 << false << true << false << false << true
            << QStringLiteral("validate write-new owner =1 clear-flag clear-add add-entry select "
                              "retitle status toolbar");
        QTest::newRow("OnSelect, new computer: entry added, not selected")
            << 1 << 2 << true << true << false << false << true
            << QStringLiteral("validate write-new owner =1 clear-flag clear-add add-entry "
                              "retitle status");
        // edited record
        QTest::newRow("SaveRecord, edited: written, entry renamed and selected")
            << 0 << 1 << true << false << false << false << true
            << QStringLiteral("validate write-edited =1 clear-flag rename-shown select retitle "
                              "status toolbar");
        // From a pick the edit is still written before the caller moves on, but the entry is not
        // selected.
        QTest::newRow("OnSelect, edited: written first, entry of the record left renamed")
            << 1 << 1 << true << false << false << false << true
            << QStringLiteral("validate write-edited =1 clear-flag rename-shown retitle status");
        // a write that fails keeps everything and stays
        QTest::newRow("SaveRecord, edit write fails")
            << 0 << 1 << true << false << false << false << false
            << QStringLiteral("validate write-edited =0 toolbar ") + edited1044;
        QTest::newRow("OnSelect, new record write fails: picker back")
            << 1 << 2 << false << true << false << false << false
            << QStringLiteral("validate write-new owner =0 restore-picker ") + new1043;
    }
    void saveRules()
    {
        QFETCH(int, routine);
        QFETCH(int, tab);
        QFETCH(bool, changed);
        QFETCH(bool, adding);
        QFETCH(bool, missing);
        QFETCH(bool, yes);
        QFETCH(bool, writeOk);
        QFETCH(QString, effects);
        // MachineName is present, but the fields are always validated as a customer below, so only
        // removing the surname changes the verdict.
        const Fields complete{{u"Surname"_s, u"S"_s},     {u"GivenName"_s, u"G"_s},
                              {u"Street"_s, u"U"_s},      {u"City"_s, u"C"_s},
                              {u"ZIP"_s, u"1"_s},         {u"Country"_s, u"R"_s},
                              {u"MachineName"_s, u"PC"_s}};
        Fields f = complete;
        if (missing)
            f.remove(QStringLiteral("Surname"));
        const Validation v = validateFields(RecordKind::Customer, fieldsFrom(f));
        QCOMPARE(runSave(routine ? SaveRoutine::SaveRecordOnSelect : SaveRoutine::SaveRecord, tab,
                         changed, adding, v, yes, writeOk),
                 effects);
    }

    // A record deleted at another workstation takes no write, now or later: what was
    // typed is dropped and the caller goes on, never held on a record that is gone.
    void saveOfRecordDeletedElsewhere_data()
    {
        QTest::addColumn<int>("routine");
        QTest::addColumn<int>("tab");
        QTest::newRow("Save, customer") << 0 << 1;
        QTest::newRow("Save, computer") << 0 << 2;
        QTest::newRow("a pick, customer") << 1 << 1;
    }
    void saveOfRecordDeletedElsewhere()
    {
        QFETCH(int, routine);
        QFETCH(int, tab);
        // A default Validation has nothing missing, so the save goes through validation straight
        // to the write.
        const Validation complete;
        // writeOk is false, but the deleted record means afterWrite is never called:
        // afterRecordDeleted gives 1 and the records are shown as they are.
        QCOMPARE(runSave(routine ? SaveRoutine::SaveRecordOnSelect : SaveRoutine::SaveRecord, tab,
                         true, false, complete, false, false, true),
                 QStringLiteral("validate write-edited =1 clear-flag records-as-they-are status "
                                "toolbar"));
        QCOMPARE(deletedElsewhereText(u"Petrović, Marko"_s),
                 u"Sorry, the record Petrović, Marko was deleted at another workstation. Changes "
                 u"made to it here can not be saved; the records are shown as they are now."_s);
    }

    // An edited record with a required field missing is looked up before the question:
    // gone, it is not asked to be fixed. A new record is not in the file to be looked up.
    void incompleteRecordDeletedElsewhere_data()
    {
        QTest::addColumn<int>("routine");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("effects");
        // Validation fails, and the lookup before the question finds the record gone, so nothing
        // is asked and the caller goes on.
        const QString gone = u"validate gone =1 clear-flag records-as-they-are status toolbar"_s;
        QTest::newRow("Save, customer") << 0 << 1 << false << gone;
        QTest::newRow("Save, computer") << 0 << 2 << false << gone;
        QTest::newRow("a pick, customer") << 1 << 1 << false << gone;
        QTest::newRow("a pick, computer") << 1 << 2 << false << gone;
        // A new record skips the lookup, so the question is asked and Yes gives 0 with focus on
        // box 0.
        QTest::newRow("Save, new customer") << 0 << 1 << true << u"validate ask =0 focus0"_s;
    }
    void incompleteRecordDeletedElsewhere()
    {
        QFETCH(int, routine);
        QFETCH(int, tab);
        QFETCH(bool, adding);
        QFETCH(QString, effects);
        // Empty fields validated as the kind the tab shows, so a required field is always missing.
        const Validation v =
            validateFields(tab == 1 ? RecordKind::Customer : RecordKind::Computer, fieldsFrom({}));
        QCOMPARE(runSave(routine ? SaveRoutine::SaveRecordOnSelect : SaveRoutine::SaveRecord, tab,
                         true, adding, v, true, false, true),
                 effects);
    }

    void saveQuestionAsked()
    {
        const SaveContext ctx{SaveRoutine::SaveRecord, 2, true, false};
        const Validation v = validateFields(RecordKind::Computer, fieldsFrom({}));
        // A computer with no name must reach the question, and the question carries the message
        // set off by blank lines.
        const SaveStep s = afterValidation(ctx, v);
        QCOMPARE(s.next, SaveStep::Next::Ask);
        QVERIFY(s.question.contains(QStringLiteral("\n\nMissing Client's Computer Name.\n\n")));
    }

    void cancelErrorText()
    {
        // The cancel-update text gives the mode and tab and appends the errors unchanged, CRLF
        // included.
        QCOMPARE(saveErrorText(1045, 1, QStringLiteral("[1] a\r\n[2] b")),
                 QStringLiteral("SaveRecord procedure: An unexpected error has occured while "
                                "trying to cancel update record while in Add New mode and with "
                                "Tab index 1:\r\n[1] a\r\n[2] b"));
    }
};

// Supplies main for this test class; the moc include below is needed because the class declares
// Q_OBJECT in a .cpp file.
DORVANEL_TEST_MAIN(tst_Records)
#include "tst_records.moc"
