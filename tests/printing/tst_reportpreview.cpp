// The preview's export to PDF: the name it proposes, the name it writes, the file's
// permissions, and what the save dialog shows of the proposed name.

#include "printing/ReportPreview.h"
#include "shell/QtPrompter.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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

private:
    QTemporaryDir m_home;
};

DORVANEL_TEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
