// The requisition rules against a real database file: requisition and return to stock
// with every answer, the parts list fill and its total, the sort state, the text files.

#include "tests/support/ScopedLocale.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "catalogue/core/CatalogueStore.h"
#include "catalogue/core/SortTag.h"
#include "data/Database.h"
#include "documents/core/InvoiceReport.h"
#include "money/ShownPrice.h"
#include "requisition/core/FailedList.h"
#include "requisition/core/PartsList.h"
#include "requisition/core/QuantityRules.h"
#include "requisition/core/Requisition.h"
#include "resources/StringTable.h"
#include "shell/core/Formats.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;

using Messages = QList<std::pair<int, MsgResult>>;
using PriceRows = QList<std::pair<double, double>>;
// QFETCH of a QList<Requisition::Answer> column needs the element type registered as a metatype.
Q_DECLARE_METATYPE(Requisition::Answer)

namespace {

// Product 1 and service 2 are fixture rows shared by every test. Service 1 holds rows of its own,
// which returnToStock and deleteOneMessages use.
constexpr qint64 Service = 2; // an open service without rows
constexpr qint64 Product = 1;

// The windows around a requisition: answers the quantity dialogs from a list.
struct FakeHost : Requisition::Host
{
    // askQuantity hands out these answers in order. Once the list is empty it returns a default
    // Answer, which the "dialog cancelled" rows expect to end the requisition with nothing
    // written.
    QList<Requisition::Answer> answers;
    bool isListed = false;
    // Runs inside listed(), so a test can change the database after the shown figures were taken
    // and before anything is written.
    std::function<void()> onListed;
    // Each key passed to reloadCatalogue, in call order; productDeleted expects a single empty
    // key.
    QStringList reloads;
    int refreshes = 0;
    // Counts every askQuantity call, including those made after the answers ran out, so prices can
    // prove that a refused price never opened the dialog.
    int asked = 0;

    Requisition::Answer askQuantity() override
    {
        ++asked;
        if (answers.isEmpty())
            return {};
        return answers.takeFirst();
    }
    bool listed(const QString&) override
    {
        if (onListed)
            onListed();
        return isListed;
    }
    void reloadCatalogue(const QString& key) override { reloads << key; }
    void refreshParts() override { ++refreshes; }
};

// Builds an answer with its first flag false, as the data rows give for a confirmed dialog: the
// quantity, the serial and the append flag.
Requisition::Answer ok(float q, const QString& sn = {}, bool append = false)
{
    return {false, q, sn, append};
}

// The product as the catalogue showed it: id 1 and key K1 match the fixture row. Only the shown
// stock and the shown price vary between tests.
Requisition::Product product(double shownStock, double shownPrice = 180.5)
{
    Requisition::Product p;
    p.id = Product;
    p.key = u"K1"_s;
    p.manufacturer = u"Intel"_s;
    p.group = u"Procesori"_s;
    p.name = u"Core i5-12400"_s;
    p.description = u"6 jezgara"_s;
    p.shownPrice = shownPrice;
    p.shownStock = shownStock;
    p.unit = u"Kom."_s;
    return p;
}

// The opening of string id, enough to know the message by.
QString start(int id)
{
    // Keeps the text before the first '|' and at most 15 characters of it; "abcdefghijklmnopqr|x"
    // gives "abcdefghijklmno". The prompter expectations are matched against this start.
    return StringTable::text(id).section(u'|', 0, 0).left(15);
}

} // namespace

class tst_RequisitionCore : public QObject
{
    Q_OBJECT

    QString m_path;
    Database m_db;

    // Returns -999 when the Oprema row is gone, since the scalar is then null. This is why the
    // rows for deleted products expect -999.
    double stock(qint64 id = Product)
    {
        const QVariant v = m_db.scalar(u"SELECT Stanje FROM Oprema WHERE ID=?"_s, {id});
        return v.isNull() ? -999 : v.toDouble();
    }
    // Only the first matching row is read, as [Stanje, SN, Cena, JM]. An empty list means the
    // service has no row for the product.
    QVariantList row(qint64 service = Service, qint64 id = Product)
    {
        Recordset rs = m_db.openRecordset(
            u"SELECT Stanje, SN, Cena, JM FROM InvoiceData WHERE ServiceID=? AND OpremaID=?"_s,
            RecordsetType::Snapshot, {service, id});
        if (rs.eof())
            return {};
        return {rs.field(0), rs.field(1), rs.field(2), rs.field(3)};
    }

private slots:
    // Each test function and data row starts on a fresh fixture file with an empty script. The
    // globals go back to euros, a rate of 80, asking before deletes and no after-write hook,
    // because several tests change them.
    void init()
    {
        m_path = TestDatabase::createFixture();
        m_db = Database::open(m_path, TestDatabase::password());
        ScriptedPrompter::current().reset();
        CeneDinarske = false;
        KursKupovni = 80;
        AskBeforeDelete = true;
        Requisition::setAfterStockWrite(nullptr);
    }
    // The connection is closed before the next init opens a new fixture.
    void cleanup() { m_db.close(); }

    void requisition_data()
    {
        // The stock the list showed; dbStock is what the database holds when the requisition
        // starts.
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("dbStock");
        QTest::addColumn<QVariant>("oldSn"); // invalid: no row; else the row's SN (qty 1)
        QTest::addColumn<bool>("listed");
        // The quantity dialog's answers in order, then the messages expected in order with the
        // button that answers each.
        QTest::addColumn<QList<Requisition::Answer>>("dialogs");
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<double>("stockAfter");
        QTest::addColumn<QVariant>("qtyAfter"); // invalid: no row
        QTest::addColumn<QVariant>("snAfter");

        using A = QList<Requisition::Answer>;
        using M = Messages;
        using O = Requisition::Outcome;
        // none is an invalid QVariant and means "no row". null is a valid but null string, so the
        // row inserted from it has a NULL serial.
        const QVariant none;
        const QVariant null = QVariant(QMetaType::fromType<QString>());
        // Taking 2 from 5 leaves 3, and the row holds 2 with the typed serial.
        QTest::newRow("new row") << 5.0 << 5.0 << none << false << A{ok(2, u"A1"_s)} << M{}
                                 << int(O::Inserted) << 3.0 << QVariant(2.0) << QVariant(u"A1"_s);
        // Asking for exactly the stock raises no message, so only a larger quantity counts as more
        // than the stock.
        QTest::newRow("all of the stock")
            << 5.0 << 5.0 << none << false << A{ok(5)} << M{} << int(O::Inserted) << 0.0
            << QVariant(5.0) << QVariant(u""_s);
        QTest::newRow("fraction") << 5.0 << 5.0 << none << false << A{ok(2.5f)} << M{}
                                  << int(O::Inserted) << 2.5 << QVariant(2.5) << QVariant(u""_s);
        // The existing row holds 1, and the merge adds 2 to give 3. With append the serials join
        // as "A1, B2"; without it the new serial replaces the old one, and an empty serial
        // replaces it too.
        QTest::newRow("merge, append")
            << 5.0 << 5.0 << QVariant(u"A1"_s) << true << A{ok(2, u"B2"_s, true)}
            << M{{53005, MsgResult::Yes}} << int(O::Merged) << 3.0 << QVariant(3.0)
            << QVariant(u"A1, B2"_s);
        QTest::newRow("merge, replace")
            << 5.0 << 5.0 << QVariant(u"A1"_s) << true << A{ok(2, u"B2"_s)}
            << M{{53005, MsgResult::Yes}} << int(O::Merged) << 3.0 << QVariant(3.0)
            << QVariant(u"B2"_s);
        QTest::newRow("merge, replace by empty")
            << 5.0 << 5.0 << QVariant(u"A1"_s) << true << A{ok(1)} << M{{53005, MsgResult::Yes}}
            << int(O::Merged) << 4.0 << QVariant(2.0) << QVariant(u""_s);
        // Appending to a NULL serial gives just "B2", with no leading separator.
        QTest::newRow("merge into Null serial")
            << 5.0 << 5.0 << null << true << A{ok(1, u"B2"_s, true)} << M{{53005, MsgResult::Yes}}
            << int(O::Merged) << 4.0 << QVariant(2.0) << QVariant(u"B2"_s);
        // Answering No to 53005 stops before any write: the stock stays at 5 and the old row at 1.
        QTest::newRow("merge declined")
            << 5.0 << 5.0 << QVariant(u"A1"_s) << true << A{ok(2)} << M{{53005, MsgResult::No}}
            << int(O::Nothing) << 5.0 << QVariant(1.0) << QVariant(u"A1"_s);
        // Another workstation added the row: it is found in the database and merged.
        QTest::newRow("row not listed but stored")
            << 5.0 << 5.0 << QVariant(u"A1"_s) << false << A{ok(2, u"B2"_s, true)} << M{}
            << int(O::Merged) << 3.0 << QVariant(3.0) << QVariant(u"A1, B2"_s);
        // The host says the key is listed but no row exists. 53005 is answered Yes, 53007 is
        // reported, and a new row is inserted in place of the merge.
        QTest::newRow("listed row deleted meanwhile")
            << 5.0 << 5.0 << none << true << A{ok(2, u"B2"_s)}
            << M{{53005, MsgResult::Yes}, {53007, MsgResult::Ok}} << int(O::Inserted) << 3.0
            << QVariant(2.0) << QVariant(u"B2"_s);
        // The list showed 5 while the database holds 4: 53003 is reported and 2 is taken from the
        // stored 4, leaving 2.
        QTest::newRow("stock changed meanwhile")
            << 5.0 << 4.0 << none << false << A{ok(2)} << M{{53003, MsgResult::Ok}}
            << int(O::Inserted) << 2.0 << QVariant(2.0) << QVariant(u""_s);
        // What 10 - 3.93 left in double before, as stored and as the list was filled with
        // it: no change is reported, and the stock left is worked out on its decimal.
        const double left = 10.0 - double(3.93f);
        QTest::newRow("fractional stock as stored")
            << left << left << none << false << A{ok(1)} << M{} << int(O::Inserted)
            << 5.0699999332428 << QVariant(1.0) << QVariant(u""_s);
        // 5 is asked with 3 in stock. Yes books the whole 3 and leaves 0. No asks again, and the
        // second answer of 1 leaves 2. Cancel writes nothing.
        QTest::newRow("more than the stock, Yes")
            << 3.0 << 3.0 << none << false << A{ok(5)} << M{{53004, MsgResult::Yes}}
            << int(O::Inserted) << 0.0 << QVariant(3.0) << QVariant(u""_s);
        QTest::newRow("more than the stock, No, then less")
            << 3.0 << 3.0 << none << false << A{ok(5), ok(1)} << M{{53004, MsgResult::No}}
            << int(O::Inserted) << 2.0 << QVariant(1.0) << QVariant(u""_s);
        QTest::newRow("more than the stock, Cancel")
            << 3.0 << 3.0 << none << false << A{ok(5)} << M{{53004, MsgResult::Cancel}}
            << int(O::Nothing) << 3.0 << none << none;
        QTest::newRow("dialog cancelled")
            << 3.0 << 3.0 << none << false << A{} << M{} << int(O::Nothing) << 3.0 << none << none;
        // After No the answers have run out, so the second dialog counts as cancelled.
        QTest::newRow("cancel in the second pass")
            << 3.0 << 3.0 << none << false << A{ok(5)} << M{{53004, MsgResult::No}}
            << int(O::Nothing) << 3.0 << none << none;
        // The shown figure alone decides here: with 0 shown, 53001 ends the requisition before any
        // dialog, even though the database holds 3.
        QTest::newRow("shown stock 0")
            << 0.0 << 3.0 << none << false << A{} << M{{53001, MsgResult::Ok}} << int(O::NoStock)
            << 3.0 << none << none;
        QTest::newRow("shown stock negative")
            << -1.0 << -1.0 << none << false << A{} << M{{53001, MsgResult::Ok}} << int(O::NoStock)
            << -1.0 << none << none;
        // As written, "Yes, take what is left" would book 0 and raise nothing.
        QTest::newRow("nothing left meanwhile") << 5.0 << 0.0 << none << false << A{ok(1)}
                                                << M{{53003, MsgResult::Ok}, {53001, MsgResult::Ok}}
                                                << int(O::NoStock) << 0.0 << none << none;
        QTest::newRow("negative stock meanwhile")
            << 5.0 << -2.0 << none << false << A{ok(1)}
            << M{{53003, MsgResult::Ok}, {53001, MsgResult::Ok}} << int(O::NoStock) << -2.0 << none
            << none;
    }

    void requisition()
    {
        QFETCH(double, shown);
        QFETCH(double, dbStock);
        QFETCH(QVariant, oldSn);
        QFETCH(bool, listed);
        QFETCH(QList<Requisition::Answer>, dialogs);
        QFETCH(Messages, messages);
        QFETCH(int, outcome);
        QFETCH(double, stockAfter);
        QFETCH(QVariant, qtyAfter);
        QFETCH(QVariant, snAfter);

        // Setting the stored stock first lets it differ from the shown one.
        m_db.execute(u"UPDATE Oprema SET Stanje=? WHERE ID=?"_s, {dbStock, Product});
        // The existing row always holds quantity 1 at price 180.5, with oldSn as its serial, NULL
        // included.
        if (oldSn.isValid())
            m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, SN, Stanje, Cena) "
                         u"VALUES (?, ?, ?, 1, 180.5)"_s,
                         {Service, Product, oldSn});
        // Expectations are consumed in order; done() reports whether all were used and failures()
        // any mismatch.
        auto& p = ScriptedPrompter::current();
        for (const auto& [id, answer] : messages)
            p.expectMessage(answer, start(id));
        FakeHost host;
        host.answers = dialogs;
        host.isListed = listed;

        const auto r = Requisition::execute(m_db, Service, product(shown), host);

        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(stock(), stockAfter);
        const QVariantList after = row();
        // A row must exist exactly when the data row gives a quantity after the requisition.
        QCOMPARE(after.isEmpty(), !qtyAfter.isValid());
        if (!after.isEmpty()) {
            QCOMPARE(after.at(0).toDouble(), qtyAfter.toDouble());
            QCOMPARE(after.at(1).toString(), snAfter.toString());
        }
        // Only Inserted and Merged write. The row then carries the product's unit, the parts list
        // is refreshed once, and the catalogue is reloaded last for K1.
        const bool wrote = r.outcome == Requisition::Outcome::Inserted ||
                           r.outcome == Requisition::Outcome::Merged;
        if (wrote) {
            QCOMPARE(after.at(3).toString(), u"Kom."_s);
            QCOMPARE(host.refreshes, 1);
            QCOMPARE(host.reloads.last(), u"K1"_s);
        }
        // Every path, including the refused ones, must leave the database file consistent.
        QCOMPARE(m_db.integrityCheck(), u"ok"_s);
    }

    // The stock changes between the checks and the write: the new stock is shown and
    // the quantity checked against it again; nothing is written from the old figure.
    void stockChangedBeforeTheWrite_data()
    {
        QTest::addColumn<double>("changedTo");
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<double>("stockAfter");
        QTest::addColumn<double>("qtyAfter"); // 0: no row
        using M = Messages;
        // The stock moves from 5 to changedTo after it was shown, and the dialog asks 2. At 4, 2
        // remain. At 1, Yes books 1 and leaves 0, while Cancel leaves 1 and no row. At 0, 53001
        // follows 53003 and nothing is written.
        QTest::newRow("still enough") << 4.0 << M{{53003, MsgResult::Ok}} << 2.0 << 2.0;
        QTest::newRow("too little, take it")
            << 1.0 << M{{53003, MsgResult::Ok}, {53004, MsgResult::Yes}} << 0.0 << 1.0;
        QTest::newRow("too little, cancel")
            << 1.0 << M{{53003, MsgResult::Ok}, {53004, MsgResult::Cancel}} << 1.0 << 0.0;
        QTest::newRow("none left")
            << 0.0 << M{{53003, MsgResult::Ok}, {53001, MsgResult::Ok}} << 0.0 << 0.0;
    }
    void stockChangedBeforeTheWrite()
    {
        QFETCH(double, changedTo);
        QFETCH(Messages, messages);
        QFETCH(double, stockAfter);
        QFETCH(double, qtyAfter);
        // The stored stock is made to match product(5), so any 53003 comes only from the change
        // made in onListed.
        m_db.execute(u"UPDATE Oprema SET Stanje=5 WHERE ID=1"_s);
        // A second connection on the same file writes the change, as another workstation would,
        // outside m_db's connection.
        TestDatabase::OtherConnection other(m_path, TestDatabase::password());
        FakeHost host;
        host.answers = {ok(2)};
        // The update runs when execute calls listed(), which places it between the checks and the
        // write.
        host.onListed = [&] {
            QVERIFY(other.exec(u"UPDATE Oprema SET Stanje=%1 WHERE ID=1"_s.arg(changedTo)));
        };
        auto& p = ScriptedPrompter::current();
        for (const auto& [id, answer] : messages)
            p.expectMessage(answer, start(id));
        Requisition::execute(m_db, Service, product(5), host);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(stock(), stockAfter);
        const QVariantList after = row();
        QCOMPARE(after.isEmpty() ? 0.0 : after.at(0).toDouble(), qtyAfter);
    }

    // The stock and the row move as a person works them out on the stored decimals and
    // keep the decimal result, never a Single's seven digits: after any requisitions,
    // merges and returns the stock and the row add up to where they started.
    void stockIsTheDecimalResult_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("rowBefore"); // 0: no row
        // Each quantity in taken is a separate requisition, with the product shown at the stock
        // stored at that moment.
        QTest::addColumn<QList<float>>("taken");
        QTest::addColumn<QString>("returned");     // "", "one" or "all"
        QTest::addColumn<QList<double>>("stocks"); // after each requisition, then the return
        QTest::addColumn<double>("rowAfter");      // -1: no row
        using T = QList<float>;
        using S = QList<double>;
        // 0.1f holds 0.100000001490116..., yet the stock must read 9.9 and then exactly 0, with no
        // float residue left behind.
        QTest::newRow("0.1 and 9.9 out of 10")
            << 10.0 << 0.0 << T{0.1f, 9.9f} << QString() << S{9.9, 0} << 10.0;
        QTest::newRow("9.9 out of 10") << 10.0 << 0.0 << T{9.9f} << QString() << S{0.1} << 9.9;
        QTest::newRow("then returned")
            << 10.0 << 0.0 << T{0.1f, 9.9f} << u"one"_s << S{9.9, 0, 10} << -1.0;
        QTest::newRow("then all returned")
            << 10.0 << 0.0 << T{0.1f, 9.9f} << u"all"_s << S{9.9, 0, 10} << -1.0;
        // Returning the 0.1 row onto a stock of 0.2 must give 0.3, where adding the doubles would
        // give 0.30000000000000004.
        QTest::newRow("0.1 back onto 0.2") << 0.2 << 0.1 << T{} << u"one"_s << S{0.3} << -1.0;
        QTest::newRow("0.1 merged into 0.2") << 1.0 << 0.2 << T{0.1f} << QString() << S{0.9} << 0.3;
        // Each quarter comes off the decimal stock in turn: 123456.25, 123456, then 123455.75,
        // with 0.75 merged into one row.
        QTest::newRow("three quarters out of 123456.5")
            << 123456.5 << 0.0 << T{0.25f, 0.25f, 0.25f} << QString()
            << S{123456.25, 123456, 123455.75} << 0.75;
        QTest::newRow("0.005 out of 100000, then returned")
            << 100000.0 << 0.0 << T{0.005f} << u"one"_s << S{99999.995, 100000} << -1.0;
        QTest::newRow("6135.554 out of 24501")
            << 24501.0 << 0.0 << T{6135.554f} << QString() << S{18365.446} << 6135.554;
        QTest::newRow("6135.554 out of 24501, all returned")
            << 24501.0 << 0.0 << T{6135.554f} << u"all"_s << S{18365.446, 24501} << -1.0;
        // A quantity a Single holds only in eight digits is booked as those eight.
        QTest::newRow("123456.79 out of a million")
            << 1e6 << 0.0 << T{123456.79f} << QString() << S{876543.21} << 123456.79;
    }
    void stockIsTheDecimalResult()
    {
        QFETCH(double, start);
        QFETCH(double, rowBefore);
        QFETCH(QList<float>, taken);
        QFETCH(QString, returned);
        QFETCH(QList<double>, stocks);
        QFETCH(double, rowAfter);
        // With no delete question asked, the exchanges check below proves that no message was
        // raised at all.
        AskBeforeDelete = false;
        m_db.execute(u"UPDATE Oprema SET Stanje=? WHERE ID=?"_s, {start, Product});
        // The row is inserted without a serial. A later requisition merges into it, and deleteOne
        // returns it.
        if (rowBefore > 0)
            m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje, Cena) "
                         u"VALUES (?, ?, ?, 180.5)"_s,
                         {Service, Product, rowBefore});
        // To the last bit: a ghost of 1e-17 is still a ghost.
        const auto exact = [](double v) { return QString::number(v, 'g', 17); };
        QStringList seen, expected;
        for (const double s : std::as_const(stocks))
            expected << exact(s);
        // A fresh host and a product shown at the current stored stock keep every pass free of the
        // stock-changed message.
        for (const float q : taken) {
            FakeHost host;
            host.answers = {ok(q)};
            Requisition::execute(m_db, Service, product(stock()), host);
            seen << exact(stock());
        }
        // deleteAll receives the row plus a row keyed "total", as the list holds one;
        // deleteAllNothingToDo shows that such a row alone yields nothing.
        const Requisition::ListedRow listed{u"K1"_s};
        if (returned == u"one"_s)
            Requisition::deleteOne(m_db, Service, listed);
        else if (returned == u"all"_s)
            QVERIFY(Requisition::deleteAll(m_db, Service, {listed, {u"total"_s}}).isEmpty());
        if (!returned.isEmpty())
            seen << exact(stock());
        QVERIFY2(ScriptedPrompter::current().exchanges().isEmpty(),
                 qPrintable(ScriptedPrompter::current().last().text));
        QCOMPARE(seen, expected);
        const QVariantList after = row();
        const double quantity = after.isEmpty() ? -1.0 : after.at(0).toDouble();
        QCOMPARE(exact(quantity), exact(rowAfter));
        // Nothing lost and nothing made: the stock and the row are the start and the
        // row the service had.
        QCOMPARE(exact(Money::decimalSum(stock(), std::max(quantity, 0.0))),
                 exact(Money::decimalSum(start, rowBefore)));
    }

    // A requisition stores the quantity and the euro price as typed, and the stock left
    // as a person works it out.
    void storedAsTyped_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<double>("shownPrice");
        QTest::addColumn<float>("typed");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("stockAfter");
        // In dinars, the shown 28 at a rate of 80 is stored as 0.35 euros, and taking 3.93 from
        // 100 leaves exactly 96.07.
        QTest::newRow("euros") << false << 80.f << 0.35 << 3.93f << 3.93 << 0.35 << 96.07;
        QTest::newRow("dinars at 80") << true << 80.f << 28.0 << 3.93f << 3.93 << 0.35 << 96.07;
        // 12345.67 euros at 117.5 is 1450616.225, which shows as 1450616.23; dividing the shown
        // price back gives the stored 12345.67 and not a longer figure.
        QTest::newRow("dinars at 117,5")
            << true << 117.5f << 1450616.23 << 0.1f << 0.1 << 12345.67 << 99.9;
        // A price with nine significant digits is stored in full in euros, beyond the seven a
        // Single keeps.
        QTest::newRow("euros past a Single's digits")
            << false << 80.f << 1234567.89 << 1.0f << 1.0 << 1234567.89 << 99.0;
    }
    void storedAsTyped()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        QFETCH(double, shownPrice);
        QFETCH(float, typed);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, stockAfter);
        CeneDinarske = dinars;
        KursKupovni = rate;
        m_db.execute(u"UPDATE Oprema SET Stanje=100 WHERE ID=1"_s);
        FakeHost host;
        host.answers = {ok(typed)};
        Requisition::execute(m_db, Service, product(100, shownPrice), host);
        const QVariantList after = row();
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.at(0).toDouble(), quantity);
        QCOMPARE(after.at(2).toDouble(), price);
        QCOMPARE(stock(), stockAfter);
    }

    // With the product gone, 53002 is reported and the outcome is ProductMissing. The catalogue is
    // reloaded with an empty key and no row is written.
    void productDeleted()
    {
        m_db.execute(u"DELETE FROM Oprema WHERE ID=1"_s);
        FakeHost host;
        host.answers = {ok(1)};
        ScriptedPrompter::current().expectMessage(MsgResult::Ok, start(53002));
        const auto r = Requisition::execute(m_db, Service, product(3), host);
        QCOMPARE(r.outcome, Requisition::Outcome::ProductMissing);
        QCOMPARE(host.reloads, QStringList{QString()});
        QVERIFY(row().isEmpty());
    }

    void prices_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<float>("rate");
        QTest::addColumn<double>("shown");
        QTest::addColumn<int>("refusal"); // 0: accepted
        QTest::addColumn<double>("stored");
        // 800 dinars at a rate of 80 is stored as 10 euros. A zero or negative rate is refused
        // with 53008, and an infinite price with 53009.
        QTest::newRow("dinars at 80") << true << 80.f << 800.0 << 0 << 10.0;
        QTest::newRow("euros as shown") << false << 0.f << 1234.56 << 0 << 1234.56;
        QTest::newRow("dinars at rate 0") << true << 0.f << 800.0 << 53008 << 0.0;
        QTest::newRow("dinars at a negative rate") << true << -5.f << 800.0 << 53008 << 0.0;
        QTest::newRow("price not a number") << false << 80.f << qInf() << 53009 << 0.0;
    }
    void prices()
    {
        QFETCH(bool, dinars);
        QFETCH(float, rate);
        QFETCH(double, shown);
        QFETCH(int, refusal);
        QFETCH(double, stored);
        CeneDinarske = dinars;
        KursKupovni = rate;
        FakeHost host;
        host.answers = {ok(1)};
        // A refusal comes before the quantity dialog: asked stays 0, the stock stays 3 and no row
        // exists.
        if (refusal)
            ScriptedPrompter::current().expectMessage(MsgResult::Ok, start(refusal));
        Requisition::execute(m_db, Service, product(3, shown), host);
        QVERIFY(ScriptedPrompter::current().done());
        if (refusal) {
            QCOMPARE(host.asked, 0);
            QCOMPARE(stock(), 3.0);
            QVERIFY(row().isEmpty());
        } else {
            // The stored price is compared at Single precision.
            QCOMPARE(row().value(2).toFloat(), float(stored));
        }
    }

    // A product's price as the catalogue lists it, as it goes over to be requisitioned
    // and as the parts list then shows it: the stored euro price times the rate, worked out
    // exactly and rounded once to the cent.
    void shownPriceIsOneFigure_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("shown");
        // 2994.06 × 117.25 = 351053.535, rounded once to 351.053,54 in the catalogue, the
        // requisitioned product and the parts list.
        QTest::newRow("a half para") << 2994.06 << 117.25f << u"351.053,54"_s;
        // 1,2049999... din, which a double would take to 1,205 and round up.
        QTest::newRow("just below a half para") << 0.010277185501066098 << 117.25f << u"1,20"_s;
        QTest::newRow("at a rate a Single cannot hold") << 45.0 << 117.3f << u"5.278,50"_s;
    }
    void shownPriceIsOneFigure()
    {
        QFETCH(double, stored);
        QFETCH(float, rate);
        QFETCH(QString, shown);
        CeneDinarske = true;
        KursKupovni = rate;
        m_db.execute(u"UPDATE Oprema SET Cena=? WHERE ID=?"_s, {stored, Product});
        // The filter lists the product's own group for every manufacturer, at the same dinar
        // factor the parts list uses.
        CatalogueStore::ProductFilter f;
        f.groupId = m_db.scalar(u"SELECT IDGrupe FROM Oprema WHERE ID=?"_s, {Product}).toLongLong();
        f.allManufacturers = true;
        f.priceFactor = Money::shownFactor(true, rate);
        QStringList listed;
        // Only product 1's line is kept, so the list must hold exactly one figure.
        for (const CatalogueStore::ProductRow& r : CatalogueStore::loadProducts(m_db, f))
            if (r.id == Product)
                listed << Formats::money(r.cena1);
        QCOMPARE(listed, QStringList{shown});

        Requisition::Product p;
        // productAsShown reads the product as the catalogue shows it. Requisitioning it and
        // loading the parts list at the same rate must give the same figure.
        QVERIFY(Requisition::productAsShown(m_db, Product, p));
        QCOMPARE(Formats::money(p.shownPrice), shown);
        FakeHost host;
        host.answers = {ok(1)};
        Requisition::execute(m_db, Service, p, host);
        const auto c = PartsList::load(m_db, Service, {}, true, rate);
        QCOMPARE(c.rows.size(), 1);
        QCOMPARE(c.rows.at(0).price, shown);
    }

    // In dinars the row keeps the product's own euro price where it shows as the price
    // the catalogue showed, at any rate; a price changed at another workstation after it
    // was shown is stored at the fewest decimals that show the shown price again.
    void storedPriceIsOwn_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<double>("own");
        QTest::addColumn<double>("changedTo"); // NaN: not changed after it was shown
        QTest::addColumn<double>("stored");
        // Without a change, the product's own euro price is stored as it is, at any rate.
        QTest::newRow("61.5") << 61.5f << 6.4105 << qQNaN() << 6.4105;
        QTest::newRow("0.5") << 0.5f << 97.65 << qQNaN() << 97.65;
        QTest::newRow("0.5, a cent apart in euros") << 0.5f << 9.788 << qQNaN() << 9.788;
        QTest::newRow("117.25") << 117.25f << 12.345 << qQNaN() << 12.345;
        // Shown at a rate of 0.5, 9.788 gives 4.894, shown as 4,89. After the price becomes 10,
        // the fewest decimals that show 4,89 again are 9.78, since 9.8 would show 4,90.
        QTest::newRow("changed meanwhile") << 0.5f << 9.788 << 10.0 << 9.78;
    }
    void storedPriceIsOwn()
    {
        QFETCH(float, rate);
        QFETCH(double, own);
        QFETCH(double, changedTo);
        CeneDinarske = true;
        KursKupovni = rate;
        m_db.execute(u"UPDATE Oprema SET Cena=?, Stanje=3 WHERE ID=?"_s, {own, Product});
        Requisition::Product p;
        QVERIFY(Requisition::productAsShown(m_db, Product, p));
        // The price changes after it was shown and before execute, as another workstation would
        // change it.
        if (!std::isnan(changedTo))
            m_db.execute(u"UPDATE Oprema SET Cena=? WHERE ID=?"_s, {changedTo, Product});
        FakeHost host;
        host.answers = {ok(1)};
        QCOMPARE(Requisition::execute(m_db, Service, p, host).outcome,
                 Requisition::Outcome::Inserted);
        // QTEST compares the stored Cena with the row's "stored" column.
        QTEST(row().value(2).toDouble(), "stored");
    }

    // A row write that fails after the stock was lowered leaves the stock as it was.
    void failedRowWriteLeavesStock_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("insert") << false;
        QTest::newRow("merge") << true;
    }
    void failedRowWriteLeavesStock()
    {
        QFETCH(bool, merge);
        // The merge case needs an existing row, and the host reports it as listed so that 53005 is
        // asked and answered Yes.
        if (merge)
            m_db.execute(
                u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje) VALUES (2, 1, 1)"_s);
        // The trigger aborts only the InvoiceData write, after execute has already lowered the
        // stock.
        m_db.execute(merge ? u"CREATE TRIGGER failing BEFORE UPDATE ON InvoiceData BEGIN SELECT "
                             u"RAISE(ABORT, 'forced failure'); END"_s
                           : u"CREATE TRIGGER failing BEFORE INSERT ON InvoiceData BEGIN SELECT "
                             u"RAISE(ABORT, 'forced failure'); END"_s);
        FakeHost host;
        host.answers = {ok(2)};
        host.isListed = merge;
        auto& p = ScriptedPrompter::current();
        if (merge)
            p.expectMessage(MsgResult::Yes, start(53005));
        // 53006 carries the database's own error text, ending with the marker checked below.
        p.expectMessage(MsgResult::Ok, start(53006));
        const auto r = Requisition::execute(m_db, Service, product(3), host);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(r.outcome, Requisition::Outcome::Failed);
        QVERIFY2(p.last().text.contains(u"forced failure"_s), qPrintable(p.last().text));
        QVERIFY(p.last().text.endsWith(u" (frmKonfiguratorEx->TrebovanjeExecute())"_s));
        // The stock is back at 3, the insert left no row and the merge left the old row. The parts
        // list was still refreshed once, and no transaction is left open.
        QCOMPARE(stock(), 3.0);
        QCOMPARE(row().isEmpty(), !merge);
        QCOMPARE(host.refreshes, 1);
        QVERIFY(!m_db.inTransaction());
    }

    void returnToStock_data()
    {
        QTest::addColumn<bool>("rowThere");
        QTest::addColumn<bool>("productThere");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<double>("stockAfter");
        using O = Requisition::ReturnOutcome;
        // The fixture's stock of 3 plus the deleted row's 2.5 gives 5.5.
        QTest::newRow("returned") << true << true << int(O::Returned) << 5.5;
        QTest::newRow("row gone") << false << true << int(O::RowMissing) << 3.0;
        QTest::newRow("product gone") << true << false << int(O::ProductMissing) << -999.0;
        // With both gone, the missing row is reported ahead of the missing product.
        QTest::newRow("both gone") << false << false << int(O::RowMissing) << -999.0;
    }
    void returnToStock()
    {
        QFETCH(bool, rowThere);
        QFETCH(bool, productThere);
        QFETCH(int, outcome);
        QFETCH(double, stockAfter);
        // The list showed 1 but another workstation merged 1.5 more meanwhile: the
        // quantity returned is that of the row deleted.
        if (rowThere)
            m_db.execute(
                u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje) VALUES (2, 1, 2.5)"_s);
        if (!productThere)
            m_db.execute(u"DELETE FROM Oprema WHERE ID=1"_s);
        const auto r = Requisition::returnToStock(m_db, Service, Product);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(stock(), stockAfter);
        // The row is gone after every case, including the ones with no product.
        QVERIFY(row().isEmpty());
        // Service 1's two rows stay untouched: only the given service's row is deleted.
        QCOMPARE(m_db.scalar(u"SELECT COUNT(*) FROM InvoiceData WHERE ServiceID=1"_s).toInt(), 2);
    }

    void deleteOneMessages_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<MsgResult>("answer");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("report"); // 0: none
        QTest::addColumn<double>("stockAfter");
        // Returning service 1's row of 1 raises the stock from 3 to 4; No leaves it at 3, and
        // without the question the row is returned at once.
        QTest::newRow("asked, Yes") << true << MsgResult::Yes << QString() << 0 << 4.0;
        QTest::newRow("asked, No") << true << MsgResult::No << QString() << 0 << 3.0;
        QTest::newRow("not asked") << false << MsgResult::Ok << QString() << 0 << 4.0;
        // A missing row is reported with 53012 and the stock stays 3; a missing product gives
        // 53013.
        QTest::newRow("row gone") << false << MsgResult::Ok
                                  << u"DELETE FROM InvoiceData WHERE ServiceID=1 AND OpremaID=1"_s
                                  << 53012 << 3.0;
        QTest::newRow("product gone")
            << false << MsgResult::Ok << u"DELETE FROM Oprema WHERE ID=1"_s << 53013 << -999.0;
    }
    void deleteOneMessages()
    {
        QFETCH(bool, ask);
        QFETCH(MsgResult, answer);
        QFETCH(QString, setup);
        QFETCH(int, report);
        QFETCH(double, stockAfter);
        AskBeforeDelete = ask;
        if (!setup.isEmpty())
            m_db.execute(setup);
        auto& p = ScriptedPrompter::current();
        if (ask)
            p.expectMessage(answer, start(53011));
        if (report)
            p.expectMessage(MsgResult::Ok, start(report));
        Requisition::ListedRow listed{u"K1"_s, u"Intel"_s, {}, {}, {}, u"180,50"_s, u"1"_s};
        Requisition::deleteOne(m_db, 1, listed);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(stock(), stockAfter);
    }

    // Every row of the list is visited once; misses of both kinds are collected in the
    // failed-requisition list's order, the rest returned.
    void deleteAll()
    {
        // Four rows in service 2, one for each of products 1 to 4.
        m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje) VALUES "
                     u"(2, 1, 1), (2, 2, 2), (2, 3, 3), (2, 4, 4)"_s);
        TestDatabase::OtherConnection other(m_path, TestDatabase::password());
        // The other connection removes the rows of K2 and K4 and product 3, so only K1's row can
        // be returned.
        QVERIFY(other.exec(u"DELETE FROM InvoiceData WHERE ServiceID=2 AND OpremaID IN (2, 4); "
                           u"DELETE FROM Oprema WHERE ID=3"_s));
        QList<Requisition::ListedRow> rows;
        for (const char* k : {"K1", "K2", "K3", "K4", "total"})
            rows.append({QString::fromLatin1(k), u"M"_s + QLatin1String(k)});
        // A single 53014 message is answered Yes before the rows are visited.
        ScriptedPrompter::current().expectMessage(MsgResult::Yes, start(53014));
        const auto failed = Requisition::deleteAll(m_db, Service, rows);
        QVERIFY(ScriptedPrompter::current().done());
        FailedList::List list;
        // Each failure is rebuilt into a FailedList from its key, manufacturer and item type;
        // mark() gives the tag compared below.
        for (const auto& f : failed)
            list.add({f.row.key, f.row.manufacturer, {}, {}, {}, 0, 0, f.itemType});
        QStringList order;
        for (const auto& i : list.items())
            order << i.key + u':' + i.mark();
        // The missing rows K4 and K2 come before the missing product K3. Every row of service 2 is
        // deleted, K3's included.
        QCOMPARE(order, (QStringList{u"K4:jedan"_s, u"K2:jedan"_s, u"K3:dva"_s}));
        QCOMPARE(stock(1), 4.0);
        QCOMPARE(stock(4), 1.0);
        QCOMPARE(m_db.scalar(u"SELECT COUNT(*) FROM InvoiceData WHERE ServiceID=2"_s).toInt(), 0);
    }

    void deleteAllNothingToDo()
    {
        // stopped starts true so that the test can see deleteAll clear it.
        bool stopped = true;
        // A list holding only the "total" row: nothing fails, stopped ends false and no message is
        // asked.
        const auto failed = Requisition::deleteAll(m_db, Service, {{u"total"_s}}, &stopped);
        QVERIFY(failed.isEmpty());
        QVERIFY(!stopped);
        QVERIFY(ScriptedPrompter::current().exchanges().isEmpty());
    }

    // Prices turned into dinars at a rate of 80; rows shown in the reverse of the query's order;
    // the total is the rows' net as the invoice sums it.
    void fillAndTotal_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<PriceRows>("rows"); // Cena, Stanje
        QTest::addColumn<QStringList>("subtotals");
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("forPayment");
        using R = PriceRows;
        // 1.2345 × 80 = 98.76, times 2 gives 197,52; 2.5 × 80 × 3 gives 600,00. The second row is
        // shown first.
        QTest::newRow("dinars") << true << R{{2.5, 3}, {1.2345, 2}}
                                << QStringList{u"197,52"_s, u"600,00"_s} << u"797,52"_s << 797.52;
        // 1.004 shows as 1,00 in each row, so the total is 2,00 and not the 2,01 of 2.008.
        QTest::newRow("rounded subtotals") << false << R{{1.004, 1}, {1.004, 1}}
                                           << QStringList{u"1,00"_s, u"1,00"_s} << u"2,00"_s << 2.0;
        QTest::newRow("thousands")
            << false << R{{1234.5, 10}} << QStringList{u"12.345,00"_s} << u"12.345,00"_s << 12345.0;
        // Every line to the para, at any size.
        QTest::newRow("hundreds of thousands in dinars")
            << true << R{{1234.57, 1}, {2345.68, 1}, {987.65, 1}}
            << QStringList{u"79.012,00"_s, u"187.654,40"_s, u"98.765,60"_s} << u"365.432,00"_s
            << 365432.0;
        QTest::newRow("empty") << false << R{} << QStringList{} << u"0,00"_s << 0.0;
    }
    void fillAndTotal()
    {
        QFETCH(bool, dinars);
        QFETCH(PriceRows, rows);
        QFETCH(QStringList, subtotals);
        QFETCH(QString, total);
        QFETCH(double, forPayment);
        // The comma operator runs the insert and then ++id for each row, giving the OpremaIDs and
        // names N1, N2, and so on.
        int id = 1;
        for (const auto& [cena, stanje] : rows)
            m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Naziv, Stanje, Cena) "
                         u"VALUES (2, ?, ?, ?, ?)"_s,
                         {id, u"N%1"_s.arg(id), stanje, cena}),
                ++id;
        PartsList::SortState sort;
        sort.sorted = true;
        sort.field = u"Naziv"_s;
        // Sorting by Naziv ascending puts N1 first in the query, so it is last in c.rows.
        const auto c = PartsList::load(m_db, Service, sort, dinars, 80);
        QStringList shown;
        for (const auto& r : c.rows)
            shown << r.subtotal;
        QCOMPARE(shown, subtotals);
        QCOMPARE(c.total, total);
        QCOMPARE(c.totalForPayment, forPayment);
        QVERIFY(c.ok);
        if (!c.rows.isEmpty())
            QCOMPARE(c.rows.last().name, u"N1"_s); // sorted ascending, shown reversed
    }

    // A row's subtotal is its quantity times its unit price as the invoice prints it (to
    // the cent in the shown currency), rounded once; the rows add up to the total, which is
    // the price list file's "Ukupno", the price the service takes from the list and the
    // invoice's net ("Ukupno bez PDV-a"), in euros and in dinars, in either locale.
    void rowsAddUpToTheTotalAndTheInvoicesNet_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<float>("rate");     // 0: euros
        QTest::addColumn<PriceRows>("rows"); // Cena, Stanje
        QTest::addColumn<QString>("firstPrice");
        QTest::addColumn<QStringList>("subtotals"); // in the rows' order
        QTest::addColumn<QString>("total");
        using R = PriceRows;
        for (const QString& locale : {u"sr_RS"_s, u"en_US"_s}) {
            // For en_US, dots and commas swap: "2.246,48" becomes "2,246.48".
            const auto shown = [&locale](QString sr) {
                if (locale == u"en_US"_s)
                    for (QChar& c : sr)
                        c = c == u'.' ? u',' : c == u',' ? u'.' : c;
                return sr;
            };
            const auto row = [&](const char* name, float rate, const R& rows, const char* first,
                                 const QStringList& subtotals, const char* total) {
                QStringList s;
                for (const QString& t : subtotals)
                    s << shown(t);
                QTest::addRow("%s, %s", qPrintable(locale), name)
                    << locale << rate << rows << shown(QString::fromLatin1(first)) << s
                    << shown(QString::fromLatin1(total));
            };
            // 2.5 × 1.01 = 2.525 rounds to 2,53 per row, so the total is 5,06 from the subtotals,
            // not 5,05.
            row("2,5 m of two cables at 1,01", 0, R{{1.01, 2.5}, {1.01, 2.5}}, "1,01",
                {u"2,53"_s, u"2,53"_s}, "5,06");
            row("2,5 m at 0,37 and 0,75 at 2.994,06", 0, R{{0.37, 2.5}, {2994.06, 0.75}}, "0,37",
                {u"0,93"_s, u"2.245,55"_s}, "2.246,48");
            row("two rows of 1,004", 0, R{{2.51, 0.4}, {2.51, 0.4}}, "2,51", {u"1,00"_s, u"1,00"_s},
                "2,00");
            // 0.1 euro at 117.25 prints as 11,73, and 0.8 × 11,73 = 9.384 gives 9,38: the subtotal
            // uses the printed unit price.
            row("two rows of 9,384 in dinars", 117.25f, R{{0.1, 0.8}, {0.1, 0.8}}, "11,73",
                {u"9,38"_s, u"9,38"_s}, "18,76");
            // 1,2049999... din, which a double would take to 1,205 and round up.
            row("a part priced from 1,205 din", 117.25f, R{{0.010277185501066098, 1}}, "1,20",
                {u"1,20"_s}, "1,20");
            // 10529.38 × 117.25 = 1234569.805 prints as 1.234.569,81, and ×2 gives 2.469.139,62.
            // The cable's 175,88 × 2.5 gives 439,70.
            row("two laptops and a cable in dinars", 117.25f, R{{10529.38, 2}, {1.5, 2.5}},
                "1.234.569,81", {u"2.469.139,62"_s, u"439,70"_s}, "2.469.579,32");
            row("ten at 1.234.567,89", 0, R{{1234567.89, 10}}, "1.234.567,89", {u"12.345.678,90"_s},
                "12.345.678,90");
            // 1430.01 × 117.25 = 167668.6725, rounded to 167.668,67.
            row("a laptop of 1.430 EUR in dinars", 117.25f, R{{1430.01, 1}}, "167.668,67",
                {u"167.668,67"_s}, "167.668,67");
        }
    }
    void rowsAddUpToTheTotalAndTheInvoicesNet()
    {
        QFETCH(QString, locale);
        QFETCH(float, rate);
        QFETCH(PriceRows, rows);
        QFETCH(QStringList, subtotals);
        QFETCH(QString, total);
        const ScopedLocale scoped(locale);
        const bool dinars = rate != 0;
        // Euros are shown at a factor of 1.
        const float shownRate = dinars ? rate : 1.0f;
        int id = 1;
        for (const auto& [cena, stanje] : rows)
            m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Naziv, Stanje, Cena) "
                         u"VALUES (2, ?, ?, ?, ?)"_s,
                         {id, u"N%1"_s.arg(id), stanje, cena}),
                ++id;
        const auto c = PartsList::load(m_db, Service, {}, dinars, shownRate);
        QVERIFY(c.ok);
        QStringList shown;
        // Prepending undoes the reversed display, so the subtotals compare in insert order.
        for (const auto& r : c.rows)
            shown.prepend(r.subtotal); // shown in the reverse order
        QCOMPARE(shown, subtotals);
        QCOMPARE(c.total, total);
        // The last row shown is the first one inserted, whose unit price the data row gives.
        QTEST(c.rows.constLast().price, "firstPrice");

        const QStringList file = PartsList::priceListLines({}, c.rows, c.total);
        QVERIFY2(file.join(u'|').contains(c.rows.constLast().price), qPrintable(file.join(u'|')));
        // The file's last line carries the same total text.
        QCOMPARE(file.constLast(), u"Ukupno: "_s + total);

        // priceService writes the service's Price. Shown in the same currency, it must read as the
        // list's total.
        const PartsList::Pricing priced =
            PartsList::priceService(m_db, Service, {}, dinars, shownRate);
        QVERIFY(priced.written);
        const double price =
            m_db.scalar(u"SELECT Price FROM Services WHERE ID=?"_s, {Service}).toDouble();
        QCOMPARE(Money::shown(price, dinars, shownRate).text(), total);

        // Without VAT each invoice row's total is its net.
        InvoiceDocument doc;
        // Rows are rounded to 2 decimals in the shown currency, matching the cent the parts list
        // uses.
        doc.PriceRoundUp = 2;
        doc.CeneDinarske = dinars;
        const Report::Layout l = InvoiceReport::layOut(
            doc, InvoiceQuery::rows(m_db, Service, Money::shownFactor(dinars, rate), 0, 2));
        QStringList rowTotals, net;
        // Collects every row total and the net label across all pages of the layout.
        for (const Report::Page& p : l.pages)
            for (const Report::Item& it : p.items)
                if (it.control == u"txtMedjuTotal"_s)
                    rowTotals << it.text;
                else if (it.control == u"lblSumBezPDV"_s)
                    net << it.text;
        QCOMPARE(rowTotals, subtotals);
        QCOMPARE(net, QStringList{total});
    }

    // A quantity shows as typed, also one the Single left with its binary tail.
    void fillShowsQuantitiesAsTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        for (const QString& locale : {u"sr_RS"_s, u"en_US"_s}) {
            const bool comma = locale == u"sr_RS"_s;
            const auto row = [&](const char* name, double stored, const QString& dotForm) {
                QTest::addRow("%s, %s", qPrintable(locale), name)
                    << locale << stored << (comma ? QString(dotForm).replace(u'.', u',') : dotForm);
            };
            // 3.9300000667572 is what 3.93f holds as a double; it must still show as 3.93, or 3,93
            // for sr_RS.
            row("3.93 as the Single left it", 3.9300000667572, u"3.93"_s);
            row("0.1", 0.1, u"0.1"_s);
            row("2.5", 2.5, u"2.5"_s);
            row("10", 10, u"10"_s);
        }
    }
    void fillShowsQuantitiesAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        const ScopedLocale scoped(locale);
        m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje, Cena) VALUES "
                     u"(2, 1, ?, 0.35)"_s,
                     {stored});
        const auto c = PartsList::load(m_db, Service, {}, false, 80);
        QCOMPARE(c.rows.size(), 1);
        QCOMPARE(c.rows.at(0).quantity, shown);
        const QStringList file = PartsList::priceListLines({}, c.rows, c.total);
        // A file line holds the quantity between a tab and the "x" before the price.
        QVERIFY2(file.join(u'|').contains(u'\t' + shown + u'x'), qPrintable(file.join(u'|')));
    }

    void fillWithUnreadableNumber()
    {
        // The first row's Stanje is unreadable text, while the second is 2 at 3.
        m_db.execute(u"INSERT INTO InvoiceData (ServiceID, OpremaID, Stanje, Cena) VALUES "
                     u"(2, 1, 'x', 1), (2, 2, 2, 3)"_s);
        const auto c = PartsList::load(m_db, Service, {}, false, 80);
        // Both rows are still listed, but ok is false with an error starting with "[". The total
        // counts only the second row's 2 × 3.
        QCOMPARE(c.rows.size(), 2);
        QVERIFY(!c.ok);
        QVERIFY(c.error.startsWith(u"["_s));
        QCOMPARE(c.total, u"6,00"_s);
        QVERIFY(c.rows.at(0).manufacturer.isEmpty()); // Null shows empty
    }

    void sortTags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("orderBy");
        // A tag is a sort digit, a field name and a direction digit. "1Naziv1" means sorted by
        // Naziv descending, which the statement orders with COLLATE UNOCASE.
        QTest::newRow("default") << u"0Proizvodjac0"_s << true << false << u"Proizvodjac"_s
                                 << u"ASC"_s << QString();
        QTest::newRow("name descending") << u"1Naziv1"_s << true << true << u"Naziv"_s << u"DESC"_s
                                         << u" ORDER BY Naziv COLLATE UNOCASE DESC"_s;
        QTest::newRow("quantity") << u"1Stanje0"_s << true << true << u"Stanje"_s << u"ASC"_s
                                  << u" ORDER BY Stanje ASC"_s;
        // Medjutotal and a field that is not a column are kept in the state but add no ORDER BY.
        QTest::newRow("subtotal never")
            << u"1Medjutotal0"_s << true << true << u"Medjutotal"_s << u"ASC"_s << QString();
        QTest::newRow("not a column") << u"1Naziv;DROP TABLE x0"_s << true << true
                                      << u"Naziv;DROP TABLE x"_s << u"ASC"_s << QString();
        // A tag that fails to parse leaves the state at its defaults: not sorted, no field, ASC.
        QTest::newRow("too short")
            << u"1"_s << false << false << QString() << u"ASC"_s << QString();
        QTest::newRow("no digit") << u"xNaziv0"_s << false << false << QString() << u"ASC"_s
                                  << QString();
    }
    void sortTags()
    {
        QFETCH(QString, tag);
        QFETCH(bool, ok);
        QFETCH(bool, sorted);
        QFETCH(QString, field);
        QFETCH(QString, how);
        QFETCH(QString, orderBy);
        PartsList::SortState s;
        QCOMPARE(SortTag::parse(tag, s), ok);
        QCOMPARE(s.sorted, sorted);
        QCOMPARE(s.field, field);
        QCOMPARE(s.how, how);
        // The statement always filters by ServiceID and appends only the ORDER BY checked above.
        QCOMPARE(PartsList::selectStatement(s),
                 u"SELECT * FROM InvoiceData WHERE ServiceID=?"_s + orderBy);
        // Building from a parsed state must give back the same tag.
        if (ok)
            QCOMPARE(SortTag::build(s), tag);
    }

    // The price list file byte for byte: CR LF after every line, no byte-order mark,
    // blanks that end the subtotals in one column, the "*" row as long as the longer
    // heading line (a comment's line break counts as two characters, whichever way
    // the comment holds it).
    void priceListFile_data()
    {
        QTest::addColumn<QString>("comment");
        // The three line-break forms of the comment must give the same bytes.
        QTest::newRow("CR LF") << u"a\r\nb"_s;
        QTest::newRow("LF") << u"a\nb"_s;
        QTest::newRow("CR") << u"a\rb"_s;
    }
    void priceListFile()
    {
        QFETCH(QString, comment);
        PartsList::Heading h{u"Petrović Marko"_s, u"PC"_s, u"01.03.2024."_s, comment};
        PartsList::Row a;
        a.manufacturer = u"Intel"_s;
        a.group = u"Procesori"_s;
        a.name = u"Core"_s;
        a.quantity = u"2,5"_s;
        a.price = u"4.938,00"_s;
        a.subtotal = u"12.345,00"_s;
        PartsList::Row b = a;
        b.manufacturer = u"Kingston"_s;
        b.group = QString();
        b.quantity = u"1"_s;
        b.price = u"560,00"_s;
        b.subtotal = u"560,00"_s;
        // The first heading line has 33 characters, longer than the comment line, whose break
        // counts as two, so the "*" row is 33 long. "560,00" is padded to the 9 characters of
        // "12.345,00", and an empty group still leaves "Kingston, ".
        const QStringList lines = PartsList::priceListLines(h, {a, b}, u"12.905,00"_s);
        const QByteArray expected =
            "Petrovi\xc4\x87 Marko/PC - CENOVNA LISTA\r\n"
            "Usluga od 01.03.2024. ~ a\r\nb\r\n"
            "*********************************\r\n\r\n\r\n"
            "Intel, Procesori\r\n\tCore\t\t2,5x\t4.938,00\t12.345,00\r\n\r\n"
            "Kingston, \r\n\tCore\t\t1x\t560,00\t   560,00\r\n\r\n"
            "Ukupno: 12.905,00\r\n";
        QCOMPARE(TextFile::encode(lines), expected);
    }

    void failedListFile()
    {
        FailedList::List list;
        // The last field is the item type. The type 0 item is written first, with the text for a
        // missing requisition row; type 1 gets the text for a missing product.
        list.add({u"K1"_s, u"Intel"_s, u"Procesori"_s, u"Core"_s, u"6 jezgara"_s, 123.5f, 2, 1});
        list.add({u"K2"_s, u"Kingston"_s, u"Memorije"_s, u"DDR4"_s, u""_s, 1234.5f, 1.5f, 0});
        const QByteArray expected =
            "Proizvodi koji nisu mogli da budu trebovani jer\r\n"
            "nisu pronadjeni u bazi podataka (najverovatnije\r\n"
            "zato sto su izbrisani od strane drugih korisnika):\r\n\r\n\r\n"
            "Kingston - Memorije     (Nije pronadjen u tabeli trebovanja)\r\n"
            "DDR4 - \r\n"
            "Cena [EUR]: 1.234,50  x  1,5 kom.\r\n\r\n"
            "Intel - Procesori     (Nije pronadjen u tabeli proizvoda)\r\n"
            "Core - 6 jezgara\r\n"
            "Cena [EUR]: 123,50  x  2 kom.\r\n\r\n";
        // Prices show as 1.234,50 and quantities as 1,5 with " kom.".
        QCOMPARE(
            TextFile::encode(FailedList::fileLines(list.items(), FailedList::priceHeading(false))),
            expected);
        // In dinars the price heading names DIN.
        QCOMPARE(FailedList::priceHeading(true), u"Cena [DIN]"_s);
    }

    void quantityRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::addColumn<float>("value");
        // The decimal separator is a comma: "1,5" gives 1.5.
        QTest::newRow("one") << u"1"_s << true << 1.f;
        QTest::newRow("comma") << u"1,5"_s << true << 1.5f;
        QTest::newRow("empty") << u""_s << false << 0.f;
        // Zero in any form is refused, as are an empty text, a second separator and letters.
        QTest::newRow("zero") << u"0"_s << false << 0.f;
        QTest::newRow("zero fraction") << u"0,0"_s << false << 0.f;
        QTest::newRow("two separators") << u"1,5,"_s << false << 0.f;
        QTest::newRow("letters") << u"abc"_s << false << 0.f;
        // Sixty nines overflow a Single and a 1 after sixty zeros underflows it, so both are
        // refused.
        QTest::newRow("beyond a Single") << QString(60, u'9') << false << 0.f;
        QTest::newRow("below a Single") << u"0,"_s + QString(60, u'0') + u"1"_s << false << 0.f;
    }
    void quantityRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QFETCH(float, value);
        float v = 0;
        // The value is checked only when the text is accepted.
        QCOMPARE(QuantityRules::quantityAcceptable(text, &v), acceptable);
        if (acceptable)
            QCOMPARE(v, value);
    }
};

DORVANEL_TEST_MAIN(tst_RequisitionCore)
#include "tst_requisitioncore.moc"
