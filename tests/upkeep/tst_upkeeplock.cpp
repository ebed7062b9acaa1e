// The upkeep's lock, which keeps two instances off the program folder's temporary file:
// when its file cannot be had or locked (a full disk, too many open files, no
// permission, a file system without locks), a routine takes nothing, says why, and
// leaves every file as it was; the start goes on and only leaves its sweep for later.

#include "files/FileFaults.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "files/LockQuery.h"
#include "shell/core/modMain.h"
#include "upkeep/DatabaseUpkeep.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

enum class Fault
{
    LockFile,
    Lock
};

/// Each file of the program folder with its bytes.
QMap<QString, QByteArray> programFiles()
{
    QMap<QString, QByteArray> out;
    const QDir folder(programFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(folder.filePath(name));
        out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

} // namespace

class TestUpkeepLock : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestDatabase::prepareMainWindowStart(); }

    void cleanup()
    {
        Files::Faults::failLockFile(0);
        Files::Faults::failLockWhole(0);
    }

    void lockNotHadTakesNothing_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("number"); // the run-time error number of the line
        QTest::addColumn<int>("heading");

        QTest::newRow("backup, full disk")
            << u"backup"_s << Fault::LockFile << ENOSPC << 61 << 1002;
        QTest::newRow("backup, no permission")
            << u"backup"_s << Fault::LockFile << EACCES << 70 << 1002;
        QTest::newRow("backup, too many open files")
            << u"backup"_s << Fault::LockFile << EMFILE << 75 << 1002;
        QTest::newRow("backup, no locks") << u"backup"_s << Fault::Lock << ENOLCK << 75 << 1002;
        QTest::newRow("repair, full disk")
            << u"repair"_s << Fault::LockFile << ENOSPC << 61 << 1027;
        QTest::newRow("restore, no permission")
            << u"restore"_s << Fault::LockFile << EACCES << 70 << 1037;
        QTest::newRow("start, full disk") << u"start"_s << Fault::LockFile << ENOSPC << 0 << 0;
    }

    void lockNotHadTakesNothing()
    {
        QFETCH(QString, routine);
        QFETCH(Fault, fault);
        QFETCH(int, error);
        QFETCH(int, number);
        QFETCH(int, heading);
        if (routine == u"restore")
            QVERIFY(QFile::copy(databasePath(), programFile(u"Vamoris.bkp"_s)));
        const QMap<QString, QByteArray> before = programFiles();

        if (fault == Fault::LockFile)
            Files::Faults::failLockFile(error);
        else
            Files::Faults::failLockWhole(error);
        QString said;
        const bool done = routine == u"backup"    ? BackupDatabase(said)
                          : routine == u"repair"  ? RepairDatabase(said)
                          : routine == u"restore" ? RestoreBackupDatabase(said)
                                                  : CheckDatabase(said);
        cleanup();

        if (routine == u"start") {
            // The start opens the database all the same; what ended routines left waits
            // for a start that has the lock.
            QVERIFY2(done, qPrintable(said));
        } else {
            const QString line = u"[%1] %2: %3"_s.arg(number).arg(
                QDir::toNativeSeparators(programFile(u"Vamoris.$$1.lck"_s)),
                QString::fromLocal8Bit(std::strerror(error)));
            // The restore says that the files are as they were; the repair and the
            // backup say so of a full disk.
            const QString db = QDir::toNativeSeparators(databasePath());
            const QString asItWas =
                routine == u"restore"
                    ? u"\r\n"_s +
                          LoadResStringEx(
                              1053,
                              {{u"%2"_s, QDir::toNativeSeparators(programFile(u"Vamoris.bkp"_s))},
                               {u"%1"_s, db}})
                : error == ENOSPC ? u"\r\n"_s + LoadResStringEx(1054) + u' ' +
                                        LoadResStringEx(1056, {{u"%1"_s, db}})
                                  : QString();
            QVERIFY(!done);
            QCOMPARE(said, LoadResStringEx(heading) + u"\r\n"_s + line + asItWas);
        }
        QCOMPARE(programFiles(), before);
    }
};

DORVANEL_TEST_MAIN(TestUpkeepLock)
#include "tst_upkeeplock.moc"
