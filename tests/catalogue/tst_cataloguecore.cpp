/*
 * Tests the catalogue's data layer against a real database: sort tags kept in the settings,
 * product queries and their filters, case-insensitive name lookups, renames copied into
 * requisition rows, cascading deletes, and product edits racing with another workstation. init
 * builds a fresh fixture file for each test function and opens db on it; cleanup closes it.
 * TestDatabase::OtherConnection stands for a second workstation, which writes to or reads the same
 * file outside db. The data-driven tests pair each foo_data table with foo, which reads the table
 * through QFETCH and QTEST.
 */
#include "catalogue/core/CatalogueStore.h"
#include "catalogue/core/ProductInput.h"
#include "catalogue/core/SortTag.h"
#include "money/ShownPrice.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

using namespace CatalogueStore;

namespace {

// A new connection for each call, so the value comes from the file itself rather than from
// anything db holds.
QString scalar(const QString& path, const QString& sql)
{
    TestDatabase::OtherConnection other(path, TestDatabase::password());
    return other.scalar(sql);
}

} // namespace

class TestCatalogueCore : public QObject
{
    Q_OBJECT

private:
    QString path;
    Database db;

    // Names in the order loadProducts returns them, so the sort tests can compare whole lists.
    QStringList productNames(const ProductFilter& f)
    {
        QStringList out;
        for (const ProductRow& r : loadProducts(db, f))
            out << r.naziv;
        return out;
    }

private slots:
    void init()
    {
        // A new fixture for each test function, so deletes and renames in one test never affect
        // the next.
        path = TestDatabase::createFixture();
        db = Database::open(path, TestDatabase::password());
    }
    void cleanup() { db.close(); }

    void sortTagParse_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("how");
        // Tag layout: the first character is a digit, non-zero meaning sorted; the last character
        // is '0' for ASC and anything else for DESC; the field is whatever lies between.
        QTest::newRow("default") << "0Naziv0" << true << false << "Naziv"
                                 << "ASC";
        QTest::newRow("descending") << "1Naziv1" << true << true << "Naziv"
                                    << "DESC";
        // "1Cena11": first '1' means sorted, last '1' means DESC, leaving "Cena1" as the field, so
        // a field ending in a digit survives.
        QTest::newRow("price field ends in 1") << "1Cena11" << true << true << "Cena1"
                                               << "DESC";
        QTest::newRow("any last character but 0 is DESC") << "1Grupa9" << true << true << "Grupa"
                                                          << "DESC";
        QTest::newRow("non-zero digit is sorted") << "7Opis0" << true << true << "Opis"
                                                  << "ASC";
        QTest::newRow("two characters, empty field") << "10" << true << true << ""
                                                     << "ASC";
        // The failing rows expect the state to stay at its defaults (not sorted, empty field,
        // ASC).
        QTest::newRow("empty") << "" << false << false << ""
                               << "ASC";
        QTest::newRow("one character") << "1" << false << false << ""
                                       << "ASC";
        QTest::newRow("begins with a letter") << "xNaziv0" << false << false << ""
                                              << "ASC";
    }
    void sortTagParse()
    {
        QFETCH(QString, tag);
        QFETCH(bool, ok);
        SortTag::State s;
        SortTag::Failure why;
        QCOMPARE(SortTag::parse(tag, s, &why), ok);
        QTEST(s.sorted, "sorted");
        QTEST(s.field, "field");
        QTEST(s.how, "how");
        // A failure is signalled by a non-zero why.number, and only a failure sets it.
        QCOMPARE(why.number != 0, !ok);
    }

    void sortTagBuild_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("tag");
        QTest::newRow("asc") << true << "Naziv"
                             << "ASC"
                             << "1Naziv0";
        QTest::newRow("desc") << false << "Grupa"
                              << "DESC"
                              << "0Grupa1";
        // Only the exact text "ASC" builds a '0'; any other direction, including "asc", builds the
        // descending '1'.
        QTest::newRow("lower-case asc builds descending") << true << "Naziv"
                                                          << "asc"
                                                          << "1Naziv1";
    }
    void sortTagBuild()
    {
        QFETCH(bool, sorted);
        QFETCH(QString, field);
        QFETCH(QString, how);
        QTEST(SortTag::build(sorted, field, how), "tag");
    }

    void productTagFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("accepted");
        // One accepted row per product field, each sorted and descending, for example "1Naziv1"
        // kept unchanged.
        for (const QString& f : SortTag::productFields())
            QTest::newRow(qPrintable(f)) << QStringLiteral("1%1%2").arg(f, QStringLiteral("1"))
                                         << QStringLiteral("1%1%2").arg(f, QStringLiteral("1"));
        // Every tag below falls back to "0Naziv0": a field that is not a product column, a field
        // with statement text in it, another table's field, an unparsable or empty tag, or a field
        // whose case differs.
        QTest::newRow("unknown field") << "1Napomena0"
                                       << "0Naziv0";
        QTest::newRow("statement text") << "1Naziv; DROP TABLE Oprema --0"
                                        << "0Naziv0";
        QTest::newRow("field of another table") << "1Grupa0"
                                                << "0Naziv0";
        QTest::newRow("unreadable") << "Naziv"
                                    << "0Naziv0";
        QTest::newRow("empty") << ""
                               << "0Naziv0";
        QTest::newRow("case differs") << "1naziv0"
                                      << "0Naziv0";
    }
    void productTagFromSettings()
    {
        QFETCH(QString, stored);
        QTEST(SortTag::acceptProductTag(stored), "accepted");
    }

    void priceFactorIsTheRatesOwnText()
    {
        // Without a rate, the factor is 1. With one, it is the float's own decimal text: 117.35f
        // gives exactly 117.35 and not its float neighbour, which QCOMPARE's fuzzy double
        // comparison would reject.
        QCOMPARE(Money::shownFactor(false, 117.35f), 1.0);
        QCOMPARE(Money::shownFactor(true, 117.35f), 117.35);
        QCOMPARE(Money::shownFactor(true, 80.5f), 80.5);
    }

    void productQueryBindsEveryValue()
    {
        ProductFilter f;
        f.groupId = 1;
        f.manufacturerId = 2;
        f.priceFactor = 80.5;
        f.sort = {true, QStringLiteral("Cena1"), QStringLiteral("DESC")};
        const Query q = productQuery(f);
        // The factor is bound as a parameter and never appears in the statement text.
        QVERIFY(!q.sql.contains(QLatin1String("80")));
        // Sorting by Cena1 sorts by the stored price times the bound factor.
        QVERIFY(q.sql.contains(QLatin1String("ORDER BY Oprema.Cena*? DESC")));
        // Parameters in binding order: group, manufacturer, factor.
        QCOMPARE(q.params, (QVariantList{qint64(1), qint64(2), 80.5}));
        // A field that is no product column is never placed in the statement.
        f.sort = {true, QStringLiteral("Naziv; DELETE FROM Oprema"), QStringLiteral("ASC")};
        // A sort field that is not a product column is dropped from the statement instead of being
        // pasted into it.
        QVERIFY(!productQuery(f).sql.contains(QLatin1String("DELETE")));
    }

    void productFilters_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<qint64>("manufacturer"); // -1: none selected
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("stockOnly");
        QTest::addColumn<QStringList>("names");
        const QStringList intel = {QStringLiteral("Core i5-12400"),
                                   QStringLiteral("Core i7-12700")};
        // Group -1 lists nothing whatever the manufacturer is.
        QTest::newRow("no group selected")
            << qint64(-1) << qint64(1) << false << false << QStringList();
        QTest::newRow("group and its manufacturer")
            << qint64(1) << qint64(1) << false << false << intel;
        QTest::newRow("another manufacturer filters all out")
            << qint64(1) << qint64(2) << false << false << QStringList();
        QTest::newRow("all manufacturers ignores the selection")
            << qint64(1) << qint64(2) << true << false << intel;
        QTest::newRow("no manufacturer selected lists all")
            << qint64(1) << qint64(-1) << false << false << intel;
        // Group 3's only product has stock 0, so the stock filter empties the list.
        QTest::newRow("stock only drops stock 0")
            << qint64(3) << qint64(3) << false << true << QStringList();
        QTest::newRow("stock 0 listed without the filter")
            << qint64(3) << qint64(3) << false << false
            << QStringList{QStringLiteral("Barracuda 2TB")};
    }
    void productFilters()
    {
        QFETCH(qint64, group);
        QFETCH(qint64, manufacturer);
        ProductFilter f;
        f.groupId = group;
        // For -1 manufacturerId stays unset, meaning no manufacturer is selected.
        if (manufacturer >= 0)
            f.manufacturerId = manufacturer;
        QFETCH(bool, all);
        QFETCH(bool, stockOnly);
        f.allManufacturers = all;
        f.stockOnly = stockOnly;
        QTEST(productNames(f), "names");
    }

    void productSortAndPrices_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("names");
        const QString a = QStringLiteral("Core i5-12400"), b = QStringLiteral("Core i7-12700"),
                      c = QStringLiteral("core i6 (mala slova)");
        // The extra product c is inserted below with stock -1 and price 10; ascending by name
        // ignores case, so "core i6" falls between i5 and i7.
        QTest::newRow("name descending") << "1Naziv1" << QStringList{b, c, a};
        QTest::newRow("unsorted tag") << "0Naziv1" << QStringList{a, b, c};
        QTest::newRow("name ascending, case ignored") << "1Naziv0" << QStringList{a, c, b};
        // c's price of 10 is the lowest, so it comes last when sorted by price descending.
        QTest::newRow("price descending") << "1Cena11" << QStringList{b, a, c};
        // c's stock of -1 puts it first when sorted by stock ascending.
        QTest::newRow("stock ascending") << "1Stanje0" << QStringList{c, b, a};
    }
    void productSortAndPrices()
    {
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral(
            "INSERT INTO Oprema (ID, IDGrupe, IDProizvodjaca, Naziv, Stanje, Cena) VALUES "
            "(9, 1, 1, 'core i6 (mala slova)', -1, 10)")));
        QFETCH(QString, tag);
        ProductFilter f;
        f.groupId = 1;
        SortTag::parse(tag, f.sort);
        f.priceFactor = 80.5;
        QTEST(productNames(f), "names");
        const auto rows = loadProducts(db, f);
        for (const ProductRow& r : rows)
            if (r.id == 1)
                QCOMPARE(r.cena1, 180.5 * 80.5);
    }

    void listQueriesOrderByTheirNameField()
    {
        SortTag::State s{true, QStringLiteral("Naziv"), QStringLiteral("DESC")};
        const auto rows = loadList(db, Pane::Groups, s);
        QStringList names;
        for (const NamedRow& r : rows)
            names << r.name;
        // Groups sorted by their name field, descending.
        QCOMPARE(names, (QStringList{QStringLiteral("Procesori"), QStringLiteral("Memorije"),
                                     QStringLiteral("Hard diskovi")}));
        // With a default state, Intel heads the manufacturers' list.
        QCOMPARE(loadList(db, Pane::Manufacturers, {}).front().name, QStringLiteral("Intel"));
    }

    void namesAreTestedAgainstTheDatabaseNow()
    {
        // Names are compared ignoring case.
        QVERIFY(nameExists(db, Pane::Groups, QStringLiteral("procesori")));
        QVERIFY(!nameExists(db, Pane::Groups, QStringLiteral("Monitori")));
        // A second workstation adds the name after this one read its list.
        const auto before = loadList(db, Pane::Groups, {});
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY(other.exec(QStringLiteral("INSERT INTO Grupe (Grupa) VALUES ('Monitori')")));
        // The list read before the other workstation's insert is a snapshot and still holds 3
        // groups, while nameExists at 1094 queries the database and finds the new name.
        QCOMPARE(before.size(), size_t(3));
        QVERIFY(nameExists(db, Pane::Groups, QStringLiteral("MONITORI")));
        QVERIFY(nameExists(db, Pane::Manufacturers, QStringLiteral("kingston")));
        QVERIFY(productNameExists(db, QStringLiteral("ddr4 16gb")));
        // With ID 2 passed, a name held only by product 2 is not reported.
        QVERIFY(!productNameExists(db, QStringLiteral("DDR4 16GB"), 2));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO Oprema (IDGrupe, IDProizvodjaca, Naziv) "
                                          "VALUES (2, 2, 'Čudni ''naziv\"')")));
        // Case folding covers non-ASCII letters, and quotes in the name are matched literally.
        QVERIFY(productNameExists(db, QStringLiteral("čudni 'naziv\"")));
    }

    void addRenameAndRequisitionCopies_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<int>("copies");
        // Pane 0 is groups and pane 1 is manufacturers; the old name is matched ignoring case, and
        // a name no requisition row uses changes 0 copies.
        QTest::newRow("group") << 0 << qint64(1) << "PROCESORI" << 1;
        QTest::newRow("manufacturer") << 1 << qint64(3) << "seagate" << 1;
        QTest::newRow("unused name") << 1 << qint64(3) << "Nikad" << 0;
    }
    void addRenameAndRequisitionCopies()
    {
        QFETCH(int, pane);
        QFETCH(qint64, id);
        QFETCH(QString, oldName);
        const Pane p = Pane(pane);
        const QString newName = QStringLiteral("Nov 'naziv\"");
        QVERIFY(renameRow(db, p, id, newName));
        QTEST(renameInRequisitions(db, p, oldName, newName), "copies");
        QFETCH(int, copies);
        // The single quote is doubled only to write the new name as an SQL literal in this check.
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM InvoiceData WHERE %1 = '%2'")
                                  .arg(nameField(p), QStringLiteral("Nov ''naziv\""))),
                 QString::number(copies));
        // Renaming an ID that does not exist reports false.
        QVERIFY(!renameRow(db, p, 999, newName));
        // addName returns the new row's ID, which is used to read the name back.
        const qint64 added = addName(db, p, QStringLiteral("Dodat"));
        QCOMPARE(scalar(path, QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                                  .arg(nameField(p), tableName(p))
                                  .arg(added)),
                 QStringLiteral("Dodat"));
    }

    void deletesCascadeToProducts_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("productsLeft");
        QTest::newRow("group Procesori") << 0 << qint64(1) << 2;
        QTest::newRow("manufacturer Kingston") << 1 << qint64(2) << 3;
    }
    void deletesCascadeToProducts()
    {
        QFETCH(int, pane);
        QFETCH(qint64, id);
        // Deleting a group or manufacturer also deletes its products: 4 products become 2 for
        // group 1, or 3 for Kingston.
        QVERIFY(deleteRow(db, Pane(pane), id));
        QTEST(scalar(path, QStringLiteral("SELECT count(*) FROM Oprema")).toInt(), "productsLeft");
        // Requisition rows keep their copies.
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM InvoiceData")),
                 QStringLiteral("3"));
        // Gone meanwhile: reported, nothing else removed.
        QVERIFY(!deleteRow(db, Pane(pane), id));
        // Two rows of the pane remain after the single delete; deleting all of them takes every
        // remaining product with them.
        QCOMPARE(deleteAll(db, Pane(pane)), 2);
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM Oprema")), QStringLiteral("0"));
    }

    // Stock and price are written only when the person changed them, each as typed
    // (1234.57, not the Single's binary neighbour 1234.56994628906). The dialog read the
    // stock after the other workstation's requisition.
    void productEditWritesStockAndPriceOnlyWhenChanged_data()
    {
        QTest::addColumn<bool>("writeStock");
        QTest::addColumn<bool>("writePrice");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("price");
        QTest::newRow("neither: the other workstation's stock and the stored price stay")
            << false << false << "7.0"
            << "45.0";
        QTest::newRow("stock changed by the person") << true << false << "2.5"
                                                     << "45.0";
        QTest::newRow("price changed by the person") << false << true << "7.0"
                                                     << "1234.57";
        QTest::newRow("both") << true << true << "2.5"
                              << "1234.57";
    }
    void productEditWritesStockAndPriceOnlyWhenChanged()
    {
        // Another workstation requisitions meanwhile: 10 -> 7.
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // Another workstation requisitions 3 of the 10 meanwhile, leaving 7.
        QVERIFY(other.exec(QStringLiteral("UPDATE Oprema SET Stanje = Stanje - 3 WHERE ID = 2")));
        QFETCH(bool, writeStock);
        QFETCH(bool, writePrice);
        ProductValues v{QStringLiteral("DDR5 32GB"), QStringLiteral("5600 MHz"), 2.5f, 1234.57f,
                        QStringLiteral("napomena"),  QStringLiteral("Kom.")};
        // No read value means the stock is not written at all. Read as 7.0, the requisition's
        // result, the typed 2.5 replaces it.
        const std::optional<double> read = writeStock ? std::optional(7.0) : std::nullopt;
        QVERIFY(editProduct(db, 2, v, read, writePrice).found);
        QTEST(scalar(path, QStringLiteral("SELECT Stanje FROM Oprema WHERE ID = 2")), "stock");
        QTEST(scalar(path, QStringLiteral("SELECT Cena FROM Oprema WHERE ID = 2")), "price");
        QCOMPARE(scalar(path, QStringLiteral("SELECT Naziv || '/' || JM FROM Oprema WHERE ID = 2")),
                 QStringLiteral("DDR5 32GB/Kom."));
        // A product ID that does not exist reports not found.
        QVERIFY(!editProduct(db, 404, v, read, writePrice).found);
    }

    // A stock changed at another workstation while the dialog was open is not replaced:
    // what the person changed is applied to it, on the decimals.
    void stockTypedIsAppliedToTheStockNow_data()
    {
        QTest::addColumn<double>("read");
        QTest::addColumn<double>("stored");
        QTest::addColumn<float>("typed");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("moved");
        // Each row checks after = stored + (typed − read). For example, read 9, stored 7 and typed
        // 19 give 7 + 10 = 17; moved is true whenever stored differs from read.
        QTest::newRow("no one else: as typed") << 9.0 << 9.0 << 19.0f << 19.0 << false;
        QTest::newRow("requisition of 2 elsewhere, 10 delivered here")
            << 9.0 << 7.0 << 19.0f << 17.0 << true;
        QTest::newRow("10 delivered elsewhere, 2 taken out here")
            << 9.0 << 19.0 << 7.0f << 17.0 << true;
        // Computed on decimals: 9.9 + (10.1 − 10.0) is exactly 10.0.
        QTest::newRow("decimals as on paper") << 10.0 << 9.9 << 10.1f << 10.0 << true;
        QTest::newRow("a fraction taken elsewhere")
            << 100000.0 << 99999.995 << 100001.0f << 100000.995 << true;
        QTest::newRow("more taken here than is left") << 9.0 << 1.0 << 5.0f << -3.0 << true;
        // A stock stored as a Single's binary value, shown as 6,07.
        QTest::newRow("read as shown") << double(6.07f) << 5.0 << 8.0f << 6.93 << true;
        QTest::newRow("the shown stock typed again elsewhere")
            << double(6.07f) << double(6.07f) << 8.0f << 8.0 << false;
    }
    void stockTypedIsAppliedToTheStockNow()
    {
        QFETCH(double, read);
        QFETCH(double, stored);
        QFETCH(float, typed);
        QFETCH(double, after);
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY(other.exec(
            QStringLiteral("UPDATE Oprema SET Stanje = %1 WHERE ID = 2").arg(stored, 0, 'g', 17)));
        const EditResult saved =
            editProduct(db, 2, {QStringLiteral("DDR4 16GB"), {}, typed, 0, {}, {}}, read, false);
        QVERIFY(saved.found);
        QCOMPARE(saved.storedStock, stored);
        QTEST(saved.movedMeanwhile, "moved");
        // Exactly the decimal: QCOMPARE would forgive the last digits.
        QVERIFY2(saved.stock == after, qPrintable(QString::number(saved.stock, 'g', 17)));
        QVERIFY(stockAfterEdit(read, stored, typed) == after);
        QCOMPARE(other.scalar(QStringLiteral("SELECT Stanje FROM Oprema WHERE ID = 2")).toDouble(),
                 after);
        // The price was not changed by the person, nor kept as the dialog's 0.
        QCOMPARE(other.scalar(QStringLiteral("SELECT Cena FROM Oprema WHERE ID = 2")),
                 QStringLiteral("45.0"));
    }

    void newProductKeepsThePriceAndStockTyped()
    {
        const qint64 id = addProduct(
            db, 1, 1, {QStringLiteral("Core i3"), {}, 6.07f, 1234.57f, {}, QStringLiteral("Kom.")});
        QCOMPARE(
            scalar(
                path,
                QStringLiteral("SELECT Cena || '/' || Stanje FROM Oprema WHERE ID = %1").arg(id)),
            QStringLiteral("1234.57/6.07"));
    }

    // A product's group or manufacturer deleted at another workstation: nothing is
    // written, and the pane whose entry is gone is named (the group first).
    void newProductOfAnOwnerDeletedElsewhere_data()
    {
        QTest::addColumn<QString>("deleted"); // run by the other workstation
        QTest::addColumn<int>("gone");        // the pane named; -1 none
        QTest::newRow("both there") << QString() << -1;
        QTest::newRow("group gone") << QStringLiteral("DELETE FROM Grupe WHERE ID = 2") << 0;
        QTest::newRow("manufacturer gone")
            << QStringLiteral("DELETE FROM Proizvodjaci WHERE ID = 3") << 1;
        QTest::newRow("both gone")
            << QStringLiteral(
                   "DELETE FROM Grupe WHERE ID = 2; DELETE FROM Proizvodjaci WHERE ID = 3")
            << 0;
    }
    void newProductOfAnOwnerDeletedElsewhere()
    {
        QFETCH(QString, deleted);
        QFETCH(int, gone);
        if (!deleted.isEmpty()) {
            TestDatabase::OtherConnection other(path, TestDatabase::password());
            QVERIFY(other.exec(deleted));
        }
        const std::optional<Pane> missing = missingOwner(db, 2, 3);
        // The group is checked first, so with both gone pane 0 is named.
        QCOMPARE(missing ? int(*missing) : -1, gone);
        const qint64 id =
            addProduct(db, 2, 3, {QStringLiteral("Nov"), {}, 1, 2, {}, QStringLiteral("Kom.")});
        // addProduct returns 0 and writes nothing while either owner is missing.
        QCOMPARE(id == 0, gone >= 0);
        QCOMPARE(scalar(path, QStringLiteral("SELECT count(*) FROM Oprema WHERE Naziv = 'Nov'")),
                 QString::number(gone >= 0 ? 0 : 1));
    }

    void productRenameCarriesIntoRequisitions()
    {
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // Same name, other description: keeps its name; a second service matches both.
        QVERIFY(other.exec(QStringLiteral(
            "INSERT INTO InvoiceData (ServiceID, OpremaID, Naziv, Opis) VALUES "
            "(2, 1, 'Core i5-12400', 'drugi opis'), (3, 1, 'core I5-12400', '6 JEZGARA')")));
        // The old name and description are matched ignoring case. Two rows match: the fixture's
        // row and service 3's; service 2's row has another description and keeps its name.
        QCOMPARE(renameProductInRequisitions(db, QStringLiteral("Core i5-12400"),
                                             QStringLiteral("6 jezgara"), QStringLiteral("Novo"),
                                             QStringLiteral("Opis")),
                 2);
        QCOMPARE(other.scalar(QStringLiteral("SELECT group_concat(ServiceID || ':' || Naziv, ' ') "
                                             "FROM (SELECT * FROM InvoiceData WHERE OpremaID = 1 "
                                             "ORDER BY ServiceID)")),
                 QStringLiteral("1:Novo 2:Core i5-12400 3:Novo"));
    }

    void productDeletes()
    {
        QVERIFY(deleteProduct(db, 1));
        QVERIFY(!deleteProduct(db, 1));
        // The pair is group and manufacturer; group 1 has no product of manufacturer 2, so nothing
        // is deleted.
        QCOMPARE(deleteAllProducts(db, std::pair<qint64, qint64>{1, 2}), 0);
        // Product 1 is already gone, so only group 1's other product is deleted.
        QCOMPARE(deleteAllProducts(db, std::pair<qint64, qint64>{1, 1}), 1);
        const qint64 id =
            addProduct(db, 2, 2, {QStringLiteral("Nov"), {}, 1, 2, {}, QStringLiteral("m")});
        // The group ID, manufacturer ID and unit written as given are concatenated: "2", "2" and
        // "m".
        QCOMPARE(scalar(path, QStringLiteral("SELECT IDGrupe || IDProizvodjaca || JM FROM Oprema "
                                             "WHERE ID = %1")
                                  .arg(id)),
                 QStringLiteral("22m"));
        // Of the 4 fixture products, 2 were deleted and 1 was added, so 3 remain.
        QCOMPARE(deleteAllProducts(db, std::nullopt), 3);
    }

    void unitSelection_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("newProduct");
        QTest::addColumn<int>("index");
        const QStringList mm = {QStringLiteral("m2"), QStringLiteral("m")};
        const QStringList kom = {QStringLiteral("Kompl."), QStringLiteral("Kom."),
                                 QStringLiteral("kom")};
        // An exact match ignoring case wins, so "m" picks index 1 and not "m2".
        QTest::newRow("m exact, not m2") << mm << "m" << false << 1;
        QTest::newRow("M exact ignoring case") << mm << "M" << false << 1;
        QTest::newRow("m2") << mm << "m2" << false << 0;
        QTest::newRow("unit gone: none") << mm << "kg" << false << -1;
        // For an existing product, "Kom" picks the exact "kom" and ignores the entries that start
        // with it.
        QTest::newRow("Kom: exact only") << kom << "Kom" << false << 2;
        QTest::newRow("Kom. of an existing product") << kom << "KOM." << false << 1;
        QTest::newRow("new product default by prefix") << kom << "Kom." << true << 1;
        QTest::newRow("new product, no Kom.") << mm << "Kom." << true << -1;
        // An empty unit picks the first entry, while an empty list gives -1.
        QTest::newRow("empty unit: first entry") << kom << "" << false << 0;
        QTest::newRow("empty list") << QStringList() << "" << true << -1;
    }
    void unitSelection()
    {
        QFETCH(QStringList, units);
        QFETCH(QString, unit);
        QFETCH(bool, newProduct);
        QTEST(ProductInput::unitIndex(units, unit, newProduct), "index");
    }

    void saveRuleAndHint()
    {
        // The number text may use a comma as the decimal mark; a name of only spaces, a number
        // that is not a number, or false as the third argument blocks saving.
        QVERIFY(ProductInput::canSave(QStringLiteral("x"), QStringLiteral("1,5"), true));
        QVERIFY(!ProductInput::canSave(QStringLiteral("   "), QStringLiteral("1"), true));
        QVERIFY(!ProductInput::canSave(QStringLiteral("x"), QStringLiteral("abc"), true));
        QVERIFY(!ProductInput::canSave(QStringLiteral("x"), QStringLiteral("1"), false));
        // The remaining count is the maximum minus the length used: 255 − 5 = 250.
        QCOMPARE(ProductInput::counterHint(255, 5, QStringLiteral("Naziv proizvoda.")),
                 QStringLiteral("Max. 255 karaktera - jos je 250 preostalo. Naziv proizvoda."));
    }
};

// The test class is declared in this source file, so its meta-object code comes from the generated
// tst_cataloguecore.moc included after it.
DORVANEL_TEST_MAIN(TestCatalogueCore)
#include "tst_cataloguecore.moc"
