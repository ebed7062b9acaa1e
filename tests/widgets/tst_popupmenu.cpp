/*
 * Exercises PopupMenu through its item list, stored menus, the built QMenu, shortcut dispatch and
 * the pop-up path. Items are numbered from 1 in the order they are added, headings and separators
 * included, and every per-item call takes that number. Showing a menu goes through a prompter:
 * init resets the scripted prompter, each test scripts what the popup returns, and cleanup fails
 * the test if a scripted step was left unused. One test installs its own prompter and puts the
 * previous one back before checking.
 */
#include "tests/support/TestMain.h"
#include "widgets/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

class TestPopupMenu : public QObject
{
    Q_OBJECT

private:
    // Menus from make() take this widget as owner; as a member it lives as long as the test
    // object, longer than any menu a test creates.
    QWidget owner;

    /// A menu like the catalogue's: heading, items, separators, accelerator labels.
    void fill(PopupMenu& m)
    {
        // Clearing first lets fill run on a menu that already has items and still yields numbers 1
        // to 5: heading 1, edit 2, separator 3, delete 4, refresh 5.
        m.ClearMenuItems();
        m.AddMenuItem(QStringLiteral("-Naslov"));
        // The tab splits the caption from its shown accelerator, which the shortcut test below
        // matches; 0 picks the first icon set by make.
        m.AddMenuItem(QStringLiteral("Promeni...\tF2"), 0, QStringLiteral("edit"));
        m.AddMenuItem(QStringLiteral("-"));
        m.AddMenuItem(QStringLiteral("Izbrisi\tDel"), 1, QStringLiteral("delete"));
        // Image index -1 gives no icon, as the built menu's last action shows.
        m.AddMenuItem(QStringLiteral("Azuriraj"), -1, QStringLiteral("refresh"));
    }

    std::unique_ptr<PopupMenu> make()
    {
        auto m = std::make_unique<PopupMenu>();
        m->SetMenuOwner(&owner);
        QPixmap pm(16, 16);
        pm.fill(Qt::red);
        // Two icons, so image indexes 0 and 1 used by fill both exist.
        m->SetMenuImages({QIcon(pm), QIcon(pm)});
        fill(*m);
        return m;
    }

private slots:
    void init() { ScriptedPrompter::current().reset(); }

    void cleanup()
    {
        auto& p = ScriptedPrompter::current();
        // Fails with the unused expectations when a test scripted a popup it never showed.
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    void itemsAreNumberedFromOneWithTheirKeys()
    {
        PopupMenu m;
        // A heading takes number 1 like any other item; AddMenuItem returns the new number.
        QCOMPARE(m.AddMenuItem(QStringLiteral("-Naslov")), 1);
        QCOMPARE(m.AddMenuItem(QStringLiteral("Prvi"), -1, QStringLiteral("a")), 2);
        QCOMPARE(m.AddMenuItem(QStringLiteral("-")), 3);
        QCOMPARE(m.AddMenuItem(QStringLiteral("Drugi"), -1, QStringLiteral("b")), 4);
        QCOMPARE(m.menuItemCount(), 4);
        QCOMPARE(m.FindMenuItem(QStringLiteral("a")), 2);
        QCOMPARE(m.FindMenuItem(QStringLiteral("b")), 4);
        // 0 means no item has the key, which is why numbering starts at 1.
        QCOMPARE(m.FindMenuItem(QStringLiteral("nema")), 0);
        QCOMPARE(m.MenuItemKey(4), QStringLiteral("b"));
        QCOMPARE(m.MenuItemKey(1), QString());
        QVERIFY(m.isHeading(1));
        QVERIFY(m.isSeparator(3));
        QVERIFY(!m.isHeading(2) && !m.isSeparator(2));

        m.ClearMenuItems();
        QCOMPARE(m.menuItemCount(), 0);
        // After ClearMenuItems numbering starts again at 1.
        QCOMPARE(m.AddMenuItem(QStringLiteral("Novi"), -1, QStringLiteral("n")), 1);
    }

    void callsOnMissingItemsFail_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
        // make() builds five items, so 6 is the first number past the end.
        QTest::newRow("past the end") << 6;
    }

    void callsOnMissingItemsFail()
    {
        QFETCH(int, number);
        auto m = make();
        QVERIFY_THROWS_EXCEPTION(PopupMenuError, m->MenuItemKey(number));
        QVERIFY_THROWS_EXCEPTION(PopupMenuError, m->SetMenuItemEnabled(number, false));
        QVERIFY_THROWS_EXCEPTION(PopupMenuError,
                                 m->SetMenuItemCaption(number, QStringLiteral("x")));
        // The throw is already checked above; this catch reads the error's number and its text,
        // which must name the bad item number.
        try {
            m->MenuItemKey(number);
        } catch (const PopupMenuError& e) {
            QCOMPARE(e.number(), 9);
            QVERIFY(e.description().contains(QString::number(number)));
        }
    }

    void storedMenusComeBackAsStored()
    {
        PopupMenu m;
        m.AddMenuItem(QStringLiteral("-Grupe"));
        m.AddMenuItem(QStringLiteral("Nova"), -1, QStringLiteral("new"));
        // StoreMenu saves the current list under a name and leaves the current list in place until
        // it is cleared.
        m.StoreMenu(QStringLiteral("groups"));
        m.ClearMenuItems();
        m.AddMenuItem(QStringLiteral("-Proizvodi"));
        m.AddMenuItem(QStringLiteral("Stampaj"), -1, QStringLiteral("print"));
        m.AddMenuItem(QStringLiteral("Osvezi"), -1, QStringLiteral("refresh"));
        m.StoreMenu(QStringLiteral("products"));

        // RestoreMenu replaces the current list, so the products keys are no longer found.
        m.RestoreMenu(QStringLiteral("groups"));
        QCOMPARE(m.menuItemCount(), 2);
        QCOMPARE(m.FindMenuItem(QStringLiteral("print")), 0);
        // Changes to the current list do not reach the stored one.
        m.SetMenuItemCaption(1, QStringLiteral("-Proizvodjaci"));
        m.SetMenuItemEnabled(2, false);
        QCOMPARE(m.menuItemCaption(1), QStringLiteral("-Proizvodjaci"));
        QVERIFY(!m.menuItemEnabled(2));

        m.RestoreMenu(QStringLiteral("products"));
        QCOMPARE(m.menuItemCount(), 3);
        QCOMPARE(m.FindMenuItem(QStringLiteral("refresh")), 3);
        // Restoring again gives the stored caption and enabled state, not the edited ones.
        m.RestoreMenu(QStringLiteral("groups"));
        QCOMPARE(m.menuItemCaption(1), QStringLiteral("-Grupe"));
        QVERIFY(m.menuItemEnabled(2));

        // An unknown name throws PopupMenuError.
        QVERIFY_THROWS_EXCEPTION(PopupMenuError, m.RestoreMenu(QStringLiteral("never stored")));
    }

    void theMenuShowsHeadingSeparatorsIconsAndEnabledState()
    {
        auto m = make();
        m->SetMenuItemEnabled(m->FindMenuItem(QStringLiteral("delete")), false);
        // The test owns the built QMenu and deletes it through unique_ptr.
        std::unique_ptr<QMenu> menu(m->buildMenu());
        const QList<QAction*> actions = menu->actions();
        // One action per item, heading and separator included, so action i carries item number i+1
        // in its data.
        QCOMPARE(actions.size(), 5);
        // Heading: a section with the text after the "-".
        QVERIFY(actions.at(0)->isSeparator());
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Naslov"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Promeni...\tF2"));
        QVERIFY(!actions.at(1)->icon().isNull());
        QVERIFY(actions.at(2)->isSeparator());
        // A plain separator has no text, which tells it from a heading section.
        QVERIFY(actions.at(2)->text().isEmpty());
        // Item 4, delete, was disabled above.
        QVERIFY(!actions.at(3)->isEnabled());
        // Refresh was added with image -1.
        QVERIFY(actions.at(4)->icon().isNull());
        for (int i = 0; i < actions.size(); ++i)
            QCOMPARE(actions.at(i)->data().toInt(), i + 1);
        // Each action's object name is its item's key.
        QCOMPARE(actions.at(4)->objectName(), QStringLiteral("refresh"));
    }

    // Only a leading "-" item is a heading; a later "-5 %" stays an ordinary action with its full
    // text.
    void aDashTextAfterTheFirstItemIsAnOrdinaryItem()
    {
        PopupMenu m;
        m.AddMenuItem(QStringLiteral("Prvi"), -1, QStringLiteral("a"));
        m.AddMenuItem(QStringLiteral("-5 %"), -1, QStringLiteral("b"));
        QVERIFY(!m.isHeading(2));
        std::unique_ptr<QMenu> menu(m.buildMenu());
        QVERIFY(!menu->actions().at(1)->isSeparator());
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("-5 %"));
    }

    void choosingAnItemRaisesClickWithItsNumber()
    {
        auto& p = ScriptedPrompter::current();
        auto m = make();
        // The stored name becomes the text the prompter records for the shown menu.
        m->StoreMenu(QStringLiteral("mnu"));
        m->SetMenuItemEnabled(4, false);
        QSignalSpy clicks(m.get(), &PopupMenu::Click);

        // Scripts the popup to pick the action keyed refresh; ShowMenuAt returns its number 5 and
        // raises Click once with it.
        p.expectPopup(QStringLiteral("refresh"));
        QCOMPARE(m->ShowMenuAt(QPoint(10, 10)), 5);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 5);
        QCOMPARE(m->MenuItemKey(clicks.at(0).at(0).toInt()), QStringLiteral("refresh"));
        // The shown menu offered only its enabled items; it carries the menu's key.
        QCOMPARE(p.last().text, QStringLiteral("mnu"));
        QCOMPARE(p.last().actions,
                 QStringList({QStringLiteral("Promeni...\tF2"), QStringLiteral("Azuriraj")}));

        // A dismissed popup returns 0 and raises no further Click.
        p.expectPopupDismissed();
        QCOMPARE(m->ShowMenuAt(QPoint(10, 10)), 0);
        QCOMPARE(clicks.size(), 1);
    }

    // A key pressed in the owner runs the enabled item that shows it, with exactly
    // its modifiers; a disabled item, or a key no item shows, does nothing.
    void aShownKeyClicksItsItem_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("item"); // 0: none runs
        // Item numbers refer to make()'s five items plus 6, Shift+Del, and 7, Ctrl+P, added in the
        // test.
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << 2;
        QTest::newRow("Del") << int(Qt::Key_Delete) << 0 << 4;
        // The keypad modifier is ignored: keypad Del still runs item 4.
        QTest::newRow("Del from the keypad") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << 4;
        // Shift+Del runs item 6, not item 4 that shows plain Del.
        QTest::newRow("Shift+Del") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 6;
        // Ctrl+P is shown by item 7, which the test disables.
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Qt::ControlModifier) << 0;
        QTest::newRow("P") << int(Qt::Key_P) << 0 << 0;
        // Item 2 shows F2 without Shift, so nothing runs.
        QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier) << 0;
    }
    void aShownKeyClicksItsItem()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, item);
        auto m = make();
        m->AddMenuItem(QStringLiteral("Izbrisi Sve\tShift+Del"), -1, QStringLiteral("delall"));
        m->AddMenuItem(QStringLiteral("Stampaj...\tCtrl+P"), -1, QStringLiteral("print"));
        // Item 7 is the Ctrl+P item.
        m->SetMenuItemEnabled(7, false);
        const QKeyCombination pressed{Qt::KeyboardModifiers(modifiers), Qt::Key(key)};
        QSignalSpy clicks(m.get(), &PopupMenu::Click);
        // ClickByShortcut returns whether an item ran, and Click carries that item's number.
        QCOMPARE(m->ClickByShortcut(pressed), item != 0);
        QCOMPARE(clicks.size(), item != 0 ? 1 : 0);
        if (item)
            QCOMPARE(clicks.at(0).at(0).toInt(), item);
        // FindMenuItemByShortcut still finds the disabled item; only ClickByShortcut skips it.
        if (key == Qt::Key_P && modifiers)
            QCOMPARE(m->FindMenuItemByShortcut(pressed), 7); // shown, but disabled
    }

    void pointingAtAnItemRaisesItemHighlight()
    {
        // A prompter that moves the pointer over the second action before dismissing.
        struct Hovering : ScriptedPrompter
        {
            QAction* popupMenu(QMenu* menu, const QPoint&) override
            {
                // Action 1 is item 2, the first after the heading.
                menu->setActiveAction(menu->actions().at(1));
                // Returning no action dismisses the menu, so ShowMenuAt yields 0.
                return nullptr;
            }
        } hovering;
        // install returns the prompter it replaces.
        Prompter* previous = Prompter::install(&hovering);
        auto m = make();
        QSignalSpy highlights(m.get(), &PopupMenu::ItemHighlight);
        QSignalSpy clicks(m.get(), &PopupMenu::Click);
        const int chosen = m->ShowMenuAt(QPoint(0, 0));
        // Put back before any QCOMPARE, which returns early on failure, so the local prompter is
        // never left installed after this function ends.
        Prompter::install(previous);
        QCOMPARE(chosen, 0);
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(highlights.size(), 1);
        // ItemHighlight carries the item number, then two flags expected true and false here.
        QCOMPARE(highlights.at(0).at(0).toInt(), 2);
        QCOMPARE(highlights.at(0).at(1).toBool(), true);
        QCOMPARE(highlights.at(0).at(2).toBool(), false);
    }
};

DORVANEL_TEST_MAIN(TestPopupMenu)
#include "tst_popupmenu.moc"
