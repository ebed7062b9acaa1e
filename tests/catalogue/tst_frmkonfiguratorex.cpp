/*
 * Tests the catalogue window frmKonfiguratorEx through its real widgets, run against a fresh
 * fixture database for each test. Each test opens the window with open(), optionally under a
 * PartsList parent, then drives it with clicks, keys and direct calls and reads the panes back
 * through the helpers. Messages, inputs, dialogs and popup menus the window raises are scripted in
 * advance on the ScriptedPrompter; cleanup fails a test that left a scripted exchange unused or
 * recorded a failure. Changes made by "another workstation" go through a separate connection to
 * the same database file, so the window only sees them when it reads again. As the tests read the
 * fixture, it holds the groups Procesori, Memorije and Hard diskovi, the manufacturers Intel,
 * Kingston and Seagate, and four products, among them K1 and K4 under Procesori/Intel and
 * Barracuda 2TB, out of stock, under Hard diskovi/Seagate.
 */
#include "catalogue/CatalogueParent.h"
#include "catalogue/core/CatalogueStore.h"
#include "catalogue/frmKonfigInput.h"
#include "catalogue/frmKonfigPrint.h"
#include "catalogue/frmKonfiguratorEx.h"
#include "data/Database.h"
#include "requisition/core/Requisition.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The settings section the window reads on opening and writes when destroyed; init seeds its keys,
// and several tests read them back after w.reset().
const QString Section = QStringLiteral("frmKonfiguratorEx");

/// A parts list standing in for the requisition window: a window with a list.
class PartsList : public CatalogueParent
{
public:
    // The window is placed to the right of the catalogue, which open() puts at 50,50 with a width
    // of 800, so drop points computed from list fall on this window and not on the catalogue.
    PartsList()
    {
        window.setGeometry(900, 100, 400, 300);
        list = new QTreeWidget(&window);
        list->setGeometry(50, 50, 200, 100);
        window.show();
    }
    QWidget* form() override { return &window; }
    QTreeWidget* ListView1() override { return list; }
    qint64 ServiceID() const override { return 1; }
    // Records every product handed over, so tests can count the requisitions and compare their
    // fields; nothing is written to the database here.
    void Trebovanje(frmKonfiguratorEx&, const ShownProduct& product) override
    {
        handed.append(product);
    }
    void TrebovanjeRefresh(bool) override {}
    // Counts the reload requests from the catalogue; the rename test expects exactly one.
    void UpdateDATA(const QString&, bool) override { ++updates; }

    // Owned by value, with list as its child, so both go when the PartsList is destroyed.
    QWidget window;
    QTreeWidget* list = nullptr;
    // Number of UpdateDATA calls received.
    int updates = 0;
    QList<ShownProduct> handed; ///< the products handed over to be requisitioned
};

/// The parts list and quantity dialog of another workstation: requisitions a quantity.
struct OtherRequisition : Requisition::Host
{
    // Quantity that askQuantity answers with; the stock test sets it to 2.
    float quantity = 0;
    // Answers with the set quantity and leaves the other fields false or empty.
    Requisition::Answer askQuantity() override { return {false, quantity, {}, false}; }
    bool listed(const QString&) override { return false; }
    void reloadCatalogue(const QString&) override {}
    void refreshParts() override {}
};

} // namespace

// Each test gets a new database path from init, and the window and parts list are torn down in
// cleanup in the order the comment on m_parts requires.
class TestFrmKonfiguratorEx : public QObject
{
    Q_OBJECT

private:
    // Path of this test's fixture database, shared by the window (through the stored setting) and
    // by the other-workstation connections.
    QString path;
    // The window under test; replaced on each open() and reset first in cleanup.
    std::unique_ptr<frmKonfiguratorEx> w;
    std::unique_ptr<PartsList> m_parts; ///< outlives the catalogue it owns

    // Replaces any earlier parts list. Call it before open() so the catalogue receives the pointer
    // that is kept alive here.
    PartsList& partsList()
    {
        m_parts = std::make_unique<PartsList>();
        return *m_parts;
    }

    // The prompter that every expect* call scripts and that cleanup checks for unused or failed
    // exchanges.
    ScriptedPrompter& prompter() { return ScriptedPrompter::current(); }

    // Builds a new window each time, so tests that open twice start with the settings stored by
    // the previous window. The parent is set only when one is given, which the no-parent test
    // relies on.
    frmKonfiguratorEx& open(CatalogueParent* parent = nullptr)
    {
        w = std::make_unique<frmKonfiguratorEx>();
        if (parent)
            w->ParentForm(parent);
        w->setGeometry(50, 50, 800, 533);
        w->show();
        // The panes fill at the first activation, right after the window shows.
        QCoreApplication::processEvents();
        // A second pass, so the fill done at activation has run before the caller reads the panes.
        QCoreApplication::processEvents();
        return *w;
    }

    // Search box of pane i, found by object name: 0 is the group pane and 1 the manufacturer pane.
    // Returns null for any other i.
    QLineEdit* search(int i) { return w->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(i)); }

    // Collects column 1, the product name, of each top-level row in display order, so comparisons
    // also check the sort order.
    QStringList products()
    {
        QStringList out;
        for (int r = 0; r < w->ListView1()->topLevelItemCount(); ++r)
            out << w->ListView1()->topLevelItem(r)->text(1);
        return out;
    }
    // Returns the product key kept under Qt::UserRole in column 0, but only when the current row
    // is also selected. A current but deselected row counts as no selection, which the "not found"
    // and "exact key" cases rely on.
    QString selectedKey()
    {
        QTreeWidgetItem* item = w->ListView1()->currentItem();
        return item && item->isSelected() ? item->data(0, Qt::UserRole).toString() : QString();
    }
    // Same rule for the group and manufacturer lists: a current item that is not selected yields
    // an empty string.
    QString selectedName(int i)
    {
        QListWidgetItem* item = w->List1(i)->currentItem();
        return item && item->isSelected() ? item->text() : QString();
    }
    // Events are processed so the window's focus-in handling has run before the next step.
    void focus(QWidget* widget)
    {
        widget->setFocus();
        QCoreApplication::processEvents();
    }
    // Clicks the centre of the item through the viewport, so the list's own mouse handling runs as
    // it would for a user, unlike setCurrentItem.
    void clickName(int i, const QString& name)
    {
        QListWidget* list = w->List1(i);
        QListWidgetItem* item = list->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }
    // Reads through a new connection on each call, so the result is what is in the file and not
    // what the window holds. It returns the first value of the query as text, for example "4" for
    // a count.
    QString stored(const QString& sql)
    {
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        return other.scalar(sql);
    }
    // Runs the statements on a separate connection and fails the test with the engine's error text
    // if they do not run.
    void otherWorkstation(const QString& sql)
    {
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY2(other.exec(sql), qPrintable(other.error()));
    }
    // The status bar message, held by the label named "tekst".
    QString status() { return w->findChild<QLabel*>(QStringLiteral("tekst"))->text(); }

private slots:
    // Every test starts with the same globals: deletes ask first, no proper-case conversion,
    // prices not in dinars and a rate of 80.5. It also gets a new fixture file, whose path is
    // stored where the window reads it.
    void init()
    {
        prompter().reset();
        AskBeforeDelete = true;
        MakeProperCase = false;
        CeneDinarske = false;
        KursKupovni = 80.5f;
        path = TestDatabase::createFixture();
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
        for (const char* key : {"GRPSort", "MFTSort", "PRDSort", "PrikaziSveProizvodjace",
                                "PrikaziStanjaVecaOdNule", "LVWColumnWidths", "LVWColumnPositions"})
            SettingsStore::write(Section, QString::fromLatin1(key), {});
        // The defaults sort each pane by its name column, ascending according to the column-click
        // test, and leave both status bar filters off.
        SettingsStore::write(Section, QStringLiteral("GRPSort"), QStringLiteral("0Grupa0"));
        SettingsStore::write(Section, QStringLiteral("MFTSort"), QStringLiteral("0Proizvodjac0"));
        SettingsStore::write(Section, QStringLiteral("PRDSort"), QStringLiteral("0Naziv0"));
        SettingsStore::write(Section, QStringLiteral("PrikaziSveProizvodjace"),
                             QStringLiteral("False"));
        SettingsStore::write(Section, QStringLiteral("PrikaziStanjaVecaOdNule"),
                             QStringLiteral("False"));
        SettingsStore::write(Section, QStringLiteral("LVWColumnWidths"),
                             QStringLiteral("1440;1440;1440;1440;1440"));
        SettingsStore::write(Section, QStringLiteral("LVWColumnPositions"),
                             QStringLiteral("1;2;3;4;5"));
    }

    // The window is destroyed first because it writes its settings then and holds the parts list
    // as its parent. The prompter checks come last, so a scripted message the window never raised
    // fails the test here.
    void cleanup()
    {
        w.reset();
        m_parts.reset();
        QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
        QVERIFY2(prompter().failures().isEmpty(), qPrintable(prompter().failures().join(u'\n')));
    }

    // On first activation the first group and manufacturer are selected, the group search box
    // mirrors the group, and the matching products are listed by name with K1 selected. The price
    // column shows two decimals with a comma, for example "180,50".
    void firstActivationFillsThePanes()
    {
        open();
        QCOMPARE(w->List1(0)->count(), 3);
        QCOMPARE(selectedName(0), QStringLiteral("Procesori"));
        QCOMPARE(selectedName(1), QStringLiteral("Intel"));
        QCOMPARE(search(0)->text(), QStringLiteral("Procesori"));
        QCOMPARE(products(),
                 (QStringList{QStringLiteral("Core i5-12400"), QStringLiteral("Core i7-12700")}));
        QCOMPARE(selectedKey(), QStringLiteral("K1"));
        QCOMPARE(w->CurrentUnit(), QStringLiteral("Kom."));
        QCOMPARE(w->CurrentNote(), QStringLiteral("Garancija 3 godine"));
        QCOMPARE(status(), QStringLiteral("Broj Grupa proizvoda u bazi podataka: 3"));
        QCOMPARE(w->ListView1()->topLevelItem(0)->text(3), QStringLiteral("180,50"));
    }

    // A double click on a filter toggle of the status bar, on its words or beside them,
    // switches the filter once and reloads the products with it.
    void filterTogglesSwitchOncePerDoubleClick_data()
    {
        // Object name of the widget double-clicked: either a label or a container that holds one.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("group");
        // Resource number of the tooltip the toggle shows once the filter is switched on.
        QTest::addColumn<int>("onTip");
        // Products expected after the switch: with the stock filter on, Hard diskovi lists nothing
        // because its Barracuda 2TB has no stock; with all manufacturers shown, Procesori still
        // lists both Core rows.
        QTest::addColumn<QStringList>("products");
        QTest::newRow("words Stanja > 0")
            << u"Label1_0"_s << u"Hard diskovi"_s << 10506 << QStringList();
        QTest::newRow("beside Stanja > 0")
            << u"stanjenula"_s << u"Hard diskovi"_s << 10506 << QStringList();
        QTest::newRow("words Svi Proizvodjaci")
            << u"Label1_1"_s << u"Procesori"_s << 10507
            << QStringList{u"Core i5-12400"_s, u"Core i7-12700"_s};
    }
    void filterTogglesSwitchOncePerDoubleClick()
    {
        QFETCH(QString, target);
        QFETCH(QString, group);
        QFETCH(int, onTip);
        QFETCH(QStringList, products);
        open();
        clickName(0, group);
        auto* toggle = w->findChild<QWidget*>(target);
        QVERIFY(toggle);
        // The target is either the label itself or a container whose label carries the tooltip.
        QLabel* label = qobject_cast<QLabel*>(toggle) ? static_cast<QLabel*>(toggle)
                                                      : toggle->findChild<QLabel*>();
        QVERIFY(label);
        // Precondition: the filter starts switched off, so a tooltip equal to the on-text
        // afterwards proves the filter changed.
        QVERIFY(label->toolTip() != LoadResStringEx(onTip));
        // Beside the words: the toggle's corner, which its centred label leaves free.
        const QPoint at = toggle == label ? label->rect().center() : QPoint(1, 1);
        // Ensures the container case really clicks outside the label, so the container's own
        // handling is exercised.
        QVERIFY(toggle == label || !label->geometry().contains(at));
        // Were the double click also handled as two single clicks, the filter would switch twice
        // and the tooltip would come back to its old text, failing the next check.
        QTest::mouseDClick(toggle, Qt::LeftButton, {}, at);
        QCOMPARE(label->toolTip(), LoadResStringEx(onTip));
        QCOMPARE(this->products(), products);
    }

    // In a narrow window the status text keeps to its panel, left of the mode icon.
    void statusTextStaysInItsPanel()
    {
        // At 380 pixels wide the status message no longer fits, which the first check confirms
        // before the layout is tested.
        open();
        w->resize(380, 533);
        QCoreApplication::processEvents();
        auto* text = w->findChild<QLabel*>(QStringLiteral("tekst"));
        auto* mode = w->findChild<QWidget*>(QStringLiteral("progress"));
        QVERIFY(text && mode);
        // Precondition: the text is wider than its label, so clipping really happens.
        QVERIFY(text->fontMetrics().horizontalAdvance(status()) > text->width());
        // The label's right edge must stay strictly left of the mode widget; on failure both edges
        // are printed.
        QVERIFY2(text->geometry().right() < mode->geometry().left(),
                 qPrintable(QStringLiteral("%1 >= %2")
                                .arg(text->geometry().right())
                                .arg(mode->geometry().left())));
    }

    void reselectionAfterAReload_data()
    {
        // 0 and 1 are the group and manufacturer lists, 2 the products.
        QTest::addColumn<int>("pane");
        // Text passed to DataUpdate: a name prefix for the lists, matched regardless of case
        // ("mem" selects Memorije), or an exact key for products, so "K" selects neither K1 nor
        // K4. An empty text keeps what was selected before the reload.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("selected");
        QTest::newRow("list prefix") << 0 << "mem"
                                     << "Memorije";
        QTest::newRow("list: longer entry above wins") << 0 << "Hard"
                                                       << "Hard diskovi";
        QTest::newRow("list: not found leaves none") << 1 << "Nema"
                                                     << "";
        QTest::newRow("list: remembered selection") << 1 << ""
                                                    << "Intel";
        QTest::newRow("product key") << 2 << "K4"
                                     << "K4";
        QTest::newRow("product key is exact") << 2 << "K"
                                              << "";
        QTest::newRow("product: remembered row") << 2 << ""
                                                 << "K1";
    }
    // DataUpdate reloads one pane and then reselects by the given item; products are compared by
    // key and the lists by name.
    void reselectionAfterAReload()
    {
        open();
        QFETCH(int, pane);
        QFETCH(QString, item);
        w->DataUpdate(pane, item);
        QFETCH(QString, selected);
        QCOMPARE(pane == 2 ? selectedKey() : selectedName(pane), selected);
    }

    void aGroupClickReloadsOnce()
    {
        // Procesori with Kingston lists nothing; Memorije with Kingston lists the one DDR4 row.
        open();
        clickName(1, QStringLiteral("Kingston"));
        QCOMPARE(products(), QStringList());
        clickName(0, QStringLiteral("Memorije"));
        QCOMPARE(products(), QStringList{QStringLiteral("DDR4 16GB")});
        // A second click on the same entry reloads nothing: a row added meanwhile
        // stays unseen.
        otherWorkstation(QStringLiteral(
            "INSERT INTO Oprema (IDGrupe, IDProizvodjaca, Naziv) VALUES (2, 2, 'Novi')"));
        // The row inserted has group 2 and manufacturer 2, the IDs of Memorije and Kingston, so a
        // reload here would list 2 products; the count of 1 shows the repeated click read nothing.
        clickName(0, QStringLiteral("Memorije"));
        QCOMPARE(products().size(), 1);
    }

    void columnClickSortsInTheQueryAndKeepsTheRow()
    {
        open();
        // K4 is selected first so the test can check that the selection follows the row through
        // each resort.
        w->DataUpdate(2, QStringLiteral("K4"));
        // On the default tag a click on "Naziv" sorts descending.
        w->ListView1()->header()->sectionClicked(1);
        QCOMPARE(w->sortTag(2), QStringLiteral("1Naziv1"));
        QCOMPARE(products(),
                 (QStringList{QStringLiteral("Core i7-12700"), QStringLiteral("Core i5-12400")}));
        QCOMPARE(selectedKey(), QStringLiteral("K4"));
        // The sorted column gets an icon; after sorting by column 3 the name column has none.
        QVERIFY(!w->ListView1()->headerItem()->icon(1).isNull());
        w->ListView1()->header()->sectionClicked(3);
        QCOMPARE(w->sortTag(2), QStringLiteral("1Cena10"));
        QVERIFY(w->ListView1()->headerItem()->icon(1).isNull());
        // A full product refresh returns to the default tag but keeps K4 selected.
        w->RefreshProduct(true);
        QCOMPARE(w->sortTag(2), QStringLiteral("0Naziv0"));
        QCOMPARE(selectedKey(), QStringLiteral("K4"));
    }

    void aStoredProductSortOutsideTheColumnsIsNotTaken()
    {
        // A stored tag whose text names no product column and carries extra characters is replaced
        // by the default tag, and the product query still returns both rows.
        SettingsStore::write(Section, QStringLiteral("PRDSort"), QStringLiteral("1Napomena) --1"));
        open();
        QCOMPARE(w->sortTag(2), QStringLiteral("0Naziv0"));
        QCOMPARE(products().size(), 2);
    }

    // A stored sort that cannot be read is said once, titled with the tag: the pane is
    // then not sorted, clicks, focus, menus and reloads say nothing more, and the
    // pane's unsorted tag is stored, so the next opening says nothing.
    void aStoredSortThatCannotBeReadIsSaidOnce_data()
    {
        // The setting key that holds the unreadable tag, and the pane it belongs to.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("pane");
        // Tag the window falls back to; it is also the value found stored after the window is
        // destroyed.
        QTest::addColumn<QString>("taken");
        // Text the one message must contain, as the window reports the error.
        QTest::addColumn<QString>("why");
        QTest::newRow("groups, a letter")
            << u"GRPSort"_s << u"X"_s << 0 << u"0Grupa0"_s << u"[5] Invalid procedure"_s;
        QTest::newRow("makers, a letter")
            << u"MFTSort"_s << u"X"_s << 1 << u"0Proizvodjac0"_s << u"[5] Invalid procedure"_s;
        QTest::newRow("makers, begins with a letter")
            << u"MFTSort"_s << u"xProizvodjac1"_s << 1 << u"0Proizvodjac0"_s << u"[13] Type"_s;
        QTest::newRow("products, one digit")
            << u"PRDSort"_s << u"1"_s << 2 << u"0Naziv0"_s << u"[5] Invalid procedure"_s;
    }
    void aStoredSortThatCannotBeReadIsSaidOnce()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, pane);
        SettingsStore::write(Section, key, stored);
        // Scripted once for both openings: a second message would find no script and fail the
        // test.
        prompter().expectMessage(MsgResult::Ok, u"Neocekivana greska prilikom odredjivanja "
                                                u"svojstava sortiranja:"_s);
        // The first opening meets the unreadable tag and says so; destroying the window stores the
        // fallback tag, so the second opening reads a good tag and stays silent.
        for (int opening = 0; opening < 2; ++opening) {
            open();
            QTEST(w->sortTag(pane), "taken");
            QCOMPARE(products().size(), 2);
            // Click, right-click menu, F5 and a focus change on each list give the window every
            // chance to report again; each menu is scripted to be closed without a choice.
            for (int i = 0; i < 2; ++i) {
                focus(w->List1(i));
                clickName(i, w->List1(i)->item(1)->text());
                prompter().expectPopupDismissed();
                QTest::mouseClick(w->List1(i)->viewport(), Qt::RightButton, {}, QPoint(5, 5));
                QTest::keyClick(w->List1(i), Qt::Key_F5);
                focus(search(i));
            }
            focus(w->ListView1());
            QTest::keyClick(w->ListView1(), Qt::Key_F5);
            prompter().expectPopupDismissed();
            QTest::mouseClick(w->ListView1()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
            // All scripted exchanges for this opening must be used before the window goes,
            // including the popups.
            QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
            w.reset();
            QTEST(SettingsStore::read(Section, key), "taken");
        }
        const auto said = prompter().exchanges(ScriptedPrompter::Kind::Message);
        QCOMPARE(said.size(), 1);
        // The title carries the stored text as read, so a rejected tag can be told apart from
        // others.
        QCOMPARE(said.first().title, u"frmKonfigurator -> GetSortTagData(%1)"_s.arg(stored));
        QFETCH(QString, why);
        QVERIFY2(said.first().text.contains(why), qPrintable(said.first().text));
    }

    void searchCompletesAndAnEmptyTextMatchesNothing()
    {
        open();
        QLineEdit* box = search(0);
        // Focus first, so the box's completion handling is active while the text is set.
        focus(box);
        box->setText(QStringLiteral("me"));
        // Completion finishes the name ("me" becomes "memorije") and selects the added part
        // "morije", so typing on replaces it. Until the name is taken nothing is selected and no
        // products are listed.
        QCOMPARE(box->text(), QStringLiteral("memorije"));
        QCOMPARE(box->selectedText(), QStringLiteral("morije"));
        QCOMPARE(selectedName(0), QString());
        QCOMPARE(products(), QStringList());
        // Esc empties the box; nothing is selected by the empty text.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(box->text(), QString());
        QCoreApplication::processEvents();
        QCOMPARE(selectedName(0), QString());
        // Esc only empties the box; the window stays open.
        QVERIFY(w->isVisible());
        // Down goes to the list; the empty text selects nothing there either.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(w->focusWidget(), w->List1(0));
        QCOMPARE(selectedName(0), QString());
        // Typed in full, another letter case: selected once the key is handled, and
        // the products come with the Down key.
        focus(box);
        // A full name in another letter case selects the entry once events are handled, but
        // products come only after a manufacturer is chosen; here, clicking Seagate lists
        // Barracuda 2TB.
        box->setText(QStringLiteral("HARD DISKOVI"));
        QCoreApplication::processEvents();
        QCOMPARE(selectedName(0), QStringLiteral("Hard diskovi"));
        QCOMPARE(products(), QStringList());
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(products(), QStringList());
        QCOMPARE(selectedName(0), QStringLiteral("Hard diskovi"));
        clickName(1, QStringLiteral("Seagate"));
        QCOMPARE(products(), QStringList{QStringLiteral("Barracuda 2TB")});
    }

    void addingANameTakenMeanwhileIsRefused()
    {
        open();
        focus(w->List1(0));
        // Another workstation adds the name after this list was read.
        otherWorkstation(QStringLiteral("INSERT INTO Grupe (Grupa) VALUES ('Monitori')"));
        // Spaces and upper case in the input still meet the new row, so the check against the
        // database trims the text and ignores case; the count stays at the fixture's 3 plus the
        // one added elsewhere.
        prompter().expectInput(QStringLiteral("  MONITORI "));
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Naziv vec postoji"));
        w->AddNewGrpMft();
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM Grupe")), QStringLiteral("4"));

        // One AddNewGrpMft call can add several names: Yes to the follow-up question asks for the
        // next name, No ends the loop.
        prompter().expectInput(QStringLiteral("Kućišta"));
        prompter().expectMessage(MsgResult::Yes, QStringLiteral("Nastavljate sa dodavanjem grupa"));
        prompter().expectInput(QStringLiteral("Napajanja"));
        prompter().expectMessage(MsgResult::No, QStringLiteral("Nastavljate sa dodavanjem grupa"));
        w->AddNewGrpMft();
        QCOMPARE(w->List1(0)->count(), 5);
        // The last name added ends up selected, and the status count follows the list.
        QCOMPARE(selectedName(0), QStringLiteral("Napajanja"));
        QCOMPARE(status(), QStringLiteral("Broj Grupa proizvoda u bazi podataka: 5"));
        QCOMPARE(stored(QStringLiteral(
                     "SELECT count(*) FROM Grupe WHERE Grupa IN ('Kućišta', 'Napajanja')")),
                 QStringLiteral("2"));
    }

    void renameCarriesIntoRequisitionsAndAsksTheParentToReload()
    {
        // The window needs a parent here, or there would be nothing to ask for a reload.
        PartsList& parts = partsList();
        open(&parts);
        focus(w->List1(1));
        // The input is scripted with the expected prompt, so the rename must come from the
        // manufacturer list that has the focus.
        prompter().expectInput(QStringLiteral("Intel Corp."),
                               QStringLiteral("Promenite naziv proizvodjaca"));
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Broj promenjenih stavki je: 1."));
        w->EditGrpMft();
        QCOMPARE(selectedName(1), QStringLiteral("Intel Corp."));
        // Column 0 of a product row shows its manufacturer, so the rename must be in the rows
        // already listed.
        QCOMPARE(w->ListView1()->topLevelItem(0)->text(0), QStringLiteral("Intel Corp."));
        // The requisition copies of product 1 carry the new manufacturer name as well.
        QCOMPARE(stored(QStringLiteral(
                     "SELECT group_concat(Proizvodjac) FROM InvoiceData WHERE OpremaID = 1")),
                 QStringLiteral("Intel Corp."));
        QCOMPARE(parts.updates, 1);
    }

    void deletingAManufacturerAlwaysReloadsTheProducts()
    {
        // With all manufacturers shown a click in their list reloads nothing; the
        // cascade's removals still leave the product pane.
        SettingsStore::write(Section, QStringLiteral("PrikaziSveProizvodjace"),
                             QStringLiteral("True"));
        // With deletes not asked, DeleteGrpMft runs without any scripted message.
        AskBeforeDelete = false;
        open();
        QCOMPARE(products().size(), 2);
        focus(w->List1(1));
        // Deleting Intel removes its two Core products, leaving 2 of the 4 products, and selects
        // Kingston. Procesori has no Kingston products, so the product pane ends empty even though
        // a click in the manufacturer list would not have reloaded it.
        w->DeleteGrpMft();
        QCOMPARE(selectedName(1), QStringLiteral("Kingston"));
        QCOMPARE(products(), QStringList());
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM Oprema")), QStringLiteral("2"));
        QCOMPARE(status(), QStringLiteral("Broj Proizvodjaca proizvoda u bazi podataka: 2"));
    }

    void deletingARowGoneMeanwhileIsReported()
    {
        open();
        focus(w->List1(0));
        // The selected group Procesori, ID 1, goes before the window's delete runs.
        otherWorkstation(QStringLiteral("DELETE FROM Grupe WHERE ID = 1"));
        prompter().expectMessage(MsgResult::Yes, QStringLiteral("izbrisete grupu proizvoda"));
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("nije pronadjena"));
        // The window asks first and then reports the row as not found; its list and status count
        // stay at the three entries it had read.
        w->DeleteGrpMft();
        QCOMPARE(w->List1(0)->count(), 3);
        QCOMPARE(status(), QStringLiteral("Broj Grupa proizvoda u bazi podataka: 3"));
    }

    void shiftDelWithoutQuestions_data()
    {
        // Object name of the widget Shift+Del is sent to.
        QTest::addColumn<QString>("focusOn");
        // Message expected after the delete, "" for none.
        QTest::addColumn<QString>("message");
        // Groups left in the table afterwards.
        QTest::addColumn<QString>("groups");
        // From the group list, all groups and with them all products go, silently.
        QTest::newRow("group list") << "List1_0"
                                    << ""
                                    << "0";
        // From the product list, all 4 products go and are counted, while the 3 groups stay.
        QTest::newRow("product list") << "ListView1"
                                      << "Izbrisno: 4 proizvod(a)."
                                      << "3";
    }
    void shiftDelWithoutQuestions()
    {
        AskBeforeDelete = false;
        open();
        QFETCH(QString, focusOn);
        QWidget* target = w->findChild<QWidget*>(focusOn);
        focus(target);
        QFETCH(QString, message);
        if (!message.isEmpty())
            prompter().expectMessage(MsgResult::Ok, message);
        // With deletes not asked, Shift+Del needs no confirmation script in either case.
        QTest::keyClick(target, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM Oprema")), QStringLiteral("0"));
        QTEST(stored(QStringLiteral("SELECT count(*) FROM Grupe")), "groups");
        QCOMPARE(products(), QStringList());
        if (focusOn == QLatin1String("List1_0"))
            QCOMPARE(status(), QStringLiteral("U bazi podataka nema Grupa proizvoda"));
        else
            QCOMPARE(status(), QStringLiteral("Broj Proizvoda u bazi podataka: 0"));
    }

    // A plain Del removes only the selected K1; K4, the next row, is selected and the status
    // counts what is left.
    void delOnAProductWithoutQuestion()
    {
        AskBeforeDelete = false;
        open();
        focus(w->ListView1());
        QTest::keyClick(w->ListView1(), Qt::Key_Delete);
        QCOMPARE(products(), QStringList{QStringLiteral("Core i7-12700")});
        QCOMPARE(selectedKey(), QStringLiteral("K4"));
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM Oprema WHERE ID = 1")),
                 QStringLiteral("0"));
        QCOMPARE(status(), QStringLiteral("Broj Proizvoda u bazi podataka: 1"));
    }

    void deleteAllProductsOfTheSelection()
    {
        open();
        focus(w->ListView1());
        // Answering No to this question leads to deleting the 2 products listed for
        // Procesori/Intel, leaving 2 of 4.
        prompter().expectMessage(MsgResult::No, QStringLiteral("Na raspolaganju su vam"));
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Izbrisno: 2 proizvod(a)."));
        w->DeleteAllProduct();
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM Oprema")), QStringLiteral("2"));
        // Cancel deletes nothing: after switching to Memorije/Kingston, the count is still 2.
        prompter().expectMessage(MsgResult::Cancel, QStringLiteral("Na raspolaganju su vam"));
        w->DataUpdate(0, QStringLiteral("Memorije"));
        w->DataUpdate(1, QStringLiteral("Kingston"));
        // DataUpdate with no item reloads the products for the new group and manufacturer.
        w->DataUpdate(2);
        w->DeleteAllProduct();
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM Oprema")), QStringLiteral("2"));
    }

    void editKeepsTheUnitAndAStockChangedElsewhere_data()
    {
        // Unit given to product 1 before opening.
        QTest::addColumn<QString>("unit");
        // Stock typed in the dialog, "" to leave it as shown.
        QTest::addColumn<QString>("typedStock");
        // Stock stored after the save.
        QTest::addColumn<QString>("storedStock");
        QTest::newRow("m, stock untouched") << "m"
                                            << ""
                                            << "1.0";
        QTest::newRow("m2, stock typed") << "m2"
                                         << "5"
                                         << "3.0";
        QTest::newRow("Kom, exact") << "Kom"
                                    << ""
                                    << "1.0";
    }
    void editKeepsTheUnitAndAStockChangedElsewhere()
    {
        QFETCH(QString, unit);
        // Every unit in the table is a prefix of another entry listed before it ('Kom' of
        // 'Kompl.', 'm' of 'm2'), so only an exact match shows the product's own unit.
        otherWorkstation(
            QStringLiteral("DELETE FROM JM; INSERT INTO JM (Naziv) VALUES ('Kompl.'), "
                           "('Kom'), ('m2'), ('m'); UPDATE Oprema SET JM = '%1' WHERE ID = 1")
                .arg(unit));
        open();
        QCOMPARE(w->CurrentUnit(), unit);
        // Another workstation requisitions 2 of the 3 shown.
        otherWorkstation(QStringLiteral("UPDATE Oprema SET Stanje = Stanje - 2 WHERE ID = 1"));
        QFETCH(QString, typedStock);
        QString shownUnit;
        // Runs when the edit dialog opens: it notes the unit shown, types the stock if any, and
        // clicks the save button.
        prompter().expectDialog([&](QDialog* d) {
            shownUnit = d->findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText();
            if (!typedStock.isEmpty())
                d->findChild<QLineEdit*>(QStringLiteral("Text1_3"))->setText(typedStock);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Command1_1")),
                              Qt::LeftButton);
            return d->result();
        });
        // 3 shown, 1 stored, 5 typed: the 2 added here go onto the 1 left.
        if (!typedStock.isEmpty())
            prompter().expectMessage(MsgResult::Ok, QStringLiteral("sada iznosi 3."));
        // The copies in requisitions are rewritten even with name and description
        // unchanged, and counted.
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Broj promenjenih stavki je: 1."));
        // Worked case for a typed 5: the dialog shows 3, another workstation leaves 1, and the
        // typed difference of +2 lands on the 1, giving 3. Left untouched, the stored 1 stays.
        w->EditProduct();
        QCOMPARE(shownUnit, unit);
        QCOMPARE(stored(QStringLiteral("SELECT JM FROM Oprema WHERE ID = 1")), unit);
        QTEST(stored(QStringLiteral("SELECT Stanje FROM Oprema WHERE ID = 1")), "storedStock");
    }

    // Another workstation changes the stock of the product while its dialog is open
    // here: the save applies what was typed here to the stock stored then and says so;
    // the stock and what the services took of it still add up.
    void stockChangedElsewhereWhileTheDialogIsOpen_data()
    {
        // When true, the other workstation requisitions 2 for service 2; when false, it edits the
        // stock from 9 to 19.
        QTest::addColumn<bool>("requisition"); // elsewhere: a requisition of 2, else 10 delivered
        QTest::addColumn<QString>("typed");    // here, over the 9 shown ("" untouched)
        QTest::addColumn<QString>("stock");    // stored after the save
        QTest::addColumn<QString>("said");     // "" for no word
        // Stored stock plus the sum taken into services, which starts at 1.
        QTest::addColumn<double>("stockAndTaken");
        // 9 shown, 7 stored after the requisition elsewhere, and 19 typed is +10, giving 17; with
        // the 1 and 2 taken, the sum is 20.
        QTest::newRow("requisition elsewhere, 10 delivered here")
            << true << u"19"_s << u"17"_s
            << u"Stanje proizvoda Core i5-12400 je u medjuvremenu promenjeno na drugoj radnoj "
               u"stanici: umesto 9 iznosi 7. Vasa promena stanja (+10) je dodata na to stanje, "
               u"pa ono sada iznosi 17."_s
            << 20.0;
        // Stock 19 elsewhere and 7 typed is -2, giving 17; with the 1 taken, the sum is 18.
        QTest::newRow("delivery elsewhere, 2 taken out here")
            << false << u"7"_s << u"17"_s << u"umesto 9 iznosi 19. Vasa promena stanja (-2)"_s
            << 18.0;
        // Nothing typed leaves the 7 stored and no message; with the 3 taken, the sum is 10.
        QTest::newRow("requisition elsewhere, stock untouched here")
            << true << QString() << u"7"_s << QString() << 10.0;
        // A comma decimal is accepted: 9,5 is +0,5 onto 7, giving 7,5, and the sum is 10.5.
        QTest::newRow("fractions")
            << true << u"9,5"_s << u"7,5"_s
            << u"(+0,5) je dodata na to stanje, pa ono sada iznosi 7,5."_s << 10.5;
    }
    void stockChangedElsewhereWhileTheDialogIsOpen()
    {
        QFETCH(bool, requisition);
        QFETCH(QString, typed);
        // 9 in stock, 1 taken into a service before.
        otherWorkstation(u"UPDATE Oprema SET Stanje = 9 WHERE ID = 1"_s);
        open();
        QCOMPARE(selectedKey(), u"K1"_s);
        QCOMPARE(w->ListView1()->currentItem()->text(4), u"9"_s);
        bool elsewhereDone = false;
        QString shown;
        // Everything elsewhere happens while the edit dialog is open, after it has read 9.
        prompter().expectDialog([&](QDialog* d) {
            // The other workstation, while the dialog shows 9 here.
            Database other = Database::open(path, TestDatabase::password());
            if (requisition) {
                OtherRequisition parts;
                parts.quantity = 2;
                Requisition::Product p;
                p.id = 1;
                p.key = u"K1"_s;
                p.name = u"Core i5-12400"_s;
                p.shownPrice = 180.5;
                p.shownStock = 9;
                p.unit = u"Kom."_s;
                // Passes only if the other workstation really inserted a requisition row;
                // otherwise the sums below would not test the merge.
                elsewhereDone = Requisition::execute(other, 2, p, parts).outcome ==
                                Requisition::Outcome::Inserted;
            } else {
                // The other workstation saves the product with stock 19, its name, description and
                // unit unchanged.
                elsewhereDone =
                    CatalogueStore::editProduct(other, 1,
                                                {u"Core i5-12400"_s, u"6 jezgara"_s, 19.0f, 0,
                                                 u"Garancija 3 godine"_s, u"Kom."_s},
                                                9.0, false)
                        .found;
            }
            other.close();
            auto* stock = d->findChild<QLineEdit*>(u"Text1_3"_s);
            shown = stock->text();
            if (!typed.isEmpty()) {
                QTest::mouseClick(stock, Qt::LeftButton);
                // Ctrl+A, then the text one key at a time, as a user would replace the shown
                // value.
                QTest::keyClick(stock, Qt::Key_A, Qt::ControlModifier);
                for (const QChar c : typed)
                    QTest::keyClick(stock, c.toLatin1());
            }
            QTest::mouseClick(d->findChild<QPushButton*>(u"Command1_1"_s), Qt::LeftButton);
            return d->result();
        });
        QFETCH(QString, said);
        if (!said.isEmpty())
            prompter().expectMessage(MsgResult::Ok, said);
        prompter().expectMessage(MsgResult::Ok, u"Broj promenjenih stavki je: "_s);
        w->EditProduct();
        QVERIFY(elsewhereDone);
        QCOMPARE(shown, u"9"_s);
        QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
        // One message for the changed copies, plus the stock message when one is scripted.
        QCOMPARE(prompter().messages().size(), said.isEmpty() ? 1 : 2);
        // The list shows the stock stored.
        QTEST(w->ListView1()->currentItem()->text(4), "stock");
        // The stock plus what services took must equal the expected total, whatever the
        // interleaving.
        QTEST(stored(u"SELECT Stanje FROM Oprema WHERE ID = 1"_s).toDouble() +
                  stored(u"SELECT sum(Stanje) FROM InvoiceData WHERE OpremaID = 1"_s).toDouble(),
              "stockAndTaken");
    }

    // The dialog shows the price to the cent (in euros whatever the display currency):
    // saving it untouched keeps the stored price, a price typed is stored as typed.
    void editStoresThePriceOnlyWhenTyped_data()
    {
        QTest::addColumn<bool>("dinars");
        QTest::addColumn<QString>("typedPrice");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("storedPrice");
        QTest::newRow("description only, euros") << false << ""
                                                 << "1234,57"
                                                 << "1234.567";
        QTest::newRow("description only, dinars") << true << ""
                                                  << "1234,57"
                                                  << "1234.567";
        QTest::newRow("price typed, euros") << false << "1234.58"
                                            << "1234,57"
                                            << "1234.58";
        QTest::newRow("price typed, dinars") << true << "1234.58"
                                             << "1234,57"
                                             << "1234.58";
    }
    void editStoresThePriceOnlyWhenTyped()
    {
        QFETCH(bool, dinars);
        QFETCH(QString, typedPrice);
        // The dialog must show the same euro value in both modes, and the rate of 80 would turn
        // 1234.567 into 98765.36 if it were applied.
        CeneDinarske = dinars;
        KursKupovni = 80;
        otherWorkstation(QStringLiteral("UPDATE Oprema SET Cena = 1234.567 WHERE ID = 1"));
        open();
        QString shown;
        prompter().expectDialog([&](QDialog* d) {
            auto* price = d->findChild<QLineEdit*>(QStringLiteral("Text1_2"));
            shown = price->text();
            auto* opis = d->findChild<QLineEdit*>(QStringLiteral("Text1_1"));
            // A description change makes every case a real save, even when the price is not
            // touched.
            QTest::mouseClick(opis, Qt::LeftButton);
            QTest::keyClick(opis, Qt::Key_End);
            QTest::keyClicks(opis, QStringLiteral(" novo"));
            if (!typedPrice.isEmpty()) {
                QTest::mouseClick(price, Qt::LeftButton);
                QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(price, typedPrice);
            }
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Command1_1")),
                              Qt::LeftButton);
            return d->result();
        });
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Broj promenjenih stavki je: 1."));
        w->EditProduct();
        // The stored 1234.567 is shown rounded to the cent with a comma. Untouched, the stored
        // value keeps its three decimals; typed with a point, 1234.58 is stored as typed.
        QTEST(shown, "shownPrice");
        QCOMPARE(stored(QStringLiteral("SELECT Opis FROM Oprema WHERE ID = 1")),
                 QStringLiteral("6 jezgara novo"));
        QTEST(stored(QStringLiteral("SELECT Cena FROM Oprema WHERE ID = 1")), "storedPrice");
    }

    // A note may hold "|", the character that joins note and unit in a row's tag: the
    // note box and the dialog show the whole note, the unit is the product's own, and
    // saving a changed price keeps both byte for byte.
    void editKeepsANoteWithBars_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("one bar") << u"Garancija|3 godine"_s;
        QTest::newRow("bars at the ends and doubled") << u"|Rok: 2 god.||servis|"_s;
        QTest::newRow("only a bar") << u"|"_s;
    }
    void editKeepsANoteWithBars()
    {
        QFETCH(QString, note);
        // The unit m2 is added to the unit table first, so the dialog can show it.
        otherWorkstation(u"INSERT INTO JM (Naziv) VALUES ('m2'); UPDATE Oprema SET JM = 'm2', "
                         u"Napomena = '%1' WHERE ID = 1"_s.arg(note));
        open();
        // The note, bars included, and the unit both come back whole from the selected row.
        QCOMPARE(w->CurrentNote(), note);
        QCOMPARE(w->CurrentUnit(), u"m2"_s);
        QString shownNote, shownUnit;
        prompter().expectDialog([&](QDialog* d) {
            shownNote = d->findChild<QPlainTextEdit*>(u"Text1_4"_s)->toPlainText();
            shownUnit = d->findChild<QComboBox*>(u"Combo1"_s)->currentText();
            auto* price = d->findChild<QLineEdit*>(u"Text1_2"_s);
            QTest::mouseClick(price, Qt::LeftButton);
            QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
            // The price is changed so the save writes the row, and the note and unit must survive
            // the write.
            QTest::keyClicks(price, u"99.5"_s);
            QTest::mouseClick(d->findChild<QPushButton*>(u"Command1_1"_s), Qt::LeftButton);
            return d->result();
        });
        prompter().expectMessage(MsgResult::Ok, u"Broj promenjenih stavki je: 1."_s);
        w->EditProduct();
        QCOMPARE(shownNote, note);
        QCOMPARE(shownUnit, u"m2"_s);
        QCOMPARE(stored(u"SELECT Napomena FROM Oprema WHERE ID = 1"_s), note);
        QCOMPARE(stored(u"SELECT JM FROM Oprema WHERE ID = 1"_s), u"m2"_s);
        QCOMPARE(stored(u"SELECT Cena FROM Oprema WHERE ID = 1"_s), u"99.5"_s);
    }

    void addProductOpensWithTheDefaultUnit()
    {
        open();
        QString shownUnit;
        // Runs when the add dialog opens: it fills only the name and saves, leaving the unit as
        // offered.
        prompter().expectDialog([&](QDialog* d) {
            shownUnit = d->findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText();
            d->findChild<QLineEdit*>(QStringLiteral("Text1_0"))->setText(QStringLiteral("Core i3"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("Command1_1")),
                              Qt::LeftButton);
            return d->result();
        });
        w->AddNewProduct();
        QCOMPARE(shownUnit, QStringLiteral("Kom."));
        QCOMPARE(products().size(), 3);
        QCOMPARE(w->ListView1()->currentItem()->text(1), QStringLiteral("Core i3"));
        // The new row takes the selected group and manufacturer, both with ID 1, and the unit
        // Kom.; concatenated, these read "11Kom.".
        QCOMPARE(stored(QStringLiteral(
                     "SELECT IDGrupe || IDProizvodjaca || JM FROM Oprema WHERE Naziv = 'Core i3'")),
                 QStringLiteral("11Kom."));
    }

    // A product added to a group or manufacturer that another workstation has deleted
    // meanwhile: said so in the catalogue's words (not the engine's), nothing written,
    // the panes read again with the entry that followed selected, and the status bar
    // counts what the panes list, after F5 too.
    void productForAGroupOrManufacturerDeletedElsewhere_data()
    {
        QTest::addColumn<int>("pane");
        // The entry selected when the window opened, deleted elsewhere by ID 1.
        QTest::addColumn<QString>("deleted");   // the entry deleted elsewhere
        // The entry that lists after it, which the re-read pane selects.
        QTest::addColumn<QString>("following"); // the entry selected afterwards
        // Table the deletion goes to, by name.
        QTest::addColumn<QString>("table");
        QTest::newRow("group") << 0 << u"Procesori"_s << u"Memorije"_s << u"Grupe"_s;
        QTest::newRow("manufacturer") << 1 << u"Intel"_s << u"Kingston"_s << u"Proizvodjaci"_s;
    }
    void productForAGroupOrManufacturerDeletedElsewhere()
    {
        QFETCH(int, pane);
        QFETCH(QString, deleted);
        QFETCH(QString, following);
        QFETCH(QString, table);
        open();
        // Precondition: the entry about to be deleted is the one selected.
        QCOMPARE(selectedName(pane), deleted);
        otherWorkstation(u"DELETE FROM %1 WHERE ID = 1"_s.arg(table));
        prompter().expectDialog([](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>(u"Text1_0"_s);
            name->setFocus();
            QTest::keyClicks(name, u"Core i3"_s);
            QTest::mouseClick(d->findChild<QPushButton*>(u"Command1_1"_s), Qt::LeftButton);
            return d->result();
        });
        // The message names the entry and the product in the catalogue's wording, with the
        // feminine ending for a group.
        prompter().expectMessage(
            MsgResult::Ok,
            deleted +
                (pane == 0 ? u" je u medjuvremenu obrisana"_s : u" je u medjuvremenu obrisan"_s) +
                u" na drugoj radnoj stanici, pa proizvod Core i3 "
                u"nije upisan"_s);
        focus(w->ListView1());
        // Ctrl+N in the product list opens the add dialog scripted above.
        QTest::keyClick(w->ListView1(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
        QCOMPARE(prompter().messages().size(), 1);
        // The engine's constraint text must not show through to the user.
        QVERIFY(!prompter().messages().first().contains(u"FOREIGN KEY"_s));
        QCOMPARE(stored(u"SELECT count(*) FROM Oprema WHERE Naziv = 'Core i3'"_s), u"0"_s);
        QVERIFY(w->List1(pane)->findItems(deleted, Qt::MatchExactly).isEmpty());
        QCOMPARE(w->List1(pane)->count(), 2);
        QCOMPARE(selectedName(pane), following);
        QCOMPARE(search(pane)->text(), following);
        // The products of the group and manufacturer now selected: none.
        QCOMPARE(products(), QStringList());
        QCOMPARE(status(), u"U bazi podataka nema Proizvoda"_s);

        // A pane read again with F5 after another deletion there counts what it lists.
        clickName(pane, following);
        // ID 3 is Hard diskovi or Seagate, which leaves one entry after F5.
        otherWorkstation(u"DELETE FROM %1 WHERE ID = 3"_s.arg(table));
        QTest::keyClick(w->List1(pane), Qt::Key_F5);
        QCOMPARE(w->List1(pane)->count(), 1);
        QCOMPARE(status(),
                 (pane == 0 ? u"Broj Grupa proizvoda"_s : u"Broj Proizvodjaca proizvoda"_s) +
                     u" u bazi podataka: 1"_s);
    }

    void dragDropsOnlyStrictlyInsideTheParentList_data()
    {
        // Offset from the parent list's top left in pixels: (10,10) is inside, (0,10) is on the
        // left edge and (-20,10) is on the parent window but outside the list.
        QTest::addColumn<QPoint>("offset"); // from the parent list's top left, in pixels
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("requisitions");
        QTest::newRow("inside") << QPoint(10, 10) << "drag" << 1;
        QTest::newRow("on the left edge") << QPoint(0, 10) << "nodrop" << 0;
        QTest::newRow("on the parent outside the list") << QPoint(-20, 10) << "nodrop" << 0;
    }
    void dragDropsOnlyStrictlyInsideTheParentList()
    {
        PartsList& parts = partsList();
        open(&parts);
        QWidget* vp = w->ListView1()->viewport();
        const QPoint start =
            w->ListView1()->visualItemRect(w->ListView1()->topLevelItem(0)).center();
        // Mouse events are built with explicit screen positions and sent straight to the viewport,
        // so the drag keeps receiving moves even when the pointer is over the other window. The
        // moving button is NoButton while the held buttons include the left one.
        auto send = [&](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
            QMouseEvent e(type, vp->mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
            QCoreApplication::sendEvent(vp, &e);
        };
        send(QEvent::MouseButtonPress, vp->mapToGlobal(start), Qt::LeftButton);
        send(QEvent::MouseMove, vp->mapToGlobal(start + QPoint(20, 0)), Qt::LeftButton);
        // A move of 20 pixels with the button held starts the drag over a product with stock.
        QCOMPARE(w->dragIcon(), QStringLiteral("drag"));
        QFETCH(QPoint, offset);
        const QPoint target = parts.list->mapToGlobal(QPoint(0, 0)) + offset;
        send(QEvent::MouseMove, target, Qt::LeftButton);
        QTEST(w->dragIcon(), "icon");
        send(QEvent::MouseButtonRelease, target, Qt::NoButton);
        // Releasing ends the drag and clears the icon, whether or not anything was dropped.
        QCOMPARE(w->dragIcon(), QString());
        // A drop hands over one product only where the icon said it could.
        QTEST(int(parts.handed.size()), "requisitions");
    }

    void noDragOfStockZeroAndEnterRequisitions()
    {
        PartsList& parts = partsList();
        open(&parts);
        // Hard diskovi with Seagate lists only Barracuda 2TB, which has no stock.
        w->DataUpdate(0, QStringLiteral("Hard"));
        w->DataUpdate(1, QStringLiteral("Seagate"));
        w->DataUpdate(2);
        QWidget* vp = w->ListView1()->viewport();
        const QPoint start =
            w->ListView1()->visualItemRect(w->ListView1()->topLevelItem(0)).center();
        QTest::mousePress(vp, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, start + QPoint(30, 0),
                         vp->mapToGlobal(start + QPoint(30, 0)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(vp, &move);
        // The out-of-stock row starts no drag: no icon appears.
        QCOMPARE(w->dragIcon(), QString());
        QTest::mouseRelease(vp, Qt::LeftButton, {}, start);
        // Enter hands the product over whatever control has the focus.
        focus(search(1));
        // Enter in the manufacturer search box still hands over the current product, out of stock
        // or not, because Enter works from any control.
        QTest::keyClick(search(1), Qt::Key_Return);
        QCOMPARE(parts.handed.size(), 1);
    }

    // A drag carries the product pressed on, or nothing when that one has no stock: the
    // selection stays on it while the button is down, over whatever rows the pointer
    // crosses on its way to the parts list.
    void dragCarriesTheProductPressedOn_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("over");
        QTest::addColumn<QStringList>("handed");
        QTest::newRow("out of stock, over one in stock")
            << u"Barracuda 2TB"_s << u"Barracuda 1TB"_s << QStringList();
        QTest::newRow("in stock, over one out of stock")
            << u"Barracuda 1TB"_s << u"Barracuda 2TB"_s << QStringList{u"Barracuda 1TB"_s};
    }
    void dragCarriesTheProductPressedOn()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, over);
        // Adds a second Seagate hard disk with 5 in stock next to the fixture's Barracuda 2TB,
        // which has none.
        otherWorkstation(u"INSERT INTO Oprema (ID, IDGrupe, IDProizvodjaca, Naziv, Opis, Stanje, "
                         u"Cena, JM) VALUES (5, 3, 3, 'Barracuda 1TB', '7200 o/min', 5, 45, "
                         u"'Kom.')"_s);
        PartsList& parts = partsList();
        open(&parts);
        clickName(0, u"Hard diskovi"_s);
        clickName(1, u"Seagate"_s);
        QCOMPARE(products(), (QStringList{u"Barracuda 2TB"_s, u"Barracuda 1TB"_s}));
        QTreeWidget* list = w->ListView1();
        QWidget* vp = list->viewport();
        auto at = [&](const QString& name) {
            return list->visualItemRect(list->findItems(name, Qt::MatchExactly, 1).value(0))
                .center();
        };
        auto selected = [&] {
            QTreeWidgetItem* item = list->currentItem();
            return item && item->isSelected() ? item->text(1) : QString();
        };
        // Pressing selects the row under the pointer, and that row stays selected while the moves
        // cross another row and leave the list.
        QTest::mousePress(vp, Qt::LeftButton, {}, at(pressed));
        QCOMPARE(selected(), pressed);
        QTest::mouseMove(vp, at(over));
        QCOMPARE(selected(), pressed);
        // The drop point is 10,10 inside the parent list, expressed in viewport coordinates.
        const QPoint drop = vp->mapFromGlobal(parts.list->mapToGlobal(QPoint(10, 10)));
        QTest::mouseMove(vp, drop);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, drop);
        QCOMPARE(selected(), pressed);
        QStringList handed;
        for (const ShownProduct& p : parts.handed)
            handed << p.name;
        // Only a product with stock is handed; pressing on the empty one hands nothing, even when
        // the pointer crossed a row that has stock.
        QTEST(handed, "handed");
    }

    // The product goes to the parts list with the numbers its row was filled with: the
    // stock as stored and the price as shown, not the row's texts read back.
    void handsOverTheProductAsNumbers()
    {
        CeneDinarske = true;
        KursKupovni = 80;
        // 10 - double(3.93f) is not 6.07 as a double; written with 17 significant digits, the
        // stored value matches the expression bit for bit.
        otherWorkstation(QStringLiteral("UPDATE Oprema SET Cena = 1234.567, Stanje = %1, "
                                        "JM = 'm' WHERE ID = 1")
                             .arg(10.0 - double(3.93f), 0, 'g', 17));
        PartsList& parts = partsList();
        open(&parts);
        // Selects K1 by key before Enter hands it over.
        w->DataUpdate(2, QStringLiteral("K1"));
        focus(w->ListView1());
        QTest::keyClick(w->ListView1(), Qt::Key_Return);
        QCOMPARE(parts.handed.size(), 1);
        const ShownProduct& p = parts.handed.first();
        // The row shows the stock rounded to two decimals with a comma.
        QCOMPARE(w->ListView1()->currentItem()->text(4), QStringLiteral("6,07"));
        // Exactly the number stored: QCOMPARE would forgive the text's 6.0700002.
        QVERIFY(p.shownStock == 10.0 - double(3.93f));
        // The handed price is the dinar price the row was filled with: 1234.567 times the rate of
        // 80 gives 98765.36.
        QCOMPARE(p.shownPrice, 98765.36);
        QCOMPARE(p.id, qint64(1));
        QCOMPARE(p.key, QStringLiteral("K1"));
        QCOMPARE(p.manufacturer, QStringLiteral("Intel"));
        QCOMPARE(p.group, QStringLiteral("Procesori"));
        QCOMPARE(p.name, QStringLiteral("Core i5-12400"));
        QCOMPARE(p.description, QStringLiteral("6 jezgara"));
        QCOMPARE(p.unit, QStringLiteral("m"));
    }

    void printOpensThePrintDialogForTheSelection()
    {
        open();
        // Procesori stays selected, so the dialog must receive group 1 and manufacturer 2,
        // Kingston.
        w->DataUpdate(1, QStringLiteral("Kingston"));
        int group = 0, manufacturer = 0;
        // Reads the IDs from the print dialog and rejects it, so nothing prints.
        prompter().expectDialog([&](QDialog* d) {
            auto* print = qobject_cast<frmKonfigPrint*>(d);
            if (print) {
                group = print->IDGrupe;
                manufacturer = print->IDProizvodjaca;
            }
            return int(QDialog::Rejected);
        });
        focus(w->ListView1());
        // The print button of the toolbar, found by object name.
        QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("Toolbar1_print")), Qt::LeftButton);
        QCOMPARE(group, 1);
        QCOMPARE(manufacturer, 2);
    }

    // A right-click on a row selects it first, as a left click does, so that the
    // command chosen acts on that row; on empty space the selection stays.
    void rightClickActsOnTheRowPointedAt_data()
    {
        // 2 for the product list, otherwise the group or manufacturer list.
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("row"); // "": below the rows
        // Object name of the menu command the popup script picks.
        QTest::addColumn<QString>("command");
        // Part of the confirmation question answered Yes.
        QTest::addColumn<QString>("question");
        // The table and ID of the row that must be gone, for example "Oprema WHERE ID = 4".
        QTest::addColumn<QString>("gone"); // the row deleted, by the table and its ID
        QTest::newRow("product row") << 2 << "Core i7-12700"
                                     << "lvdelete"
                                     << "izbrisete proizvod"
                                     << "Oprema WHERE ID = 4";
        QTest::newRow("below the products") << 2 << ""
                                            << "lvdelete"
                                            << "izbrisete proizvod"
                                            << "Oprema WHERE ID = 1";
        QTest::newRow("group row") << 0 << "Hard diskovi"
                                   << "delete"
                                   << "izbrisete grupu"
                                   << "Grupe WHERE ID = 3";
        QTest::newRow("manufacturer row") << 1 << "Kingston"
                                          << "delete"
                                          << "izbrisete proizvodjaca"
                                          << "Proizvodjaci WHERE ID = 2";
    }
    void rightClickActsOnTheRowPointedAt()
    {
        QFETCH(int, pane);
        QFETCH(QString, row);
        QFETCH(QString, command);
        QFETCH(QString, question);
        QFETCH(QString, gone);
        open();
        QAbstractItemView* view = pane == 2 ? static_cast<QAbstractItemView*>(w->ListView1())
                                            : static_cast<QAbstractItemView*>(w->List1(pane));
        // Default point: 5 pixels above the viewport's bottom, below every row, where a
        // right-click leaves K1 selected.
        QPoint at(5, view->viewport()->height() - 5);
        if (!row.isEmpty()) {
            // Products are matched on column 1, their name, and list entries on column 0.
            const QModelIndex found = view->model()
                                          ->match(view->model()->index(0, pane == 2 ? 1 : 0),
                                                  Qt::DisplayRole, row, 1, Qt::MatchExactly)
                                          .value(0);
            QVERIFY(found.isValid());
            at = view->visualRect(found).center();
        }
        // The table name, the first word of gone, used to count all its rows.
        const QString total = gone.section(u' ', 0, 0);
        const QString before = stored(QStringLiteral("SELECT count(*) FROM ") + total);
        prompter().expectPopup(command);
        prompter().expectMessage(MsgResult::Yes, question);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
        QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
        // The right row is gone, and the total drop of exactly 1 shows nothing else went with it.
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM ") + gone), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM ") + total),
                 QString::number(before.toInt() - 1));
    }

    // Ctrl+P, shown beside the product menu's print command, opens the print dialog from
    // any pane while the menu would offer it, that is while products are listed.
    void ctrlPOpensThePrintDialog()
    {
        open();
        int opened = 0;
        // Counts only print dialogs, each rejected; any other dialog adds nothing.
        prompter().expectDialog([&](QDialog* d) {
            opened += qobject_cast<frmKonfigPrint*>(d) != nullptr;
            return int(QDialog::Rejected);
        });
        focus(w->List1(0));
        // From the group list, with products listed, Ctrl+P opens the print dialog once.
        QTest::keyClick(w->List1(0), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(opened, 1);
        // Backspace in a search box empties the product list: nothing to print.
        focus(search(0));
        QTest::keyClick(search(0), Qt::Key_Backspace);
        QCOMPARE(products(), QStringList());
        // With no products listed, the same keys open nothing, and the count stays at 1.
        QTest::keyClick(search(0), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(opened, 1);
    }

    void withoutAParentNothingIsRequisitioned()
    {
        // A parts list exists but is not given to the window, so it could only receive products
        // through a parent link that does not exist.
        PartsList& parts = partsList();
        open();
        w->TrebovanjeExecute();
        QVERIFY(parts.handed.isEmpty());
    }

    void settingsAreKeptBetweenOpenings()
    {
        open();
        focus(w->List1(0));
        // The popup command "desc" re-sorts the group list; Procesori remains its first item.
        prompter().expectPopup(QStringLiteral("desc"));
        QTest::mouseClick(w->List1(0)->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(w->List1(0)->item(0)->text(), QStringLiteral("Procesori"));
        QCOMPARE(w->sortTag(0), QStringLiteral("1Grupa1"));
        // Destroying the window stores the new tag and the window data read below.
        w.reset();
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("GRPSort")),
                 QStringLiteral("1Grupa1"));
        QVERIFY(SettingsStore::read(Section, QStringLiteral("WindowData"))
                    .endsWith(QLatin1String(";12000;8000")));
    }
};

// Supplies main() for this test class; the moc include after it compiles the Q_OBJECT code of a
// class defined in this .cpp file.
DORVANEL_TEST_MAIN(TestFrmKonfiguratorEx)
#include "tst_frmkonfiguratorex.moc"
