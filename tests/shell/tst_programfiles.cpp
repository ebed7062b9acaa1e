#include "files/FileFaults.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "files/WritingMark.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

// The files the program writes in its folder (the text files for the person, the lock
// of the temporary file): a failed write never replaces the old file, a link in their
// place is never written through, and they are never more open than the database.
namespace {

enum class Writer
{
    Lines,
    Whole,
    Streamed
};

enum class Fault
{
    None,
    FileSizeLimit,
    FullDisk,
    FailedSync,
    FolderOpenFails,
    FolderSyncFails
};

QString systemText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

const QByteArray kContent = QByteArray("Izvestaj o servisima\r\n").repeated(20);

/// Writes kContent (as lines, at once or streamed) under fault.
bool writeWith(Writer writer, Fault fault, const QString& path, QString& error)
{
    std::optional<FileSizeLimit> limit;
    switch (fault) {
    case Fault::None:
        break;
    case Fault::FileSizeLimit:
        limit.emplace(16);
        break;
    case Fault::FullDisk:
        Files::Faults::failWriteAfter(0, ENOSPC);
        break;
    case Fault::FailedSync:
        Files::Faults::failSync(EIO);
        break;
    case Fault::FolderOpenFails:
        Files::Faults::failFolderOpen(EACCES);
        break;
    case Fault::FolderSyncFails:
        Files::Faults::failFolderSync(EIO);
        break;
    }
    bool written = false;
    switch (writer) {
    case Writer::Lines:
        written =
            TextFile::write(path, QStringList(20, QStringLiteral("Izvestaj o servisima")), error);
        break;
    case Writer::Whole:
        written = TextFile::writeEncoded(path, kContent, error);
        break;
    case Writer::Streamed: {
        TextFile::StreamWriter out(path);
        for (int i = 0; i < 20; ++i) {
            out.text().append(QLatin1StringView("Izvestaj o servisima"));
            out.text().endLine();
        }
        written = out.commit(error);
        break;
    }
    }
    Files::Faults::failWriteAfter(-1, 0);
    Files::Faults::failSync(0);
    Files::Faults::failFolderOpen(0);
    Files::Faults::failFolderSync(0);
    return written;
}

/// Files of the program folder other than the ones named.
QStringList strayFiles(const QStringList& expected)
{
    QStringList names =
        QDir(programFolder())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}

unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isLink(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void setDatabasePath(const QString& path)
{
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), path);
}

void addWriters()
{
    QTest::addColumn<Writer>("writer");
}

} // namespace

class TestProgramFiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir folder(programFolder());
        for (const QString& name : strayFiles({}))
            folder.remove(name);
        ::umask(022);
    }

    // A write that fails (a full disk, a size limit, a failed sync to disk) reports the
    // system's own reason and leaves the earlier file exactly as it was.
    void failedWriteKeepsTheOldFile_data()
    {
        addWriters();
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error");
        const std::pair<const char*, Writer> writers[] = {
            {"lines", Writer::Lines}, {"whole", Writer::Whole}, {"streamed", Writer::Streamed}};
        for (const auto& [name, writer] : writers) {
            QTest::addRow("%s, size limit", name) << writer << Fault::FileSizeLimit << EFBIG;
            QTest::addRow("%s, full disk", name) << writer << Fault::FullDisk << ENOSPC;
            QTest::addRow("%s, sync fails", name) << writer << Fault::FailedSync << EIO;
        }
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(Writer, writer);
        QFETCH(Fault, fault);
        QFETCH(int, error);
        const QString path = programFile(QStringLiteral("Report.txt"));
        putFile(path, "the earlier report\r\n");
        QString why;
        QVERIFY(!writeWith(writer, fault, path, why));
        QCOMPARE(why, systemText(error));
        QCOMPARE(fileBytes(path), QByteArray("the earlier report\r\n"));
        QCOMPARE(strayFiles({QStringLiteral("Report.txt")}), QStringList());
        // Nothing is left over from the fault: the next write goes through.
        QVERIFY2(writeWith(writer, Fault::None, path, why), qPrintable(why));
        QCOMPARE(fileBytes(path), kContent);
    }

    // The new file is in place, but its name reaches the disk only with its folder: a
    // folder that cannot be opened or synced is reported, never passed over.
    void unsyncedFolderIsReported_data()
    {
        addWriters();
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("lines, folder open fails")
            << Writer::Lines << Fault::FolderOpenFails << EACCES;
        QTest::newRow("streamed, folder open fails")
            << Writer::Streamed << Fault::FolderOpenFails << EACCES;
        QTest::newRow("whole, folder sync fails") << Writer::Whole << Fault::FolderSyncFails << EIO;
        QTest::newRow("streamed, folder sync fails")
            << Writer::Streamed << Fault::FolderSyncFails << EIO;
    }
    void unsyncedFolderIsReported()
    {
        QFETCH(Writer, writer);
        QFETCH(Fault, fault);
        QFETCH(int, error);
        const QString path = programFile(QStringLiteral("Report.txt"));
        putFile(path, "the earlier report\r\n");
        QString why;
        QVERIFY(!writeWith(writer, fault, path, why));
        QCOMPARE(why, Files::folderNotSynced(programFolder(), error));
        QVERIFY2(why.contains(systemText(error)) && why.contains(programFolder()), qPrintable(why));
        QCOMPARE(fileBytes(path), kContent);
        QCOMPARE(strayFiles({QStringLiteral("Report.txt")}), QStringList());
    }

    // A link planted in a file's place is refused, never written through, whether it
    // points at another file of the user or at nothing.
    void linkInTheFilesPlaceIsRefused_data()
    {
        addWriters();
        QTest::addColumn<bool>("dangling");
        QTest::newRow("lines, to a file") << Writer::Lines << false;
        QTest::newRow("whole, to a file") << Writer::Whole << false;
        QTest::newRow("streamed, to a file") << Writer::Streamed << false;
        QTest::newRow("lines, dangling") << Writer::Lines << true;
        QTest::newRow("streamed, dangling") << Writer::Streamed << true;
    }
    void linkInTheFilesPlaceIsRefused()
    {
        QFETCH(Writer, writer);
        QFETCH(bool, dangling);
        const QString victim = QDir(TestMain::root()).filePath(QStringLiteral("victim.txt"));
        QFile::remove(victim);
        if (!dangling)
            putFile(victim, "the user's own file");
        const QString path = programFile(QStringLiteral("PriceList.txt"));
        QFile::remove(path);
        QVERIFY(QFile::link(victim, path));
        QString why;
        QVERIFY(!writeWith(writer, Fault::None, path, why));
        QVERIFY2(why.contains(QStringLiteral("symbolic link")) && why.contains(path),
                 qPrintable(why));
        QCOMPARE(fileBytes(victim), dangling ? QByteArray("<no file>") : "the user's own file");
        QVERIFY(isLink(path));
        QCOMPARE(strayFiles({QStringLiteral("PriceList.txt")}), QStringList());
        QFile::remove(path);
        QFile::remove(victim);
    }

    // The lock of the temporary file is never made through a link: a dangling one does
    // not make the program create its target.
    void lockFileNeverFollowsALink()
    {
        const QString db = TestDatabase::createFixtureInProgramFolder();
        setDatabasePath(db);
        const QString planted = QDir(TestMain::root()).filePath(QStringLiteral("planted.lck"));
        QFile::remove(planted);
        const QString lock = programFile(QStringLiteral("Vamoris.$$1.lck"));
        QFile::remove(lock);
        QVERIFY(QFile::link(planted, lock));
        QString err;
        QVERIFY2(BackupDatabase(err), qPrintable(err));
        QVERIFY(!QFileInfo::exists(planted));
        QVERIFY(!isLink(lock));
    }

    // With the database readable by its owner only (or by a group), the files that
    // hold its data are no more open, whatever the umask says.
    void filesTakeTheDatabasePermissions_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("owner only") << 0600u;
        QTest::newRow("group reads") << 0640u;
        QTest::newRow("group shares") << 0660u;
    }
    void filesTakeTheDatabasePermissions()
    {
        QFETCH(unsigned, mode);
        const QString db = TestDatabase::createFixtureInProgramFolder();
        setDatabasePath(db);
        QVERIFY(::chmod(QFile::encodeName(db).constData(), mode) == 0);
        QCOMPARE(TextFile::databaseMode(), mode);
        const QString path = programFile(QStringLiteral("TError.txt"));
        QString why;
        for (Writer writer : {Writer::Lines, Writer::Whole, Writer::Streamed}) {
            QFile::remove(path);
            QVERIFY2(writeWith(writer, Fault::None, path, why), qPrintable(why));
            QCOMPARE(modeOf(path), mode);
        }
        // A file another writer made (a PDF export) is given the same.
        const QString pdf = programFile(QStringLiteral("Faktura.pdf"));
        putFile(pdf, "%PDF-1.4");
        QVERIFY(::chmod(QFile::encodeName(pdf).constData(), 0644) == 0);
        QVERIFY2(TextFile::takeDatabaseMode(pdf, why), qPrintable(why));
        QCOMPARE(modeOf(pdf), mode);
        QFile::remove(pdf);
        // The lock of the temporary file lives only while a routine runs: a finished
        // backup leaves none behind to read.
        const QString lock = programFile(QStringLiteral("Vamoris.$$1.lck"));
        QFile::remove(lock);
        QVERIFY2(BackupDatabase(why), qPrintable(why));
        QVERIFY(!QFile::exists(lock));
    }

    void takeDatabaseModeRefusesALink()
    {
        const QString victim = QDir(TestMain::root()).filePath(QStringLiteral("victim.pdf"));
        putFile(victim, "%PDF-1.4");
        QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0644) == 0);
        const QString pdf = programFile(QStringLiteral("Faktura.pdf"));
        QFile::remove(pdf);
        QVERIFY(QFile::link(victim, pdf));
        QString why;
        QVERIFY(!TextFile::takeDatabaseMode(pdf, why));
        QVERIFY2(why.contains(QStringLiteral("symbolic link")), qPrintable(why));
        QCOMPARE(modeOf(victim), 0644u);
        QFile::remove(pdf);
    }
};

DORVANEL_TEST_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
