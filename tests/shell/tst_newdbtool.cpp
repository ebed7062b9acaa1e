#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

// The command-line tool that makes a new database, as scripts/run.sh uses it.
class TestNewDbTool : public QObject
{
    Q_OBJECT

    QString tool() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../dorvanel-newdb");
    }

    QString run(const QStringList& args, int* exitCode = nullptr)
    {
        SettingsStore::sync();
        QProcess p;
        p.start(tool(), args);
        if (!p.waitForFinished(TestWait::Deadline))
            return {};
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    }

private slots:
    void init()
    {
        if (!QFile::exists(tool()))
            QFAIL("dorvanel-newdb is not built beside the tests");
    }

    // The database goes where the program will look for it.
    void defaultPathFollowsTheProgram()
    {
        const QString folder = QDir(TestMain::root()).filePath(QStringLiteral("tool-folder"));
        QDir().mkpath(folder);
        qputenv("DORVANEL_PROGRAM_FOLDER", folder.toLocal8Bit());
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"),
                             programFile(QStringLiteral("Vamoris.mdb")));
        QCOMPARE(run({QStringLiteral("--default-path")}).trimmed(),
                 QDir(folder).filePath(QStringLiteral("Vamoris.mdb")));
        const QString elsewhere =
            QDir(TestMain::root()).filePath(QStringLiteral("shop/Vamoris.mdb"));
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePath"), elsewhere);
        QCOMPARE(run({QStringLiteral("--default-path")}).trimmed(), elsewhere);
    }

    // A folder where the file cannot be made is reported with the system's reason, not
    // as a missing file. Root may write everywhere but in /sys, which refuses new files.
    void unwritableFolderGivesTheReason()
    {
        if (!QFileInfo(QStringLiteral("/sys")).isDir())
            QSKIP("no /sys here");
        int code = -1;
        const QString out = run({QStringLiteral("/sys/Vamoris.mdb")}, &code);
        QCOMPARE(code, 1);
        QVERIFY2(out.contains(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(out));
        QVERIFY2(!out.contains(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(out));
    }

    // A new database is readable by its owner only, whatever the umask says; sharing
    // it through a group is the owner's step (README.md).
    void newDatabaseIsPrivate()
    {
        const QString path = QDir(TestMain::root()).filePath(QStringLiteral("tool-private.mdb"));
        QFile::remove(path);
        const mode_t old = ::umask(022);
        int code = -1;
        const QString out = run({path}, &code);
        ::umask(old);
        QCOMPARE(code, 0);
        struct stat st
        {
        };
        QVERIFY2(::stat(QFile::encodeName(path).constData(), &st) == 0, qPrintable(out));
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    // A database made with the built-in password says that it protects nothing.
    void builtInPasswordIsNamed()
    {
        const QString folder = QDir(TestMain::root()).filePath(QStringLiteral("tool-new"));
        QDir().mkpath(folder);
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePassword"),
                             QString());
        int code = -1;
        QString out = run({QDir(folder).filePath(QStringLiteral("a.mdb"))}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(out.contains(QLatin1String("protects nothing")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("The database password")), qPrintable(out));
        SettingsStore::write(QStringLiteral("Settings"), QStringLiteral("DatabasePassword"),
                             QStringLiteral("the shop's own"));
        out = run({QDir(folder).filePath(QStringLiteral("b.mdb"))}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(!out.contains(QLatin1String("protects nothing")), qPrintable(out));
    }
};

DORVANEL_TEST_MAIN(TestNewDbTool)
#include "tst_newdbtool.moc"
