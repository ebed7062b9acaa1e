// The preview's export to PDF: the name it proposes, the name it writes, the file's
// permissions, and what the save dialog shows of the proposed name; printing to a file
// from the print dialog under the same name; the pages, copies and colour the print
// dialog offers, to a file and on a printer, and through the probe.

#include "printing/ReportPreview.h"
#include "shell/QtPrompter.h"
#include "shell/core/modMain.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

/// A one-page report with one text.
Report::Layout onePage()
{
    Report::Definition d;
    d.detail.height = 240;
    d.detail.controls = {Report::Control::field(u"txt"_s, {0, 0, 2000, 240}, u"Naziv"_s)};
    Report::Rows rows({u"Naziv"_s});
    rows.append({u"Racun"_s});
    return Report::layOut(d, rows);
}

/// A report of pages pages, each showing its own number ("Strana 3").
Report::Layout numberedPages(int pages)
{
    Report::Layout l;
    for (int p = 1; p <= pages; ++p) {
        Report::Item it;
        it.rect = QRectF(1440, 1440, 4000, 400);
        it.font = Report::font(12);
        it.text = u"Strana %1"_s.arg(p);
        l.pages.append({{it}});
    }
    return l;
}

/// The page numbers printed in a PDF file, one per page in the file's order ("" when
/// it cannot be read, the reason as a failure).
QString printedNumbers(const QString& path)
{
    QString error;
    const std::optional<QStringList> pages = PdfText::pages(path, error);
    if (!pages) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return {};
    }
    QStringList numbers;
    for (const QString& text : *pages)
        numbers << (text.startsWith(u"Strana "_s) ? text.mid(7) : u"?"_s);
    return numbers.join(u' ');
}

/// Types value into a spin box of a dialog as a person does: a click, the old text
/// selected and replaced.
void typeInto(QSpinBox* box, int value)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Tab);
}

/// Opens the print dialog's options, folded away until the person opens them.
void showOptions(QDialog* d)
{
    if (auto* copies = d->findChild<QSpinBox*>(u"copies"_s); copies && copies->isVisible())
        return;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text().startsWith(u"&Options"_s))
            QTest::mouseClick(b, Qt::LeftButton);
}

/// Chooses "Print to File (PDF)" into file in the print dialog; false when it has no
/// such choice.
bool chooseFile(QDialog* d, const QString& file)
{
    auto* printers = d->findChild<QComboBox*>(u"printers"_s);
    auto* name = d->findChild<QLineEdit*>(u"filename"_s);
    if (!printers || !name)
        return false;
    printers->setCurrentIndex(printers->findText(u"Print to File (PDF)"_s));
    name->setText(file);
    return printers->currentIndex() >= 0;
}

/// A page with a red picture, an inch from the paper's corner and two inches square.
Report::Layout redPicture()
{
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    Report::Item it;
    it.kind = Report::Item::Kind::Picture;
    it.rect = QRectF(1440, 1440, 2880, 2880);
    it.picture = red;
    Report::Layout l;
    l.pages.append({{it}});
    return l;
}

/// The choices of pages and copies shared by the dialog, the printer and the probe: the
/// range ("all" or "from-to"), copies, collated, and the pages printed (1-based) of a
/// document of five pages.
struct Choice
{
    const char* name;
    const char* range;
    int copies;
    bool collate;
    const char* pages;
};
constexpr Choice Choices[] = {
    {"all", "all", 1, true, "1 2 3 4 5"},
    {"a range", "2-4", 1, true, "2 3 4"},
    {"one page", "3-3", 1, true, "3"},
    {"two copies collated", "all", 2, true, "1 2 3 4 5 1 2 3 4 5"},
    {"two copies not collated", "all", 2, false, "1 1 2 2 3 3 4 4 5 5"},
    {"a range, three copies collated", "4-5", 3, true, "4 5 4 5 4 5"},
    {"a range, two copies not collated", "2-3", 2, false, "2 2 3 3"},
};

/// The choices as test data, each row's name after prefix.
void choicesTable(const char* prefix = "")
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    QTest::addColumn<QString>("pages");
    for (const Choice& c : Choices)
        QTest::addRow("%s%s", prefix, c.name) << QString::fromLatin1(c.range) << c.copies
                                              << c.collate << QString::fromLatin1(c.pages);
}

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void cleanup()
    {
        auto& p = ScriptedPrompter::current();
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));
        QVERIFY2(p.done(), qPrintable(p.pending()));
    }

    void proposesTheTitleAsAFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("invoice number") << u"Racun 1/2026"_s << u"Racun 1-2026.pdf"_s;
        QTest::newRow("every forbidden character")
            << u"Predracun 7\\8:9*?\"<>|"_s << u"Predracun 7-8-9------.pdf"_s;
        QTest::newRow("Serbian letters stay") << u"Cenovnik šćž"_s << u"Cenovnik šćž.pdf"_s;
        QTest::newRow("no title") << QString() << u"report.pdf"_s;
    }
    void proposesTheTitleAsAFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QDir(m_home.path()).rmdir(u"Documents"_s);
        // No documents folder: the home folder.
        QCOMPARE(ReportPreview::proposedPdfPath(title), QDir(m_home.path()).filePath(name));
        QVERIFY(QDir(m_home.path()).mkdir(u"Documents"_s));
        QCOMPARE(ReportPreview::proposedPdfPath(title),
                 QDir(m_home.path()).filePath(u"Documents/"_s + name));
    }

    void exportAddsTheExtensionAndTakesTheDatabasesPermissions()
    {
        // The database is readable by the shop's group only; a PDF of its data is too,
        // whatever the process's umask would give a new file.
        QFile db(databasePath());
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.close();
        QVERIFY(::chmod(QFile::encodeName(databasePath()).constData(), 0640) == 0);
        const mode_t old = ::umask(022);
        QTemporaryDir out;
        auto& p = ScriptedPrompter::current();
        p.expectOpenFile(out.filePath(u"Racun 1-2026"_s));
        ReportPreview preview(onePage(), false, u"Racun 1/2026"_s);
        preview.findChild<QAction*>(u"cmdPdf"_s)->trigger();
        ::umask(old);
        QCOMPARE(p.last().initialFolder, ReportPreview::proposedPdfPath(u"Racun 1/2026"_s));
        const QString written = out.filePath(u"Racun 1-2026.pdf"_s);
        QVERIFY(QFileInfo::exists(written));
        QVERIFY(!QFileInfo::exists(out.filePath(u"Racun 1-2026"_s)));
        QCOMPARE(modeOf(written), mode_t(0640));
        QFile::remove(databasePath());
    }

    void saveDialogShowsTheProposedName()
    {
        QtPrompter qt;
        const QString proposed = ReportPreview::proposedPdfPath(u"Racun 1/2026"_s);
        QString shownName, shownFolder;
        // Read from the dialog's own event loop as soon as it is up, then cancelled.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            if (auto* edit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s))
                shownName = edit->text();
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        poll.start(10);
        const std::optional<QString> chosen =
            qt.saveFile(u"Snimi kao PDF"_s, {{u"PDF dokument"_s, u"*.pdf"_s}}, proposed);
        QVERIFY(!chosen);
        QCOMPARE(shownName, u"Racun 1-2026.pdf"_s);
        QCOMPARE(shownFolder, QFileInfo(proposed).absolutePath());
    }

    // The print dialog's file is the export's: the "/" of the number never makes a
    // folder of "Racun 1", and printing to that file writes it. Printing again from the
    // same preview proposes the file the person printed to last.
    void printToFileTakesTheExportsName_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::newRow("documents folder") << true;
        QTest::newRow("home folder") << false;
    }
    void printToFileTakesTheExportsName()
    {
        QFETCH(bool, documents);
        // A home of its own: the print dialog asks before it overwrites a file, and that
        // question does not go through the prompter.
        QTemporaryDir home;
        qputenv("HOME", QFile::encodeName(home.path()));
        if (documents)
            QVERIFY(QDir(home.path()).mkpath(u"Documents"_s));
        const QString expected =
            QDir(home.path())
                .filePath(documents ? u"Documents/Racun 1-2026.pdf"_s : u"Racun 1-2026.pdf"_s);
        QTemporaryDir other;
        const QString chosen = other.filePath(u"kopija.pdf"_s);
        struct Shown
        {
            QString docName, outputFile, fileBox;
        };
        QList<Shown> shown;
        auto& p = ScriptedPrompter::current();
        const auto printToFile = [&](const QString& typed) {
            p.expectDialog([&shown, &expected, typed](QDialog* d) {
                auto* dialog = qobject_cast<QPrintDialog*>(d);
                auto* printers = d->findChild<QComboBox*>(u"printers"_s);
                auto* file = d->findChild<QLineEdit*>(u"filename"_s);
                auto* buttons = d->findChild<QDialogButtonBox*>();
                if (!dialog || !printers || !file || !buttons)
                    return int(QDialog::Rejected);
                shown.append({dialog->printer()->docName(), dialog->printer()->outputFileName(),
                              file->text()});
                printers->setCurrentIndex(printers->findText(u"Print to File (PDF)"_s));
                // Any other file is refused by a message box of the dialog's own.
                if (file->text() != expected)
                    return int(QDialog::Rejected);
                if (!typed.isEmpty())
                    file->setText(typed);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                return d->result();
            });
        };
        ReportPreview preview(onePage(), false, u"Racun 1/2026"_s);
        printToFile({});
        preview.findChild<QAction*>(u"cmdPrint"_s)->trigger();
        printToFile(chosen);
        preview.findChild<QAction*>(u"cmdPrint"_s)->trigger();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).outputFile, expected);
        QCOMPARE(shown.at(0).fileBox, expected);
        QCOMPARE(shown.at(0).docName, u"Racun 1-2026.pdf"_s);
        QCOMPARE(shown.at(1).fileBox, expected);
        for (const QString& path : {expected, chosen}) {
            QFile pdf(path);
            QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        QVERIFY(!QFileInfo::exists(QDir(home.path()).filePath(u"Racun 1"_s)));
    }

    // "Print to File" writes the database's data as the export does: the file takes the
    // database's permissions, not what the process's umask would give a new file.
    void printedFileTakesTheDatabasesPermissions_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
    }
    void printedFileTakesTheDatabasesPermissions()
    {
        QFETCH(int, mask);
        QFile db(databasePath());
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.close();
        QVERIFY(::chmod(QFile::encodeName(databasePath()).constData(), 0640) == 0);
        QTemporaryDir out;
        const QString exported = out.filePath(u"export.pdf"_s);
        const QString printed = out.filePath(u"printed.pdf"_s);
        auto& p = ScriptedPrompter::current();
        p.expectOpenFile(exported);
        p.expectDialog([&printed](QDialog* d) {
            auto* printers = d->findChild<QComboBox*>(u"printers"_s);
            auto* file = d->findChild<QLineEdit*>(u"filename"_s);
            auto* buttons = d->findChild<QDialogButtonBox*>();
            if (!printers || !file || !buttons)
                return int(QDialog::Rejected);
            printers->setCurrentIndex(printers->findText(u"Print to File (PDF)"_s));
            file->setText(printed);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d->result();
        });
        const mode_t old = ::umask(mode_t(mask));
        ReportPreview preview(onePage(), false, u"Racun 1/2026"_s);
        preview.findChild<QAction*>(u"cmdPdf"_s)->trigger();
        preview.findChild<QAction*>(u"cmdPrint"_s)->trigger();
        ::umask(old);
        for (const QString& path : {exported, printed}) {
            QFile pdf(path);
            QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY(pdf.read(5) == "%PDF-");
            QCOMPARE(modeOf(path), mode_t(0640));
        }
        // Nothing of the writer stays behind.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"export.pdf"_s, u"printed.pdf"_s}));
        QFile::remove(databasePath());
    }

    // "Print to File" through the dialog's own widgets: the range, the current page,
    // copies and their order reach the file.
    void printToFileHonoursPagesAndCopies_data()
    {
        choicesTable();
        QTest::newRow("the page shown") << u"current"_s << 1 << true << u"3"_s;
        QTest::newRow("the page shown, two copies") << u"current"_s << 2 << true << u"3 3"_s;
    }
    void printToFileHonoursPagesAndCopies()
    {
        QFETCH(QString, range);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, pages);
        QTemporaryDir out;
        const QString file = out.filePath(u"cenovnik.pdf"_s);
        QString refused;
        auto& p = ScriptedPrompter::current();
        p.expectDialog([&](QDialog* d) {
            auto* printers = d->findChild<QComboBox*>(u"printers"_s);
            auto* name = d->findChild<QLineEdit*>(u"filename"_s);
            auto* all = d->findChild<QRadioButton*>(u"printAll"_s);
            auto* fromTo = d->findChild<QRadioButton*>(u"printRange"_s);
            auto* current = d->findChild<QRadioButton*>(u"printCurrentPage"_s);
            auto* list = d->findChild<QRadioButton*>(u"pagesRadioButton"_s);
            auto* from = d->findChild<QSpinBox*>(u"from"_s);
            auto* to = d->findChild<QSpinBox*>(u"to"_s);
            auto* count = d->findChild<QSpinBox*>(u"copies"_s);
            auto* order = d->findChild<QCheckBox*>(u"collate"_s);
            auto* buttons = d->findChild<QDialogButtonBox*>();
            if (!printers || !name || !all || !fromTo || !current || !from || !to || !count ||
                !order || !buttons) {
                refused = u"the print dialog lacks a widget"_s;
                return int(QDialog::Rejected);
            }
            printers->setCurrentIndex(printers->findText(u"Print to File (PDF)"_s));
            name->setText(file);
            showOptions(d);
            if (!current->isVisible() || !fromTo->isEnabled() || (list && list->isVisible())) {
                refused = u"the print dialog offers the wrong ranges"_s;
                return int(QDialog::Rejected);
            }
            if (from->maximum() != 5 || to->maximum() != 5) {
                refused = u"the page boxes do not stop at the last page"_s;
                return int(QDialog::Rejected);
            }
            if (range == u"all"_s) {
                QTest::mouseClick(all, Qt::LeftButton);
            } else if (range == u"current"_s) {
                QTest::mouseClick(current, Qt::LeftButton);
            } else {
                QTest::mouseClick(fromTo, Qt::LeftButton);
                typeInto(to, range.section(u'-', 1).toInt());
                typeInto(from, range.section(u'-', 0, 0).toInt());
            }
            typeInto(count, copies);
            if (order->isChecked() != collate)
                QTest::mouseClick(order, Qt::LeftButton);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d->result();
        });
        ReportPreview preview(numberedPages(5), false, u"Cenovnik"_s);
        // The person moves to the third page before printing.
        preview.findChild<QAction*>(u"cmdNext"_s)->trigger();
        preview.findChild<QAction*>(u"cmdNext"_s)->trigger();
        QCOMPARE(preview.currentPage(), 3);
        preview.findChild<QAction*>(u"cmdPrint"_s)->trigger();
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(printedNumbers(file), pages);
        // The export stays the whole document, once.
        const QString exported = out.filePath(u"izvoz.pdf"_s);
        p.expectOpenFile(exported);
        preview.findChild<QAction*>(u"cmdPdf"_s)->trigger();
        QCOMPARE(printedNumbers(exported), u"1 2 3 4 5"_s);
    }

    // A range whose first page is after its last ("from 4 to 2") is said and prints
    // nothing; the dialog stays open, and the range put right prints.
    void aRangeBackwardsIsSaid()
    {
        QTemporaryDir out;
        const QString file = out.filePath(u"cenovnik.pdf"_s);
        QString refused;
        bool printedBackwards = true;
        auto& p = ScriptedPrompter::current();
        p.expectDialog([&](QDialog* d) {
            auto* fromTo = d->findChild<QRadioButton*>(u"printRange"_s);
            auto* from = d->findChild<QSpinBox*>(u"from"_s);
            auto* to = d->findChild<QSpinBox*>(u"to"_s);
            auto* buttons = d->findChild<QDialogButtonBox*>();
            if (!chooseFile(d, file) || !fromTo || !from || !to || !buttons) {
                refused = u"the print dialog lacks a widget"_s;
                return int(QDialog::Rejected);
            }
            showOptions(d);
            QTest::mouseClick(fromTo, Qt::LeftButton);
            typeInto(to, 2);
            typeInto(from, 4);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            if (!d->isVisible()) {
                refused = u"the dialog closed on a range backwards"_s;
                return d->result();
            }
            printedBackwards = QFileInfo::exists(file);
            typeInto(from, 2);
            typeInto(to, 4);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d->result();
        });
        p.expectMessage(MsgResult::Ok, u"Strane od 4 do 2 nije moguce stampati"_s);
        ReportPreview preview(numberedPages(5), false, u"Cenovnik"_s);
        preview.findChild<QAction*>(u"cmdPrint"_s)->trigger();
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QVERIFY(!printedBackwards);
        QCOMPARE(printedNumbers(file), u"2 3 4"_s);
    }

    // To a file the dialog offers what the file follows. "Properties" (paper size,
    // orientation, job options) is not offered: a document prints on its own paper. A
    // printer keeps it, for its print system. "Color Mode" is: in "Grayscale" the
    // file's pictures are gray.
    void printToFileOffersWhatTheFileFollows_data()
    {
        QTest::addColumn<bool>("grayscale");
        QTest::newRow("color") << false;
        QTest::newRow("grayscale") << true;
    }
    void printToFileOffersWhatTheFileFollows()
    {
        QFETCH(bool, grayscale);
        QTemporaryDir out;
        const QString file = out.filePath(u"racun.pdf"_s);
        QString refused;
        auto& p = ScriptedPrompter::current();
        p.expectDialog([&](QDialog* d) {
            auto* printers = d->findChild<QComboBox*>(u"printers"_s);
            auto* properties = d->findChild<QPushButton*>(u"properties"_s);
            auto* mode = d->findChild<QRadioButton*>(grayscale ? u"grayscale"_s : u"color"_s);
            auto* buttons = d->findChild<QDialogButtonBox*>();
            if (!printers || !properties || !mode || !buttons) {
                refused = u"the print dialog lacks a widget"_s;
                return int(QDialog::Rejected);
            }
            // A machine with a printer lists it first.
            if (printers->findText(u"Print to File (PDF)"_s) > 0) {
                printers->setCurrentIndex(0);
                if (!properties->isVisible())
                    refused = u"a printer's properties are not offered"_s;
            }
            chooseFile(d, file);
            if (properties->isVisible())
                refused = u"a file is offered the printer's properties"_s;
            showOptions(d);
            // The colour mode is on the options' second tab.
            if (auto* tabs = d->findChild<QTabWidget*>(u"tabs"_s)) {
                const int tab = tabs->indexOf(d->findChild<QWidget*>(u"optionsTab"_s));
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                                  tabs->tabBar()->tabRect(tab).center());
            }
            if (!mode->isVisible())
                refused = u"a file is not offered its colour mode"_s;
            QTest::mouseClick(mode, Qt::LeftButton);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return d->result();
        });
        ReportPreview preview(redPicture(), false, u"Racun"_s);
        preview.findChild<QAction*>(u"cmdPrint"_s)->trigger();
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QString error;
        const QImage page = PdfText::pageImage(file, 1, 36, error);
        QVERIFY2(!page.isNull(), qPrintable(error));
        // The middle of the picture, two inches from the paper's corner.
        const QColor shown = page.pixelColor(72, 72);
        if (grayscale) {
            QVERIFY2(shown.red() == shown.green() && shown.green() == shown.blue() &&
                         shown.red() < 200,
                     qPrintable(shown.name()));
        } else {
            QVERIFY2(shown.red() > 240 && shown.green() < 16 && shown.blue() < 16,
                     qPrintable(shown.name()));
        }
    }

    // On a printer the pages go through the printer's own paint engine; where the print
    // system cannot make copies (as a printer writing PDF), the pages are repeated and
    // the printer asked for one copy; the dialog shows the person's number again.
    void printerRepeatsThePagesItCannotCopy_data() { choicesTable(); }
    void printerRepeatsThePagesItCannotCopy()
    {
        QFETCH(QString, range);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, pages);
        QTemporaryDir out;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(u"printer.pdf"_s));
        QVERIFY(!printer.supportsMultipleCopies());
        if (range != u"all"_s) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(range.section(u'-', 0, 0).toInt(), range.section(u'-', 1).toInt());
        }
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        QString error;
        const int painted = ReportPreview::paintOnPrinter(numberedPages(5), printer, 1, error);
        QCOMPARE(error, QString());
        QCOMPARE(painted, int(pages.count(u' ') + 1));
        QCOMPARE(printedNumbers(printer.outputFileName()), pages);
        QCOMPARE(printer.copyCount(), copies);
    }

    // The probe prints the price list and an invoice to a file through the dialog's
    // routine, the printer set as the dialog leaves it; the pages are told apart by
    // their texts in the whole document.
    void probePrintsToFileAsTheDialog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QString>("pages");
        for (const char* command : {"PriceListPdf", "InvoicePdf"})
            for (const Choice& c : Choices)
                QTest::addRow("%s: %s", command, c.name)
                    << QString::fromLatin1(command) << QString::fromLatin1(c.range) << c.copies
                    << c.collate << QString::fromLatin1(c.pages);
    }
    void probePrintsToFileAsTheDialog()
    {
        QFETCH(QString, command);
        QFETCH(QString, range);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, pages);
        // What the probe says: the pages the file holds.
        const auto told = [&command](qsizetype count, const QString& file) {
            return command == u"InvoicePdf"_s ? u"%1 pages"_s.arg(count)
                                              : u"%1 pages written to %2"_s.arg(count).arg(file);
        };
        // Five pages of products and of an invoice's parts.
        const QString db = TestDatabase::createFixtureInProgramFolder();
        {
            TestDatabase::OtherConnection o(db, TestDatabase::password());
            QVERIFY2(o.exec(u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 100 + %1) INSERT INTO Oprema (ID, IDGrupe, "
                            "IDProizvodjaca, Naziv, Opis, Stanje, Cena, JM) SELECT i, 1, 1, "
                            "'Proizvod ' || i, 'Opis', 1, 10, 'Kom.' FROM n"_s.arg(ProbeProducts)),
                     qPrintable(o.error()));
            QVERIFY2(
                o.exec(u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 100 + %1) INSERT INTO InvoiceData (ServiceID, OpremaID, "
                       "Proizvodjac, Grupa, Naziv, Opis, SN, Stanje, Cena, JM) SELECT 1, i, "
                       "'Intel', 'Procesori', 'Deo ' || i, 'Opis', '', 1, 10, 'Kom.' FROM n"_s.arg(
                           ProbeParts)),
                qPrintable(o.error()));
        }
        QTemporaryDir out;
        const auto run = [&](const QString& file, const QStringList& keys) {
            QStringList args{command};
            if (command == u"InvoicePdf"_s)
                args << u"1"_s << u"1"_s;
            args << file << keys;
            QProcess p;
            p.start(QDir(QCoreApplication::applicationDirPath()).filePath(u"dorvanel-probe"_s),
                    args);
            if (!p.waitForFinished(TestWait::Deadline))
                return u"the probe did not finish"_s;
            // Anything on stderr (a failure, a sanitizer's finding) spoils the answer.
            const QString said = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            const QString complaint = QString::fromUtf8(p.readAllStandardError()).trimmed();
            return p.exitCode() == 0 && complaint.isEmpty() ? said : said + u'\n' + complaint;
        };
        // The whole document, once for each command: the same rows make the same pages.
        QString error;
        QStringList& reference = m_wholeDocument[command];
        if (reference.isEmpty()) {
            const QString whole = out.filePath(u"whole.pdf"_s);
            QCOMPARE(run(whole, {}), told(5, whole));
            const std::optional<QStringList> texts = PdfText::pages(whole, error);
            QVERIFY2(texts, qPrintable(error));
            QCOMPARE(texts->size(), 5);
            QCOMPARE(QSet<QString>(texts->begin(), texts->end()).size(), 5);
            reference = *texts;
        }

        const QString file = out.filePath(u"printed.pdf"_s);
        QStringList keys{u"Copies=%1"_s.arg(copies),
                         collate ? u"Collate=True"_s : u"Collate=False"_s};
        if (range != u"all"_s)
            keys << u"FromPage="_s + range.section(u'-', 0, 0)
                 << u"ToPage="_s + range.section(u'-', 1);
        QCOMPARE(run(file, keys), told(pages.count(u' ') + 1, file));
        const std::optional<QStringList> printed = PdfText::pages(file, error);
        QVERIFY2(printed, qPrintable(error));
        QStringList numbers;
        for (const QString& text : *printed)
            numbers << QString::number(reference.indexOf(text) + 1);
        QCOMPARE(numbers.join(u' '), pages);
    }

private:
    // Rows that make five pages of the price list and of the invoice.
    static constexpr int ProbeProducts = 215;
    static constexpr int ProbeParts = 200;
    QHash<QString, QStringList> m_wholeDocument; ///< page texts by probe command
    QTemporaryDir m_home;
};

DORVANEL_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
