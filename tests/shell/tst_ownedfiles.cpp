#include "tests/support/TestMain.h"

#include "data/Schema.h"
#include "printing/core/Report.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QtTest>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// The start's clean-up takes only what is the program's own: the temporary files its
// writers leave when they are killed, never a file still being written.

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void emptyFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

/// What a folder holds: each name with its bytes, a link with what it points at, a
/// folder as such. The database's own files, which a start opens, are left out.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> out;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.fileName().startsWith(QStringLiteral("Vamoris.")))
            continue;
        if (fi.isSymLink())
            out.insert(fi.fileName(), "link to " + QFile::encodeName(fi.symLinkTarget()));
        else if (fi.isDir())
            out.insert(fi.fileName(), "folder");
        else
            out.insert(fi.fileName(), bytesOf(fi.filePath()));
    }
    return out;
}

/// The write of one of the program's writers of path, as it runs in the program.
std::function<bool()> writerOf(const QString& writer, const QString& path)
{
    return [writer, path] {
        QString error;
        if (writer == QStringLiteral("stream")) {
            TextFile::StreamWriter file(path);
            file.text().append(QLatin1StringView("Kupac"));
            file.text().endLine();
            return file.commit(error);
        }
        return Report::writePdf(Report::Layout{}, path, error, QStringLiteral("Racun 7"));
    };
}

} // namespace

class TestOwnedFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileStaysMarkedUntilItHasItsName_data();
    void fileStaysMarkedUntilItHasItsName();
    void failedRenameLeavesNothing();
};

void TestOwnedFiles::init()
{
    emptyFolder(programFolder());
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    QVERIFY(SettingsStore::sync());
    createNewDatabase(programFile(QStringLiteral("Vamoris.mdb")), SettingsStore::databasePassword(),
                      false);
    ScriptedPrompter::current().reset();
}

void TestOwnedFiles::cleanup()
{
    TextFile::Faults::beforeRename({});
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestOwnedFiles::fileStaysMarkedUntilItHasItsName_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("name");
    QTest::newRow("report") << "stream"
                            << "Report.txt";
    QTest::newRow("PDF") << "pdf"
                         << "Racun 7.pdf";
}

void TestOwnedFiles::fileStaysMarkedUntilItHasItsName()
{
    // Another workstation starts at the last moment before the finished file takes its
    // name: its start's clean-up, in another process, must leave the file alone.
    QFETCH(QString, writer);
    QFETCH(QString, name);
    const QString path = programFile(name);
    int starts = 0;
    bool tempStayed = false;
    TextFile::Faults::beforeRename([&](const QString& temp) {
        ++starts;
        const pid_t pid = ::fork();
        if (pid == 0) {
            QString err;
            ::_exit(CheckDatabase(err) ? 0 : 1);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        tempStayed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && QFileInfo::exists(temp);
    });
    const bool written = writerOf(writer, path)();
    TextFile::Faults::beforeRename({});
    QCOMPARE(starts, 1);
    QVERIFY(tempStayed);
    QVERIFY(written);
    QVERIFY(!bytesOf(path).isEmpty());
    QCOMPARE(contentsOf(programFolder()).keys(), QStringList{name});
}

void TestOwnedFiles::failedRenameLeavesNothing()
{
    // A rename that fails (the file's place taken by a folder) is reported, and the
    // temporary file goes with the failure, not later.
    const QString path = programFile(QStringLiteral("Report.txt"));
    QVERIFY(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
    TextFile::CheckedFile file(path, 0600);
    QVERIFY(file.write("Kupac\r\n"));
    QString err;
    QVERIFY(!file.commit(err));
    QVERIFY(!err.isEmpty());
    QCOMPARE(contentsOf(programFolder()).keys(), QStringList{QStringLiteral("Report.txt")});
}

DORVANEL_TEST_MAIN(TestOwnedFiles)
#include "tst_ownedfiles.moc"
