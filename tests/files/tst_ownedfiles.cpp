#include "files/FileFaults.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestMain.h"

#include "data/Schema.h"
#include "files/WritingMark.h"
#include "printing/core/Report.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The start's clean-up takes only what is the program's own: the temporary files its
// writers leave when they are killed, never a file of the same look that someone else
// wrote, never a link, never a file still being written.

namespace {

QString rootFolder(const QString& name)
{
    return QDir(TestMain::root()).filePath(name);
}

/// The test's home folder (HOME points at it) and its documents folder.
QString home()
{
    return rootFolder(QStringLiteral("home"));
}
QString documents()
{
    return QDir(home()).filePath(QStringLiteral("Documents"));
}
/// Where a shared settings file lies, which the user's settings file links to.
QString shared()
{
    return rootFolder(QStringLiteral("shared"));
}
/// A folder everyone may write.
QString openFolder()
{
    return rootFolder(QStringLiteral("open"));
}

QString settingsFile()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dorvanel"),
                             QStringLiteral("Dorvanel"));
    return settings.fileName();
}

QString folderOf(const QString& place)
{
    if (place == QStringLiteral("program"))
        return programFolder();
    if (place == QStringLiteral("documents"))
        return documents();
    if (place == QStringLiteral("home"))
        return home();
    if (place == QStringLiteral("settings"))
        return QFileInfo(settingsFile()).absolutePath();
    return shared();
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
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

/// One of the program's writers at work in a process of its own, stopped just before
/// it renames its finished file into place: then killed there (as a person or the
/// system ends a program), or let go on.
class StoppedWriter
{
public:
    ~StoppedWriter() { kill(); }

    /// Runs write in the child; true once the child stands before its rename.
    bool start(const std::function<bool()>& write)
    {
        return m_process.run([&write](OtherProcess::Child& child) {
            Files::Faults::beforeRename([&child](const QString&) {
                child.ready();
                child.waitForRelease();
            });
            return write() ? 0 : 1;
        }) && m_process.waitForReady();
    }

    /// Ends the child where it stands.
    void kill() { m_process.kill(); }

    /// Lets the child rename its file and end; true when its writer reported success.
    bool finish() { return m_process.finish() == 0; }

private:
    OtherProcess m_process;
};

/// The write of one of the program's writers of path, as it runs in the program.
std::function<bool()> writerOf(const QString& writer, const QString& path)
{
    return [writer, path] {
        QString error;
        if (writer == QStringLiteral("lines"))
            return TextFile::write(path, {QStringLiteral("Kupac"), QStringLiteral("Racunar")},
                                   error);
        if (writer == QStringLiteral("stream")) {
            TextFile::StreamWriter file(path);
            file.text().append(QLatin1StringView("Kupac"));
            file.text().endLine();
            return file.commit(error);
        }
        if (writer == QStringLiteral("pdf"))
            return Report::writePdf(Report::Layout{}, path, error, QStringLiteral("Racun 7"));
        if (writer == QStringLiteral("settings")) {
            SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("frmSettAdresa"),
                                 QStringLiteral("Ulica 1"));
            return SettingsStore::sync();
        }
        // The checked writer by itself, as the settings writer uses it beside a file.
        Files::CheckedFile file(path, 0600);
        file.write("[Settings]\nDatabasePassword=the shop's own\n");
        return file.commit(error);
    };
}

/// Another user of the machine, who may leave files in this user's folders: a real
/// account, made with useradd where the test runs as root and the tool is there, else a
/// bare user id; nothing when the test cannot give a file another owner (not root).
std::optional<uid_t> otherUser()
{
    if (::geteuid() != 0)
        return std::nullopt;
    if (const auto account = OtherUsers::account("dorvanel-other"))
        return account->first;
    return uid_t(46002);
}

/// The settings file made a link to target (through the links of hops first).
void linkSettingsTo(const QString& target, const QStringList& hops = {})
{
    QVERIFY(writeBytes(target, "[Settings]\n"));
    QString next = target;
    for (const QString& hop : hops) {
        QVERIFY(QFile::link(next, hop));
        next = hop;
    }
    QFile::remove(settingsFile());
    QVERIFY(QFile::link(next, settingsFile()));
}

} // namespace

class TestOwnedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startRemovesOnlyTheProgramsLeftovers_data();
    void startRemovesOnlyTheProgramsLeftovers();
    void fileStaysMarkedUntilItHasItsName_data();
    void fileStaysMarkedUntilItHasItsName();
    void failedRenameLeavesNothing();
};

void TestOwnedFiles::initTestCase()
{
    // The start looks at the home folder and its documents folder: the test's own.
    QVERIFY(QDir().mkpath(home()));
    qputenv("HOME", QFile::encodeName(home()));
    QCOMPARE(QDir::homePath(), home());
}

void TestOwnedFiles::init()
{
    emptyFolder(programFolder());
    emptyFolder(home());
    QDir().mkpath(documents());
    emptyFolder(shared());
    QDir(openFolder()).removeRecursively();
    QFile::remove(settingsFile());
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    // The settings folder is its user's alone, whatever the umask the tests run under.
    QFile::setPermissions(QFileInfo(settingsFile()).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                         programFile(QStringLiteral("Vamoris.mdb")));
    QVERIFY(SettingsStore::sync());
    createNewDatabase(programFile(QStringLiteral("Vamoris.mdb")), SettingsStore::databasePassword(),
                      false);
    ScriptedPrompter::current().reset();
}

void TestOwnedFiles::cleanup()
{
    Files::Faults::beforeRename({});
    QFile::remove(settingsFile());
    QVERIFY2(ScriptedPrompter::current().failures().isEmpty(),
             qPrintable(ScriptedPrompter::current().failures().join(u'\n')));
}

void TestOwnedFiles::startRemovesOnlyTheProgramsLeftovers_data()
{
    // place: the folder (program, documents, home without a documents folder, settings,
    // target: the folder of the file the settings file links to); name: the file a
    // writer writes, or the file made there; made: how it came there (a writer of the
    // program killed before its rename or still running, a plain file of another
    // program's, one another program is still writing, a link, a dangling link, a
    // folder); writer: the program's writer; removed: the start removes it.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("removed");

    // The program's own leftovers go, each writer's; what is still written stays.
    QTest::newRow("report, writer killed") << "program"
                                           << "Report.txt"
                                           << "killed"
                                           << "stream" << true;
    QTest::newRow("report, still written") << "program"
                                           << "Report.txt"
                                           << "running"
                                           << "stream" << false;
    QTest::newRow("parts price list, writer killed") << "program"
                                                     << "PriceList.txt"
                                                     << "killed"
                                                     << "lines" << true;
    QTest::newRow("failed requisitions, writer killed") << "program"
                                                        << "TError.txt"
                                                        << "killed"
                                                        << "lines" << true;
    QTest::newRow("PDF in the program folder, writer killed") << "program"
                                                              << "Cenovnik.pdf"
                                                              << "killed"
                                                              << "pdf" << true;
    QTest::newRow("PDF in documents, writer killed") << "documents"
                                                     << "Racun 7.pdf"
                                                     << "killed"
                                                     << "pdf" << true;
    QTest::newRow("PDF in documents, still written") << "documents"
                                                     << "Racun 7.pdf"
                                                     << "running"
                                                     << "pdf" << false;
    QTest::newRow("PDF in home, writer killed") << "home"
                                                << "Racun 7.PDF"
                                                << "killed"
                                                << "pdf" << true;
    QTest::newRow("settings, writer killed") << "settings"
                                             << "Dorvanel.ini"
                                             << "killed"
                                             << "settings" << true;
    QTest::newRow("settings, still written") << "settings"
                                             << "Dorvanel.ini"
                                             << "running"
                                             << "settings" << false;
    QTest::newRow("linked settings' target, writer killed") << "target"
                                                            << "shop.ini"
                                                            << "killed"
                                                            << "settings" << true;
    QTest::newRow("linked settings' target, still written") << "target"
                                                            << "shop.ini"
                                                            << "running"
                                                            << "settings" << false;
    QTest::newRow("an earlier run's leftover") << "program"
                                               << ".Report.txt.dorvanel-Ab12Cd"
                                               << "plain"
                                               << "" << true;
    // A link is followed to the target's folder only where no one else can have laid it.
    QTest::newRow("settings' target through a folder others may write, writer killed")
        << "untrusted"
        << "shop.ini"
        << "killed"
        << "checked" << false;

    // Look-alikes of other programs and of the person stay.
    QTest::newRow("thesis backup in documents") << "documents"
                                                << ".thesis.pdf.backup"
                                                << "plain"
                                                << "" << false;
    QTest::newRow("old scan in documents") << "documents"
                                           << ".Scan.PDF.old123"
                                           << "plain"
                                           << "" << false;
    QTest::newRow("scan another program is writing") << "documents"
                                                     << ".scan.pdf.a1B2c3"
                                                     << "foreign"
                                                     << "" << false;
    QTest::newRow("a person's link in documents") << "documents"
                                                  << ".link.pdf.linked"
                                                  << "link"
                                                  << "" << false;
    QTest::newRow("a text under the mark in documents, where the program writes none")
        << "documents"
        << ".notes.txt.dorvanel-a1B2c3"
        << "plain"
        << "" << false;
    QTest::newRow("CV backup in home") << "home"
                                       << ".cv.pdf.backup"
                                       << "plain"
                                       << "" << false;
    QTest::newRow("report backup") << "program"
                                   << ".Report.txt.backup"
                                   << "plain"
                                   << "" << false;
    QTest::newRow("report of another program") << "program"
                                               << ".Report.txt.a1B2c3"
                                               << "plain"
                                               << "" << false;
    QTest::newRow("invoice backup") << "program"
                                    << ".invoice.pdf.backup"
                                    << "plain"
                                    << "" << false;
    QTest::newRow("mark with seven letters") << "program"
                                             << ".Report.txt.dorvanel-Ab12Cd7"
                                             << "plain"
                                             << "" << false;
    QTest::newRow("settings backup") << "settings"
                                     << ".Dorvanel.ini.backup"
                                     << "plain"
                                     << "" << false;
    QTest::newRow("settings of another program") << "settings"
                                                 << ".Dorvanel.ini.x9Y8z7"
                                                 << "plain"
                                                 << "" << false;
    QTest::newRow("shared settings' backup") << "target"
                                             << ".shop.ini.backup"
                                             << "plain"
                                             << "" << false;

    // Under the program's own mark, what another user left in this user's folders stays,
    // and so does what stands in the settings folder while an instance writes there.
    QTest::newRow("another user's PDF under the mark in documents") << "documents"
                                                                    << ".b.pdf.dorvanel-BBBBBB"
                                                                    << "another user's"
                                                                    << "" << false;
    QTest::newRow("another user's report in a shared program folder")
        << "program"
        << ".Report.txt.dorvanel-Ab12Cd"
        << "another user's"
        << "" << false;
    QTest::newRow("settings copy while an instance writes there") << "settings"
                                                                  << ".Dorvanel.ini.dorvanel-Ab12Cd"
                                                                  << "while written"
                                                                  << "" << false;

    // Under the program's own mark, what the program never makes stays.
    QTest::newRow("link under the mark") << "program"
                                         << ".Report.txt.dorvanel-Ab12Cd"
                                         << "link"
                                         << "" << false;
    QTest::newRow("dangling link under the mark") << "documents"
                                                  << ".Racun.pdf.dorvanel-Ab12Cd"
                                                  << "dangling"
                                                  << "" << false;
    QTest::newRow("folder under the mark") << "program"
                                           << ".TError.txt.dorvanel-Ab12Cd"
                                           << "folder"
                                           << "" << false;
}

void TestOwnedFiles::startRemovesOnlyTheProgramsLeftovers()
{
    QFETCH(QString, place);
    QFETCH(QString, name);
    QFETCH(QString, made);
    QFETCH(QString, writer);
    QFETCH(bool, removed);
    if (place == QStringLiteral("home"))
        QVERIFY(QDir(documents()).removeRecursively());
    if (place == QStringLiteral("target")) {
        linkSettingsTo(QDir(shared()).filePath(QStringLiteral("shop.ini")));
    } else if (place == QStringLiteral("untrusted")) {
        QVERIFY(QDir().mkpath(openFolder()));
        QCOMPARE(::chmod(QFile::encodeName(openFolder()).constData(), 0777), 0);
        linkSettingsTo(QDir(shared()).filePath(QStringLiteral("shop.ini")),
                       {QDir(openFolder()).filePath(QStringLiteral("hop.ini"))});
    }
    const QDir folder(folderOf(place));
    // A person's own file beside, which a link may point at.
    QVERIFY(writeBytes(folder.filePath(QStringLiteral("notes.txt")), "the person's own"));
    const QMap<QString, QByteArray> before = contentsOf(folder.path());

    StoppedWriter program;
    int foreign = -1;
    const QString path = folder.filePath(name);
    const QByteArray native = QFile::encodeName(path);
    if (made == QStringLiteral("killed") || made == QStringLiteral("running")) {
        QVERIFY(program.start(writerOf(writer, path)));
        if (made == QStringLiteral("killed"))
            program.kill();
    } else if (made == QStringLiteral("plain") || made == QStringLiteral("while written")) {
        QVERIFY(writeBytes(path, "someone's own"));
    } else if (made == QStringLiteral("another user's")) {
        const std::optional<uid_t> other = otherUser();
        if (!other)
            QSKIP("Only root can give a file another owner.");
        QVERIFY(writeBytes(path, "another user's own"));
        QCOMPARE(::chown(native.constData(), *other, gid_t(-1)), 0);
        QCOMPARE(::chmod(native.constData(), 0644), 0);
    } else if (made == QStringLiteral("foreign")) {
        foreign = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(foreign >= 0);
        QCOMPARE(::write(foreign, "half", 4), ssize_t(4));
    } else if (made == QStringLiteral("link")) {
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("notes.txt")), path));
    } else if (made == QStringLiteral("dangling")) {
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone.txt")), path));
    } else {
        QVERIFY(folder.mkdir(name));
    }
    QMap<QString, QByteArray> added = contentsOf(folder.path());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        added.remove(it.key());
    QCOMPARE(added.size(), 1);
    const QString left = added.firstKey();
    if (!writer.isEmpty()) {
        // Every writer's temporary name carries the program's mark.
        QString why;
        const QString written =
            QFileInfo(writer == QStringLiteral("settings") ? SettingsStore::fileTarget(why) : path)
                .fileName();
        QVERIFY2(Files::temporaryNames(QRegularExpression::escape(written)).match(left).hasMatch(),
                 qPrintable(left));
    }
    const QMap<QString, QByteArray> ready = contentsOf(folder.path());

    QString err;
    {
        // Another instance writing the settings holds their folder.
        int writing = -1;
        if (made == QStringLiteral("while written")) {
            writing = ::open(QFile::encodeName(folder.path()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(writing >= 0 && ::flock(writing, LOCK_EX | LOCK_NB) == 0);
        }
        const bool checked = CheckDatabase(err);
        if (writing >= 0)
            ::close(writing);
        QVERIFY2(checked, qPrintable(err));
    }

    QMap<QString, QByteArray> expected = ready;
    if (removed)
        expected.remove(left);
    QCOMPARE(contentsOf(folder.path()), expected);
    if (made == QStringLiteral("running")) {
        // The writer goes on and puts its file in place.
        QVERIFY(program.finish());
        QVERIFY(!QFileInfo::exists(folder.filePath(left)));
        QVERIFY(!bytesOf(path).isEmpty());
    } else if (made == QStringLiteral("foreign")) {
        // The other program finishes its file as it meant to.
        QCOMPARE(::write(foreign, " and done", 9), ssize_t(9));
        QCOMPARE(::close(foreign), 0);
        const QString done = folder.filePath(QStringLiteral("scan.pdf"));
        QCOMPARE(::rename(native.constData(), QFile::encodeName(done).constData()), 0);
        QCOMPARE(bytesOf(done), QByteArray("half and done"));
    }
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
    Files::Faults::beforeRename([&](const QString& temp) {
        ++starts;
        OtherProcess start;
        const bool started = start.start(
            [] {
                QString err;
                return CheckDatabase(err);
            },
            false);
        tempStayed = started && QFileInfo::exists(temp);
    });
    const bool written = writerOf(writer, path)();
    Files::Faults::beforeRename({});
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
    Files::CheckedFile file(path, 0600);
    QVERIFY(file.write("Kupac\r\n"));
    QString err;
    QVERIFY(!file.commit(err));
    QVERIFY(!err.isEmpty());
    QCOMPARE(contentsOf(programFolder()).keys(), QStringList{QStringLiteral("Report.txt")});
}

DORVANEL_TEST_MAIN(TestOwnedFiles)
#include "tst_ownedfiles.moc"
