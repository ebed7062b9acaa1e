// The preview's export to PDF: the name it proposes, the name it writes, the file's
// permissions, and what the save dialog shows of the proposed name; printing to a file
// from the print dialog under the same name.

#include "printing/ReportPreview.h"
#include "shell/QtPrompter.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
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

private:
    QTemporaryDir m_home;
};

DORVANEL_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
