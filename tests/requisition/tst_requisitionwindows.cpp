// The parts list window, the quantity dialog and the failed-requisition list as a
// person uses them.

#include "tests/support/ScopedLocale.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"
#include "tests/support/TestWidgets.h"

#include "catalogue/KonfiguratorCommon.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "data/Database.h"
#include "requisition/frmInputBox.h"
#include "requisition/frmInvoiceEx.h"
#include "requisition/frmTrebovanjeError.h"
#include "resources/StringTable.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/Twips.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using TestWidgets::child;

namespace {

// Gives only the first 15 characters of a string-table text. The tests pass this to the prompter's
// message expectations in place of the full text.
QString start(int id)
{
    return StringTable::text(id).left(15);
}

// Collects each top-level row's key from column 0 under Qt::UserRole, in the order shown. The
// total row is included under its own key "total", so the expected lists always end with it.
QStringList keysOf(QTreeWidget* list)
{
    QStringList keys;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        keys << list->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return keys;
}

// Makes current every row whose key matches, so with duplicate keys the last one wins. With no
// match the current row is left as it was.
void select(QTreeWidget* list, const QString& key)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toString() == key)
            list->setCurrentItem(list->topLevelItem(i));
}

/// Drives the catalogue opened over a parts list: selects product 1 (Intel, Procesori)
/// and requisitions it the given number of times, then closes the catalogue.
std::function<int(QDialog*)> requisitionInTheCatalogue(int times)
{
    // The lambda keeps times by value, so it can outlive this call. Any dialog that is not the
    // catalogue is rejected untouched. The three DataUpdate calls go from level 0 to level 2 in
    // that order. Each TrebovanjeExecute brings up one quantity dialog, which the caller scripts
    // as a later expectation. Returning Rejected closes the catalogue afterwards.
    return [times](QDialog* d) {
        auto* cat = qobject_cast<frmKonfiguratorEx*>(d);
        if (!cat)
            return int(QDialog::Rejected);
        cat->DataUpdate(0, u"Procesori"_s);
        cat->DataUpdate(1, u"Intel"_s);
        cat->DataUpdate(2, u"K1"_s);
        for (int i = 0; i < times; ++i)
            cat->TrebovanjeExecute();
        return int(QDialog::Rejected);
    };
}

} // namespace

// Each test function works on a fresh fixture file made in init, whose path is kept in m_path.
// Windows under test open their own connections to that file.
class tst_RequisitionWindows : public QObject
{
    Q_OBJECT

    QString m_path;

    double scalar(const QString& sql)
    {
        Database db = Database::open(m_path, TestDatabase::password());
        return db.scalar(sql).toDouble();
    }

private slots:
    // Runs before each test function. The fixture lives in the program folder because printing
    // writes PriceList.txt there. AskBeforeDelete is off so deletes go through without a question
    // unless a test turns it on. Clearing openCatalogue makes F12 bring up the real catalogue,
    // which tests drive through expectDialog, unless a test sets a hook.
    void init()
    {
        TestWidgets::clearSettings();
        m_path = TestDatabase::createFixtureInProgramFolder();
        ScriptedPrompter::current().reset();
        CeneDinarske = false;
        KursKupovni = 80;
        AskBeforeDelete = false;
        frmInvoiceEx::openCatalogue = nullptr;
    }

    // Service 1 lists K2 before K1 under the default tag "0Proizvodjac0", then the total row. The
    // total 270,50 less K2's 90,00 leaves 180,50 for K1. The status text is the row count "2"
    // followed by a string-table text.
    void fillsTheServicesRows()
    {
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        QCOMPARE(keysOf(w.ListView1()), (QStringList{u"K2"_s, u"K1"_s, u"total"_s}));
        const QTreeWidgetItem* total = w.ListView1()->topLevelItem(2);
        QCOMPARE(total->text(6), u"TOTAL:"_s);
        QCOMPARE(total->text(7), u"270,50"_s);
        QCOMPARE(w.ListView1()->topLevelItem(0)->text(7), u"90,00"_s);
        QCOMPARE(w.TotalForPayment(), 270.5);
        QVERIFY(w.TotalValid());
        QCOMPARE(w.statusText(), u"2"_s + StringTable::text(53022));
        QCOMPARE(w.ListView1()->currentItem(), w.ListView1()->topLevelItem(0));
        QCOMPARE(w.Data1()->Tag(), u"0Proizvodjac0"_s);
        QCOMPARE(w.ListView1()->headerItem()->text(5), u"Cena [EUR]"_s);
    }

    // Service 2 has no rows, so only the total row at 0,00 remains. The commands that need rows
    // are off, while the catalogue stays available so products can be added.
    void emptyService()
    {
        frmInvoiceEx w;
        w.setServiceID(2);
        w.show();
        QCOMPARE(keysOf(w.ListView1()), QStringList{u"total"_s});
        QCOMPARE(w.ListView1()->topLevelItem(0)->text(7), u"0,00"_s);
        QCOMPARE(w.statusText(), StringTable::text(53021));
        QCOMPARE(w.TotalForPayment(), 0.0);
        QVERIFY(w.TotalValid());
        QVERIFY(!child<QAction>(&w, "delall")->isEnabled());
        QVERIFY(!child<QAction>(&w, "print")->isEnabled());
        QVERIFY(child<QAction>(&w, "konfig")->isEnabled());
    }

    // A row that cannot be read is still shown; the total is then not to be trusted.
    void unreadableRowInvalidatesTheTotal()
    {
        {
            // A scoped connection, closed before the window opens. Writing the text 'x' where a
            // quantity is read makes K2's row unreadable as a number.
            Database db = Database::open(m_path, TestDatabase::password());
            db.execute(u"UPDATE InvoiceData SET Stanje='x' WHERE ServiceID=1 AND OpremaID=2"_s);
        }
        // The expectation must be in place before show, because the fill, and with it the message,
        // happens as the window comes up.
        ScriptedPrompter::current().expectMessage(MsgResult::Ok, start(53020));
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        QVERIFY(ScriptedPrompter::current().done());
        // Both item rows and the total row are still shown.
        QCOMPARE(w.ListView1()->topLevelItemCount(), 3);
        QVERIFY(!w.TotalValid());
    }

    // A zero question means no message is expected. Otherwise the given message is answered No, so
    // nothing is deleted. Only F8 changes the tag, turning the stored "1Naziv0" into "0Naziv0".
    // Only F12 calls the catalogue hook, and only Esc leaves the window hidden.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("question"); // the message asked (answered No), 0 none
        QTest::addColumn<QString>("tagAfter");
        QTest::addColumn<int>("catalogueOpened");
        QTest::addColumn<bool>("visibleAfter");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 53011 << u"1Naziv0"_s << 0 << true;
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 53011
                                     << u"1Naziv0"_s << 0 << true;
        QTest::newRow("Shift+Delete")
            << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 53014 << u"1Naziv0"_s << 0 << true;
        QTest::newRow("Ctrl+Shift+Delete")
            << int(Qt::Key_Delete) << int(Qt::ControlModifier | Qt::ShiftModifier) << 53014
            << u"1Naziv0"_s << 0 << true;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << 0 << u"1Naziv0"_s << 0 << true;
        QTest::newRow("F8") << int(Qt::Key_F8) << 0 << 0 << u"0Naziv0"_s << 0 << true;
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << 0 << u"1Naziv0"_s << 1 << true;
        QTest::newRow("P") << int(Qt::Key_P) << 0 << 0 << u"1Naziv0"_s << 0 << true;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << 0 << u"1Naziv0"_s << 0 << false;
    }
    // Every row must leave service 1 with both of its rows, since every question is answered No
    // and the other keys delete nothing.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, question);
        QFETCH(QString, tagAfter);
        QFETCH(int, catalogueOpened);
        QFETCH(bool, visibleAfter);
        AskBeforeDelete = true;
        // The sort tag is written before the window is built, because the window reads it when it
        // is constructed.
        SettingsStore::write(u"frmInvoiceEx"_s, u"LVWColumnSort"_s, u"1Naziv0"_s);
        int opened = 0;
        // The hook replaces the real catalogue and only counts calls. It captures opened by
        // reference, which holds because init clears the hook before the next test.
        frmInvoiceEx::openCatalogue = [&opened](frmInvoiceEx&) { ++opened; };
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        // The expectation is added after show, since the question comes only with the key press.
        if (question)
            ScriptedPrompter::current().expectMessage(MsgResult::No, start(question));
        QTest::keyClick(w.ListView1(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY2(ScriptedPrompter::current().done(),
                 qPrintable(ScriptedPrompter::current().pending()));
        QVERIFY(ScriptedPrompter::current().failures().isEmpty());
        QCOMPARE(w.Data1()->Tag(), tagAfter);
        QCOMPARE(opened, catalogueOpened);
        QCOMPARE(w.isVisible(), visibleAfter);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM InvoiceData WHERE ServiceID=1"_s), 2.0);
    }

    // F5 shows what another workstation wrote meanwhile, keeping the selected row.
    void refreshShowsOtherWorkstations()
    {
        // Another connection adds product 4 at quantity 1 and price 320 after the window has
        // filled. F5 must then show three item rows plus the total, with 270,50 + 320 = 590,50,
        // while K1 stays current.
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        select(w.ListView1(), u"K1"_s);
        TestDatabase::OtherConnection other(m_path, TestDatabase::password());
        QVERIFY(other.exec(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje, Cena) VALUES "
                           u"(1, 4, 1, 320)"_s));
        QTest::keyClick(w.ListView1(), Qt::Key_F5);
        QCOMPARE(w.ListView1()->topLevelItemCount(), 4);
        QCOMPARE(w.ListView1()->currentItem()->data(0, Qt::UserRole).toString(), u"K1"_s);
        QCOMPARE(w.TotalForPayment(), 590.5);
    }

    // With AskBeforeDelete off, the delete action removes K1 without a question and gives its
    // quantity back to product 1's stock. The total drops to K2's 90,00.
    void deleteSelected()
    {
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        select(w.ListView1(), u"K1"_s);
        child<QAction>(&w, "delete")->trigger();
        QCOMPARE(keysOf(w.ListView1()), (QStringList{u"K2"_s, u"total"_s}));
        QCOMPARE(scalar(u"SELECT Stanje FROM Oprema WHERE ID=1"_s), 4.0);
        QCOMPARE(w.TotalForPayment(), 90.0);
        // The total row is never deleted.
        select(w.ListView1(), u"total"_s);
        // Delete pressed while the total row is current must leave the list unchanged.
        QTest::keyClick(w.ListView1(), Qt::Key_Delete);
        QCOMPARE(keysOf(w.ListView1()), (QStringList{u"K2"_s, u"total"_s}));
    }

    // A right-click on a row selects it, so that the next command acts on it; below
    // the rows it keeps the selection.
    void rightClickSelectsTheRowPointedAt()
    {
        // Only three rows are listed, so a point 5 pixels above the viewport's bottom edge lies
        // below every row.
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        QTreeWidget* list = w.ListView1();
        select(list, u"K1"_s);
        const int k2 = int(keysOf(list).indexOf(u"K2"_s));
        // A right-click at the centre of K2's rectangle must make K2 current in place of K1.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                          list->visualItemRect(list->topLevelItem(k2)).center());
        QCOMPARE(list->currentItem()->data(0, Qt::UserRole).toString(), u"K2"_s);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {},
                          QPoint(5, list->viewport()->height() - 5));
        QCOMPARE(list->currentItem()->data(0, Qt::UserRole).toString(), u"K2"_s);
        // Delete then acts on K2. The count of OpremaID=2 rows going to zero shows that K2 is
        // product 2's row.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(keysOf(list), (QStringList{u"K1"_s, u"total"_s}));
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM InvoiceData WHERE ServiceID=1 AND OpremaID=2"_s),
                 0.0);
    }

    // Misses are listed once, after the reload, with their marks in the list's order.
    void deleteAllWithMisses()
    {
        // Before delete-all, another connection removes product 2 itself and K1's row of service
        // 1. Both rows the window still shows then fail, and the failed-requisition window must
        // list them.
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        TestDatabase::OtherConnection other(m_path, TestDatabase::password());
        QVERIFY(other.exec(u"DELETE FROM Oprema WHERE ID=2; DELETE FROM InvoiceData WHERE "
                           u"ServiceID=1 AND OpremaID=1"_s));
        QStringList shown;
        // The scripted window records each listed key with its mark from Qt::UserRole + 1. It also
        // records the main list's row count at that moment, which must be 1 (only the total row)
        // because the reload comes first.
        ScriptedPrompter::current().expectDialog([&](QDialog* d) {
            auto* list = child<QTreeWidget>(d, "ListView1");
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                shown << list->topLevelItem(i)->data(0, Qt::UserRole).toString() + u':' +
                             list->topLevelItem(i)->data(0, Qt::UserRole + 1).toString();
            // The list was reloaded before the window came up.
            shown << QString::number(w.ListView1()->topLevelItemCount());
            return int(QDialog::Accepted);
        });
        // Shift+Delete is delete-all. AskBeforeDelete is off here, so no question comes before the
        // failures window.
        QTest::keyClick(w.ListView1(), Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(ScriptedPrompter::current().done());
        QCOMPARE(shown, (QStringList{u"K1:jedan"_s, u"K2:dva"_s, u"1"_s}));
    }

    // F12 opens the catalogue over the list; a requisition there (Enter, a drop) takes the
    // selected product into this service and both lists show the new stock and row.
    void requisitionFromTheCatalogue()
    {
        // Service 2 starts empty. The first scripted dialog is the catalogue, which requisitions
        // once. The second is the quantity dialog that this requisition brings up.
        frmInvoiceEx w;
        w.setServiceID(2);
        w.show();
        auto& p = ScriptedPrompter::current();
        p.expectDialog(requisitionInTheCatalogue(1));
        p.expectDialog([](QDialog* d) {
            // The quantity is set to 2 and "x9" is typed as the serial. The row shows "X9" because
            // the capitals box is checked by default, as quantityDialogAnswers also checks.
            TestWidgets::retype(child<QLineEdit>(d, "Text1_0"), u"2"_s);
            TestWidgets::typeText(child<QLineEdit>(d, "Text1_1"), u"x9"_s);
            child<QPushButton>(d, "Command1_0")->click();
            // After the click the dialog holds its own result, and returning it hands that result
            // to the code that ran the dialog.
            return d->result();
        });
        QTest::keyClick(w.ListView1(), Qt::Key_F12);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        // The new K1 row must appear in this window, and product 1's stock must drop to 1. The
        // total of 361 for two pieces is 180,50 each.
        QCOMPARE(keysOf(w.ListView1()), (QStringList{u"K1"_s, u"total"_s}));
        QCOMPARE(w.ListView1()->topLevelItem(0)->text(4), u"X9"_s);
        QCOMPARE(scalar(u"SELECT Stanje FROM Oprema WHERE ID=1"_s), 1.0);
        QCOMPARE(w.TotalForPayment(), 361.0);
    }

    // A service deleted at another workstation (here with its customer) takes no part:
    // the requisition says it was deleted there and nothing was taken, the stock stays as
    // it was, and both windows go on with what the file now holds.
    void requisitionIntoAServiceDeletedElsewhere_data()
    {
        QTest::addColumn<QString>("product"); // K1 is in the parts list, K4 is not
        QTest::addColumn<bool>("whileOpen");  // deleted while the catalogue is open
        QTest::newRow("new row, deleted while the catalogue is open") << u"K4"_s << true;
        QTest::newRow("listed row, deleted while the catalogue is open") << u"K1"_s << true;
        QTest::newRow("deleted before the parts list opened") << u"K1"_s << false;
    }
    // The stock query takes the number after the key's first letter, so "K4".mid(1) gives
    // "...WHERE ID=4". The rows of service 1 must end up gone: the count query below proves that
    // deleting customer 1 takes its service along.
    void requisitionIntoAServiceDeletedElsewhere()
    {
        QFETCH(QString, product);
        QFETCH(bool, whileOpen);
        const QString stockSql = u"SELECT Stanje FROM Oprema WHERE ID="_s + product.mid(1);
        const double stockBefore = scalar(stockSql);
        // Each call opens and drops its own connection, so the window's connection is not the one
        // that deletes.
        const auto deleteCustomer = [this] {
            TestDatabase::OtherConnection other(m_path, TestDatabase::password());
            return other.exec(u"DELETE FROM Customers WHERE CustID=1"_s);
        };
        // In the third data row the service is already gone before the parts list opens.
        if (!whileOpen)
            QVERIFY(deleteCustomer());
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        // A product already listed brings an extra question, answered Yes, before the final
        // message. A product not listed (K4) does not.
        const bool listed = keysOf(w.ListView1()).contains(product);
        auto& p = ScriptedPrompter::current();
        QString selectedAfter;
        // This starts true when the delete came before the window, and is otherwise set from the
        // delete made inside the catalogue.
        bool deleted = !whileOpen;
        p.expectDialog([&](QDialog* d) {
            auto* cat = qobject_cast<frmKonfiguratorEx*>(d);
            if (!cat)
                return int(QDialog::Rejected);
            cat->DataUpdate(0, u"Procesori"_s);
            cat->DataUpdate(1, u"Intel"_s);
            cat->DataUpdate(2, product);
            if (whileOpen)
                deleted = deleteCustomer();
            // Return on the catalogue's focused list is the requisition. Afterwards the same
            // product must still be the current row there.
            cat->ListView1()->setFocus();
            QTest::keyClick(cat->ListView1(), Qt::Key_Return);
            if (QTreeWidgetItem* item = cat->ListView1()->currentItem())
                selectedAfter = item->data(0, KonfiguratorCommon::KeyRole).toString();
            return int(QDialog::Rejected);
        });
        // The quantity dialog is accepted with its default values.
        p.expectDialog([](QDialog* d) {
            child<QPushButton>(d, "Command1_0")->click();
            return d->result();
        });
        if (listed)
            p.expectMessage(MsgResult::Yes, start(53005));
        // The last exchange must be this full text, the window must report that it said so, stock
        // must be unchanged, and the list must come back with only the total row.
        p.expectMessage(MsgResult::Ok, StringTable::text(53010));
        QTest::keyClick(w.ListView1(), Qt::Key_F12);
        QVERIFY(deleted);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        QCOMPARE(p.last().text, StringTable::text(53010));
        QVERIFY(w.ServiceGoneSaid());
        QCOMPARE(scalar(stockSql), stockBefore);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM InvoiceData WHERE ServiceID=1"_s), 0.0);
        QCOMPARE(selectedAfter, product);
        QCOMPARE(keysOf(w.ListView1()), QStringList{u"total"_s});
    }

    // A fractional stock is compared as stored: after 3.93 of 10 are taken, the stock
    // left (shown as "6,07") is no change made by another workstation.
    void fractionalStockIsNoChange()
    {
        {
            // Product 1's stock is set to 10 before the window opens, so the takes below start
            // from a known number.
            Database db = Database::open(m_path, TestDatabase::password());
            db.execute(u"UPDATE Oprema SET Stanje=10 WHERE ID=1"_s);
        }
        frmInvoiceEx w;
        w.setServiceID(2);
        w.show();
        auto& p = ScriptedPrompter::current();
        // Two requisitions of product 1 into empty service 2. The first is 3.93; the second is 1,
        // which brings the question for an already-listed product, answered Yes.
        p.expectDialog(requisitionInTheCatalogue(2));
        // One quantity expectation is queued per value, in order. Each lambda keeps its quantity
        // by value.
        for (const QString& quantity : {u"3.93"_s, u"1"_s})
            p.expectDialog([quantity](QDialog* d) {
                TestWidgets::retype(child<QLineEdit>(d, "Text1_0"), quantity);
                child<QPushButton>(d, "Command1_0")->click();
                return d->result();
            });
        p.expectMessage(MsgResult::Yes, start(53005));
        QTest::keyClick(w.ListView1(), Qt::Key_F12);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        // 10 − 3.93 − 1 = 5.07, which QCOMPARE on doubles matches within its fuzzy tolerance. The
        // booked quantity is compared as floats because the quantity travels as a float, so 3.93f
        // + 1.0f is the value stored.
        QCOMPARE(scalar(u"SELECT Stanje FROM Oprema WHERE ID=1"_s), 5.07);
        QCOMPARE(
            float(scalar(u"SELECT Stanje FROM InvoiceData WHERE ServiceID=2 AND OpremaID=1"_s)),
            3.93f + 1.0f);
    }

    // Emitting sectionClicked directly stands in for a header click. The first click on column 2
    // sorts by Naziv with tag ending 0 (DDR4 first). The second flips the last digit to 1 (Core i5
    // first). Column 7 is refused with a message and leaves the tag as it was.
    void columnClicks()
    {
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        QHeaderView* h = w.ListView1()->header();
        emit h->sectionClicked(2); // Naziv
        QCOMPARE(w.Data1()->Tag(), u"1Naziv0"_s);
        QCOMPARE(w.ListView1()->topLevelItem(0)->text(2), u"DDR4 16GB"_s);
        emit h->sectionClicked(2);
        QCOMPARE(w.Data1()->Tag(), u"1Naziv1"_s);
        QCOMPARE(w.ListView1()->topLevelItem(0)->text(2), u"Core i5-12400"_s);
        ScriptedPrompter::current().expectMessage(MsgResult::Ok, start(53026));
        emit h->sectionClicked(7);
        QVERIFY(ScriptedPrompter::current().done());
        QCOMPARE(w.Data1()->Tag(), u"1Naziv1"_s);
    }

    // A stored sort that cannot be read is said once, titled with the tag; the list then
    // comes unsorted, its commands say nothing more, and it is stored unsorted, so the
    // next opening says nothing.
    void aStoredSortThatCannotBeReadIsSaidOnce_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("why");
        QTest::newRow("a letter") << u"X"_s << u"[5] Invalid procedure call or argument"_s;
        QTest::newRow("begins with a letter") << u"xNaziv1"_s << u"[13] Type mismatch"_s;
    }
    // A single message expectation covers both openings. The check that exactly one message was
    // exchanged then proves the second opening and every F5 said nothing.
    void aStoredSortThatCannotBeReadIsSaidOnce()
    {
        QFETCH(QString, stored);
        QFETCH(QString, why);
        SettingsStore::write(u"frmInvoiceEx"_s, u"LVWColumnSort"_s, stored);
        ScriptedPrompter& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok, StringTable::text(53025));
        // After each window closes, the stored tag must be the default "0Proizvodjac0" seen in
        // fillsTheServicesRows. That is why the second opening reads a valid tag.
        for (int opening = 0; opening < 2; ++opening) {
            {
                frmInvoiceEx w;
                w.setServiceID(1);
                w.show();
                QTest::keyClick(w.ListView1(), Qt::Key_F5);
                QCOMPARE(keysOf(w.ListView1()), (QStringList{u"K2"_s, u"K1"_s, u"total"_s}));
                QVERIFY(!w.ListView1()->header()->isSortIndicatorShown());
            }
            QCOMPARE(SettingsStore::read(u"frmInvoiceEx"_s, u"LVWColumnSort"_s),
                     u"0Proizvodjac0"_s);
        }
        QVERIFY(p.done());
        const auto said = p.exchanges(ScriptedPrompter::Kind::Message);
        QCOMPARE(said.size(), 1);
        // The title carries the stored tag as it was read, for example "frmInvoiceEx ->
        // GetSortTagData(X)".
        QCOMPARE(said.first().title, u"frmInvoiceEx -> GetSortTagData(%1)"_s.arg(stored));
        QVERIFY2(said.first().text.contains(why), qPrintable(said.first().text));
        QVERIFY(p.failures().isEmpty());
    }

    // A button's hint shows only while the pointer is strictly inside an enabled button;
    // on its edge, on a separator's gap or on a disabled button the default text shows.
    void toolbarHints()
    {
        // Sends a synthetic mouse move to the toolbar child under the point, or to the bar itself
        // over a gap, in that child's own coordinates. It returns the status text that results.
        frmInvoiceEx w;
        w.setServiceID(2); // nothing listed: delete, delete all, print and unsort are off
        w.show();
        QToolBar* bar = w.Toolbar1();
        const QString idle = StringTable::text(53021);
        auto at = [&](const QPoint& p) {
            QWidget* target = bar->childAt(p) ? bar->childAt(p) : bar;
            const QPointF local = target->mapFrom(bar, p);
            QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            return w.statusText();
        };
        auto rect = [&](const char* key) {
            return bar->widgetForAction(child<QAction>(&w, key))->geometry();
        };
        // QRect::right() is left + width − 1. So for a button at x 10 and width 24, x 10 gives the
        // idle text, x 33 gives the hint, and x 34 gives the idle text. The same rule holds for
        // top and bottom.
        const QRect konfig = rect("konfig");
        const int y = konfig.center().y();
        QCOMPARE(at(konfig.center()), StringTable::text(53042));
        QCOMPARE(at({konfig.left(), y}), idle);
        QCOMPARE(at({konfig.right(), y}), StringTable::text(53042));
        QCOMPARE(at({konfig.left() + konfig.width(), y}), idle);
        QCOMPARE(at({konfig.center().x(), konfig.top()}), idle);
        QCOMPARE(at({konfig.center().x(), konfig.bottom()}), StringTable::text(53042));
        QCOMPARE(at({konfig.center().x(), konfig.top() + konfig.height()}), idle);
        const QRect del = rect("delete");
        // The midpoint between the catalogue button's right edge and the delete button's left edge
        // falls on the separator between them.
        QCOMPARE(at({(konfig.right() + del.left()) / 2, y}), idle); // the separator
        QCOMPARE(at(rect("refresh").center()), StringTable::text(53048));
        // Delete is disabled with nothing listed, so its centre gives the idle text.
        QCOMPARE(at(del.center()), idle);
        QCOMPARE(at(rect("help").center()), StringTable::text(53054));
        // A move over the list brings the default text back.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.ListView1()->viewport(), &move);
        QCOMPARE(w.statusText(), idle);

        // With rows listed and one selected the delete button shows its hint.
        w.setServiceID(1);
        // UpdateDATA reloads the list for service 1. Rows are then listed and one is selected,
        // which enables delete and print.
        w.UpdateDATA();
        QCOMPARE(at(rect("delete").center()), StringTable::text(53044));
        QCOMPARE(at(rect("print").center()), StringTable::text(53050));
    }

    // While a fill runs its progress bar lies over the first panel of the status bar;
    // afterwards it is hidden and belongs to the window again.
    void progressInTheStatusBar()
    {
        // On Show the spy records the bar's parent, geometry and maximum. On Hide it records the
        // value, but only after a Show has set parent, so a hide before any show is ignored.
        struct Spy : QObject
        {
            QWidget* parent = nullptr;
            QRect geometry;
            int maximum = -1;
            int valueAtHide = -1;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                // Only the events asked for, and only from a bar that is still one:
                // events come while the window's end destroys it too.
                if (e->type() != QEvent::Show && e->type() != QEvent::Hide)
                    return false;
                auto* bar = qobject_cast<QProgressBar*>(o);
                if (!bar)
                    return false;
                if (e->type() == QEvent::Show) {
                    parent = bar->parentWidget();
                    geometry = bar->geometry();
                    maximum = bar->maximum();
                } else if (e->type() == QEvent::Hide && parent) {
                    valueAtHide = bar->value();
                }
                return false;
            }
        } spy;
        frmInvoiceEx w;
        auto* bar = child<QProgressBar>(&w, "ProgressBar1");
        // The filter is installed before the fill that show starts, so the bar's first Show is
        // seen.
        bar->installEventFilter(&spy);
        w.setServiceID(1);
        w.show();
        QCOMPARE(spy.parent, child<QStatusBar>(&w, "StatusBar1"));
        QVERIFY(!spy.geometry.isEmpty());
        // While shown, the bar sits in the status bar with exactly the geometry of the label
        // "tekst".
        QCOMPARE(spy.geometry, child<QLabel>(&w, "tekst")->geometry());
        // The list kept its place while hidden: the status bar is still a bar.
        QApplication::processEvents();
        QCOMPARE(child<QLabel>(&w, "tekst")->geometry(), spy.geometry);
        QVERIFY(child<QStatusBar>(&w, "StatusBar1")->height() < w.height() / 4);
        // A maximum and final value of 2 match the two rows of service 1. After the fill the bar
        // is hidden and its parent is the window again.
        QCOMPARE(spy.maximum, 2);
        QCOMPARE(spy.valueAtHide, 2);
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->parentWidget(), &w);
    }

    // The settings the window keeps come back at the next opening.
    void settingsKept()
    {
        {
            // With settings cleared, the window opens at 53,53 with size 800×533. The window's
            // destruction at the end of this block stores the sort and widths.
            frmInvoiceEx w;
            QCOMPARE(w.geometry().topLeft(), QPoint(53, 53));
            QCOMPARE(w.size(), QSize(800, 533));
            w.setServiceID(1);
            w.show();
            emit w.ListView1()->header()->sectionClicked(1);
            w.ListView1()->setColumnWidth(2, 200);
        }
        // Column 1 clicked once gives "1Grupa0". A width of 200 pixels is stored as 3000 twips, 15
        // per pixel, while untouched columns keep 1440.
        QCOMPARE(SettingsStore::read(u"frmInvoiceEx"_s, u"LVWColumnSort"_s), u"1Grupa0"_s);
        QCOMPARE(SettingsStore::read(u"frmInvoiceEx"_s, u"LVWColumnWidths"_s),
                 u"1440;1440;3000;1440;1440;1440;1440;1440"_s);
        // "500;500" in twips places the next window at 500 / 15 = 33.3, truncated to 33. The
        // column width read back is 200 again.
        SettingsStore::write(u"frmInvoiceEx"_s, u"WindowData"_s, u"500;500"_s);
        frmInvoiceEx again;
        QCOMPARE(again.ListView1()->columnWidth(2), 200);
        QCOMPARE(again.geometry(), QRect(33, 33, 800, 533));
    }

    void printWritesThePriceList()
    {
        // Ctrl+P writes PriceList.txt in the program folder and then asks to open it, which
        // expectOpenTarget answers.
        frmInvoiceEx w;
        w.setServiceID(1);
        w.show();
        ScriptedPrompter::current().expectOpenTarget();
        QTest::keyClick(w.ListView1(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(ScriptedPrompter::current().done());
        QFile f(programFile(u"PriceList.txt"_s));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Checks the heading lines, one row with tabs, and the closing total, all with CRLF line
        // ends and UTF-8 text. In the row, 2 × 45,00 = 90,00, matching K2's value in the list.
        QVERIFY2(bytes.startsWith("Petrovi\xc4\x87, Marko - Mare/Markov desktop - CENOVNA "
                                  "LISTA\r\nUsluga od 1.3.2024. ~ Zamena procesora\r\n"),
                 bytes.constData());
        QVERIFY(
            bytes.contains("\r\nKingston, Memorije\r\n\tDDR4 16GB\t\t2x\t45,00\t 90,00\r\n\r\n"));
        QVERIFY(bytes.endsWith("\r\nUkupno: 270,50\r\n"));
    }

    void printWithNothingToWrite()
    {
        // The file is removed first, so its absence afterwards shows that nothing was written for
        // the empty service.
        QFile::remove(programFile(u"PriceList.txt"_s));
        frmInvoiceEx w;
        w.setServiceID(2);
        w.show();
        ScriptedPrompter::current().expectMessage(MsgResult::Ok, start(53027));
        QTest::keyClick(w.ListView1(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(ScriptedPrompter::current().done());
        QVERIFY(!QFile::exists(programFile(u"PriceList.txt"_s)));
    }

    // Either separator key types the locale's own, in a "," and in a "." locale alike.
    void quantityOk_data()
    {
        // The typed column holds key presses. The shown column is what the box must hold
        // afterwards, with either separator turned into the locale's own. Zero, empty or a second
        // separator disable OK.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("comma locale, point") << u"sr_RS"_s << u"1.5"_s << u"1,5"_s << true;
        QTest::newRow("comma locale, comma") << u"sr_RS"_s << u"1,5"_s << u"1,5"_s << true;
        QTest::newRow("point locale, comma") << u"en_US"_s << u"1,5"_s << u"1.5"_s << true;
        QTest::newRow("point locale, point") << u"en_US"_s << u"1.5"_s << u"1.5"_s << true;
        QTest::newRow("letters refused") << u"sr_RS"_s << u"2a"_s << u"2"_s << true;
        QTest::newRow("empty") << u"sr_RS"_s << u""_s << u""_s << false;
        QTest::newRow("zero") << u"sr_RS"_s << u"0"_s << u"0"_s << false;
        QTest::newRow("two separators") << u"sr_RS"_s << u"1,5,"_s << u"1,5,"_s << false;
        QTest::newRow("two separators, point locale")
            << u"en_US"_s << u"1.5,"_s << u"1.5."_s << false;
    }
    void quantityOk()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, okEnabled);
        // ScopedLocale sets the default QLocale for this test, and the later QLocale() reads it.
        // For example, sr_RS reads "1,5" as 1.5.
        const ScopedLocale scoped(locale);
        frmInputBox d;
        d.show();
        auto* box = child<QLineEdit>(&d, "Text1_0");
        // The box opens with "1" and OK enabled.
        QCOMPARE(box->text(), u"1"_s);
        QVERIFY(child<QPushButton>(&d, "Command1_0")->isEnabled());
        TestWidgets::retype(box, typed);
        QCOMPARE(box->text(), shown);
        QCOMPARE(child<QPushButton>(&d, "Command1_0")->isEnabled(), okEnabled);
        if (okEnabled) {
            child<QPushButton>(&d, "Command1_0")->click();
            QCOMPARE(d.Kolicina(), QLocale().toFloat(shown));
        }
    }

    // The stored column joins MakeProperCase and AppendSerialNumber as read afterwards. ";" means
    // neither was written, since init cleared the settings.
    void quantityDialogAnswers_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("capitals");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("stored"); // MakeProperCase;AppendSerialNumber after
        QTest::newRow("OK, capitals") << true << true << u"ab-1č"_s << u"1;1"_s;
        QTest::newRow("OK, as typed") << true << false << u"ab-1"_s << u"0;1"_s;
        QTest::newRow("Otkazi keeps the options") << false << false << QString() << u";"_s;
    }
    void quantityDialogAnswers()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, capitals);
        QFETCH(QString, serial);
        QFETCH(QString, stored);
        frmInputBox d;
        d.show();
        QVERIFY(child<QCheckBox>(&d, "Check1_0")->isChecked()); // default 1
        QVERIFY(!child<QCheckBox>(&d, "Check1_1")->isChecked());
        child<QCheckBox>(&d, "Check1_0")->setChecked(capitals);
        child<QCheckBox>(&d, "Check1_1")->setChecked(true);
        TestWidgets::retype(child<QLineEdit>(&d, "Text1_0"), u"2,5"_s);
        // serial.mid(4) adds whatever follows "ab-1" in the expected serial, for example "č" in
        // the first row or nothing in the others. With capitals on, the expected serial is the
        // upper-case form.
        TestWidgets::typeText(child<QLineEdit>(&d, "Text1_1"), u"ab-1"_s + serial.mid(4));
        // Command1_0 confirms and Command1_1 cancels. Cancel must leave both options unwritten.
        child<QPushButton>(&d, confirm ? "Command1_0" : "Command1_1")->click();
        QCOMPARE(d.Cancelled(), !confirm);
        if (confirm) {
            QCOMPARE(d.Kolicina(), 2.5f);
            QCOMPARE(d.SeriskiBroj(), capitals ? serial.toUpper() : serial);
            QVERIFY(d.AppendSerialNumber());
        }
        QCOMPARE(SettingsStore::read(u"frmInputBox"_s, u"MakeProperCase"_s) + u';' +
                     SettingsStore::read(u"frmInputBox"_s, u"AppendSerialNumber"_s),
                 stored);
    }

    // Rows added with a last argument of 1 (KA, KC) end up last, in the order they were added. KB
    // (0) and KD (argument left out) come first, with KD ahead of KB.
    void failedListOrder()
    {
        frmTrebovanjeError e;
        e.AddListItem(u"KA"_s, u"A"_s, {}, {}, {}, 1, 1, 1);
        e.AddListItem(u"KB"_s, u"B"_s, {}, {}, {}, 1, 1, 0);
        e.AddListItem(u"KC"_s, u"C"_s, {}, {}, {}, 1, 1, 1);
        e.AddListItem(u"KD"_s, u"D"_s, {}, {}, {}, 1, 1);
        QCOMPARE(keysOf(e.ListView1()), (QStringList{u"KD"_s, u"KB"_s, u"KA"_s, u"KC"_s}));
        QCOMPARE(e.ListView1()->headerItem()->text(4), u"Cena [EUR]"_s);
    }

    // The explanation shows every line of its text, at the stored size and narrower
    // or wider, with nothing left to scroll to.
    void failedListExplanationShowsEveryLine_data()
    {
        // WindowData in the same semicolon form, in twips, with the last two values varied to make
        // the window narrower or wider than the default.
        QTest::addColumn<QString>("place");
        QTest::newRow("default size") << u"800;800;12000;8000"_s;
        QTest::newRow("narrow") << u"800;800;6000;6000"_s;
        QTest::newRow("wide") << u"800;800;18000;6000"_s;
    }
    void failedListExplanationShowsEveryLine()
    {
        QFETCH(QString, place);
        SettingsStore::write(u"frmTrebovanjeError"_s, u"WindowData"_s, place);
        frmTrebovanjeError e;
        e.AddListItem(u"KA"_s, u"A"_s, {}, {}, {}, 1, 1);
        e.show();
        // The window must be exposed, and pending events processed, before the text box's lines,
        // scroll range and geometry are measured.
        QVERIFY(QTest::qWaitForWindowExposed(&e, TestWait::Deadline));
        auto* text = child<QPlainTextEdit>(&e, "Text1");
        QCoreApplication::processEvents();
        // The explanation has three lines. A scroll maximum of 0 means every line is visible
        // without scrolling.
        QCOMPARE(text->toPlainText().split(u'\n').size(), 3);
        QCOMPARE(text->verticalScrollBar()->maximum(), 0);
        // The box keeps at least its own height, and the list below it its room.
        QVERIFY(text->height() >= Twips::toPixels(855));
        QVERIFY(e.ListView1()->geometry().top() >= text->geometry().bottom());
    }
};

DORVANEL_TEST_MAIN(tst_RequisitionWindows)
#include "tst_requisitionwindows.moc"
