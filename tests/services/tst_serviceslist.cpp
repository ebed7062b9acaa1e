// The tables of cases read better with plain string literals.
#undef QT_NO_CAST_FROM_ASCII

#include "tests/services/ServicesTestHost.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include "data/Recordset.h"
#include "documents/frmPrintInvoiceEx.h"
#include "requisition/core/Requisition.h"
#include "requisition/frmInvoiceEx.h"
#include "services/core/ServiceRules.h"
#include "shell/core/Clock.h"
#include "shell/core/Formats.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>

namespace {

// Tests the services list of one computer through a ServicesTestHost that holds the list, its data
// control, and the boxes and buttons it drives, each test on a new fixture database. Dialogs and
// message boxes are answered by ScriptedPrompter scripts queued before the call that opens them,
// and init and cleanup check that every script was used. Another workstation is played by
// TestDatabase::OtherConnection, whose changes are made at set points, often inside a dialog
// script while the dialog is open. That lets the tests check how the list reacts to rows changed,
// deleted or locked under it. Results are read back as the row texts, the row state and the stored
// fields.
QTreeWidgetItem* row(ServicesTestHost& h, const QString& key)
{
    QTreeWidgetItem* item = h.list->itemByKey(key);
    if (!item)
        qFatal("no row %s", qPrintable(key));
    return item;
}

// Reads the seven column texts in order: started, to be finished, finished, price, discount, tax
// and paid. This order follows from the add and edit tests, where typed dates and amounts land in
// those columns and fields.
QStringList texts(QTreeWidgetItem* item)
{
    QStringList t;
    for (int c = 0; c < 7; ++c)
        t << item->text(c);
    return t;
}

// Sets both the current item and the selection, so SelectedKey and the commands that act on the
// selected service see the row; an unknown key stops the run through row's qFatal.
void select(ServicesTestHost& h, const QString& key)
{
    QTreeWidgetItem* item = row(h, key);
    h.list->ListView1()->setCurrentItem(item);
    item->setSelected(true);
}

/// Opens the selected row's service as a person does: Enter in the list.
void openSelected(ServicesTestHost& h)
{
    QTreeWidget* list = h.list->ListView1();
    // The key press reaches the list only once it has focus; Return there opens the details dialog
    // for the current row, the same path a person takes.
    list->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(list, Qt::Key_Return);
}

/// One stored row as another workstation reads it, fields joined by "|".
QString stored(const QString& path, qint64 id)
{
    // Reads through a connection of its own, the way another workstation would, so the result does
    // not depend on what the list's own recordset holds.
    TestDatabase::OtherConnection other(path, TestDatabase::password());
    // ifnull keeps a NULL comment from turning the whole joined text NULL, since SQLite's || gives
    // NULL when either side is NULL. A missing ID gives an empty string, which the delete tests
    // compare against.
    return other.scalar(
        QStringLiteral("SELECT MachineID||'|'||ServiceStarted||'|'||ServiceToBeFinished||'|'||"
                       "ServiceFinished||'|'||Price||'|'||Paid||'|'||Discount||'|'||GST||'|'||"
                       "ifnull(Comments,'<null>')||'|'||ServiceTypes FROM Services WHERE ID=%1")
            .arg(id));
}

QString count(const QString& path)
{
    // The count comes back as text, e.g. "3" for the fixture untouched, so the tests compare it
    // with string literals.
    TestDatabase::OtherConnection other(path, TestDatabase::password());
    return other.scalar(QStringLiteral("SELECT count(*) FROM Services"));
}

/// Drives the details dialog: sets the boxes given (Text1 index -> text), then presses
/// OK, or Cancel when cancel is set.
std::function<int(QDialog*)> fillDetails(QHash<int, QString> boxes, bool cancel = false,
                                         std::function<void()> before = {})
{
    // Captures copies of the boxes, the flag and the callback, so the returned script stays valid
    // after fillDetails returns and can be queued for later.
    return [boxes, cancel, before](QDialog* d) {
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it) {
            // Box 4 is the multi-line comment box, a QPlainTextEdit; every other index is a
            // QLineEdit named Text1_<index>.
            if (it.key() == 4)
                d->findChild<QPlainTextEdit*>("Text1_4")->setPlainText(it.value());
            else
                d->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(it.key()))
                    ->setText(it.value());
        }
        // before runs after the boxes are set and before the button is pressed. That is where
        // tests make another workstation's change: the dialog is open and nothing has been written
        // yet.
        if (before)
            before();
        // Command1_0 ends the dialog with OK and Command1_1 with Cancel; the script returns the
        // result the click left, which the prompter passes back as the dialog's exec result.
        d->findChild<QPushButton*>(cancel ? "Command1_1" : "Command1_0")->click();
        return d->result();
    };
}

/// Requisitions one of product into the service of the parts list shown, as the
/// catalogue does.
void requisitionOne(frmInvoiceEx* parts, qint64 product)
{
    // A Requisition::Host that lets the requisition run without a person: it answers the quantity
    // question itself, reports no product as listed, skips the catalogue reload, and refreshes the
    // parts list shown.
    struct Quantity : Requisition::Host
    {
        frmInvoiceEx* parts = nullptr;
        // Every quantity question is answered at once with the same fixed answer, so no prompt has
        // to be scripted for it.
        Requisition::Answer askQuantity() override { return {false, 1, {}, false}; }
        bool listed(const QString&) override { return false; }
        void reloadCatalogue(const QString&) override {}
        // Reloading the parts list after the requisition is what makes its rows and total include
        // the new part before the dialog is closed.
        void refreshParts() override { parts->TrebovanjeRefresh(); }
    };
    Quantity host;
    host.parts = parts;
    // Works on the parts list's own database connection, so the requisition is written by the same
    // workstation that shows the list.
    Database& db = parts->Data1()->Database();
    Requisition::Product shown;
    // QVERIFY returns only from this helper: when the product cannot be read, execute is skipped
    // and the failure is recorded against the test.
    QVERIFY(Requisition::productAsShown(db, product, shown));
    // Requisitions into the service the parts list was opened for, so the tests can check that
    // service's price afterwards.
    Requisition::execute(db, parts->ServiceID(), shown, host);
}

} // namespace

// Slots with a _data twin run once per row that the twin adds, and QFETCH and QTEST read that
// row's columns; init and cleanup run around every slot and every row.
class TestServicesList : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Drops any script a failed earlier test left queued, so each test starts with an empty
        // prompter.
        ScriptedPrompter::current().reset();
        // CeneDinarske and KursKupovni are shared globals that many tests change; they are reset
        // here so one case's currency or rate never leaks into the next.
        CeneDinarske = false;
        KursKupovni = 80;
        // A fixed clock makes "today" 14.12.2026 10:00. The add test relies on it for the start
        // date 14.12.2026., and the invoice test for the year in 53/2026.
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    }
    void cleanup()
    {
        // done() is false while a queued dialog or message has not been used, and pending() names
        // the unused ones, so a test that never opened an expected dialog fails here.
        QVERIFY2(ScriptedPrompter::current().done(),
                 qPrintable(ScriptedPrompter::current().pending()));
        QVERIFY(ScriptedPrompter::current().failures().isEmpty());
        // Clears the fixed clock so code outside the tests reads the real time again.
        Clock::clearFixed();
    }

    void fillShowsRowsAndTheFirstRowsDetails()
    {
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        // columnsOk is the host's record that the list built its columns without an error.
        QVERIFY(h.columnsOk);
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));
        // K1: 100 less 10 % is 90, plus 20 % is 108, which is what was paid, so with its finish
        // date set its state is FinishedPayed.
        QCOMPARE(texts(row(h, "K1")),
                 (QStringList{"1.3.2024. 09:30", "5.3.2024.", "4.3.2024. 16:00", "100,00", "10",
                              "20", "108,00"}));
        QCOMPARE(ServicesList::itemState(row(h, "K1")), QStringLiteral("FinishedPayed"));
        QCOMPARE(ServicesList::itemState(row(h, "K2")), QStringLiteral("NotFinishedNotPayed"));
        // After a fill the first row is selected and its details fill the boxes: box 37 shows the
        // service's comment and box 38 its types, one per line, joined with CR LF.
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K1"));
        QCOMPARE(h.boxes[37], QStringLiteral("Zamena procesora"));
        QCOMPARE(h.boxes[38], QString::fromUtf8("Opšti servis\r\nInstalacija operativnog sistema"));
        QVERIFY(h.buttons["PriceList"] && h.buttons["Invoice"] && h.buttons["Quotation"] &&
                h.buttons["EditRecord"]);
        // The host counts toolbar updates, and a fill must ask for at least one, so the buttons
        // follow the rows.
        QVERIFY(h.toolbarUpdates > 0);
        // The header names euros because init leaves CeneDinarske false.
        QCOMPARE(h.list->ListView1()->headerItem()->text(3), QStringLiteral("Price [EUR]"));

        // A computer without services: empty list, empty boxes, buttons off.
        h.machineId = 2;
        // rebind makes the list read the services of the host's current machine again.
        h.rebind();
        QCOMPARE(h.keys(), QStringList{});
        QCOMPARE(h.boxes[37], QString());
        QCOMPARE(h.boxes[38], QString());
        QVERIFY(!h.buttons["EditRecord"] && !h.buttons["PriceList"]);

        // Another tab: the buttons stay off even with rows.
        h.machineId = 1;
        // The buttons depend on the tab as well as on the rows: with tab 2 they stay off even
        // though machine 1 has services.
        h.tab = 2;
        h.rebind();
        QVERIFY(!h.buttons["EditRecord"]);
    }

    void filledRowsShowTheRowsAsRead_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::newRow("euros") << false;
        QTest::newRow("dinars") << true;
    }
    void filledRowsShowTheRowsAsRead()
    {
        // The rows make their texts when asked: each must read as the row the fill
        // builds from the record, down to its icon and alignment.
        QFETCH(bool, dinars);
        // The same fixture is shown once with CeneDinarske false and once with it true, so both
        // currencies go through the row build.
        CeneDinarske = dinars;
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        Recordset& rs = h.data.Recordset();
        // The recordset is walked in step with the rows; the loop's increment moves both, so row i
        // is compared with record i.
        rs.moveFirst();
        QTreeWidget* list = h.list->ListView1();
        QCOMPARE(list->topLevelItemCount(), 2);
        for (int i = 0; i < list->topLevelItemCount(); ++i, rs.moveNext()) {
            // The expected row is built by ServiceRow::fromRecord from the same record, currency
            // and rate, so any drift between the fill and the row build shows up here.
            const ServiceRow want = ServiceRow::fromRecord(rs, dinars, KursKupovni);
            QTreeWidgetItem* item = list->topLevelItem(i);
            // Key, the seven texts, state and tag joined with "|" must equal want.line(), which
            // covers every part a row carries in one comparison.
            QCOMPARE(QStringList({ServicesList::itemKey(item), texts(item).join('|'),
                                  ServicesList::itemState(item), ServicesList::itemTag(item)})
                         .join('|'),
                     want.line());
            // Icons are compared by cacheKey, which matches only for the same icon data, so the
            // row must carry the image list's icon for its state key.
            QCOMPARE(item->icon(0).cacheKey(), h.ImageListIcon(1, want.stateKey).cacheKey());
            QVERIFY(item->icon(1).isNull());
            // Columns 3 to 6 hold amounts and percentages and are right aligned and vertically
            // centred; the three date columns carry no alignment value, read as 0.
            for (int c = 0; c < 7; ++c)
                QCOMPARE(item->data(c, Qt::TextAlignmentRole).toInt(),
                         c >= 3 ? int(Qt::AlignRight | Qt::AlignVCenter) : 0);
        }

        // What is set on a row later wins over what it was read with.
        QTreeWidgetItem* item = row(h, "K2");
        QStringList shown = texts(item);
        item->setText(3, "7,00");
        // The state is kept in Qt::UserRole + 2; itemState reads it from there, as the comparison
        // below shows.
        item->setData(0, Qt::UserRole + 2, "FinishedPayed");
        item->setIcon(0, QIcon());
        shown[3] = "7,00";
        QCOMPARE(texts(item), shown);
        QVERIFY(item->icon(0).isNull());
        QCOMPARE(ServicesList::itemState(item), QStringLiteral("FinishedPayed"));
        QCOMPARE(ServicesList::itemKey(item), QStringLiteral("K2"));
    }

    // A stored discount or tax no Single holds (written by another program) counts as 0,
    // as one that is no number does: the row shows 0 and its state counts none.
    void aPercentNoSingleHoldsCountsAsNone()
    {
        const QString path = TestDatabase::createFixture();
        {
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            // 1e300 is above a float's largest value, about 3.4e38, and -1e39 is below its lowest,
            // so neither fits a Single. Paid 50 against K2's price of 50 shows whether the state
            // counts them.
            QVERIFY(other.exec("UPDATE Services SET Discount = 1e300, GST = -1e39, Paid = 50 "
                               "WHERE ID = 2"));
        }
        ServicesTestHost h(path);
        h.start();
        // With discount and tax read as 0, 50 is due and 50 is paid, so the row must show
        // NotFinishedPayed.
        QCOMPARE(texts(row(h, "K2")).mid(3), (QStringList{"50,00", "0", "0", "50,00"}));
        QCOMPARE(ServicesList::itemState(row(h, "K2")), QStringLiteral("NotFinishedPayed"));
    }

    void fillSelectsTheRowAskedFor()
    {
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        // Filling with a key selects that row and fills the boxes from it.
        h.list->FillServicesListView("K2");
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K2"));
        QCOMPARE(h.boxes[37], QStringLiteral("Ne pali se"));
        // A key with no row falls back to the first row, K1, rather than leaving nothing selected.
        h.list->FillServicesListView("K99");
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K1"));
    }

    void columnsFromTheSettings_data()
    {
        QTest::addColumn<QString>("widths");
        QTest::addColumn<QString>("positions");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("widthsBack");
        // "abc" and the four missing widths read as 1440 each, while the two numbers given are
        // kept.
        QTest::newRow("three widths")
            << "2000;abc;3000"
            << "1;2;3;4;5;6;7" << true << "2000;1440;3000;1440;1440;1440;1440";
        // An empty width text is accepted. widthsBack starting with "0" marks the rows whose
        // widths are not compared, so only the positions are checked here.
        QTest::newRow("moved columns")
            << ""
            << "2;1;3;4;5;6;7" << true << "0;1440;1440;1440;1440;1440;1440";
        // A position that is no number and a list of eight widths both fail, and err carries the
        // message.
        QTest::newRow("position not a number") << "1440"
                                               << "1;x" << false << "";
        QTest::newRow("eighth column") << "1;2;3;4;5;6;7;8"
                                       << "1" << false << "";
    }
    void columnsFromTheSettings()
    {
        QFETCH(QString, widths);
        QFETCH(QString, positions);
        QFETCH(bool, ok);
        QFETCH(QString, widthsBack);
        // The settings are written before the host is made, so the columns are built from them.
        SettingsStore::write("Settings", "LVWColumnWidths", widths);
        SettingsStore::write("Settings", "LVWColumnPositions", positions);
        ServicesTestHost h(TestDatabase::createFixture());
        QString err;
        // CreateListViewColumns is called directly to see its result and error text.
        QCOMPARE(h.list->CreateListViewColumns(err), ok);
        // The default settings are restored before any comparison: a failed QCOMPARE returns from
        // the slot and would otherwise leave these values for every later test.
        SettingsStore::write("Settings", "LVWColumnWidths", "1440;1440;1440;1440;1440;1440;1440");
        SettingsStore::write("Settings", "LVWColumnPositions", "1;2;3;4;5;6;7");
        if (!ok) {
            // A failure's text starts with resource string 167, then CR LF and a bracketed part.
            QVERIFY(err.startsWith(LoadResStringEx(167) + "\r\n["));
            return;
        }
        QCOMPARE(err, QString());
        if (!widthsBack.startsWith("0"))
            QCOMPARE(h.list->ColumnWidthsText(), widthsBack);
        QCOMPARE(h.list->ColumnPositionsText(), positions);
    }

    void addWritesTheTenFieldsAndAppendsTheWrittenRow()
    {
        // Prices are shown in dinars at init's rate of 80, so typed amounts are divided by 80
        // before they are stored.
        CeneDinarske = true;
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        // defaultGST is the tax a new service starts with; the dialog script below checks that 18
        // appears in box 8.
        h.defaultGST = 18;
        h.start();
        auto& p = ScriptedPrompter::current();
        // The script first checks the new dialog's start. On a wrong start it rejects, which
        // writes nothing and makes the row count below fail.
        p.expectDialog([](QDialog* d) {
            // A new service starts today with the default tax and the first type.
            if (d->findChild<QLineEdit*>("Text1_0")->text() != "14.12.2026." ||
                d->findChild<QLineEdit*>("Text1_8")->text() != "18" ||
                d->findChild<QListWidget*>("List1")->item(0)->checkState() != Qt::Checked)
                return int(QDialog::Rejected);
            // Typed in dinars at 80: 8000 gives Price 100 and 9.440, grouped with a dot, gives
            // Paid 118. Box 0 sets ServiceStarted and box 2 ServiceFinished.
            return fillDetails(
                {{0, "2.3.2024."}, {2, "3.3.2024."}, {5, "8000"}, {7, "9.440"}, {4, "Nova ploča"}})(
                d);
        });
        // ShowServiceDetails(0) adds a new service, while 1 edits the selected one, as the edit
        // and cancel tests show.
        h.list->ShowServiceDetails(0);
        // The fixture holds three services, so the new row is the fourth and gets ID 4.
        QCOMPARE(count(path), QStringLiteral("4"));
        // The to-be-finished date was not typed and is stored as 1899-12-31, and 1 in ServiceTypes
        // comes from the first type, which starts checked.
        QCOMPARE(stored(path, 4), QString::fromUtf8("1|2024-03-02 00:00:00|1899-12-31 00:00:00|"
                                                    "2024-03-03 00:00:00|100.0|118.0|0.0|18.0|"
                                                    "Nova ploča|1"));
        QCOMPARE(h.keys(), (QStringList{"K1", "K2", "K4"}));
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K4"));
        // The to-be-finished date shows empty. 100 with 18 % tax is 118, equal to what was paid,
        // and with a finish date the row is FinishedPayed.
        QCOMPARE(texts(row(h, "K4")),
                 (QStringList{"2.3.2024.", "", "3.3.2024.", "8.000,00", "0", "18", "9.440,00"}));
        QCOMPARE(ServicesList::itemState(row(h, "K4")), QStringLiteral("FinishedPayed"));
        QCOMPARE(h.boxes[37], QString::fromUtf8("Nova ploča"));
        // The recordset is left on the row just written, so later edits act on it.
        QCOMPARE(h.data.Recordset().field("ID").toInt(), 4);
    }

    void addToAnEmptyListEnablesTheCommands()
    {
        // The second argument picks machine 2, which has no services, so the list starts empty
        // with the commands off.
        ServicesTestHost h(TestDatabase::createFixture(), 2);
        h.start();
        QVERIFY(!h.buttons["EditRecord"]);
        // Only the price is typed; the rest keeps the new dialog's defaults.
        ScriptedPrompter::current().expectDialog(fillDetails({{5, "10"}}));
        h.list->ShowServiceDetails(0);
        QCOMPARE(h.keys().size(), 1);
        QVERIFY(h.buttons["EditRecord"]);
    }

    // A new service whose insert fails: when the computer was deleted at another
    // workstation meanwhile, the host says so (the list says nothing); any other failure
    // is the list's own message.
    void addThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("elsewhere"); // what the other workstation does
        QTest::addColumn<QString>("message");   // the list's message; "": none
        QTest::addColumn<int>("computersGone"); // what the host was told
        QTest::addColumn<QString>("count");     // services in the file afterwards
        // Deleting the computer or its customer elsewhere makes the host hear of it once and the
        // list stay silent. The count column gives the services left in the file afterwards.
        QTest::newRow("computer deleted")
            << "DELETE FROM Computers WHERE MachineID=1" << QString() << 1 << "1";
        QTest::newRow("customer deleted")
            << "DELETE FROM Customers WHERE CustID=1" << QString() << 1 << "1";
        // A file held by an exclusive transaction gets the list's own message, built from resource
        // string 178, and the file keeps its three services.
        QTest::newRow("file held")
            << "BEGIN EXCLUSIVE" << LoadResStringEx(178) + "\r\n\r\n[5] " << 0 << "3";
    }
    void addThatCannotBeWritten()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, message);
        QFETCH(int, computersGone);
        QFETCH(QString, count);
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        // A short busy timeout makes the write against the locked file give up quickly instead of
        // waiting.
        h.data.Database().setBusyTimeout(50);
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        auto& p = ScriptedPrompter::current();
        // The change is made while the dialog is open, after the boxes are set, so it lands
        // between the dialog opening and the insert.
        p.expectDialog(fillDetails({{5, "75"}}, false,
                                   [&other, elsewhere] { QVERIFY(other.exec(elsewhere)); }));
        if (!message.isEmpty())
            p.expectMessage(MsgResult::Ok, message);
        h.list->ShowServiceDetails(0);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.messages().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(h.computersGone, computersGone);
        // The exclusive transaction is rolled back before counting, since it would also block the
        // connection that count opens.
        if (elsewhere.startsWith("BEGIN"))
            QVERIFY(other.exec("ROLLBACK"));
        // The :: reaches the file's count helper, which the local QString named count hides.
        QCOMPARE(::count(path), count);
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));
        // A failed insert must not leave the recordset in an add, or the next command would act on
        // a half-made row.
        QVERIFY(h.data.Recordset().editMode() == EditMode::None);
    }

    void editWritesTheTenFieldsOfTheSelectedService()
    {
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        // Service 1 is read first, so the check below can show that the edit touched only the
        // selected service.
        const QString first = stored(path, 1);
        auto& p = ScriptedPrompter::current();
        // The script checks that the dialog opens with what K2's row shows and rejects if not,
        // which would leave K2 unchanged and fail the stored check.
        p.expectDialog([](QDialog* d) {
            // The dialog starts from what the row shows.
            if (d->findChild<QLineEdit*>("Text1_5")->text() != "50,00" ||
                d->findChild<QPlainTextEdit*>("Text1_4")->toPlainText() != "Ne pali se")
                return int(QDialog::Rejected);
            // 1234.50 with K2's 20 % tax is 1481.40, the paid amount, so with the finish date
            // typed the row becomes FinishedPayed. The price is typed grouped and the paid amount
            // ungrouped.
            return fillDetails({{5, "1.234,50"}, {7, "1481,4"}, {8, "20"}, {2, "1.6.2024."}})(d);
        });
        h.list->ShowServiceDetails(1);
        // The start and to-be-finished dates were not typed and keep their stored values.
        QCOMPARE(stored(path, 2), QStringLiteral("1|2024-05-10 10:00:00|2024-05-20 00:00:00|"
                                                 "2024-06-01 00:00:00|1234.5|1481.4|0.0|"
                                                 "20.0|Ne pali se|2"));
        QCOMPARE(stored(path, 1), first);
        QCOMPARE(texts(row(h, "K2")), (QStringList{"10.5.2024. 10:00", "20.5.2024.", "1.6.2024.",
                                                   "1.234,50", "0", "20", "1.481,40"}));
        QCOMPARE(ServicesList::itemState(row(h, "K2")), QStringLiteral("FinishedPayed"));
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));
    }

    // OK writes an amount only when its box was changed: what the row shows is rounded
    // to the cent at today's rate, and must not replace the stored euros.
    void okKeepsTheAmountsNotChanged_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("description"); // "": nothing touched
        QTest::newRow("dinars at 80, nothing touched") << true << 80.f << "";
        QTest::newRow("dinars at 117.25, nothing touched") << true << 117.25f << "";
        QTest::newRow("dinars at 117.25, the description changed")
            << true << 117.25f << "Nova napomena";
        QTest::newRow("euros, nothing touched") << false << 80.f << "";
    }
    void okKeepsTheAmountsNotChanged()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        QFETCH(QString, description);
        CeneDinarske = dinars;
        KursKupovni = rate;
        const QString path = TestDatabase::createFixture();
        {
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            // The stored values carry more digits than the row's two decimals, so writing back
            // what the row shows would change them.
            QVERIFY(other.exec("UPDATE Services SET Price = 1234.5678, Paid = 62.5, "
                               "Discount = 8.5, GST = 20 WHERE ID = 2"));
        }
        // Each amount to its last bit.
        const auto amounts = [&path] {
            Database db = Database::open(path, TestDatabase::password());
            QStringList out;
            for (const char* field : {"Price", "Paid", "Discount", "GST"})
                out << QString::number(
                    db.scalar(QStringLiteral("SELECT %1 FROM Services WHERE ID = 2")
                                  .arg(QLatin1String(field)))
                        .toDouble(),
                    'g', 17);
            return out.join('|');
        };
        const QString before = amounts();
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        const QStringList shown = texts(row(h, "K2"));
        // An empty hash presses OK without touching a box; the description row changes only the
        // comment box.
        ScriptedPrompter::current().expectDialog(fillDetails(
            description.isEmpty() ? QHash<int, QString>{} : QHash<int, QString>{{4, description}}));
        h.list->ShowServiceDetails(1);
        // Not one bit of Price, Paid, Discount or GST may change when their boxes were left alone.
        QCOMPARE(amounts(), before);
        QCOMPARE(texts(row(h, "K2")).mid(3), shown.mid(3));
        if (!description.isEmpty())
            QVERIFY(stored(path, 2).contains(description));
        // A price typed is written, the amounts left alone still are not.
        ScriptedPrompter::current().expectDialog(fillDetails({{5, "1000"}}));
        h.list->ShowServiceDetails(1);
        QCOMPARE(amounts().section('|', 1), before.section('|', 1));
        // In dinars the 1000 typed is stored as 1000 divided by the rate; in euros as 1000.
        QCOMPARE(amounts().section('|', 0, 0),
                 QString::number(dinars ? 1000.0 / double(rate) : 1000.0, 'g', 17));
    }

    // An amount goes through OK and back as typed: the database holds the decimal typed
    // (in dinars its euro value at a double's full precision), the row shows it to the
    // cent, a new fill shows the same, and the dialog opened again starts from it; under
    // both locales, in euros and in dinars at 117.25, near the largest amount, typed or
    // pasted with group separators.
    void typedAmountsThroughOkAndBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<float>("rate");    // 0: euros
        QTest::addColumn<QString>("price"); // typed; pasted when it holds group separators
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("shownPaid");
        QTest::addColumn<bool>("paidUp");
        QTest::newRow("sr, euros") << "sr_Latn_RS" << 0.0f << "123456,78"
                                   << "123456,78"
                                   << "123.456,78"
                                   << "123.456,78" << true;
        QTest::newRow("sr, euros, grouped") << "sr_Latn_RS" << 0.0f << "1.234.567,89"
                                            << "1.234.567,7"
                                            << "1.234.567,89"
                                            << "1.234.567,70" << false;
        QTest::newRow("sr, dinars") << "sr_Latn_RS" << 117.25f << "123456,78"
                                    << "123456,7"
                                    << "123.456,78"
                                    << "123.456,70" << true;
        QTest::newRow("sr, dinars near the largest")
            << "sr_Latn_RS" << 117.25f << "99999999999999,8"
            << "99.411.164.733.880,8"
            << "99.999.999.999.999,80"
            << "99.411.164.733.880,80" << false;
        QTest::newRow("en, euros") << "en_US" << 0.0f << "1234567.89"
                                   << "0"
                                   << "1,234,567.89"
                                   << "0.00" << false;
        QTest::newRow("en, euros, the largest either side")
            << "en_US" << 0.0f << "100,000,000,000,000"
            << "-100,000,000,000,000"
            << "100,000,000,000,000.00"
            << "-100,000,000,000,000.00" << false;
        QTest::newRow("en, dinars, the largest") << "en_US" << 117.25f << "100000000000000"
                                                 << "99,999,999,999,999"
                                                 << "100,000,000,000,000.00"
                                                 << "99,999,999,999,999.00" << false;
        QTest::newRow("en, dinars, overpaid") << "en_US" << 117.25f << "0.5"
                                              << "1.5"
                                              << "0.50"
                                              << "1.50" << true;
    }
    void typedAmountsThroughOkAndBack()
    {
        QFETCH(QString, locale);
        QFETCH(float, rate);
        QFETCH(QString, price);
        QFETCH(QString, paid);
        QFETCH(QString, shownPrice);
        QFETCH(QString, shownPaid);
        QFETCH(bool, paidUp);
        // ScopedLocale sets the default locale for this case only, so both the typing and the
        // parsing below follow it.
        const ScopedLocale inLocale(locale);
        CeneDinarske = rate != 0;
        // In euros the rate is set to 80 but not used, since nothing is converted.
        KursKupovni = CeneDinarske ? rate : 80.0f;
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        const QLocale l;
        // Each box is cleared as a person does it, with a click, select all and Backspace. Text
        // with a group separator is pasted through the clipboard; other text is typed key by key.
        const auto enter = [&l](QLineEdit* box, const QString& text) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            if (text.contains(l.groupSeparator())) {
                QGuiApplication::clipboard()->setText(text);
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            } else {
                TestWidgets::typeText(box, text);
            }
        };
        ScriptedPrompter::current().expectDialog([&](QDialog* d) {
            // The dialog is made the active window so that the clicks and key presses reach its
            // boxes.
            QApplication::setActiveWindow(d);
            enter(d->findChild<QLineEdit*>("Text1_5"), price);
            enter(d->findChild<QLineEdit*>("Text1_7"), paid);
            // The tax is set to 0, and K2 has no discount, so what is due equals the price when
            // the paid state is judged.
            enter(d->findChild<QLineEdit*>("Text1_8"), "0");
            QTest::mouseClick(d->findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
            return d->result();
        });
        openSelected(h);
        // Stored: the typed decimal to the last bit, or in dinars the typed amount divided
        // by the rate at a double's full precision (the quotient, or a neighbour of it
        // that shows the typed amount where the quotient does not).
        Database db = Database::open(path, TestDatabase::password());
        const auto storedAmount = [&db](const char* field) {
            return db
                .scalar(QStringLiteral("SELECT %1 FROM Services WHERE ID = 2")
                            .arg(QLatin1String(field)))
                .toDouble();
        };
        for (const auto& [field, typed] : {std::pair{"Price", price}, std::pair{"Paid", paid}}) {
            // The typed text is parsed with the same locale, giving the decimal the stored field
            // is compared with.
            const double v = l.toDouble(typed);
            const double x = storedAmount(field);
            if (!CeneDinarske) {
                QCOMPARE(QString::number(x, 'g', 17), QString::number(v, 'g', 17));
            } else {
                const double q = v / double(rate);
                // In dinars the stored euros may be the quotient or one of its two neighbours.
                // nextafter toward 0 gives the one nearer zero, and toward 2 * q the one beyond q,
                // whatever q's sign.
                QVERIFY2(x == q || x == std::nextafter(q, 0.0) || x == std::nextafter(q, 2 * q),
                         qPrintable(QString::number(x, 'g', 17)));
            }
        }
        const QString state = paidUp ? "NotFinishedPayed" : "NotFinishedNotPayed";
        // Discount and tax read 0, and the price and paid texts must show the typed amounts to the
        // cent.
        QCOMPARE(texts(row(h, "K2")).mid(3), (QStringList{shownPrice, "0", "0", shownPaid}));
        QCOMPARE(ServicesList::itemState(row(h, "K2")), state);
        // A new fill must show the same texts and state as the row written straight after OK.
        h.rebind();
        QCOMPARE(texts(row(h, "K2")).mid(3), (QStringList{shownPrice, "0", "0", shownPaid}));
        QCOMPARE(ServicesList::itemState(row(h, "K2")), state);
        select(h, "K2");
        QStringList again;
        // The dialog opened again must start from the amounts shown; the script reads the two
        // boxes and cancels.
        ScriptedPrompter::current().expectDialog([&again](QDialog* d) {
            again << d->findChild<QLineEdit*>("Text1_5")->text()
                  << d->findChild<QLineEdit*>("Text1_7")->text();
            d->findChild<QPushButton*>("Command1_1")->click();
            return d->result();
        });
        openSelected(h);
        QCOMPARE(again, (QStringList{shownPrice, shownPaid}));
    }

    // An amount shows whole in its column: a row's amount wider than the column widens it,
    // at a fill and when a row is written; a column never narrows.
    void amountColumnsShowTheAmountsWhole()
    {
        const QString path = TestDatabase::createFixture();
        {
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            // The price is set wide enough that its text, 99.999.999.999.999,90, cannot fit a
            // column of the default width.
            QVERIFY(other.exec("UPDATE Services SET Price = 99999999999999.9 WHERE ID = 1"));
        }
        ServicesTestHost h(path);
        h.start();
        QTreeWidget* list = h.list->ListView1();
        // A column fits when, for every row, the delegate's size hint for that cell is no wider
        // than the column.
        const auto fits = [list](int column) {
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                QStyleOptionViewItem option;
                option.initFrom(list);
                option.widget = list;
                const QModelIndex index = list->model()->index(r, column);
                if (list->itemDelegate()->sizeHint(option, index).width() >
                    list->columnWidth(column))
                    return false;
            }
            return true;
        };
        QCOMPARE(row(h, "K1")->text(3), QStringLiteral("99.999.999.999.999,90"));
        QVERIFY(fits(3));
        QVERIFY(fits(6));
        // The widths after the fill are kept, to show later that paid widens and price does not
        // narrow.
        const int priceWidth = list->columnWidth(3);
        const int paidWidth = list->columnWidth(6);
        select(h, "K2");
        // A paid amount of minus one hundred trillion, written through OK, is wider than anything
        // the paid column showed at the fill.
        ScriptedPrompter::current().expectDialog(fillDetails({{7, "-100.000.000.000.000"}}));
        openSelected(h);
        QCOMPARE(row(h, "K2")->text(6), QStringLiteral("-100.000.000.000.000,00"));
        QVERIFY(fits(6));
        QVERIFY(list->columnWidth(6) > paidWidth);
        // The price column is unchanged: writing a row widens only where needed and never narrows.
        QCOMPARE(list->columnWidth(3), priceWidth);
    }

    void cancelWritesNothing()
    {
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        const QString before = stored(path, 1);
        // Cancel is tried on an edit of K1 and then on a new service; neither may write a row or
        // change the shown price.
        ScriptedPrompter::current().expectDialog(fillDetails({{5, "999"}}, true));
        h.list->ShowServiceDetails(1);
        ScriptedPrompter::current().expectDialog(fillDetails({{5, "999"}}, true));
        h.list->ShowServiceDetails(0);
        QCOMPARE(stored(path, 1), before);
        QCOMPARE(count(path), QStringLiteral("3"));
        QCOMPARE(row(h, "K1")->text(3), QStringLiteral("100,00"));
    }

    void serviceDeletedByAnotherWorkstation_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<int>("message");
        // Each routine has its own message number: an edit and the price list show 177, a delete
        // 171.
        QTest::newRow("edit") << "edit" << 177;
        QTest::newRow("delete") << "delete" << 171;
        QTest::newRow("price") << "price" << 177;
    }
    void serviceDeletedByAnotherWorkstation()
    {
        QFETCH(QString, routine);
        QFETCH(int, message);
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        const auto deleteElsewhere = [path] {
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            QVERIFY(other.exec("DELETE FROM Services WHERE ID=2"));
        };
        auto& p = ScriptedPrompter::current();
        const QString first = stored(path, 1);
        // For an edit the row is deleted while the dialog is open; for the others it is gone
        // before the command starts.
        if (routine == "edit") {
            p.expectDialog(fillDetails({{5, "75"}}, false, deleteElsewhere));
        } else {
            deleteElsewhere();
        }
        // From the price list the parts dialog opens and is closed before the message shows, so
        // its script is queued first.
        if (routine == "price")
            p.expectDialog([](QDialog*) { return int(QDialog::Rejected); });
        p.expectMessage(MsgResult::Ok, LoadResStringEx(message));
        if (routine == "edit")
            h.list->ShowServiceDetails(1);
        else if (routine == "delete")
            h.list->DeleteSelectedService();
        else
            h.list->EditServicePriceList();
        // A service gone elsewhere is reported with the exclamation icon.
        QCOMPARE(p.last().icon, MsgIcon::Exclamation);
        QCOMPARE(stored(path, 1), first);
        QCOMPARE(count(path), QStringLiteral("2"));
        // Closing the parts list on a service that is gone makes the list read again, so K2
        // disappears.
        if (routine == "price") {
            // The parts list closed on a service that is gone: the list is read again.
            QCOMPARE(h.keys(), QStringList{"K1"});
            return;
        }
        // For an edit or a delete the list is not read again and K2 still shows its old price.
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));
        QCOMPARE(row(h, "K2")->text(3), QStringLiteral("50,00"));
    }

    void busyLookUpWritesNothing_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<int>("message");
        QTest::newRow("edit") << "edit" << 178;
        QTest::newRow("delete") << "delete" << 173;
        QTest::newRow("price") << "price" << 178;
    }
    void busyLookUpWritesNothing()
    {
        QFETCH(QString, routine);
        QFETCH(int, message);
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        // A short busy timeout makes the locked write or look-up fail quickly.
        h.data.Database().setBusyTimeout(50);
        const QString before = stored(path, 1);
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        auto& p = ScriptedPrompter::current();
        // For an edit the lock is taken while the dialog is open; for the price list while the
        // parts list is open; for a delete before the command.
        if (routine == "edit")
            p.expectDialog(fillDetails({{5, "75"}}, false,
                                       [&other] { QVERIFY(other.exec("BEGIN EXCLUSIVE")); }));
        else if (routine == "price")
            p.expectDialog([&other](QDialog*) {
                // QVERIFY returns from the function it is in, which cannot compile inside a lambda
                // that returns int, so it is wrapped in a lambda of its own and called at once.
                [&other] { QVERIFY(other.exec("BEGIN EXCLUSIVE")); }();
                return int(QDialog::Rejected);
            });
        else
            QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        // The message is the routine's resource string followed by a blank line and a bracketed
        // code.
        p.expectMessage(MsgResult::Ok, LoadResStringEx(message) + "\r\n\r\n[5] ");
        if (routine == "edit")
            h.list->ShowServiceDetails(1);
        else if (routine == "delete")
            h.list->DeleteSelectedService();
        else
            h.list->EditServicePriceList();
        // A locked file is reported with the critical icon, unlike the exclamation icon for a
        // service that is gone.
        QCOMPARE(p.last().icon, MsgIcon::Critical);
        // The lock is released before the checks that read the file through other connections.
        QVERIFY(other.exec("ROLLBACK"));
        QCOMPARE(stored(path, 1), before);
        QCOMPARE(count(path), QStringLiteral("3"));
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));
        QCOMPARE(row(h, "K1")->text(3), QStringLiteral("100,00"));
    }

    void deleteSelectsTheNeighbour()
    {
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        // With K1 selected at the start, the delete goes through without a confirmation, since no
        // prompt is scripted and cleanup would fail on one.
        h.list->DeleteSelectedService();
        QCOMPARE(count(path), QStringLiteral("2"));
        QCOMPARE(stored(path, 1), QString());
        QCOMPARE(h.keys(), QStringList{"K2"});
        // After the first row is deleted, the row after it is selected and its details fill the
        // boxes.
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K2"));
        QCOMPARE(h.boxes[37], QStringLiteral("Ne pali se"));
        QVERIFY(h.buttons["EditRecord"]);
        // The data control is moved to the row now selected, ID 2, so commands that follow act on
        // it.
        QVERIFY(!h.data.noCurrentRow());
        QCOMPARE(h.data.Recordset().field("ID").toInt(), 2);

        // The last one: an empty list, empty boxes, the commands off, no message.
        h.list->DeleteSelectedService();
        QCOMPARE(h.keys(), QStringList{});
        QCOMPARE(h.boxes[37], QString());
        QCOMPARE(h.boxes[38], QString());
        QVERIFY(!h.buttons["EditRecord"]);
        QCOMPARE(count(path), QStringLiteral("1"));
    }

    void deleteOfTheLastRowSelectsTheOneBefore()
    {
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        // Deleting the last row in the list selects the row before it, as there is none after.
        h.list->DeleteSelectedService();
        QCOMPARE(h.keys(), QStringList{"K1"});
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K1"));
        QCOMPARE(h.boxes[37], QStringLiteral("Zamena procesora"));
    }

    void sortingThroughTheHeaders()
    {
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        QHeaderView* header = h.list->ListView1()->header();
        // The click signal is emitted as the header emits it when a section is clicked.
        emit header->sectionClicked(3); // Price
        // A first click on a column sorts it ascending; the record source gains the ORDER BY and
        // the list is read again.
        QCOMPARE(h.sortState, (ServiceSort::State{true, "Price", "ASC"}));
        QCOMPARE(h.data.RecordSource(),
                 QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=1 ORDER BY Price ASC"));
        // K2's price of 50 comes before K1's 100. The selection stays on K1, found by key and not
        // by position.
        QCOMPARE(h.keys(), (QStringList{"K2", "K1"}));
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K1"));
        QVERIFY(!h.list->ListView1()->headerItem()->icon(3).isNull());
        // The status line shows the progress text during the sort and is cleared after it.
        QCOMPARE(h.statusLog, (QStringList{"Sorting in progress...", ""}));

        // A second click on the same column turns the sort to descending.
        emit header->sectionClicked(3);
        QCOMPARE(h.data.RecordSource(),
                 QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=1 ORDER BY Price DESC"));
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));

        // Cleared so that only the icons asked for by the next click are looked at.
        h.iconRequests.clear();
        emit header->sectionClicked(4); // Discount
        QCOMPARE(h.sortState, (ServiceSort::State{true, "Discount", "ASC"}));
        QVERIFY(h.iconRequests.contains("2:Dummy"));
        QVERIFY(h.iconRequests.contains("2:SortUp"));

        // Menu item 12 removes the sort: the state is cleared, the ORDER BY is dropped and the
        // header icon is removed.
        h.list->mnuPopup_Click(12);
        QCOMPARE(h.sortState, ServiceSort::State{});
        QCOMPARE(h.data.RecordSource(),
                 QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=1"));
        QVERIFY(h.list->ListView1()->headerItem()->icon(4).isNull());
        QCOMPARE(h.statusLog.mid(h.statusLog.size() - 2),
                 (QStringList{"Unsorting in progress...", ""}));
    }

    void aHeaderClickOnTheEmptyListChangesNothing()
    {
        ServicesTestHost h(TestDatabase::createFixture(), 2);
        h.start();
        const QString source = h.data.RecordSource();
        // With no rows, a header click sets no sort, keeps the record source and shows no status
        // text.
        emit h.list->ListView1()->header()->sectionClicked(3);
        QCOMPARE(h.sortState, ServiceSort::State{});
        QCOMPARE(h.data.RecordSource(), source);
        QCOMPARE(h.statusLog, QStringList{});
    }

    void theSortSurvivesARestart()
    {
        // The third argument is a sort state saved before, which start applies to the record
        // source and the header icon.
        ServicesTestHost h(TestDatabase::createFixture(), 1, {true, "Price", "DESC"});
        h.start();
        QCOMPARE(h.data.RecordSource(),
                 QStringLiteral("SELECT * FROM QDServices0 WHERE MachineID=1 ORDER BY Price DESC"));
        QCOMPARE(h.keys(), (QStringList{"K1", "K2"}));
        QVERIFY(h.iconRequests.contains("2:SortDown"));
        QVERIFY(!h.list->ListView1()->headerItem()->icon(3).isNull());
    }

    // The parts list's total (service 1: 180.50 + 2 x 45.00 EUR, the memory requisitioned
    // at another workstation while the list was open) becomes the service's price, stored
    // in euros: divided by the rate when prices are shown in dinars.
    void priceFromThePartsList_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("shownPrice");
        QTest::newRow("euros") << false << 117.5f << "270,50";
        QTest::newRow("dinars at 117.5") << true << 117.5f << "31.783,75";
        QTest::newRow("dinars at 80") << true << 80.f << "21.640,00";
    }
    void priceFromThePartsList()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        CeneDinarske = dinars;
        KursKupovni = rate;
        const QString path = TestDatabase::createFixture();
        // The parts list reads the database named in the settings, so the setting has to point at
        // this fixture.
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // Service 1's memory row is removed before the list is read, leaving 180.50 in parts.
        QVERIFY(other.exec("DELETE FROM InvoiceData WHERE ServiceID = 1 AND OpremaID = 2"));
        ServicesTestHost h(path);
        h.start();
        select(h, "K1");
        // The two modules come back from another workstation while the parts list is open, so the
        // total at closing is 180.50 + 90.00 = 270.50.
        ScriptedPrompter::current().expectDialog([&other](QDialog*) {
            [&] {
                QVERIFY(other.exec("INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje, Cena) "
                                   "VALUES (1, 2, 2, 45)"));
            }();
            return int(QDialog::Rejected);
        });
        h.list->EditServicePriceList();
        // Stored in euros whatever the currency shown: 270.5.
        QCOMPARE(other.scalar("SELECT Price FROM Services WHERE ID=1"), QStringLiteral("270.5"));
        // 270.50 at 117.5 shows 31.783,75 dinars and at 80 shows 21.640,00.
        QTEST(row(h, "K1")->text(3), "shownPrice");
    }

    // Closing the parts list without a change leaves the price to the last bit, under
    // any rate, whether it shows the list's total or not (one typed in the dialog).
    void partsListClosedWithoutAChange_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<bool>("viaDialog"); // through "View price list" and OK
        // 256.3755 EUR at 80 shows 20.510,04. At 117.25 it is 30060.027375, which shows 30.060,03.
        // The 250 rows store a price that differs from the parts' total.
        QTest::newRow("dinars at 80")
            << true << 80.f << 256.3755 << 256.3755 << "20.510,04" << false;
        QTest::newRow("dinars at 117.25")
            << true << 117.25f << 256.3755 << 256.3755 << "30.060,03" << false;
        QTest::newRow("dinars at 117.25, another price")
            << true << 117.25f << 250.0 << 250.0 << "29.312,50" << false;
        QTest::newRow("euros, another price")
            << false << 80.f << 250.0 << 250.0 << "250,00" << false;
        QTest::newRow("dialog, dinars at 117.25")
            << true << 117.25f << 256.3755 << 256.3755 << "30.060,03" << true;
        QTest::newRow("dialog, dinars at 117.25, another price")
            << true << 117.25f << 250.0 << 250.0 << "29.312,50" << true;
    }
    void partsListClosedWithoutAChange()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        QFETCH(double, before);
        QFETCH(double, after);
        CeneDinarske = dinars;
        KursKupovni = rate;
        const QString path = TestDatabase::createFixture();
        const auto price = [&path] {
            Database db = Database::open(path, TestDatabase::password());
            return QString::number(db.scalar("SELECT Price FROM Services WHERE ID = 1").toDouble(),
                                   'g', 17);
        };
        const auto asStored = [](double v) { return QString::number(v, 'g', 17); };
        {
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            // With the memory row removed and the remaining parts priced 256.3755, the total
            // equals the stored price only in the rows where before is 256.3755.
            QVERIFY(other.exec(QStringLiteral("DELETE FROM InvoiceData WHERE ServiceID = 1 AND "
                                              "OpremaID = 2; UPDATE InvoiceData SET Cena = "
                                              "256.3755 WHERE ServiceID = 1; UPDATE Services SET "
                                              "Price = %1 WHERE ID = 1")
                                   .arg(asStored(before))));
        }
        QCOMPARE(price(), asStored(before));
        ServicesTestHost h(path);
        h.start();
        select(h, "K1");
        QFETCH(bool, viaDialog);
        // The parts list is closed twice, so the second close starts from the row and price the
        // first one left.
        for (int close = 0; close < 2; ++close) {
            const auto closeParts = [](QDialog*) { return int(QDialog::Rejected); };
            if (viaDialog) {
                ScriptedPrompter::current().expectDialog([&](QDialog* d) {
                    // The parts dialog's script is queued before the link is clicked, so the
                    // dialog the link opens finds it; OK is pressed after it closes.
                    ScriptedPrompter::current().expectDialog(closeParts);
                    auto* link = d->findChild<QLabel*>("Label3");
                    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
                    d->findChild<QPushButton*>("Command1_0")->click();
                    return d->result();
                });
                h.list->ShowServiceDetails(1);
            } else {
                ScriptedPrompter::current().expectDialog(closeParts);
                h.list->EditServicePriceList();
            }
            QCOMPARE(price(), asStored(after));
            // The row keeps showing the stored price converted at the rate, not the parts' total.
            QTEST(row(h, "K1")->text(3), "shownPrice");
        }
        // The list filled anew shows the price as stored.
        h.rebind();
        QTEST(row(h, "K1")->text(3), "shownPrice");
    }

    // A price typed for a service without parts (90 EUR and its tax, paid) stays when its parts
    // list is only looked at or used to reach the catalogue; a requisition, here or at another
    // workstation while the list is open, makes the parts' total its price.
    void aTypedPriceStaysUnlessThePartsChange_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("price"); // as stored
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("state");
        QTest::newRow("a look") << ""
                                << "90.0"
                                << "90,00"
                                << "NotFinishedPayed";
        QTest::newRow("catalogue work") << "catalogue"
                                        << "90.0"
                                        << "90,00"
                                        << "NotFinishedPayed";
        // 45 EUR with 20 % tax: 54, of 108 paid.
        QTest::newRow("a requisition here") << "here"
                                            << "45.0"
                                            << "45,00"
                                            << "NotFinishedPayed";
        QTest::newRow("a requisition elsewhere") << "elsewhere"
                                                 << "45.0"
                                                 << "45,00"
                                                 << "NotFinishedPayed";
    }
    void aTypedPriceStaysUnlessThePartsChange()
    {
        QFETCH(QString, meanwhile);
        const QString path = TestDatabase::createFixture();
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // K2 is priced at 90 with 108 paid, which is 90 with K2's 20 % tax, so it starts as
        // NotFinishedPayed.
        QVERIFY(other.exec("UPDATE Services SET Price = 90, Paid = 108 WHERE ID = 2"));
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        QCOMPARE(ServicesList::itemState(row(h, "K2")), QStringLiteral("NotFinishedPayed"));
        // Catalogue work renames what the service's rows copied (service 1's here).
        frmInvoiceEx::openCatalogue = [&other](frmInvoiceEx& parts) {
            [&] {
                QVERIFY(other.exec("UPDATE InvoiceData SET Naziv = 'DDR5' WHERE OpremaID = 2"));
            }();
            parts.UpdateDATA();
        };
        ScriptedPrompter::current().expectDialog([&](QDialog* d) {
            auto* parts = qobject_cast<frmInvoiceEx*>(d);
            if (meanwhile == QLatin1String("catalogue")) {
                // F12 in the parts list opens the catalogue through the hook above.
                QTest::keyClick(parts, Qt::Key_F12);
            } else if (meanwhile == QLatin1String("here")) {
                requisitionOne(parts, 2);
            } else if (meanwhile == QLatin1String("elsewhere")) {
                [&] {
                    QVERIFY(other.exec("INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje, "
                                       "Cena) VALUES (2, 2, 1, 45)"));
                }();
            }
            return int(QDialog::Rejected);
        });
        h.list->EditServicePriceList();
        // The hook is reset so later tests open the catalogue as usual.
        frmInvoiceEx::openCatalogue = {};
        QTEST(other.scalar("SELECT Price FROM Services WHERE ID=2"), "price");
        QTEST(row(h, "K2")->text(3), "shown");
        QTEST(ServicesList::itemState(row(h, "K2")), "state");
    }

    // Two workstations price one service from its parts list. This one's list was read
    // before the other requisitioned a third memory module: its price is the total of
    // the rows as stored (180.50 + 3 x 45.00), not of the rows the list showed, and the
    // list is read again before it gives its total.
    void aStalePartsListIsPricedAsStored_data()
    {
        QTest::addColumn<bool>("viaDialog"); // through "View price list" and OK
        QTest::newRow("price list") << false;
        QTest::newRow("service dialog") << true;
    }
    void aStalePartsListIsPricedAsStored()
    {
        QFETCH(bool, viaDialog);
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        select(h, "K1");
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // The script first checks the total the parts list read, then has another workstation
        // raise the memory to three modules and change the stock, and closes without touching the
        // list.
        const auto closeStale = [&other](QDialog* parts) {
            auto* list = parts->findChild<QTreeWidget*>("ListView1");
            const auto total = [list] {
                // The total sits in column 7 of the parts list's last row.
                return list->topLevelItem(list->topLevelItemCount() - 1)->text(7);
            };
            [&] { QCOMPARE(total(), QStringLiteral("270,50")); }();
            [&] {
                QVERIFY(other.exec("UPDATE InvoiceData SET Stanje = 3 WHERE ServiceID = 1 AND "
                                   "OpremaID = 2; UPDATE Oprema SET Stanje = 9 WHERE ID = 2"));
            }();
            return int(QDialog::Rejected);
        };
        auto& p = ScriptedPrompter::current();
        if (viaDialog) {
            p.expectDialog([&](QDialog* d) {
                p.expectDialog(closeStale);
                auto* link = d->findChild<QLabel*>("Label3");
                QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
                [&] {
                    // The price box shows the stored parts' total, 180.50 + 3 x 45.00 = 315.50,
                    // once the parts list closes and before OK.
                    QCOMPARE(d->findChild<QLineEdit*>("Text1_5")->text(), QStringLiteral("315,50"));
                }();
                d->findChild<QPushButton*>("Command1_0")->click();
                return d->result();
            });
            h.list->ShowServiceDetails(1);
        } else {
            p.expectDialog(closeStale);
            h.list->EditServicePriceList();
        }
        // 315.50 less 10 % plus 20 % is 340.74, more than the 108 paid.
        QCOMPARE(other.scalar("SELECT Price FROM Services WHERE ID=1"), QStringLiteral("315.5"));
        QCOMPARE(row(h, "K1")->text(3), QStringLiteral("315,50"));
        // Paid 108 of 315.50 less 10 % plus 20 %.
        QCOMPARE(ServicesList::itemState(row(h, "K1")), QStringLiteral("FinishedNotPayed"));
    }

    // Parts requisitioned through the service dialog's parts list are taken from stock
    // at once: the price follows them whatever button ends the dialog, and Cancel drops
    // only what was typed in it. A look at the parts leaves a typed price as it is.
    void theDialogsPartsPriceTheServiceWhateverEndsIt_data()
    {
        QTest::addColumn<bool>("requisition");
        QTest::addColumn<QString>("end");   // "cancel", "close box"
        QTest::addColumn<QString>("price"); // as stored
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("state");
        // Typed: 90 EUR and its 20 % tax, 108 paid. The part: 45 EUR, 54 with tax.
        QTest::newRow("a look, Cancel") << false << "cancel"
                                        << "90.0"
                                        << "90,00"
                                        << "NotFinishedPayed";
        QTest::newRow("a requisition, Cancel") << true << "cancel"
                                               << "45.0"
                                               << "45,00"
                                               << "NotFinishedPayed";
        QTest::newRow("a requisition, the close box") << true << "close box"
                                                      << "45.0"
                                                      << "45,00"
                                                      << "NotFinishedPayed";
    }
    void theDialogsPartsPriceTheServiceWhateverEndsIt()
    {
        QFETCH(bool, requisition);
        QFETCH(QString, end);
        const QString path = TestDatabase::createFixture();
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY(other.exec("UPDATE Services SET Price = 90, Paid = 108 WHERE ID = 2"));
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        auto& p = ScriptedPrompter::current();
        p.expectDialog([&](QDialog* d) {
            // The parts dialog's script is queued inside the details dialog's script, before the
            // link that opens it is clicked.
            p.expectDialog([&](QDialog* shown) {
                if (requisition)
                    requisitionOne(qobject_cast<frmInvoiceEx*>(shown), 2);
                return int(QDialog::Rejected);
            });
            // A price typed before the parts list opens, and one after it, are dropped.
            TestWidgets::retype(d->findChild<QLineEdit*>("Text1_5"), "70");
            auto* link = d->findChild<QLabel*>("Label3");
            QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
            TestWidgets::retype(d->findChild<QLineEdit*>("Text1_7"), "5");
            if (end == QLatin1String("cancel"))
                QTest::mouseClick(d->findChild<QPushButton*>("Command1_1"), Qt::LeftButton);
            else
                d->close();
            return d->result();
        });
        openSelected(h);
        // Cancelled is true for both endings, the Cancel button and the close box.
        QVERIFY(h.details->Cancelled());
        QTEST(other.scalar("SELECT Price FROM Services WHERE ID=2"), "price");
        // The paid amount typed as 5 is dropped, so Paid stays at 108.
        QCOMPARE(other.scalar("SELECT Paid FROM Services WHERE ID=2"), QStringLiteral("108.0"));
        QTEST(row(h, "K2")->text(3), "shown");
        QCOMPARE(row(h, "K2")->text(6), QStringLiteral("108,00"));
        QTEST(ServicesList::itemState(row(h, "K2")), "state");
        // A new fill shows what is stored.
        h.rebind();
        QTEST(row(h, "K2")->text(3), "shown");
        QTEST(ServicesList::itemState(row(h, "K2")), "state");
    }

    // While the service dialog's parts list is open, or after it closed, another
    // workstation changes the service's parts and its discount. Whatever ends the dialog
    // without OK, the row then shows the service as stored: its price beside the new
    // discount, and the paid state worked out of both, as a new fill shows it. So too
    // after the parts list opened from the list itself.
    void theRowShowsTheServiceAsStoredAfterItsPartsList_data()
    {
        QTest::addColumn<bool>("requisition");
        QTest::addColumn<bool>("listOpen"); // the other workstation's change
        QTest::addColumn<QString>("end");   // "cancel", "esc", "close box"; "" no dialog
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("price"); // as the row shows it
        // Three modules of 45 EUR in all, half off, 20 % tax: 81, and 108 is paid. A look
        // at the parts before they changed leaves the price as it was, 90.
        QTest::newRow("a look, Cancel") << false << true << "cancel"
                                        << "135.0"
                                        << "135,00";
        QTest::newRow("a requisition, Esc") << true << true << "esc"
                                            << "135.0"
                                            << "135,00";
        QTest::newRow("a requisition, the close box") << true << true << "close box"
                                                      << "135.0"
                                                      << "135,00";
        QTest::newRow("a look, changes after it, Cancel") << false << false << "cancel"
                                                          << "90.0"
                                                          << "90,00";
        QTest::newRow("a requisition, changes after it, Cancel") << true << false << "cancel"
                                                                 << "135.0"
                                                                 << "135,00";
        QTest::newRow("the price list, a look") << false << true << ""
                                                << "135.0"
                                                << "135,00";
    }
    void theRowShowsTheServiceAsStoredAfterItsPartsList()
    {
        QFETCH(bool, requisition);
        QFETCH(bool, listOpen);
        QFETCH(QString, end);
        QFETCH(QString, price);
        const QString path = TestDatabase::createFixture();
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY(other.exec("UPDATE Services SET Price = 90, Paid = 108 WHERE ID = 2"));
        ServicesTestHost h(path);
        h.start();
        select(h, "K2");
        // K2 starts with no discount, so a 50 in the row later can only come from the other
        // workstation.
        QCOMPARE(row(h, "K2")->text(4), QStringLiteral("0"));
        // For a requisition this raises the requisitioned row to three modules; for a look it adds
        // a row of three modules. Either way the parts come to 135, and the discount is set to 50.
        const auto changeElsewhere = [&] {
            QVERIFY(other.exec(requisition
                                   ? "UPDATE InvoiceData SET Stanje = 3 WHERE ServiceID = 2"
                                   : "INSERT INTO InvoiceData (ServiceID, OpremaID, Proizvodjac, "
                                     "Grupa, Naziv, Opis, Stanje, Cena, JM) VALUES (2, 2, "
                                     "'Kingston', 'Memorije', 'DDR4 16GB', '3200 MHz', 3, 45, "
                                     "'Kom.')"));
            QVERIFY(other.exec("UPDATE Services SET Discount = 50 WHERE ID = 2"));
        };
        auto& p = ScriptedPrompter::current();
        // The parts list's script: it optionally requisitions one module, and optionally lets the
        // other workstation change things while the list is still open.
        const auto parts = [&](QDialog* shown) {
            if (requisition)
                requisitionOne(qobject_cast<frmInvoiceEx*>(shown), 2);
            if (listOpen)
                changeElsewhere();
            return int(QDialog::Rejected);
        };
        // An empty end opens the parts list from the list's own price command, with no details
        // dialog.
        if (end.isEmpty()) {
            p.expectDialog(parts);
            h.list->EditServicePriceList();
        } else {
            p.expectDialog([&](QDialog* d) {
                p.expectDialog(parts);
                auto* link = d->findChild<QLabel*>("Label3");
                QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
                // When the change is not made while the parts list is open, it is made after the
                // list closed and before the details dialog ends.
                if (!listOpen)
                    changeElsewhere();
                if (end == QLatin1String("cancel"))
                    QTest::mouseClick(d->findChild<QPushButton*>("Command1_1"), Qt::LeftButton);
                else if (end == QLatin1String("esc"))
                    QTest::keyClick(d, Qt::Key_Escape);
                else
                    d->close();
                return d->result();
            });
            openSelected(h);
            QVERIFY(h.details->Cancelled());
        }
        QTEST(other.scalar("SELECT Price FROM Services WHERE ID=2"), "stored");
        const QStringList shown = texts(row(h, "K2"));
        // 135 less 50 % plus 20 % is 81 and 90 the same way is 54, both within the 108 paid, so
        // the state is NotFinishedPayed in every row.
        QCOMPARE(shown.mid(3), (QStringList{price, "50", "20", "108,00"}));
        QCOMPARE(ServicesList::itemState(row(h, "K2")), QStringLiteral("NotFinishedPayed"));
        h.rebind();
        // A new fill must show the same seven texts, so the row showed the service as stored.
        QCOMPARE(texts(row(h, "K2")), shown);
        QCOMPARE(ServicesList::itemState(row(h, "K2")), QStringLiteral("NotFinishedPayed"));
    }

    // A document is made of the service as stored when it is printed: another
    // workstation changed its discount after this list was read, and the document
    // carries the new one; the row shows it afterwards. A service deleted meanwhile gets
    // no document and uses up no number, and the list is read again.
    void theInvoiceTakesTheServiceAsStored_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<float>("discount"); // on the document, -1 none
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("discount set elsewhere")
            << "UPDATE Services SET Discount = 10, GST = 18 WHERE ID = 1" << 10.0f
            << QStringList{"K1", "K2"};
        QTest::newRow("service deleted elsewhere")
            << "DELETE FROM Services WHERE ID = 1" << -1.0f << QStringList{"K2"};
    }
    void theInvoiceTakesTheServiceAsStored()
    {
        QFETCH(QString, elsewhere);
        QFETCH(float, discount);
        QFETCH(QStringList, keys);
        const QString path = TestDatabase::createFixture();
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // Service 1's discount is cleared and the document counter set to 52, so the number the
        // next document takes is known.
        QVERIFY(other.exec("UPDATE Services SET Discount = 0 WHERE ID = 1; UPDATE DocNumber "
                           "SET RacunBroj = 52"));
        ServicesTestHost h(path);
        h.start();
        select(h, "K1");
        QCOMPARE(row(h, "K1")->text(4), QStringLiteral("0"));
        // The change is made after the list was read, so the row still shows the old discount when
        // printing starts.
        QVERIFY(other.exec(elsewhere));
        QList<InvoiceDocument> printed;
        // The previewer hook collects each document instead of showing it, and returns true.
        frmPrintInvoiceEx::setPreviewer(
            [&](QWidget*, const InvoiceDocument& doc, const QList<InvoiceRow>&) {
                printed << doc;
                return true;
            });
        auto& p = ScriptedPrompter::current();
        p.expectDialog([&](QDialog* d) {
            // For a deleted service the message with resource string 1083 is expected; it is
            // queued inside the script because it appears only after OK is pressed.
            if (discount < 0)
                p.expectMessage(MsgResult::Ok, LoadResStringEx(1083));
            QTest::mouseClick(d->findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
            return int(QDialog::Rejected);
        });
        // ShowPrintInvoice(1) opens the print dialog for the selected service, K1.
        h.list->ShowPrintInvoice(1);
        // The hook is cleared so later tests preview documents as usual.
        frmPrintInvoiceEx::setPreviewer({});
        QCOMPARE(h.keys(), keys);
        if (discount < 0) {
            QVERIFY(printed.isEmpty());
            // The counter stays at 52: a deleted service uses up no number.
            QCOMPARE(other.scalar("SELECT RacunBroj FROM DocNumber"), QStringLiteral("52"));
            return;
        }
        QCOMPARE(printed.size(), 1);
        // The counter's 52 plus one, with the year of the fixed clock.
        QCOMPARE(printed.at(0).DokumentBroj, QStringLiteral("53/2026"));
        QCOMPARE(printed.at(0).CalcRabat, discount);
        QCOMPARE(printed.at(0).CalcPDV, 18.0f);
        // The row shows the discount and tax the document was made with.
        QCOMPARE((QStringList{row(h, "K1")->text(4), row(h, "K1")->text(5)}),
                 (QStringList{"10", "18"}));
    }

    void priceListWithoutAValidTotalLeavesThePrice()
    {
        const QString path = TestDatabase::createFixture();
        ServicesTestHost h(path);
        h.start();
        const QString before = stored(path, 1);
        // A parts list that could not read its rows gives no valid total.
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             path + QStringLiteral(".missing"));
        ScriptedPrompter::current().expectDialog([](QDialog*) { return int(QDialog::Rejected); });
        // The parts list's failure is reported once, with the bracketed text shown.
        ScriptedPrompter::current().expectMessage(MsgResult::Ok, QStringLiteral("[3024]"));
        // Menu item 7 opens the parts list for the selected service, here K1.
        h.list->mnuPopup_Click(7);
        QCOMPARE(stored(path, 1), before);
        QCOMPARE(row(h, "K1")->text(3), QStringLiteral("100,00"));
        // The last status text says that the price is left as it was.
        QVERIFY(h.statusLog.last().contains("price is left"));
    }

    void inputAndTheContextMenu()
    {
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        // The window is shown so that key presses and mouse clicks reach the list and its
        // viewport.
        h.window.show();
        QTreeWidget* list = h.list->ListView1();
        QTest::keyClick(list, Qt::Key_Delete);
        // The Delete key passes a value to the host's delete command that depends on the tab: 2
        // with tab 3, 0 with tab 1.
        QCOMPARE(h.deleteCalls, QList<int>{2});
        h.deleteCalls.clear();
        // The delete command asks first (the host stands in for it here).
        h.tab = 1;
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(h.deleteCalls, QList<int>{0});
        h.tab = 3;

        // A right click opens the popup menu once, and a left click at the same point opens none.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(h.popups.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(h.popups.size(), 1);

        auto& p = ScriptedPrompter::current();
        p.expectDialog(fillDetails({}, true));
        // Return on the list opens the details dialog, which the queued script cancels.
        QTest::keyClick(list, Qt::Key_Return);
        // A menu index with no command shows a message naming it.
        p.expectMessage(MsgResult::Ok, "Unknown index: mnuPopup_Click(4)");
        h.list->mnuPopup_Click(4);
        // Printing opens the print dialog for the selected service, as an invoice (9)
        // or a pro-forma invoice (10); the dialog reads the database of the settings.
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             h.data.DatabaseName());
        QList<int> openTypes;
        // Two dialog scripts are queued, one for each print command, and each records the dialog's
        // OpenType, or -1 when it is not a print dialog.
        for (int i = 0; i < 2; ++i)
            p.expectDialog([&openTypes](QDialog* d) {
                auto* dialog = qobject_cast<frmPrintInvoiceEx*>(d);
                openTypes << (dialog ? int(dialog->OpenType()) : -1);
                return int(QDialog::Rejected);
            });
        h.list->mnuPopup_Click(9);
        h.list->mnuPopup_Click(10);
        // Menu item 9 opens the print dialog with OpenType 1, and item 10 with OpenType 0.
        QCOMPARE(openTypes, (QList<int>{1, 0}));
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    // A right-click on a row selects it before the menu opens, so that the menu's
    // commands act on it; below the rows it keeps the selection.
    void rightClickSelectsTheRowPointedAt()
    {
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        h.window.show();
        QTreeWidget* list = h.list->ListView1();
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K1"));
        // The click lands in the middle of K2's row, so that row is selected before the menu shows
        // and its details fill the boxes.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                          list->visualItemRect(row(h, "K2")).center());
        QCOMPARE(h.popups.size(), 1);
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K2"));
        QCOMPARE(h.boxes[37], QStringLiteral("Ne pali se"));
        // A point near the bottom of the viewport lies below both rows, so the menu opens and the
        // selection stays on K2.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                          QPoint(5, list->viewport()->height() - 5));
        QCOMPARE(h.popups.size(), 2);
        QCOMPARE(h.list->SelectedKey(), QStringLiteral("K2"));
    }

    void legendFromTheContextMenu()
    {
        ServicesTestHost h(TestDatabase::createFixture());
        h.start();
        QStringList shown;
        // The legend script collects the title and the four labels, and accepts the dialog.
        ScriptedPrompter::current().expectDialog([&shown](QDialog* d) {
            shown << d->windowTitle();
            for (int i = 0; i < 4; ++i) {
                shown << d->findChild<QLabel*>(QStringLiteral("Label1_%1").arg(i))->text();
                // "no picture" is added only for an empty pixmap, so the comparison passes only
                // when all four pictures are set.
                if (d->findChild<QLabel*>(QStringLiteral("Image1_%1").arg(i))->pixmap().isNull())
                    shown << "no picture";
            }
            return int(QDialog::Accepted);
        });
        h.list->mnuPopup_Click(0);
        QCOMPARE(shown, (QStringList{"Legend", LoadResStringEx(201), LoadResStringEx(202),
                                     LoadResStringEx(203), LoadResStringEx(204)}));
    }
};

// Runs TestServicesList as this test program's main, and the moc include supplies its meta-object
// code.
DORVANEL_TEST_MAIN(TestServicesList)
#include "tst_serviceslist.moc"
