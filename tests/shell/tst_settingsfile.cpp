// The settings file as a file: what a write changes in it, how the program and QSettings
// agree on every line, a file that is a link (followed only where it can be trusted), a
// folder on the way exchanged during a write, a file another program saves meanwhile, a
// settings file that is no file (a FIFO), a new folder's mode, and waiting for another
// instance's write.

#include "files/FileFaults.h"
#include "tests/support/NoFile.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "files/CheckedFile.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString S = QStringLiteral("Settings");

using IniValues = QMap<QString, QVariant>;

QString iniPath()
{
    return QDir(TestMain::root()).filePath(QStringLiteral("config/Dorvanel/Dorvanel.ini"));
}

QString rootPath(const QString& name)
{
    return QDir(TestMain::root()).filePath(name);
}

QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A new file in the place of the settings file, taken in by the store.
void putSettingsFile(const QByteArray& text)
{
    SettingsStore::sync();
    QFile::remove(iniPath());
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(text), text.size());
    f.close();
    SettingsStore::sync();
}

// What QSettings reads from text, as a program that never saw the file before reads it.
IniValues readByQSettings(const QByteArray& text)
{
    static int n = 0;
    const QString copy = rootPath(QStringLiteral("read%1.ini").arg(++n));
    QFile f(copy);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {{u"<unwritten>"_s, {}}};
    f.close();
    const QSettings settings(copy, QSettings::IniFormat);
    IniValues out;
    for (const QString& key : settings.allKeys())
        out.insert(key, settings.value(key));
    return out;
}

QString linkText(const QString& path)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(text, n));
}

mode_t modeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Two users of one machine: the one whose settings are written and another, who may
// plant links. Real accounts, made with useradd where the test runs as root and the
// tool is there; else bare user ids, which the system tells apart all the same.
struct TwoUsers
{
    uid_t user = 0;
    gid_t userGroup = 0;
    uid_t other = 0;
    gid_t otherGroup = 0;
};

std::optional<TwoUsers> twoUsers()
{
    if (::geteuid() != 0)
        return std::nullopt;
    const auto user = OtherUsers::account("dorvanel-user");
    const auto other = OtherUsers::account("dorvanel-other");
    if (user && other)
        return TwoUsers{user->first, user->second, other->first, other->second};
    return TwoUsers{46001, 46001, 46002, 46002};
}

QString probePath()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath(u"dorvanel-probe"_s), here.filePath(u"../dorvanel-probe"_s),
          here.filePath(u"../tests/dorvanel-probe"_s)}) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

// Runs dorvanel-probe with args in env (as the user modify makes it, when given).
ProgramRun runProbe(const QStringList& args, const QProcessEnvironment& env,
                    const std::function<void()>& modify = {})
{
    return runProgram(probePath(), args, env, modify);
}

// The environment of a probe with its home, settings, system-wide settings and program
// folders as given.
QProcessEnvironment probeEnvironment(const QString& home, const QString& config,
                                     const QString& systemConfig, const QString& program)
{
    QProcessEnvironment env;
    env.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_CONFIG_HOME"_s, config);
    env.insert(u"XDG_CONFIG_DIRS"_s, systemConfig);
    env.insert(u"DORVANEL_PROGRAM_FOLDER"_s, program);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    return env;
}

// The names under a folder and its subfolders that carry the temporary files' mark.
QStringList temporaryFilesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(u".dorvanel-"_s))
            out << path;
    }
    return out;
}

// What stands under a folder, links not followed: each entry's kind, owner, mode and
// content (a link's text).
QMap<QString, QString> tree(const QString& folder)
{
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString content = S_ISLNK(st.st_mode)   ? u"-> "_s + linkText(path)
                          : S_ISREG(st.st_mode) ? QString::fromUtf8(fileText(path))
                                                : QString();
        out.insert(QDir(folder).relativeFilePath(path),
                   u"%1 %2 %3"_s.arg(st.st_uid).arg(st.st_mode, 0, 8).arg(content));
    }
    return out;
}

// A person's editor saving the settings file with the line "L<n>=<n>" added: reads it,
// writes the text to a file of its own and renames that over the settings file. System
// calls only, for a forked process. 0 when the save was made.
int saveWithLine(const char* file, const char* temp, int n)
{
    static char text[1 << 20];
    int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    size_t size = 0;
    for (ssize_t got; (got = ::read(fd, text + size, sizeof text - size - 32)) > 0;)
        size += size_t(got);
    ::close(fd);
    char digits[16];
    int count = 0;
    for (int rest = n; rest > 0; rest /= 10)
        digits[count++] = char('0' + rest % 10);
    const auto number = [&] {
        for (int i = count - 1; i >= 0; --i)
            text[size++] = digits[i];
    };
    text[size++] = 'L';
    number();
    text[size++] = '=';
    number();
    text[size++] = '\n';
    fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text, size) != ssize_t(size) || ::close(fd) != 0)
        return 2;
    return ::rename(temp, file) == 0 ? 0 : 3;
}

// The editor saving lines times, a few milliseconds apart. After every hundredth line it
// waits (a minute at most) until the program has written the file once more (a byte on
// the socket writes): however slow the disk or busy the machine, the program's writes (each
// checked and synced to disk) get done between the editor's saves.
int editorAddingLines(const char* file, const char* temp, int lines, int writes)
{
    for (int n = 1; n <= lines; ++n) {
        if (const int failed = saveWithLine(file, temp, n))
            return failed;
        if (n % 100 == 0) {
            char byte;
            while (::read(writes, &byte, 1) == 1) {
                // the writes done before this save
            }
            pollfd written{writes, POLLIN, 0};
            if (::poll(&written, 1, 60000) != 1)
                return 4;
        }
        const timespec pause{0, long(2 + n * 7919 % 8) * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    return 0;
}

QByteArray handLines(int lines)
{
    QByteArray out;
    for (int n = 1; n <= lines; ++n)
        out += 'L' + QByteArray::number(n) + '=' + QByteArray::number(n) + '\n';
    return out;
}

// Records every change of the wait pointer.
class RecordingPrompter : public ScriptedPrompter
{
public:
    RecordingPrompter() : m_before(Prompter::install(this)) {}
    ~RecordingPrompter() override { Prompter::install(m_before); }
    RecordingPrompter(const RecordingPrompter&) = delete;
    RecordingPrompter& operator=(const RecordingPrompter&) = delete;

    void setWaitCursor(bool on) override
    {
        changes << on;
        ScriptedPrompter::setWaitCursor(on);
        if (on && onWait)
            onWait();
    }
    QList<bool> changes;
    // Runs as the wait pointer comes up.
    std::function<void()> onWait;

private:
    Prompter* m_before;
};

// Holds the lock another instance takes on the settings folder while it writes.
class OtherInstanceWriting
{
public:
    OtherInstanceWriting()
        : m_fd(::open(QFile::encodeName(QFileInfo(iniPath()).path()).constData(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        QVERIFY(m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0);
    }
    ~OtherInstanceWriting() { done(); }
    OtherInstanceWriting(const OtherInstanceWriting&) = delete;
    OtherInstanceWriting& operator=(const OtherInstanceWriting&) = delete;
    void done()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment::Checked, {});
        Files::Faults::failSwapBack(0);
        Files::Faults::failKeepAside(0);
        Files::Faults::failPutBack(0);
        SettingsStore::sync();
        // Whatever a test left in the settings folder (a file kept aside, a FIFO), and
        // the folders of its scene.
        const QString settingsFolder = QFileInfo(iniPath()).path();
        QFile::remove(settingsFolder); // a FIFO, a socket or a link in the folder's place
        QDir(settingsFolder).removeRecursively();
        QFile::remove(rootPath(u"system-config/Dorvanel/Dorvanel.ini"_s));
        ::chmod(QFile::encodeName(rootPath(u"shared/closed"_s)).constData(), 0700);
        QDir(rootPath(u"shared"_s)).removeRecursively();
        QDir(rootPath(u"elsewhere"_s)).removeRecursively();
        QVERIFY(QDir().mkpath(settingsFolder));
        QCOMPARE(::chmod(QFile::encodeName(settingsFolder).constData(), 0700), 0);
        SettingsStore::sync();
    }

    // One key written: its own lines change, every other byte stays, and QSettings
    // reads every other key as before.
    void writeChangesOnlyTheKeysLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray shop = "DatabasePassword=shop-secret\nMainPosition=\"500;500\"\n\n"
                                "[frmKonfiguratorEx]\nWindowData=\"100;200\"\n";
        QTest::newRow("value ending in a backslash, written again")
            << "[Settings]\nfrmSettWWW=old\\\\\n" + shop << S << u"frmSettWWW"_s << u"new\\"_s
            << "[Settings]\nfrmSettWWW=new\\\\\n" + shop;
        QTest::newRow("value ending in two backslashes")
            << QByteArray("[Settings]\nW=a\\\\\\\\\nP=1\n") << S << u"W"_s << u"b\\\\"_s
            << QByteArray("[Settings]\nW=b\\\\\\\\\nP=1\n");
        QTest::newRow("a continued value, its own key")
            << QByteArray("[Settings]\nA=abc\\\nB=2\nC=3\n") << S << u"A"_s << u"x"_s
            << QByteArray("[Settings]\nA=x\nC=3\n");
        QTest::newRow("a continued value, the key of its next line")
            << QByteArray("[Settings]\nA=abc\\\nB=2\nC=3\n") << S << u"B"_s << u"9"_s
            << QByteArray("[Settings]\nA=abc\\\nB=2\nC=3\nB=9\n");
        QTest::newRow("a backslash at the very end")
            << QByteArray("[Settings]\nHelpFilePath=C:\\Help\\") << S << u"B"_s << u"2"_s
            << QByteArray("[Settings]\nHelpFilePath=C:\\Help\\\n\nB=2");
        QTest::newRow("quotes") << QByteArray("[Settings]\nQ=\"a;b\"\nR=1\n") << S << u"Q"_s
                                << u"say \"hi\""_s
                                << QByteArray("[Settings]\nQ=say \\\"hi\\\"\nR=1\n");
        QTest::newRow("a quote open over two lines")
            << QByteArray("[Settings]\nQ=\"abc\nB=2\"\nC=3\n") << S << u"B"_s << u"9"_s
            << QByteArray("[Settings]\nQ=\"abc\nB=2\"\nC=3\nB=9\n");
        QTest::newRow("semicolon, a comment after the old value")
            << QByteArray("[Settings]\nM=1 ; by hand\nN=2\n") << S << u"M"_s << u"500;500"_s
            << QByteArray("[Settings]\nM=\"500;500\" ; by hand\nN=2\n");
        QTest::newRow("comma and equals")
            << QByteArray("[Settings]\nK=1\n") << S << u"K"_s << u"81,5 a=b"_s
            << QByteArray("[Settings]\nK=\"81,5 a=b\"\n");
        QTest::newRow("non-Latin letters")
            << QByteArray("[Settings]\nK=1\nL=2\n") << S << u"K"_s << u"Šabac Београд"_s
            << "[Settings]\nK=" + u"Šabac Београд"_s.toUtf8() + "\nL=2\n";
        QTest::newRow("empty value") << QByteArray("[Settings]\nK=1\nL=2\n") << S << u"K"_s
                                     << QString() << QByteArray("[Settings]\nK=\nL=2\n");
        QTest::newRow("CR LF") << QByteArray("[Settings]\r\nA=1\r\nB=2\r\n") << S << u"A"_s
                               << u"x"_s << QByteArray("[Settings]\r\nA=x\r\nB=2\r\n");
        QTest::newRow("CR LF, a new key")
            << QByteArray("[Settings]\r\nA=1\r\nB=2\r\n") << S << u"N"_s << u"y"_s
            << QByteArray("[Settings]\r\nA=1\r\nB=2\r\nN=y\r\n");
        QTest::newRow("CR only") << QByteArray("[Settings]\rA=1\rB=2\r") << S << u"B"_s << u"x"_s
                                 << QByteArray("[Settings]\rA=1\rB=x\r");
        QTest::newRow("CR only, a new section")
            << QByteArray("[Settings]\rA=1\rB=2\r") << u"frmJM"_s << u"K"_s << u"1"_s
            << QByteArray("[Settings]\rA=1\rB=2\r\r[frmJM]\rK=1\r");
        QTest::newRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Settings]\nA=1\nB=2\n") << S << u"A"_s << u"x"_s
            << QByteArray("\xEF\xBB\xBF[Settings]\nA=x\nB=2\n");
        // Section names are case-sensitive: [settings] is a section of its own.
        QTest::newRow("lower-case header")
            << QByteArray("[settings]\nA=1\n") << S << u"A"_s << u"2"_s
            << QByteArray("[settings]\nA=1\n\n[Settings]\nA=2\n");
        QTest::newRow("spaced header, blanks around the key")
            << QByteArray("[ Settings ]\n  A = 1\n; by hand\nB=2\n") << S << u"A"_s << u"9"_s
            << QByteArray("[ Settings ]\n  A=9\n; by hand\nB=2\n");
        QTest::newRow("a section twice, a new key")
            << QByteArray("[Settings]\nA=1\n\n[frmJM]\nC=1\n\n[Settings]\nB=2\n") << S << u"N"_s
            << u"5"_s << QByteArray("[Settings]\nA=1\n\n[frmJM]\nC=1\n\n[Settings]\nB=2\nN=5\n");
        QTest::newRow("a section twice, the key in both")
            << QByteArray("[Settings]\nA=1\n[frmJM]\nA=0\n[Settings]\nA=2\n") << S << u"A"_s
            << u"3"_s << QByteArray("[Settings]\nA=3\n[frmJM]\nA=0\n[Settings]\nA=3\n");
        QTest::newRow("no line end at the end") << QByteArray("[Settings]\nA=1") << S << u"B"_s
                                                << u"2"_s << QByteArray("[Settings]\nA=1\nB=2");
    }

    void writeChangesOnlyTheKeysLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, expected);
        putSettingsFile(file);
        SettingsStore::write(section, key, value);
        QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
        QCOMPARE(fileText(iniPath()), expected);

        IniValues wanted = readByQSettings(file);
        wanted.insert(section + u'/' + key, value);
        const IniValues read = readByQSettings(expected);
        QCOMPARE(read.keys(), wanted.keys());
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            QCOMPARE(read.value(it.key()), it.value());
        QCOMPARE(SettingsStore::read(section, key), value);
    }

    // A text QSettings would read otherwise than the old one with the value in never
    // replaces the file: here an open quote at the end would take in the new section.
    void aTextReadOtherwiseIsNotWritten()
    {
        const QByteArray file = "[Settings]\nDatabasePassword=\"shop-secret";
        putSettingsFile(file);
        SettingsStore::write(u"frmJM"_s, u"Position"_s, u"1;2"_s);
        QVERIFY(!SettingsStore::sync());
        QVERIFY2(SettingsStore::lastError().contains(u"Settings/DatabasePassword"_s),
                 qPrintable(SettingsStore::lastError()));
        QCOMPARE(fileText(iniPath()), file);
        QCOMPARE(QDir(QFileInfo(iniPath()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"Dorvanel.ini"_s});
        QCOMPARE(SettingsStore::read(u"frmJM"_s, u"Position"_s), u"1;2"_s);
        QCOMPARE(SettingsStore::databasePassword(), u"shop-secret"_s);

        // Mended by hand, the value still waiting is written.
        putSettingsFile(file + "\"\n");
        QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
        QCOMPARE(fileText(iniPath()), file + "\"\n\n[frmJM]\nPosition=\"1;2\"\n");
    }

    // A value of the same length written again and again, each read back at once.
    void eachWriteIsReadBack()
    {
        putSettingsFile("[Settings]\nSame=000\n");
        for (int i = 100; i < 400; ++i) {
            const QString value = QString::number(i);
            SettingsStore::write(S, u"Same"_s, value);
            QVERIFY(SettingsStore::sync());
            QCOMPARE(SettingsStore::read(S, u"Same"_s), value);
        }
    }

    // A settings file that is a link (a file shared with others) is written where the
    // link leads; the link stays, the file keeps its owner and group and their rights,
    // and others lose theirs.
    void aLinkedFileIsWrittenAtItsTarget_data()
    {
        QTest::addColumn<QString>("link");   // "" for no link
        QTest::addColumn<QString>("target"); // under the root folder
        QTest::addColumn<int>("modeBefore");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("no link, others could read")
            << QString() << u"config/Dorvanel/Dorvanel.ini"_s << 0644 << 0640;
        QTest::newRow("link, others could read")
            << u"../../shared/Dorvanel.ini"_s << u"shared/Dorvanel.ini"_s << 0664 << 0660;
        QTest::newRow("link, owner and group only")
            << rootPath(u"shared/Dorvanel.ini"_s) << u"shared/Dorvanel.ini"_s << 0660 << 0660;
        QTest::newRow("link, owner alone")
            << u"../../shared/Dorvanel.ini"_s << u"shared/Dorvanel.ini"_s << 0600 << 0600;
        QTest::newRow("link to a link")
            << u"../../shared/next.ini"_s << u"shared/Dorvanel.ini"_s << 0640 << 0640;
    }

    void aLinkedFileIsWrittenAtItsTarget()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(int, modeBefore);
        QFETCH(int, modeAfter);
        const QString file = rootPath(target);
        SettingsStore::sync();
        QFile::remove(iniPath());
        QVERIFY(QDir().mkpath(rootPath(u"shared"_s)));
        if (link.endsWith(u"next.ini"_s))
            QCOMPARE(::symlink("Dorvanel.ini",
                               QFile::encodeName(rootPath(u"shared/next.ini"_s)).constData()),
                     0);
        // Root can give the file another owner and group; anyone else keeps their own.
        const uid_t owner = ::geteuid() == 0 ? 4242 : ::geteuid();
        const gid_t group = ::geteuid() == 0 ? 4343 : ::getegid();
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Settings]\nDatabasePassword=shared\n");
            f.close();
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(modeBefore)), 0);
            QCOMPARE(::chown(QFile::encodeName(file).constData(), owner, group), 0);
        }
        if (!link.isEmpty())
            QCOMPARE(::symlink(QFile::encodeName(link).constData(),
                               QFile::encodeName(iniPath()).constData()),
                     0);
        SettingsStore::sync();

        SettingsStore::write(S, u"MainPosition"_s, u"1;2"_s);
        QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
        QCOMPARE(linkText(iniPath()), link);
        QCOMPARE(fileText(file),
                 QByteArray("[Settings]\nDatabasePassword=shared\nMainPosition=\"1;2\"\n"));
        QCOMPARE(int(modeOf(file)), modeAfter);
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_uid, owner);
        QCOMPARE(st.st_gid, group);
        QCOMPARE(SettingsStore::read(S, u"MainPosition"_s), u"1;2"_s);
    }

    // A write of the settings follows a link only where no other user can have put it
    // there or can change it: each link and each folder holding one is the user's or
    // root's, and no one else may write that folder. Otherwise the write is refused, the
    // message names the link and why, and nothing is touched. The write runs as a user
    // who is not root, the scene is made by root.
    void aLinkIsFollowedOnlyWhereTrusted_data()
    {
        QTest::addColumn<QStringList>(
            "scene"); // "dir|file PATH OWNER MODE", "link PATH OWNER TARGET"
        QTest::addColumn<QString>("written"); // the file the value goes to; "" when refused
        QTest::addColumn<QString>("named");   // the link the refusal names
        QTest::addColumn<QString>("why");
        const QString settings = u"link home/config/Dorvanel/Dorvanel.ini user ../../../"_s;
        const QString shop = u"file shared/shop.ini user 0640"_s;
        const QString planted = u"link shared/shop.ini %1 ../home/.bashrc_test"_s;
        const QString otherUser = u"of another user"_s;
        const QString othersWrite = u"a folder other users may write"_s;
        QTest::newRow("own chain of links")
            << QStringList{u"dir shared user 0755"_s, settings + u"shared/next.ini"_s,
                           u"link shared/next.ini user shop.ini"_s, shop}
            << u"shared/shop.ini"_s << QString() << QString();
        QTest::newRow("own folder link on the way")
            << QStringList{u"dir shared user 0755"_s, u"link sharedlink user shared"_s,
                           settings + u"sharedlink/shop.ini"_s, shop}
            << u"shared/shop.ini"_s << QString() << QString();
        QTest::newRow("shared file in a folder others may write")
            << QStringList{u"dir shared root 01777"_s, settings + u"shared/shop.ini"_s, shop}
            << u"shared/shop.ini"_s << QString() << QString();
        QTest::newRow("link of another user")
            << QStringList{u"dir shared root 0755"_s, settings + u"shared/shop.ini"_s,
                           planted.arg(u"other"_s)}
            << QString() << u"shared/shop.ini"_s << otherUser;
        QTest::newRow("sticky folder, link of another user")
            << QStringList{u"dir shared root 01777"_s, settings + u"shared/shop.ini"_s,
                           planted.arg(u"other"_s)}
            << QString() << u"shared/shop.ini"_s << otherUser;
        QTest::newRow("own link in a sticky folder")
            << QStringList{u"dir shared root 01777"_s, settings + u"shared/shop.ini"_s,
                           planted.arg(u"user"_s)}
            << QString() << u"shared/shop.ini"_s << othersWrite;
        QTest::newRow("own link in a folder its group may write")
            << QStringList{u"dir shared root 0775"_s, settings + u"shared/shop.ini"_s,
                           planted.arg(u"user"_s)}
            << QString() << u"shared/shop.ini"_s << othersWrite;
        QTest::newRow("own link in a folder of another user")
            << QStringList{u"dir shared other 0755"_s, settings + u"shared/shop.ini"_s,
                           planted.arg(u"user"_s)}
            << QString() << u"shared/shop.ini"_s << u"a folder of another user"_s;
        QTest::newRow("settings folder others may write")
            << QStringList{u"dir home/config/Dorvanel user 0777"_s, u"dir shared user 0755"_s,
                           settings + u"shared/shop.ini"_s, shop}
            << QString() << u"home/config/Dorvanel/Dorvanel.ini"_s << othersWrite;
        QTest::newRow("folder link of another user on the way")
            << QStringList{u"dir shared user 0755"_s, u"link sharedlink other shared"_s,
                           settings + u"sharedlink/shop.ini"_s, shop}
            << QString() << u"sharedlink"_s << otherUser;
        QTest::newRow("link to no file")
            << QStringList{u"dir shared user 0755"_s, settings + u"shared/shop.ini"_s} << QString()
            << u"home/config/Dorvanel/Dorvanel.ini"_s << u"does not exist"_s;
        QTest::newRow("loop of links")
            << QStringList{u"dir shared user 0755"_s, settings + u"shared/a.ini"_s,
                           u"link shared/a.ini user b.ini"_s, u"link shared/b.ini user a.ini"_s}
            << QString() << u"shared/b.ini"_s << u"loop"_s;
    }

    void aLinkIsFollowedOnlyWhereTrusted()
    {
        QFETCH(QStringList, scene);
        QFETCH(QString, written);
        QFETCH(QString, named);
        QFETCH(QString, why);
        const std::optional<TwoUsers> users = twoUsers();
        if (!users)
            QSKIP("Only root can act as two users of one machine.");
        if (probePath().isEmpty())
            QFAIL("dorvanel-probe is not built beside the tests");
        // The build tree may stand where the user may not enter: the user runs a copy.
        QString unreachable;
        const QString probe = OtherUsers::runnableCopy(probePath(), unreachable);
        if (probe.isEmpty())
            QFAIL(qPrintable(unreachable));
        unreachable = OtherUsers::cannotReach(users->user, users->userGroup, probe, X_OK);
        if (!unreachable.isEmpty())
            QSKIP(qPrintable(unreachable));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        unreachable = OtherUsers::cannotReach(users->user, users->userGroup, dir.path(), X_OK);
        if (!unreachable.isEmpty())
            QSKIP(qPrintable(unreachable));
        const auto owner = [&](const QString& who) {
            return who == u"user"    ? std::pair{users->user, users->userGroup}
                   : who == u"other" ? std::pair{users->other, users->otherGroup}
                                     : std::pair{uid_t(0), gid_t(0)};
        };
        const QStringList home{u"dir home user 0700"_s, u"dir home/program user 0700"_s,
                               u"dir home/config user 0700"_s,
                               u"dir home/config/Dorvanel user 0700"_s,
                               u"file home/.bashrc_test user 0644"_s};
        for (const QString& step : home + scene) {
            const QStringList f = step.split(u' ');
            const QByteArray path = QFile::encodeName(dir.filePath(f.at(1)));
            const auto [uid, gid] = owner(f.at(2));
            if (f.at(0) == u"link") {
                QCOMPARE(::symlink(QFile::encodeName(f.at(3)).constData(), path.constData()), 0);
                QCOMPARE(::lchown(path.constData(), uid, gid), 0);
                continue;
            }
            if (f.at(0) == u"dir") {
                QVERIFY(QDir().mkpath(QFile::decodeName(path)));
            } else {
                QFile file(QFile::decodeName(path));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(f.at(1).endsWith(u"bashrc_test"_s)
                               ? "export KEEP=1\n"
                               : "[Settings]\nDatabasePassword=shared\n");
            }
            QCOMPARE(::chown(path.constData(), uid, gid), 0);
            QCOMPARE(::chmod(path.constData(), mode_t(f.at(3).toUInt(nullptr, 8))), 0);
        }
        const QMap<QString, QString> before = tree(dir.path());

        const QProcessEnvironment env =
            probeEnvironment(dir.filePath(u"home"_s), dir.filePath(u"home/config"_s),
                             dir.filePath(u"home/none"_s), dir.filePath(u"home/program"_s));
        const auto runAsUser = [&](const QStringList& args) {
            return runProgram(probe, args, env, [uid = users->user, gid = users->userGroup] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(126);
            });
        };
        const ProgramRun write = runAsUser({u"WriteFirmData"_s, u"frmSettAdresa"_s, u"Ulica 1"_s});
        QVERIFY2(write.failure(u"the probe"_s).isEmpty(),
                 qPrintable(write.failure(u"the probe"_s)));
        QVERIFY2(write.code != 126, "the probe could not take the user's id");
        const QMap<QString, QString> after = tree(dir.path());
        if (written.isEmpty()) {
            QVERIFY2(write.code != 0, qPrintable(write.out));
            QVERIFY2(write.err.contains(dir.filePath(named) + u" is a symbolic link"_s) &&
                         write.err.contains(why),
                     qPrintable(write.err));
            QCOMPARE(after, before);
            return;
        }
        QVERIFY2(write.code == 0 && write.out == u"True"_s, qPrintable(write.err));
        QVERIFY(after.value(written).contains(u"frmSettAdresa="_s));
        QVERIFY(after.value(written).startsWith(before.value(written)));
        QMap<QString, QString> others = after;
        others.remove(written);
        QMap<QString, QString> othersBefore = before;
        othersBefore.remove(written);
        QCOMPARE(others, othersBefore);
        const ProgramRun read = runAsUser({u"ReadFirmData"_s, u"frmSettAdresa"_s});
        QVERIFY2(read.failure(u"the probe"_s).isEmpty(), qPrintable(read.failure(u"the probe"_s)));
        QCOMPARE(read.out, u"Ulica 1"_s);
    }

    // Another program's save at each moment of a write where the write cannot see it
    // coming: the write reads the file again and puts its value into the new text.
    // Saved again at every try, the write gives up with a message, the file stays as the
    // other program saved it, and the value waits for the next write.
    void aFileSavedMeanwhileIsReadAgain_data()
    {
        QTest::addColumn<int>("moment");
        QTest::addColumn<int>("saves");
        const int look = int(SettingsStore::Faults::Moment::BeforeLook);
        const int rename = int(SettingsStore::Faults::Moment::AfterLook);
        QTest::newRow("after the read") << look << 1;
        QTest::newRow("between the look and the rename") << rename << 1;
        QTest::newRow("at every try") << look << 100;
        QTest::newRow("at every try, between the look and the rename") << rename << 100;
    }

    void aFileSavedMeanwhileIsReadAgain()
    {
        QFETCH(int, moment);
        QFETCH(int, saves);
        putSettingsFile("[Settings]\nA=1\n\n[Hand]\n");
        const QByteArray file = QFile::encodeName(iniPath());
        const QByteArray temp = QFile::encodeName(rootPath(u"edited.tmp"_s));
        int saved = 0;
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment(moment), [&] {
            if (saved < saves)
                QCOMPARE(saveWithLine(file.constData(), temp.constData(), ++saved), 0);
        });
        SettingsStore::write(S, u"A"_s, u"2"_s);
        const bool written = SettingsStore::sync();
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment(moment), {});
        if (saves == 1) {
            QVERIFY2(written, qPrintable(SettingsStore::lastError()));
        } else {
            QVERIFY(!written);
            QVERIFY2(SettingsStore::lastError().contains(u"again and again"_s),
                     qPrintable(SettingsStore::lastError()));
            QCOMPARE(saved, 8);
            QCOMPARE(fileText(iniPath()), "[Settings]\nA=1\n\n[Hand]\n" + handLines(saved));
            QCOMPARE(SettingsStore::read(S, u"A"_s), u"2"_s);
            QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
        }
        QCOMPARE(fileText(iniPath()), "[Settings]\nA=2\n\n[Hand]\n" + handLines(saved));
        QCOMPARE(QDir(QFileInfo(iniPath()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"Dorvanel.ini"_s});
    }

    // Another program's save swapped out by a write that then cannot swap it back (the
    // system refuses the second exchange) is never lost, nor left under a temporary name
    // the start removes. It is kept under a name of its own, which the start's clean-up
    // never takes: the write fails and its message names that file. When no such name
    // can be given either, it goes back in the settings file's place (renamed, or where
    // no rename is had, its text written over the new file), and the write reads it
    // again and puts its value in.
    void aSaveThatCannotBeSwappedBackIsNeverLost_data()
    {
        QTest::addColumn<int>("keepAside"); // the keeping aside's fault
        QTest::addColumn<int>("putBack");   // the rename back's fault
        QTest::addColumn<QByteArray>("inPlace");
        QTest::addColumn<QByteArray>("kept"); // what is kept aside; "": nothing
        const QByteArray merged = "[Settings]\nA=2\nL1=1\n";
        QTest::newRow("kept aside") << 0 << 0 << "[Settings]\nA=2\n"_ba
                                    << "[Settings]\nA=1\nL1=1\n"_ba;
        QTest::newRow("renamed back") << EIO << 0 << merged << QByteArray();
        QTest::newRow("written back") << EIO << EIO << merged << QByteArray();
    }

    void aSaveThatCannotBeSwappedBackIsNeverLost()
    {
        QFETCH(int, keepAside);
        QFETCH(int, putBack);
        QFETCH(QByteArray, inPlace);
        QFETCH(QByteArray, kept);
        putSettingsFile("[Settings]\nA=1\n");
        const QByteArray file = QFile::encodeName(iniPath());
        const QByteArray temp = QFile::encodeName(rootPath(u"edited.tmp"_s));
        bool saved = false;
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment::AfterLook, [&] {
            if (!saved)
                saved = saveWithLine(file.constData(), temp.constData(), 1) == 0;
        });
        Files::Faults::failSwapBack(EIO);
        Files::Faults::failKeepAside(keepAside);
        Files::Faults::failPutBack(putBack);
        SettingsStore::write(S, u"A"_s, u"2"_s);
        const bool written = SettingsStore::sync();
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment::AfterLook, {});
        Files::Faults::failSwapBack(0);
        Files::Faults::failKeepAside(0);
        Files::Faults::failPutBack(0);
        QVERIFY(saved);
        QCOMPARE(written, kept.isEmpty());
        QCOMPARE(fileText(iniPath()), inPlace);
        const QDir folder(QFileInfo(iniPath()).path());
        QStringList expected{u"Dorvanel.ini"_s};
        if (!kept.isEmpty()) {
            const QStringList keptNames =
                folder.entryList({u"Dorvanel.ini.saved-by-another-program-*"_s}, QDir::Files);
            QVERIFY2(
                keptNames.size() == 1,
                qPrintable(SettingsStore::lastError() + u" / "_s +
                           folder.entryList(QDir::Files | QDir::Hidden | QDir::System).join(u' ')));
            QCOMPARE(fileText(folder.filePath(keptNames.first())), kept);
            QVERIFY2(SettingsStore::lastError().contains(folder.filePath(keptNames.first())),
                     qPrintable(SettingsStore::lastError()));
            expected << keptNames.first();
        } else {
            QVERIFY2(written, qPrintable(SettingsStore::lastError()));
        }
        // Nothing under a temporary name, and what is kept aside outlasts the start's
        // clean-up.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), expected);
        SettingsStore::removeAbandonedCopies();
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), expected);
    }

    // The shared set-up: the settings file a link to shop.ini in a folder of the user's
    // (shop/) within a folder the shop's group may write (shared/). Another member of the
    // group exchanges shop/ for a link to a folder of his choice at a moment of a write:
    // the write goes on in the folder it checked, or is refused with a message when the
    // link is there before it opens that folder. Nothing is written elsewhere, and no
    // temporary file is left anywhere.
    void aFolderExchangedDuringAWriteChangesNothingElsewhere_data()
    {
        using Moment = SettingsStore::Faults::Moment;
        QTest::addColumn<int>("moment");
        QTest::addColumn<bool>("written");
        QTest::newRow("after the check") << int(Moment::Checked) << false;
        QTest::newRow("after the folder is opened") << int(Moment::FolderOpened) << true;
        QTest::newRow("after the lock") << int(Moment::Locked) << true;
        QTest::newRow("after the read") << int(Moment::Read) << true;
        QTest::newRow("after the new file is written") << int(Moment::Written) << true;
        QTest::newRow("before the look") << int(Moment::BeforeLook) << true;
        QTest::newRow("between the look and the swap") << int(Moment::AfterLook) << true;
        QTest::newRow("after the swap") << int(Moment::Swapped) << true;
    }

    void aFolderExchangedDuringAWriteChangesNothingElsewhere()
    {
        QFETCH(int, moment);
        QFETCH(bool, written);
        const QString shop = rootPath(u"shared/shop"_s);
        const QString moved = rootPath(u"shared/shop.moved"_s);
        const QString elsewhere = rootPath(u"elsewhere"_s);
        const QByteArray shopText = "[Settings]\nDatabasePassword=shop\n";
        SettingsStore::sync();
        QVERIFY(QDir().mkpath(shop));
        QVERIFY(QDir().mkpath(elsewhere));
        QCOMPARE(::chmod(QFile::encodeName(rootPath(u"shared"_s)).constData(), 0770), 0);
        {
            QFile f(shop + u"/shop.ini"_s);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(shopText) == shopText.size());
            QFile other(elsewhere + u"/shop.ini"_s);
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write("[Private]\nmine=1\n") > 0);
        }
        QFile::remove(iniPath());
        QVERIFY(QFile::link(shop + u"/shop.ini"_s, iniPath()));
        SettingsStore::sync();
        const QMap<QString, QString> before = tree(elsewhere);

        bool exchanged = false;
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment(moment), [&] {
            if (!exchanged)
                exchanged = QDir().rename(shop, moved) && QFile::link(elsewhere, shop);
        });
        SettingsStore::write(S, u"frmSettAdresa"_s, u"Ulica 1"_s);
        const bool synced = SettingsStore::sync();
        SettingsStore::Faults::runAt(SettingsStore::Faults::Moment(moment), {});
        QVERIFY(exchanged);
        QCOMPARE(tree(elsewhere), before);
        QCOMPARE(temporaryFilesUnder(TestMain::root()), QStringList());
        if (written) {
            QVERIFY2(synced, qPrintable(SettingsStore::lastError()));
            QCOMPARE(fileText(moved + u"/shop.ini"_s), shopText + "frmSettAdresa=Ulica 1\n");
        } else {
            QVERIFY(!synced);
            QVERIFY2(SettingsStore::lastError().contains(shop + u" is a symbolic link"_s) &&
                         SettingsStore::lastError().contains(u"meanwhile"_s),
                     qPrintable(SettingsStore::lastError()));
            QCOMPARE(fileText(moved + u"/shop.ini"_s), shopText);
        }
    }

    // A settings file that is no regular file, or settings that cannot be read (a link
    // to nothing, something other than a folder in the settings folder's place): the
    // start, a read and a write of the settings each end at once with a message that
    // names it and says what it is (a FIFO would hold them up for good; missing settings
    // would be taken for a wrong database password), in a program just started and in
    // one running.
    void aSettingsFileThatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");    // also "link to nothing", "link to a file",
                                              // "link into a closed folder"
        QTest::addColumn<QString>("place");   // under the root; the settings file links there
                                              // when it is not the settings file itself
        QTest::addColumn<QString>("named");   // what the start's and a read's message names
        QTest::addColumn<QString>("written"); // what a write's message names; "" when the
                                              // write goes through
        QTest::addColumn<QString>("what");
        const QString settings = u"config/Dorvanel/Dorvanel.ini"_s;
        const QString system = u"system-config/Dorvanel/Dorvanel.ini"_s;
        const QString fifo = u"a named pipe (FIFO)"_s;
        QTest::newRow("FIFO") << u"fifo"_s << settings << settings << settings << fifo;
        QTest::newRow("link to a FIFO")
            << u"fifo"_s << u"shared/shop.ini"_s << settings << u"shared/shop.ini"_s << fifo;
        QTest::newRow("folder") << u"folder"_s << settings << settings << settings << u"a folder"_s;
        QTest::newRow("socket") << u"socket"_s << settings << settings << settings << u"a socket"_s;
        QTest::newRow("system-wide FIFO") << u"fifo"_s << system << system << system << fifo;
        const QString folder = u"config/Dorvanel"_s;
        const QString toNothing =
            u"a symbolic link to %1, which does not exist"_s.arg(rootPath(u"shared/gone"_s));
        QTest::newRow("link to nothing")
            << u"link to nothing"_s << settings << settings << settings << toNothing;
        QTest::newRow("folder: FIFO")
            << u"fifo"_s << folder << folder << folder << u"a named pipe (FIFO), not a folder"_s;
        QTest::newRow("folder: socket")
            << u"socket"_s << folder << folder << folder << u"a socket, not a folder"_s;
        QTest::newRow("folder: link to nothing")
            << u"link to nothing"_s << folder << folder << folder << toNothing;
        QTest::newRow("folder: link to a file")
            << u"link to a file"_s << folder << folder << folder
            << u"a symbolic link to %1, which is a file, not a folder"_s.arg(
                   rootPath(u"shared/notes.txt"_s));
        QTest::newRow("link into a folder the user may not enter")
            << u"link into a closed folder"_s << settings << settings << settings
            << u"a symbolic link to %1, in %2, a folder you may not enter"_s.arg(
                   rootPath(u"shared/closed/Dorvanel.ini"_s), rootPath(u"shared/closed"_s));
    }

    void aSettingsFileThatIsNoFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, place);
        QFETCH(QString, named);
        QFETCH(QString, written);
        QFETCH(QString, what);
        if (kind == u"link into a closed folder"_s && ::geteuid() == 0)
            QSKIP("Root enters every folder; settingsTheUserMayNotReadAreSaid() runs this as "
                  "another user.");
        if (probePath().isEmpty())
            QFAIL("dorvanel-probe is not built beside the tests");
        SettingsStore::sync();
        QFile::remove(iniPath());
        QVERIFY(QDir().mkpath(QFileInfo(rootPath(place)).path()));
        QFile::remove(rootPath(place));
        QVERIFY(QDir(rootPath(place)).removeRecursively());
        QVERIFY(QDir().mkpath(rootPath(u"shared"_s)));
        if (kind == u"link to nothing"_s) {
            QVERIFY(QFile::link(rootPath(u"shared/gone"_s), rootPath(place)));
        } else if (kind == u"link to a file"_s) {
            QFile notes(rootPath(u"shared/notes.txt"_s));
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.close();
            QVERIFY(QFile::link(notes.fileName(), rootPath(place)));
        } else if (kind == u"link into a closed folder"_s) {
            const QString closed = rootPath(u"shared/closed"_s);
            QVERIFY(QDir().mkpath(closed));
            QFile settings(closed + u"/Dorvanel.ini"_s);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.close();
            QCOMPARE(::chmod(QFile::encodeName(closed).constData(), 0), 0);
            QVERIFY(QFile::link(settings.fileName(), rootPath(place)));
        } else {
            QVERIFY(NoFile::make(kind, rootPath(place)));
        }
        if (place.startsWith(u"shared/"_s))
            QVERIFY(QFile::link(rootPath(place), iniPath()));
        const auto says = [&](const QString& text, const QString& file) {
            return text.contains(rootPath(file) + u" is "_s + what);
        };

        // A program just started.
        const QProcessEnvironment env =
            probeEnvironment(rootPath(u"home"_s), rootPath(u"config"_s),
                             rootPath(u"system-config"_s), rootPath(u"program"_s));
        for (const QStringList& args :
             {QStringList{u"CheckDatabase"_s}, QStringList{u"ReadFirmData"_s, u"frmSettAdresa"_s},
              QStringList{u"WriteFirmData"_s, u"frmSettAdresa"_s, u"Ulica 1"_s}}) {
            const ProgramRun run = runProbe(args, env);
            const QString said = run.out + u'\n' + run.err;
            QVERIFY2(run.failure(args.first()).isEmpty(), qPrintable(run.failure(args.first())));
            if (args.first() == u"WriteFirmData"_s && written.isEmpty()) {
                QVERIFY2(run.code == 0 && run.out == u"True"_s, qPrintable(said));
                continue;
            }
            QVERIFY2(run.code != 0, qPrintable(said));
            QVERIFY2(says(said, args.first() == u"WriteFirmData"_s ? written : named),
                     qPrintable(args.first() + u": "_s + said));
        }

        // A program running: its settings were read before.
        QString why;
        QVERIFY(!SettingsStore::readable(why));
        QVERIFY2(says(why, named), qPrintable(why));
        SettingsStore::write(S, u"frmSettAdresa"_s, u"Ulica 2"_s);
        QCOMPARE(SettingsStore::read(S, u"frmSettAdresa"_s), u"Ulica 2"_s);
        if (written.isEmpty()) {
            QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
        } else {
            QVERIFY(!SettingsStore::sync());
            QVERIFY2(says(SettingsStore::lastError(), written),
                     qPrintable(SettingsStore::lastError()));
        }
    }

    // Settings another user keeps to himself, run as a user who may not read them: the
    // start and a write name the file and whose it is, or the folder the user may not
    // enter (never a wrong database password), and the file stays as it was.
    void settingsTheUserMayNotReadAreSaid_data()
    {
        QTest::addColumn<QString>("target"); // where the settings file links, "": none
        QTest::addColumn<QString>("said");   // <ini>, <target> and its <folder> put in
        QTest::newRow("another user's file")
            << QString() << u"<ini> is a file of user * that you may not read"_s;
        QTest::newRow("link to another user's file")
            << u"shop.ini"_s
            << u"<ini> is a symbolic link to <target>, a file of user * that you may not read"_s;
        QTest::newRow("link into another user's folder")
            << u"closed/shop.ini"_s
            << u"<ini> is a symbolic link to <target>, in <folder>, a folder you may not enter: "
               u"the settings are neither read nor written through it."_s;
    }

    void settingsTheUserMayNotReadAreSaid()
    {
        QFETCH(QString, target);
        QFETCH(QString, said);
        const std::optional<TwoUsers> users = twoUsers();
        if (!users)
            QSKIP("Only root can act as two users of one machine.");
        if (probePath().isEmpty())
            QFAIL("dorvanel-probe is not built beside the tests");
        QString unreachable;
        const QString probe = OtherUsers::runnableCopy(probePath(), unreachable);
        if (probe.isEmpty())
            QFAIL(qPrintable(unreachable));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        unreachable = OtherUsers::cannotReach(users->user, users->userGroup, dir.path(), X_OK);
        if (!unreachable.isEmpty())
            QSKIP(qPrintable(unreachable));
        for (const QString& folder :
             {u"home"_s, u"home/program"_s, u"home/config"_s, u"home/config/Dorvanel"_s}) {
            QVERIFY(QDir().mkpath(dir.filePath(folder)));
            const QByteArray native = QFile::encodeName(dir.filePath(folder));
            QCOMPARE(::chown(native.constData(), users->user, users->userGroup), 0);
            QCOMPARE(::chmod(native.constData(), 0700), 0);
        }
        const QString ini = dir.filePath(u"home/config/Dorvanel/Dorvanel.ini"_s);
        const QString file = target.isEmpty() ? ini : dir.filePath(target);
        const QString folder = QFileInfo(file).path();
        if (target.contains(u'/')) {
            // A folder of the other user's, closed to everyone else.
            QVERIFY(QDir().mkpath(folder));
            const QByteArray native = QFile::encodeName(folder);
            QCOMPARE(::chown(native.constData(), users->other, users->otherGroup), 0);
            QCOMPARE(::chmod(native.constData(), 0700), 0);
        }
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Settings]\nDatabasePassword=private\n");
        }
        const QByteArray native = QFile::encodeName(file);
        QCOMPARE(::chown(native.constData(), users->other, users->otherGroup), 0);
        QCOMPARE(::chmod(native.constData(), 0600), 0);
        if (!target.isEmpty()) {
            QVERIFY(QFile::link(file, ini));
            QCOMPARE(::lchown(QFile::encodeName(ini).constData(), users->user, users->userGroup),
                     0);
        }
        said.replace(u"<ini>"_s, ini).replace(u"<target>"_s, file).replace(u"<folder>"_s, folder);
        // The user's name as the system knows it, or a bare number.
        const QStringList parts = said.split(u'*');

        const QProcessEnvironment env =
            probeEnvironment(dir.filePath(u"home"_s), dir.filePath(u"home/config"_s),
                             dir.filePath(u"home/none"_s), dir.filePath(u"home/program"_s));
        for (const QStringList& args :
             {QStringList{u"CheckDatabase"_s},
              QStringList{u"WriteFirmData"_s, u"frmSettAdresa"_s, u"Ulica 1"_s}}) {
            const ProgramRun run = runProgram(probe, args, env, [&] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(users->userGroup) != 0 ||
                    ::setuid(users->user) != 0)
                    ::_exit(126);
            });
            const QString out = run.out + u'\n' + run.err;
            QVERIFY2(run.failure(args.first()).isEmpty(), qPrintable(run.failure(args.first())));
            QVERIFY2(run.code != 0 && run.code != 126, qPrintable(out));
            for (const QString& part : parts)
                QVERIFY2(out.contains(part), qPrintable(args.first() + u": "_s + out));
        }
        QCOMPARE(fileText(file), QByteArray("[Settings]\nDatabasePassword=private\n"));
    }

    // A person's editor that saves the file (reads it, writes a new one, renames it over
    // the old) again and again while the program writes a value again and again: each
    // write puts its value into the file as it stands at that moment, and every line the
    // editor added stays.
    void handEditsSavedMeanwhileAreKept()
    {
        putSettingsFile("[Settings]\nfrmSettAdresa=x\n\n[Hand]\n");
        const QByteArray file = QFile::encodeName(iniPath());
        const QByteArray temp = QFile::encodeName(rootPath(u"config/Dorvanel/edited.tmp"_s));
        constexpr int Lines = 400;
        // A socket, not a pipe: a byte sent after the editor ended is no signal.
        int writes[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, writes), 0);
        OtherProcess editor;
        QVERIFY(editor.run([&](OtherProcess::Child&) {
            ::close(writes[1]);
            return editorAddingLines(file.constData(), temp.constData(), Lines, writes[0]);
        }));
        ::close(writes[0]);
        int tries = 0;
        int written = 0;
        QString last;
        for (bool done = false; !done;) {
            int status = 0;
            done = editor.ended(&status);
            if (done)
                QCOMPARE(status, 0);
            last = u"Ulica %1"_s.arg(++tries);
            QVERIFY(WriteFirmData(u"frmSettAdresa"_s, last));
            if (SettingsStore::sync()) {
                ++written;
                (void)!::send(writes[1], "w", 1, MSG_NOSIGNAL);
            }
        }
        ::close(writes[1]);
        QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
        const QByteArray text = fileText(iniPath());
        QStringList lost;
        for (int n = 1; n <= Lines; ++n) {
            if (!text.contains("\nL" + QByteArray::number(n) + '=' + QByteArray::number(n) + '\n'))
                lost << QString::number(n);
        }
        QVERIFY2(lost.isEmpty(), qPrintable(u"lines lost: "_s + lost.join(u' ')));
        // Once after each hundred lines at least, while the editor waited.
        QVERIFY2(written >= Lines / 100, qPrintable(QString::number(written)));
        QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).allKeys().size(), Lines + 1);
        QCOMPARE(ReadFirmData(u"frmSettAdresa"_s), last);
    }

    // A settings folder the program makes is its user's alone, whatever the umask; a
    // folder that stands keeps its mode.
    void newSettingsFolderIsPrivate_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("configMode"); // the folder above; -1 when it is made too
        QTest::newRow("umask 000") << 0 << -1;
        QTest::newRow("umask 022") << 022 << -1;
        QTest::newRow("umask 277") << 0277 << -1;
        QTest::newRow("umask 000, the folder above stands") << 0 << 0755;
    }

    void newSettingsFolderIsPrivate()
    {
        QFETCH(int, umask);
        QFETCH(int, configMode);
        const QString config = rootPath(u"config"_s);
        SettingsStore::sync();
        QVERIFY(QDir(config).removeRecursively());
        if (configMode >= 0) {
            QVERIFY(QDir().mkpath(config));
            QCOMPARE(::chmod(QFile::encodeName(config).constData(), mode_t(configMode)), 0);
        }
        const mode_t before = ::umask(mode_t(umask));
        SettingsStore::write(S, u"A"_s, u"1"_s);
        const bool synced = SettingsStore::sync();
        ::umask(before);
        QVERIFY2(synced, qPrintable(SettingsStore::lastError()));
        QCOMPARE(int(modeOf(QFileInfo(iniPath()).path())), 0700);
        QCOMPARE(int(modeOf(config)), configMode >= 0 ? configMode : 0700);
        QCOMPARE(int(modeOf(iniPath())), 0600);
        QCOMPARE(fileText(iniPath()), QByteArray("[Settings]\nA=1\n"));
    }

    // Another instance writing holds the file a moment: the window shows the wait
    // pointer meanwhile, and waits no longer than a moment, then keeps the value for the
    // next write; an instance that is done while this one waits lets the write through.
    void waitingForAnotherInstanceShowsTheWaitPointer()
    {
        putSettingsFile("[Settings]\nA=1\n");
        RecordingPrompter recording;
        {
            OtherInstanceWriting other;
            SettingsStore::write(S, u"A"_s, u"2"_s);
            QVERIFY(!SettingsStore::sync());
            QVERIFY2(SettingsStore::lastError().contains(u"another instance"_s),
                     qPrintable(SettingsStore::lastError()));
            QCOMPARE(recording.changes, (QList<bool>{true, false}));
            QCOMPARE(SettingsStore::read(S, u"A"_s), u"2"_s);

            // The other instance is done once this one waits.
            recording.onWait = [&other] { other.done(); };
            QVERIFY2(SettingsStore::sync(), qPrintable(SettingsStore::lastError()));
            recording.onWait = {};
        }
        QCOMPARE(recording.changes, (QList<bool>{true, false, true, false}));
        QCOMPARE(fileText(iniPath()), QByteArray("[Settings]\nA=2\n"));
    }
};

DORVANEL_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
