/*
 * Drives the unit-of-measure editor frmJM through its widgets and checks both the screen and the
 * JM table after each action. Each test starts from a fresh database seeded with six units and
 * fixed settings, so rows in key order match the units list. A second connection stands in for
 * another workstation, both to change the table behind the open editor and to read back what was
 * stored. Every message box, input box, popup menu or modal dialog goes through the scripted
 * prompter. Its answers must be queued before the click or key that raises them, and cleanup
 * checks that each one was used.
 */
#include "catalogue/frmJM.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"
#include "widgets/PopupMenu.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

using Kind = ScriptedPrompter::Kind;

namespace {

// Settings group holding this editor's sort flag, sort direction and window place.
const QString Section = QStringLiteral("frmJM");

/// The editor on screen with its controls.
struct Editor
{
    // Owns the window; the widget pointers below belong to it and are only valid while it lives.
    std::unique_ptr<frmJM> w;
    QLineEdit* text = nullptr;
    QListWidget* list = nullptr;
    // Buttons Command1_0 to Command1_5 in order: Dodaj, Promeni, Izbrisi, Izbrisi Sve, then the
    // reload button and Kraj, which the tests use as index 4 and 5.
    QPushButton* b[6] = {};

    // Row texts in display order, which differs from key order once the list is sorted.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Empty string when nothing is selected, so a test can compare it with an empty click target.
    QString selected() const
    {
        const auto items = list->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
    void select(const QString& name) const
    {
        // Exact, case-sensitive match: "KG" would not find "kg".
        const auto found = list->findItems(name, Qt::MatchExactly);
        // The name must already be on screen; a failure here fails the running test.
        QVERIFY(!found.isEmpty());
        list->setCurrentItem(found.first());
    }
    /// Enabled state of Dodaj, Promeni, Izbrisi, Izbrisi Sve as "1010".
    QString buttons() const
    {
        QString s;
        for (int i = 0; i < 4; ++i)
            s += b[i]->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    void rightClick(const QString& name) const
    {
        // Below the last row when no name is given.
        QPoint at(5, list->viewport()->height() - 5);
        if (!name.isEmpty())
            at = list->visualItemRect(list->findItems(name, Qt::MatchExactly).first()).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    }
};

} // namespace

class TestFrmJM : public QObject
{
    Q_OBJECT

private:
    // Path of the database created by init for the current test; stored() and otherWorkstation()
    // open it separately from the editor.
    QString dbPath;
    // Seeded in this order, so key order equals this list: index 2 is "kg" and index 4 is "m2",
    // which several tests rely on.
    const QStringList units = {QStringLiteral("Kom."), QStringLiteral("m"),  QStringLiteral("kg"),
                               QStringLiteral("šaka"), QStringLiteral("m2"), QStringLiteral("Čas")};

    // Shared prompter that answers the editor's prompts from queued expectations; init resets it
    // before every test.
    ScriptedPrompter& prompter() { return ScriptedPrompter::current(); }

    // The window is shown before its children are looked up, so the lookups see the finished form.
    Editor open()
    {
        Editor e;
        e.w = std::make_unique<frmJM>();
        e.w->show();
        e.text = TestWidgets::child<QLineEdit>(e.w.get(), QStringLiteral("Text1"));
        e.list = TestWidgets::child<QListWidget>(e.w.get(), QStringLiteral("List1"));
        for (int i = 0; i < 6; ++i)
            e.b[i] =
                TestWidgets::child<QPushButton>(e.w.get(), QStringLiteral("Command1_%1").arg(i));
        return e;
    }

    /// The names in the table, in key order.
    QStringList stored()
    {
        TestDatabase::OtherConnection other(dbPath, TestDatabase::password());
        const QString all = other.scalar(QStringLiteral(
            "SELECT group_concat(Naziv, '|') FROM (SELECT Naziv FROM JM ORDER BY AID)"));
        // With no rows the query yields an empty string; splitting that would give one blank
        // entry, so an empty list is returned instead. A name holding '|' would be split in two.
        return all.isEmpty() ? QStringList() : all.split(QLatin1Char('|'));
    }

    // Runs SQL outside the editor, as another user would; the open editor does not see the change
    // until it reloads or queries the table.
    void otherWorkstation(const QString& sql)
    {
        TestDatabase::OtherConnection other(dbPath, TestDatabase::password());
        QVERIFY2(other.exec(sql), qPrintable(other.error()));
    }

    void addByTyping(Editor& e, const QString& name)
    {
        // setText fires the change that enables Dodaj; for a blank or refused text the click then
        // does nothing or reports an error.
        e.text->setText(name);
        QTest::mouseClick(e.b[0], Qt::LeftButton);
    }

private slots:
    void init()
    {
        // Settings are written before any editor opens, because the editor reads them when it is
        // built.
        prompter().reset();
        // Delete prompts are on by default; tests that need otherwise set this before opening the
        // editor.
        AskBeforeDelete = true;
        dbPath = TestDatabase::createEmpty();
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), dbPath);
        SettingsStore::write(Section, QStringLiteral("WindowData"), QStringLiteral("500;500"));
        SettingsStore::write(Section, QStringLiteral("Sorted"), QStringLiteral("0"));
        SettingsStore::write(Section, QStringLiteral("SortedHow"), QStringLiteral("ASC"));
        // Builds "('Kom.'), ('m'), ('kg'), ..." for a single multi-row insert.
        QString values;
        for (const QString& u : units)
            values += (values.isEmpty() ? QString() : QStringLiteral(", ")) +
                      QStringLiteral("('%1')").arg(u);
        // Clearing first keeps the table to exactly the six units, inserted in list order so their
        // keys follow that order.
        otherWorkstation(QStringLiteral("DELETE FROM JM; INSERT INTO JM (Naziv) VALUES ") + values);
    }

    void cleanup()
    {
        // Fails when a queued answer was never asked for, so a missing prompt is caught as well as
        // a wrong one.
        QVERIFY2(prompter().done(), qPrintable(prompter().pending()));
        QVERIFY2(prompter().failures().isEmpty(), qPrintable(prompter().failures().join(u'\n')));
    }

    // Sorted accepts "0", "False", "True" and "1"; any direction other than ASC is treated as
    // descending, and the tooltip appears only when sorted.
    void loadsTheOrderFromTheSettings_data()
    {
        QTest::addColumn<QString>("sorted");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("tooltip");
        // Unsorted rows come out in key order, which is the seeding order.
        const QStringList tableOrder = units;
        // Serbian letters sort right after their base letter.
        const QStringList asc = {QStringLiteral("Čas"),  QStringLiteral("kg"),
                                 QStringLiteral("Kom."), QStringLiteral("m"),
                                 QStringLiteral("m2"),   QStringLiteral("šaka")};
        // Descending is the exact reverse of the ascending order.
        QStringList desc = asc;
        std::reverse(desc.begin(), desc.end());
        QTest::newRow("unsorted") << "0"
                                  << "ASC" << tableOrder << false;
        QTest::newRow("unsorted, written form") << "False"
                                                << "DESC" << tableOrder << false;
        QTest::newRow("ascending") << "True"
                                   << "ASC" << asc << true;
        QTest::newRow("descending") << "1"
                                    << "DESC" << desc << true;
        QTest::newRow("unknown direction is descending") << "True"
                                                         << "xyz" << desc << true;
    }

    void loadsTheOrderFromTheSettings()
    {
        QFETCH(QString, sorted);
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        QFETCH(bool, tooltip);
        SettingsStore::write(Section, QStringLiteral("Sorted"), sorted);
        SettingsStore::write(Section, QStringLiteral("SortedHow"), how);
        Editor e = open();
        QCOMPARE(e.rows(), expected);
        QCOMPARE(e.list->toolTip().isEmpty(), !tooltip);
        // Nothing typed, nothing selected, rows present.
        QCOMPARE(e.buttons(), QStringLiteral("0001"));
        // Reload and Kraj do not depend on the text or the selection.
        QVERIFY(e.b[4]->isEnabled() && e.b[5]->isEnabled());
        // The typed name is limited to 25 characters by the line edit itself.
        QCOMPARE(e.text->maxLength(), 25);
        // The rows carry their keys: renaming one changes that very record.
        e.select(QStringLiteral("m2"));
        prompter().expectInput(QStringLiteral("m²"));
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        // In the sorted cases "m2" is not at row 4 on screen, yet stored index 4 changes, so the
        // update found the record by its key and not by its display position.
        QStringList after = units;
        after[4] = QStringLiteral("m²");
        QCOMPARE(stored(), after);
    }

    void addsAUnitAtTheEndOfTheList()
    {
        // Sorted ascending, to show that a new row is not sorted in until a reload.
        SettingsStore::write(Section, QStringLiteral("Sorted"), QStringLiteral("True"));
        Editor e = open();
        QCOMPARE(e.buttons(), QStringLiteral("0001"));
        // Blanks alone do not enable Dodaj; the text is trimmed before the check.
        e.text->setText(QStringLiteral("   "));
        QCOMPARE(e.buttons(), QStringLiteral("0001"));
        e.text->setText(QStringLiteral("  Paket  "));
        QCOMPARE(e.buttons(), QStringLiteral("1001"));
        QTest::mouseClick(e.b[0], Qt::LeftButton);

        // Stored trimmed, without the surrounding blanks.
        QCOMPARE(stored().last(), QStringLiteral("Paket"));
        // Appended and selected even though the list is sorted; a reload sorts it in.
        QCOMPARE(e.rows().last(), QStringLiteral("Paket"));
        QCOMPARE(e.selected(), QStringLiteral("Paket"));
        QCOMPARE(e.text->text(), QString());
        // The box is cleared, disabling Dodaj, while the new row is selected.
        QCOMPARE(e.buttons(), QStringLiteral("0111"));
        // The new row carries the new record's key.
        prompter().expectInput(QStringLiteral("Paketi"));
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        QCOMPARE(stored().last(), QStringLiteral("Paketi"));
        // After the reload the ascending order is Čas, kg, Kom., m, m2, Paketi, šaka, so "Paketi"
        // lands at index 5 and stays selected.
        QTest::mouseClick(e.b[4], Qt::LeftButton);
        QCOMPARE(e.rows().indexOf(QStringLiteral("Paketi")), 5);
        QCOMPARE(e.selected(), QStringLiteral("Paketi"));

        // Enter presses "Dodaj" while it is enabled.
        e.text->setFocus();
        QTest::keyClicks(e.text, QStringLiteral("Sat"));
        QTest::keyClick(e.text, Qt::Key_Return);
        QCOMPARE(stored().last(), QStringLiteral("Sat"));
        // The box was cleared by the first Return, so Dodaj is disabled and this Return adds
        // nothing; the count grows only by "Paketi" and "Sat".
        QTest::keyClick(e.text, Qt::Key_Return);
        QCOMPARE(stored().size(), units.size() + 2);

        // At most 25 characters are typed.
        QTest::keyClicks(e.text, QString(26, QLatin1Char('x')));
        QCOMPARE(e.text->text(), QString(25, QLatin1Char('x')));
    }

    void refusesANameThatExistsInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("same") << "kg";
        QTest::newRow("capitals") << "KG";
        QTest::newRow("blanks around") << " m ";
        QTest::newRow("Serbian capitals") << "ŠAKA";
        QTest::newRow("Serbian small") << "čas";
        QTest::newRow("added elsewhere since the list was read") << "Rolna";
    }

    void refusesANameThatExistsInAnyLetterCase()
    {
        QFETCH(QString, name);
        Editor e = open();
        // Inserted after the editor read the table, so the duplicate check must query the database
        // rather than the list.
        otherWorkstation(QStringLiteral("INSERT INTO JM (Naziv) VALUES ('rolna')"));
        const QStringList before = stored();
        const QStringList rowsBefore = e.rows();

        prompter().expectMessage(MsgResult::Ok,
                                 QStringLiteral("Naziv vec postoji u bazi podataka."));
        addByTyping(e, name);
        // Refusals use the exclamation icon under the application title.
        QCOMPARE(prompter().last().icon, MsgIcon::Exclamation);
        QCOMPARE(prompter().last().title, QStringLiteral("Dorvanel"));
        QCOMPARE(stored(), before);
        QCOMPARE(e.rows(), rowsBefore);

        // A rename to such a name is refused the same way.
        e.select(QStringLiteral("Kom."));
        // The input box answers first, then the refusal message, in the order the editor raises
        // them.
        prompter().expectInput(name);
        prompter().expectMessage(MsgResult::Ok,
                                 QStringLiteral("Naziv vec postoji u bazi podataka."));
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        QCOMPARE(stored(), before);
        // A refused rename leaves the selection where it was.
        QCOMPARE(e.selected(), QStringLiteral("Kom."));
    }

    void renamesTheSelectedUnit()
    {
        Editor e = open();
        QCOMPARE(e.buttons(), QStringLiteral("0001"));
        // Without a selection nothing is asked.
        QTest::mouseClick(e.b[1], Qt::LeftButton);

        e.select(QStringLiteral("kg"));
        QCOMPARE(e.buttons(), QStringLiteral("0111"));
        prompter().expectInput(QStringLiteral("  Kilogram "));
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        // The last recorded input exchange holds the prompt, title and default text the editor
        // passed.
        const auto in = prompter().exchanges(Kind::Input).last();
        QCOMPARE(in.text, QStringLiteral("Promenite naziv jedinice mere:"));
        QCOMPARE(in.title, QStringLiteral("Jedinica mere"));
        QCOMPARE(in.defaultText, QStringLiteral("kg"));
        // Unsorted, so the renamed row stays at index 2 both on screen and in the table.
        QCOMPARE(e.rows().at(2), QStringLiteral("Kilogram"));
        QCOMPARE(stored().at(2), QStringLiteral("Kilogram"));

        // Its own name counts as taken.
        prompter().expectInput(QStringLiteral("KILOGRAM"));
        prompter().expectMessage(MsgResult::Ok, QStringLiteral("Naziv vec postoji"));
        QTest::mouseClick(e.b[1], Qt::LeftButton);

        // Cancel (and a blank answer) changes nothing.
        prompter().expectInput(QString());
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        prompter().expectInput(QStringLiteral("   "));
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        QCOMPARE(stored().at(2), QStringLiteral("Kilogram"));
        QCOMPARE(e.rows().at(2), QStringLiteral("Kilogram"));

        // The input box has no length limit of its own; the longer name is stored.
        const QString longName = QString(40, QLatin1Char('d'));
        prompter().expectInput(longName);
        QTest::mouseClick(e.b[1], Qt::LeftButton);
        QCOMPARE(stored().at(2), longName);
    }

    void reportsAUnitRemovedByAnotherWorkstation_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename") << 1 << "koju pokusavate da promenite nije pronadjena";
        QTest::newRow("delete") << 2 << "koju pokusavate da izbrisete nije pronadjena";
    }

    void reportsAUnitRemovedByAnotherWorkstation()
    {
        QFETCH(int, button);
        QFETCH(QString, message);
        Editor e = open();
        e.select(QStringLiteral("m"));
        // Removed behind the editor's back, so the on-screen row still points to a key that no
        // longer exists.
        otherWorkstation(QStringLiteral("DELETE FROM JM WHERE Naziv = 'm'"));
        // Rename first asks for the new name; delete first asks for confirmation, since init turns
        // confirmation on.
        if (button == 1)
            prompter().expectInput(QStringLiteral("metar"));
        else
            prompter().expectMessage(MsgResult::Yes, QStringLiteral("jedinicu mere"));
        prompter().expectMessage(MsgResult::Ok, message);
        QTest::mouseClick(e.b[button], Qt::LeftButton);
        QVERIFY(prompter().last().text.endsWith(
            QStringLiteral("Moguce je da je neko od korisnika vec obrisao. Azurirajte podatke i "
                           "pokusajte ponovo.")));
        // The update matched no row, so no record was renamed.
        QVERIFY(!stored().contains(QStringLiteral("metar")));
        // A reload shows the table as it is now.
        QTest::mouseClick(e.b[4], Qt::LeftButton);
        QVERIFY(!e.rows().contains(QStringLiteral("m")));
    }

    void deletesOneUnit_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("asked, yes") << true << int(MsgResult::Yes) << true;
        QTest::newRow("asked, no") << true << int(MsgResult::No) << false;
        QTest::newRow("not asked") << false << -1 << true;
    }

    void deletesOneUnit()
    {
        QFETCH(bool, ask);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        AskBeforeDelete = ask;
        Editor e = open();
        e.select(QStringLiteral("kg"));
        if (ask)
            prompter().expectMessage(MsgResult(answer),
                                     QStringLiteral("Upravo se spremate da izbrisete jedinicu "
                                                    "mere iz baze podataka. Nastavljate li?"));
        QTest::mouseClick(e.b[2], Qt::LeftButton);
        if (ask) {
            QCOMPARE(prompter().last().buttons, MsgButtons::YesNo);
            QCOMPARE(prompter().last().icon, MsgIcon::Exclamation);
        }
        QCOMPARE(stored().contains(QStringLiteral("kg")), !deleted);
        QCOMPARE(e.rows().contains(QStringLiteral("kg")), !deleted);
        // After a deletion the test expects "Kom.", the first row, to be selected; after a refusal
        // "kg" stays selected.
        QCOMPARE(e.selected(), deleted ? QStringLiteral("Kom.") : QStringLiteral("kg"));
        QCOMPARE(stored().size(), units.size() - (deleted ? 1 : 0));
    }

    void deletingTheLastUnitLeavesAnEmptyList()
    {
        AskBeforeDelete = false;
        // Leaves a single row, so deleting it empties the list.
        otherWorkstation(QStringLiteral("DELETE FROM JM WHERE Naziv <> 'm'"));
        Editor e = open();
        e.select(QStringLiteral("m"));
        QTest::mouseClick(e.b[2], Qt::LeftButton);
        QCOMPARE(e.list->count(), 0);
        // With no rows even Izbrisi Sve is disabled.
        QCOMPARE(e.buttons(), QStringLiteral("0000"));
        QVERIFY(stored().isEmpty());
        // Nothing to delete: no question, no change.
        AskBeforeDelete = true;
        // Prompts are on again but none is queued, so Izbrisi Sve must not ask anything on an
        // empty list.
        QTest::mouseClick(e.b[3], Qt::LeftButton);
    }

    void deletesAllUnits_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("asked, yes") << true << int(MsgResult::Yes) << true;
        QTest::newRow("asked, no") << true << int(MsgResult::No) << false;
        QTest::newRow("not asked") << false << -1 << true;
    }

    void deletesAllUnits()
    {
        QFETCH(bool, ask);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        AskBeforeDelete = ask;
        Editor e = open();
        if (ask)
            prompter().expectMessage(MsgResult(answer),
                                     QStringLiteral("Upravo se spremate da izbrisete sve "
                                                    "jedinice mere iz baze podataka."));
        QTest::mouseClick(e.b[3], Qt::LeftButton);
        QCOMPARE(stored().isEmpty(), deleted);
        QCOMPARE(e.list->count() == 0, deleted);
        // When the answer is No, the list and buttons stay as opened: no selection, only Izbrisi
        // Sve enabled.
        QCOMPARE(e.buttons(), deleted ? QStringLiteral("0000") : QStringLiteral("0001"));
        if (deleted) {
            // The editor goes on working on the emptied table.
            addByTyping(e, QStringLiteral("Kom."));
            QCOMPARE(stored(), QStringList{QStringLiteral("Kom.")});
            QCOMPARE(e.rows(), QStringList{QStringLiteral("Kom.")});
        }
    }

    void aRefusedChangeIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("add") << "BEFORE INSERT" << 0
                             << "Neocekivana greska prilikom dodavanja jedinice mere u bazu "
                                "podataka:";
        QTest::newRow("rename") << "BEFORE UPDATE" << 1
                                << "Neocekivana greska prilikom promene jedinice mere u bazi "
                                   "podataka:";
        QTest::newRow("delete") << "BEFORE DELETE" << 2
                                << "Neocekivana greska prilikom brisanja jedinice mere u bazi "
                                   "podataka:";
        // Fails on a row in the middle: the rows before it must come back as well.
        QTest::newRow("delete all") << "BEFORE DELETE" << 3
                                    << "Neocekivana greska prilikom brisanja svih jedinica mera "
                                       "iz baze podataka:";
    }

    void aRefusedChangeIsReportedAndChangesNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(int, button);
        QFETCH(QString, message);
        // No confirmation, so the only prompt left is the error report.
        AskBeforeDelete = false;
        Editor e = open();
        // For the add case the trigger fires on every insert; for the others only when the "šaka"
        // row is changed or removed.
        otherWorkstation(QStringLiteral("CREATE TRIGGER refuse %1 ON JM WHEN %2 BEGIN SELECT "
                                        "RAISE(ABORT, 'jedinica je zakljucana'); END")
                             .arg(trigger, button == 0 ? QStringLiteral("1")
                                                       : QStringLiteral("old.Naziv = 'šaka'")));
        const QStringList before = stored();
        const QStringList rowsBefore = e.rows();
        // Selected only for rename and delete; the add case ignores the selection and uses the
        // text.
        e.select(QStringLiteral("šaka"));
        if (button == 0)
            e.text->setText(QStringLiteral("Rolna"));
        if (button == 1)
            prompter().expectInput(QStringLiteral("Pregršt"));
        prompter().expectMessage(MsgResult::Ok, message);
        QTest::mouseClick(e.b[button], Qt::LeftButton);
        QVERIFY2(prompter().last().text.contains(QStringLiteral("jedinica je zakljucana")),
                 qPrintable(prompter().last().text));
        // The error text carries a bracketed error number followed by a space.
        QVERIFY(prompter().last().text.contains(QRegularExpression(QStringLiteral("\\[\\d+\\] "))));
        QCOMPARE(prompter().last().icon, MsgIcon::Exclamation);
        // Everything done before the failure is rolled back, so the table and the screen match
        // their state before the click.
        QCOMPARE(stored(), before);
        QCOMPARE(e.rows(), rowsBefore);
    }

    void sortsAndKeepsTheSelectedName()
    {
        Editor e = open();
        e.select(QStringLiteral("m"));
        // Unsorted on opening, so no tooltip.
        QVERIFY(e.list->toolTip().isEmpty());

        // The popup answer names the menu command to pick; the right-click then opens the menu and
        // runs it.
        prompter().expectPopup(QStringLiteral("desc"));
        e.rightClick(QStringLiteral("m"));
        // Descending order: the reverse of Čas, kg, Kom., m, m2, šaka.
        QCOMPARE(e.rows(), QStringList({QStringLiteral("šaka"), QStringLiteral("m2"),
                                        QStringLiteral("m"), QStringLiteral("Kom."),
                                        QStringLiteral("kg"), QStringLiteral("Čas")}));
        // The first row that begins with the old name, in the new order.
        QCOMPARE(e.selected(), QStringLiteral("m2"));
        QCOMPARE(e.list->toolTip(),
                 QStringLiteral("Lista jedinica mera je sortirana po opadajucim nazivima."));

        prompter().expectPopup(QStringLiteral("asc"));
        e.rightClick(QStringLiteral("Kom."));
        QCOMPARE(e.rows().first(), QStringLiteral("Čas"));
        QCOMPARE(e.selected(), QStringLiteral("Kom."));
        QCOMPARE(e.list->toolTip(),
                 QStringLiteral("Lista jedinica mera je sortirana po rastucim nazivima."));

        // F8 on the list drops the order, F5 reloads keeping it.
        e.list->setFocus();
        // Unsorting restores key order and keeps the selected name.
        QTest::keyClick(e.list, Qt::Key_F8);
        QCOMPARE(e.rows(), units);
        QVERIFY(e.list->toolTip().isEmpty());
        QCOMPARE(e.selected(), QStringLiteral("Kom."));
        otherWorkstation(QStringLiteral("INSERT INTO JM (Naziv) VALUES ('Ar')"));
        // F5 keeps the current unsorted order, so the newly inserted row comes last.
        QTest::keyClick(e.list, Qt::Key_F5);
        QCOMPARE(e.rows().last(), QStringLiteral("Ar"));
        QCOMPARE(e.selected(), QStringLiteral("Kom."));

        // Closing writes the sort state; after F8 the flag is saved as "False" with direction
        // "ASC".
        e.w->close();
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("Sorted")), QStringLiteral("False"));
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("SortedHow")), QStringLiteral("ASC"));
    }

    void savesTheSortStateAndPlace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sorted");
        QTest::addColumn<QString>("how");
        QTest::newRow("ascending") << "asc"
                                   << "True"
                                   << "ASC";
        QTest::newRow("descending") << "desc"
                                    << "True"
                                    << "DESC";
        QTest::newRow("unsorted") << ""
                                  << "False"
                                  << "ASC";
    }

    void savesTheSortStateAndPlace()
    {
        QFETCH(QString, action);
        QFETCH(QString, sorted);
        QFETCH(QString, how);
        {
            Editor e = open();
            // The stored 500;500 is divided by 15 per pixel on opening: 500 / 15 is 33 after
            // dropping the fraction.
            QCOMPARE(e.w->geometry().topLeft(), QPoint(33, 33));
            if (!action.isEmpty()) {
                prompter().expectPopup(action);
                // Clicked below the rows, so the sort commands are used without a selected row.
                e.rightClick(QString());
            }
            // Esc acts as "Kraj".
            QTest::keyClick(e.w.get(), Qt::Key_Escape);
            QVERIFY(!e.w->isVisible());
        }
        // Written on closing in the forms "True"/"False" and "ASC"/"DESC", whatever form was read.
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("Sorted")), sorted);
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("SortedHow")), how);
        // An unmoved window keeps its stored place exactly.
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("WindowData")),
                 QStringLiteral("500;500"));

        // Opened again: the same order, and a moved window stores where it went.
        Editor again = open();
        // A saved sort comes back on reopening, shown by the tooltip.
        QCOMPARE(again.list->toolTip().isEmpty(), action.isEmpty());
        // Moving the window is what makes it store a new place on closing.
        again.w->setGeometry(QRect(QPoint(100, 61), again.w->size()));
        QTest::mouseClick(again.b[5], Qt::LeftButton);
        QVERIFY(!again.w->isVisible());
        // Destroying the window after Kraj; the place is read back only after that.
        again.w.reset();
        // The new top-left multiplied by 15: 100 becomes 1500 and 61 becomes 915.
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("WindowData")),
                 QStringLiteral("1500;915"));
    }

    void theContextMenuFollowsTheState_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("sorted");
        QTest::addColumn<QStringList>("enabled");
        const QString edit = QStringLiteral("Promeni...\tF2");
        const QString del = QStringLiteral("Izbrisi\tDel");
        const QString delAll = QStringLiteral("Izbrisi Sve\tShift+Del");
        const QString asc = QStringLiteral("Sortiraj Rastuce");
        const QString desc = QStringLiteral("Sortiraj Opadajuce");
        const QString unsort = QStringLiteral("Ponisti Sortiranje\tF8");
        const QString refresh = QStringLiteral("Azuriraj Listu\tF5");
        // Unsorted, so "Ponisti Sortiranje" is the only entry left out.
        QTest::newRow("on a row, unsorted")
            << "all"
            << "kg"
            << "" << QStringList{edit, del, delAll, asc, desc, refresh};
        // No row under the pointer drops the row commands, and the current direction's sort is
        // left out.
        QTest::newRow("below the rows, ascending")
            << "all"
            << ""
            << "ASC" << QStringList{delAll, desc, unsort, refresh};
        QTest::newRow("on a row, descending")
            << "all"
            << "m"
            << "DESC" << QStringList{edit, del, delAll, asc, unsort, refresh};
        // With no rows only sorting and reload remain; both sort directions stay offered.
        QTest::newRow("empty list") << "none"
                                    << ""
                                    << "" << QStringList{asc, desc, refresh};
    }

    void theContextMenuFollowsTheState()
    {
        QFETCH(QString, rows);
        QFETCH(QString, click);
        QFETCH(QString, sorted);
        QFETCH(QStringList, enabled);
        if (rows == QLatin1String("none"))
            otherWorkstation(QStringLiteral("DELETE FROM JM"));
        if (!sorted.isEmpty()) {
            SettingsStore::write(Section, QStringLiteral("Sorted"), QStringLiteral("True"));
            SettingsStore::write(Section, QStringLiteral("SortedHow"), sorted);
        }
        Editor e = open();
        // The menu is closed without choosing, so the state check has no side effects.
        prompter().expectPopupDismissed();
        e.rightClick(click);
        const auto shown = prompter().exchanges(Kind::Popup).last();
        // The popup is identified by the menu's object name.
        QCOMPARE(shown.text, QStringLiteral("mnu_list"));
        QCOMPARE(shown.actions, enabled);
        // The right button selects the row under the pointer.
        QCOMPARE(e.selected(), click);
    }

    void theContextMenuCommandsAct()
    {
        AskBeforeDelete = true;
        Editor e = open();
        // Both answers are queued first, because choosing "edit" opens the input box within the
        // same right-click.
        prompter().expectPopup(QStringLiteral("edit"));
        prompter().expectInput(QStringLiteral("Komad"));
        e.rightClick(QStringLiteral("Kom."));
        QCOMPARE(stored().first(), QStringLiteral("Komad"));
        QCOMPARE(e.rows().first(), QStringLiteral("Komad"));

        prompter().expectPopup(QStringLiteral("delete"));
        prompter().expectMessage(MsgResult::Yes, QStringLiteral("jedinicu mere"));
        e.rightClick(QStringLiteral("m2"));
        QVERIFY(!stored().contains(QStringLiteral("m2")));
        // After the deletion a row is selected again, so the row buttons stay enabled.
        QCOMPARE(e.buttons(), QStringLiteral("0111"));

        otherWorkstation(QStringLiteral("INSERT INTO JM (Naziv) VALUES ('Ar')"));
        prompter().expectPopup(QStringLiteral("refresh"));
        // Reload is chosen from the empty area below the rows.
        e.rightClick(QString());
        QCOMPARE(e.rows().last(), QStringLiteral("Ar"));

        prompter().expectPopup(QStringLiteral("delall"));
        prompter().expectMessage(MsgResult::Yes, QStringLiteral("sve jedinice mere"));
        // Delete-all works from below the rows as well.
        e.rightClick(QString());
        QVERIFY(stored().isEmpty());
        QCOMPARE(e.buttons(), QStringLiteral("0000"));
    }

    // The keys the menu shows beside its commands run them on the selected row while
    // the list has the focus; a command the menu would not offer does nothing.
    void theKeysShownInTheMenuAct()
    {
        AskBeforeDelete = true;
        Editor e = open();
        e.list->setFocus();
        // Clearing the current row and the selection leaves F2 and Del without a target; no
        // answers are queued for them.
        e.list->setCurrentRow(-1);
        e.list->clearSelection();
        QTest::keyClick(e.list, Qt::Key_F2);
        QTest::keyClick(e.list, Qt::Key_Delete);
        QCOMPARE(stored(), units);

        e.select(QStringLiteral("kg"));
        prompter().expectInput(QStringLiteral("Kilogram"));
        // F2 renames the selected row as "Promeni" does.
        QTest::keyClick(e.list, Qt::Key_F2);
        QCOMPARE(stored().at(2), QStringLiteral("Kilogram"));

        e.select(QStringLiteral("m2"));
        prompter().expectMessage(MsgResult::Yes, QStringLiteral("izbrisete jedinicu mere"));
        QTest::keyClick(e.list, Qt::Key_Delete);
        QVERIFY(!stored().contains(QStringLiteral("m2")));
        QCOMPARE(e.buttons(), QStringLiteral("0111"));

        prompter().expectMessage(MsgResult::Yes, QStringLiteral("sve jedinice mere"));
        // Shift+Del deletes every row after its own confirmation.
        QTest::keyClick(e.list, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(stored().isEmpty());
        QCOMPARE(e.buttons(), QStringLiteral("0000"));
    }

    void aDatabaseThatDoesNotOpenIsReported()
    {
        // A file in a new, empty folder, which does not exist when the editor tries to open it.
        SettingsStore::write(
            QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
            QDir(TestDatabase::newFolder()).filePath(QStringLiteral("Vamoris.mdb")));
        prompter().expectMessage(MsgResult::Ok,
                                 QStringLiteral("Neocekivana greska prilikom updateovanja Data "
                                                "kontrole:\n\n["));
        Editor e = open();
        // The title names the form and the routine that failed, with its arguments.
        QCOMPARE(prompter().last().title, QStringLiteral("frmJM -> UpdateDATA(, False)"));
        QVERIFY(prompter().last().text.contains(QStringLiteral("Linija koda: 1")));
        // Nothing could be loaded, so the list stays empty.
        QCOMPARE(e.list->count(), 0);
        // The editor stays usable and reports what it cannot do.
        prompter().expectMessage(MsgResult::Ok,
                                 QStringLiteral("Neocekivana greska prilikom dodavanja"));
        addByTyping(e, QStringLiteral("Kom."));
        QCOMPARE(e.list->count(), 0);
    }

    void displayShowsTheEditorModallyThroughTheSeam()
    {
        int rowsShown = -1;
        // Runs while the modal dialog is up: it counts the rows, presses Kraj (Command1_5) and
        // returns the dialog's result to end the exchange.
        prompter().expectDialog([&rowsShown](QDialog* d) {
            rowsShown = TestWidgets::child<QListWidget>(d, QStringLiteral("List1"))->count();
            QTest::mouseClick(TestWidgets::child<QPushButton>(d, QStringLiteral("Command1_5")),
                              Qt::LeftButton);
            return d->result();
        });
        // Opens the editor as a modal dialog with no parent window.
        frmJM::Display(nullptr);
        QCOMPARE(rowsShown, units.size());
        QCOMPARE(prompter().last().kind, Kind::Dialog);
        QCOMPARE(prompter().last().title, QStringLiteral("Jedinica mere"));
        // The dialog was not moved, so its stored place stays 500;500.
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("WindowData")),
                 QStringLiteral("500;500"));
    }
};

// Test entry point for this test class.
DORVANEL_TEST_MAIN(TestFrmJM)
#include "tst_frmjm.moc"
