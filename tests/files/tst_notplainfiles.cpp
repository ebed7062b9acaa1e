// What the program opens that is no regular file (a FIFO, a folder, a socket put under
// one of its names by anyone who may write the folder): every routine ends at once and
// its message names the file and what it is; none waits on it.

#include "tests/support/NoFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString kindText(const QString& kind)
{
    return kind == u"fifo"     ? u"a named pipe (FIFO)"_s
           : kind == u"folder" ? u"a folder"_s
                               : u"a socket"_s;
}

} // namespace

class TestNotPlainFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestDatabase::prepareMainWindowStart(); }

    void refusedAtOnceAndNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("place"); // under the program folder, or the settings'
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("named"); // false: the run goes through without the file

        const QString journal = u"Vamoris.mdb-journal"_s;
        const QStringList write = {u"SetDocumentNumber"_s, u"1"_s, u"9"_s};
        const QString settings = u"settings"_s;
        const QStringList readSettings = {u"ReadFirmData"_s, u"frmSettAdresa"_s};
        const QString report = u"Report.txt"_s;
        const QStringList createReport = {u"CreateReport"_s, u"@"_s, u"1"_s, u"1"_s, u"1"_s};
        const QString lock = u"Vamoris.mdb.lck"_s;
        const QStringList open = {u"GetDocumentNumber"_s, u"1"_s};
        const QString logo = u"logo1.png"_s;
        const QStringList invoice = {u"InvoicePdf"_s, u"1"_s, u"1"_s, u"invoice.pdf"_s};
        for (const QString& kind : {u"fifo"_s, u"folder"_s, u"socket"_s}) {
            QTest::addRow("journal, %s", qPrintable(kind)) << kind << journal << write << true;
            QTest::addRow("lock file, %s", qPrintable(kind)) << kind << lock << open << true;
            QTest::addRow("settings file, %s", qPrintable(kind))
                << kind << settings << readSettings << true;
            QTest::addRow("report file, %s", qPrintable(kind))
                << kind << report << createReport << true;
            // The shop's logo that cannot be read: the program's own plain picture.
            QTest::addRow("logo, %s", qPrintable(kind)) << kind << logo << invoice << false;
            // The upkeep's own lock, the database's lock and the backup, for each
            // routine that opens them.
            for (const QString& routine :
                 {u"CheckDatabase"_s, u"BackupDatabase"_s, u"RestoreBackupDatabase"_s}) {
                for (const QString& file : {lock, u"Vamoris.$$1.lck"_s, u"Vamoris.bkp"_s}) {
                    // The start-up reads the backup only to restore it; its open of
                    // the database meets the database's lock as every open does.
                    if (routine == u"CheckDatabase" && file != u"Vamoris.$$1.lck")
                        continue;
                    QTest::addRow("%s, %s, %s", qPrintable(routine), qPrintable(file),
                                  qPrintable(kind))
                        << kind << file << QStringList{routine} << true;
                }
            }
        }
    }

    void refusedAtOnceAndNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, place);
        QFETCH(QStringList, args);
        QFETCH(bool, named);
        const QString probe =
            QDir(QCoreApplication::applicationDirPath()).filePath(u"dorvanel-probe"_s);
        if (!QFileInfo(probe).isExecutable())
            QFAIL("dorvanel-probe is not built beside the tests");
        SettingsStore::sync();
        QString settingsFile;
        QVERIFY(!SettingsStore::fileTarget(settingsFile).isEmpty());
        const QString path =
            place == u"settings" ? SettingsStore::fileTarget(settingsFile) : programFile(place);
        for (QString& a : args) {
            if (a == u"@")
                a = path;
            else if (a.endsWith(u".pdf"))
                a = programFile(a);
        }
        // A restore needs a backup to get as far as the file in the way.
        if (args.first() == u"RestoreBackupDatabase" && !place.endsWith(u".bkp"))
            QVERIFY(QFile::copy(databasePath(), programFile(u"Vamoris.bkp"_s)));
        QFile::remove(path);
        QVERIFY(NoFile::make(kind, path));
        const auto removeIt = qScopeGuard([&] {
            QDir(path).removeRecursively();
            QFile::remove(path);
        });

        QProcess p;
        p.start(probe, args);
        const bool ended = p.waitForFinished(TestWait::Deadline);
        if (!ended) {
            p.kill();
            p.waitForFinished(TestWait::Deadline);
        }
        const QString said =
            QString::fromUtf8(p.readAllStandardOutput() + '\n' + p.readAllStandardError());
        QVERIFY2(ended, qPrintable(args.first() + u" did not end within a minute"_s));
        if (named) {
            QVERIFY2(p.exitCode() != 0, qPrintable(said));
            QVERIFY2(said.contains(QDir::toNativeSeparators(path) + u" is "_s + kindText(kind)),
                     qPrintable(said));
        } else {
            QVERIFY2(p.exitCode() == 0, qPrintable(said));
            QVERIFY(QFileInfo(args.last()).size() > 0);
        }
    }
};

DORVANEL_TEST_MAIN(TestNotPlainFiles)
#include "tst_notplainfiles.moc"
