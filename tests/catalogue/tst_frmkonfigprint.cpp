// The price-list print dialog and the report preview: stored choices applied and
// written, the footer box following the firm-data box, printing with and without
// rows, the preview's table of contents, PDF export and print dialog, and the main
// window's price list of every product.

#include "catalogue/core/PriceList.h"
#include "catalogue/frmKonfigPrint.h"
#include "printing/ReportPreview.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

using Kind = ScriptedPrompter::Kind;

namespace {

// Settings group read by the print dialog and written here to prepare each case.
const QString Section = QStringLiteral("frmKonfigPrint");

template <typename T> T* child(QWidget* w, const QString& name)
{
    // qFatal stops the whole run, so a missing widget is reported by name and is never
    // dereferenced as null.
    T* c = w->findChild<T*>(name);
    if (!c)
        qFatal("no child %s", qPrintable(name));
    return c;
}

} // namespace

class TestFrmKonfigPrint : public QObject
{
    Q_OBJECT

private slots:
    // The fixture path is kept because databaseFailureIsShownWithItsErrorLines points the setting
    // elsewhere and init has to restore it.
    void initTestCase() { m_db = TestDatabase::createFixture(); }

    void init()
    {
        ScriptedPrompter::current().reset();
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), m_db);
        // Every case starts from the same choices: empty header and footer, firm data and contents
        // on, all indices 0, and CeneDinarske off.
        for (const char* key : {"PageHeader", "PageFooter"})
            SettingsStore::write(Section, QString::fromLatin1(key), QString());
        SettingsStore::write(Section, QStringLiteral("UseFirmsData"), QStringLiteral("1"));
        SettingsStore::write(Section, QStringLiteral("TOCVisible"), QStringLiteral("1"));
        for (const char* key : {"PriceRoundUp", "OptionRangeIndex", "OptionStateIndex"})
            SettingsStore::write(Section, QString::fromLatin1(key), QStringLiteral("0"));
        CeneDinarske = false;
    }

    void loadsTheStoredChoices()
    {
        SettingsStore::write(Section, QStringLiteral("PageHeader"), QStringLiteral("Cenovnik"));
        SettingsStore::write(Section, QStringLiteral("PageFooter"), QStringLiteral("Hvala"));
        SettingsStore::write(Section, QStringLiteral("UseFirmsData"), QStringLiteral("0"));
        SettingsStore::write(Section, QStringLiteral("TOCVisible"), QStringLiteral("0"));
        SettingsStore::write(Section, QStringLiteral("PriceRoundUp"), QStringLiteral("2"));
        SettingsStore::write(Section, QStringLiteral("OptionRangeIndex"), QStringLiteral("2"));
        SettingsStore::write(Section, QStringLiteral("OptionStateIndex"), QStringLiteral("1"));
        // The values are written before construction, so the constructor is what applies them:
        // PriceRoundUp 2 selects Combo1 item 2, OptionRangeIndex 2 checks Option1_2 and
        // OptionStateIndex 1 checks Option2_1.
        frmKonfigPrint w;
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("Text1_0"))->text(),
                 QStringLiteral("Cenovnik"));
        QCOMPARE(child<QLineEdit>(&w, QStringLiteral("Text1_1"))->text(), QStringLiteral("Hvala"));
        // With UseFirmsData "0" the footer box starts enabled.
        QVERIFY(child<QLineEdit>(&w, QStringLiteral("Text1_1"))->isEnabled());
        QVERIFY(!child<QCheckBox>(&w, QStringLiteral("Check1_0"))->isChecked());
        QVERIFY(!child<QCheckBox>(&w, QStringLiteral("Check1_1"))->isChecked());
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("Combo1"))->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(&w, QStringLiteral("Combo1"))->currentText(),
                 QStringLiteral("Dve decimale"));
        QVERIFY(child<QRadioButton>(&w, QStringLiteral("Option1_2"))->isChecked());
        QVERIFY(child<QRadioButton>(&w, QStringLiteral("Option2_1"))->isChecked());
        QVERIFY(ScriptedPrompter::current().exchanges().isEmpty());

        // Ticking the firm data disables the footer box.
        child<QCheckBox>(&w, QStringLiteral("Check1_0"))->setChecked(true);
        QVERIFY(!child<QLineEdit>(&w, QStringLiteral("Text1_1"))->isEnabled());
    }

    void aStoredValueThatCannotBeAppliedIsReportedAndTheRestApplies()
    {
        // Range index 7 has no radio button and "x" is not a number, while state index 2 is valid.
        SettingsStore::write(Section, QStringLiteral("OptionRangeIndex"), QStringLiteral("7"));
        SettingsStore::write(Section, QStringLiteral("PriceRoundUp"), QStringLiteral("x"));
        SettingsStore::write(Section, QStringLiteral("OptionStateIndex"), QStringLiteral("2"));
        auto& p = ScriptedPrompter::current();
        p.expectMessage(MsgResult::Ok);
        frmKonfigPrint w;
        QVERIFY(p.done());
        QCOMPARE(p.last().icon, MsgIcon::Critical);
        // Both errors arrive in one Critical message joined by CRLF, in the order the constructor
        // meets them.
        QCOMPARE(p.last().text,
                 QStringLiteral("Error 340 (Control array element '7' doesn't exist) in procedure "
                                "Form_Load of Form frmKonfigPrint\r\nError 13 (Type mismatch) in "
                                "procedure Form_Load of Form frmKonfigPrint"));
        // The range falls back to Option1_0, while the valid state choice still applies.
        QVERIFY(child<QRadioButton>(&w, QStringLiteral("Option1_0"))->isChecked());
        QVERIFY(child<QRadioButton>(&w, QStringLiteral("Option2_2"))->isChecked());
    }

    void printWithoutRowsSaysSoAndStoresTheChoices()
    {
        auto& p = ScriptedPrompter::current();
        frmKonfigPrint w;
        w.show();
        child<QRadioButton>(&w, QStringLiteral("Option1_1"))->setChecked(true);
        child<QLineEdit>(&w, QStringLiteral("Text1_0"))->setText(QStringLiteral("Naslov"));
        // Combo index 1 is expected back as PriceRoundUp "1" once printing is asked for.
        child<QComboBox>(&w, QStringLiteral("Combo1"))->setCurrentIndex(1);
        p.expectMessage(MsgResult::Ok, QStringLiteral("Nema podataka"));
        // With no IDGrupe set and range Option1_1, no rows are found; the choices are stored
        // anyway and the form stays open.
        child<QPushButton>(&w, QStringLiteral("Command1_0"))->click();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(p.last().icon, MsgIcon::Information);
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("OptionRangeIndex")),
                 QStringLiteral("1"));
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("PageHeader")),
                 QStringLiteral("Naslov"));
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("PriceRoundUp")), QStringLiteral("1"));
        QVERIFY(w.isVisible());
    }

    void printShowsThePreviewWithItsContentsPdfAndPrintDialog()
    {
        auto& p = ScriptedPrompter::current();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cenovnik.pdf"));
        frmKonfigPrint w;
        // Group 1 of the fixture yields one page whose only contents entry is "Procesori".
        w.IDGrupe = 1;
        int progressCalls = 0;
        // Every progress report must have done equal to total, and at least one must arrive.
        w.Progress = [&](int done, int total) {
            ++progressCalls;
            QCOMPARE(done, total);
        };
        w.show();
        child<QRadioButton>(&w, QStringLiteral("Option1_1"))->setChecked(true);
        child<QCheckBox>(&w, QStringLiteral("Check1_0"))->setChecked(false);
        child<QLineEdit>(&w, QStringLiteral("Text1_1"))->setText(QStringLiteral("Dorvanel"));
        int pages = 0;
        QStringList toc;
        bool printAsked = false;
        // The preview is modal, so everything inside it is driven from this handler before it
        // returns Rejected.
        p.expectDialog([&](QDialog* d) {
            auto* preview = qobject_cast<ReportPreview*>(d);
            if (!preview)
                return int(QDialog::Rejected);
            pages = preview->pageCount();
            auto* list = child<QListWidget>(d, QStringLiteral("TOC"));
            for (int i = 0; i < list->count(); ++i)
                toc << list->item(i)->text();
            if (!list->isVisible())
                toc << QStringLiteral("(hidden)");
            // The print dialog comes through the prompter and is cancelled here.
            p.expectDialog([&](QDialog* pd) {
                printAsked = qobject_cast<QPrintDialog*>(pd) != nullptr;
                return int(QDialog::Rejected);
            });
            child<QAction>(d, QStringLiteral("cmdPrint"))->trigger();
            // The file prompt is answered with the temporary path, so cmdPdf writes there.
            p.expectOpenFile(pdf);
            child<QAction>(d, QStringLiteral("cmdPdf"))->trigger();
            return int(QDialog::Rejected);
        });
        child<QPushButton>(&w, QStringLiteral("Command1_0"))->click();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(pages, 1);
        QCOMPARE(toc, QStringList{QStringLiteral("Procesori")});
        QVERIFY(printAsked);
        QVERIFY(progressCalls >= 1);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file begins with the bytes "%PDF-".
        QVERIFY(f.read(5) == "%PDF-");
        // Choices changed before printing are written back: firm data off and the typed footer.
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("UseFirmsData")), QStringLiteral("0"));
        QCOMPARE(SettingsStore::read(Section, QStringLiteral("PageFooter")),
                 QStringLiteral("Dorvanel"));
    }

    void previewJumpsToTheContentsEntrysPage()
    {
        Report::Layout l;
        l.pages.resize(3);
        // Contents entries hold 0-based page indices, while currentPage() is 1-based: row 1 points
        // at index 2 and shows page 3.
        l.toc = {{QStringLiteral("A"), 0}, {QStringLiteral("B"), 2}};
        ReportPreview preview(l, true, QStringLiteral("Test"));
        preview.show();
        QCOMPARE(preview.pageCount(), 3);
        auto* list = child<QListWidget>(&preview, QStringLiteral("TOC"));
        QVERIFY(list->isVisible());
        list->setCurrentRow(1);
        QCOMPARE(preview.currentPage(), 3);
        list->setCurrentRow(0);
        QCOMPARE(preview.currentPage(), 1);
        child<QAction>(&preview, QStringLiteral("cmdLast"))->trigger();
        QCOMPARE(preview.currentPage(), 3);

        // The second constructor argument decides whether the contents list is shown.
        ReportPreview hidden(l, false, QStringLiteral("Test"));
        hidden.show();
        QVERIFY(!child<QListWidget>(&hidden, QStringLiteral("TOC"))->isVisible());
    }

    void databaseFailureIsShownWithItsErrorLines()
    {
        auto& p = ScriptedPrompter::current();
        QTemporaryDir dir;
        // The empty temporary directory makes sure no database exists at that path.
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             dir.filePath(QStringLiteral("none.mdb")));
        frmKonfigPrint w;
        p.expectMessage(MsgResult::Ok,
                        QStringLiteral("frmKonfigPrint -> DoPrintDataReport procedure."));
        child<QPushButton>(&w, QStringLiteral("Command1_0"))->click();
        QVERIFY2(p.done(), qPrintable(p.pending()));
        // A database failure is reported with the Exclamation icon, unlike the Information icon
        // used when there are no rows.
        QCOMPARE(p.last().icon, MsgIcon::Exclamation);
    }

    void mainWindowsPriceListHasEveryProductWithTheStoredChoices()
    {
        auto& p = ScriptedPrompter::current();
        // The dialog's range and stock condition do not narrow it.
        SettingsStore::write(Section, QStringLiteral("OptionRangeIndex"), QStringLiteral("1"));
        SettingsStore::write(Section, QStringLiteral("OptionStateIndex"), QStringLiteral("2"));
        SettingsStore::write(Section, QStringLiteral("PageHeader"), QStringLiteral("Cenovnik"));
        SettingsStore::write(Section, QStringLiteral("TOCVisible"), QStringLiteral("0"));
        QStringList texts;
        bool tocShown = true;
        p.expectDialog([&](QDialog* d) {
            auto* preview = qobject_cast<ReportPreview*>(d);
            texts = preview->layout().pageTexts(0);
            tocShown = child<QListWidget>(d, QStringLiteral("TOC"))->isVisible();
            return int(QDialog::Rejected);
        });
        // Opened from the main window with no parent; range 1 and state 2 are stored yet all four
        // fixture products appear, the header comes first on page 0, and TOCVisible "0" keeps the
        // contents hidden.
        ShowPriceListReport(nullptr);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QCOMPARE(texts.first(), QStringLiteral("Cenovnik"));
        for (const char* name : {"Core i5-12400", "DDR4 16GB", "Barracuda 2TB", "Core i7-12700"})
            QVERIFY2(texts.contains(QString::fromUtf8(name)), name);
        QVERIFY(!tocShown);
    }

private:
    // Path of the fixture database created once in initTestCase.
    QString m_db;
};

DORVANEL_TEST_MAIN(TestFrmKonfigPrint)
#include "tst_frmkonfigprint.moc"
