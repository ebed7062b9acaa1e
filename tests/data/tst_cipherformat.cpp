// The file format a keyed connection uses: the version-3 one on every engine version.

#include "data/CipherFormat.h"
#include "data/Database.h"
#include "tests/data/Format4Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QVersionNumber>

using namespace Qt::StringLiterals;

// Each private slot with a _data twin runs once per row the twin adds, with that row's values
// fetched by column name.
class TestCipherFormat : public QObject
{
    Q_OBJECT

private slots:
    void statementsForTheVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("statements");
        const QStringList version3 = {u"PRAGMA cipher_compatibility = 3"_s,
                                      u"PRAGMA cipher_default_compatibility = 3"_s};
        QTest::newRow("3") << u"3.4.1"_s << QStringList();
        QTest::newRow("2") << u"2.2.1"_s << QStringList();
        // Text after the number is tolerated: the major 4 still selects the version-3 statements.
        QTest::newRow("4 with an edition") << u"4.5.2 community"_s << version3;
        QTest::newRow("4") << u"4.6.1"_s << version3;
        // Major 10 must count as above 4, so the major is compared as a number; compared as text,
        // "10" would sort before "4".
        QTest::newRow("a later major") << u"10.0.0"_s << version3;
        QTest::newRow("none") << QString() << QStringList();
        // A number that is not at the start does not count, so this string yields nothing.
        QTest::newRow("garbage") << u"community 4.6"_s << QStringList();
        QTest::newRow("no number") << u"x.y"_s << QStringList();
    }
    void statementsForTheVersion()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, statements);
        QCOMPARE(CipherFormat::statements(version), statements);
    }

    // The open asks the engine for its version, and a file made through the layer reads
    // back through a connection set to the version-3 format.
    void aFileMadeHereReadsInTheVersion3Format()
    {
        const QString path = TestDatabase::createEmpty();
        {
            Database db = Database::open(path, TestDatabase::password());
            // The Database lives only in this block, so the layer's connection is closed before a
            // separate connection opens the same file.
            const QString version = CipherFormat::version(db.handle());
            // QVersionNumber::fromString yields major 0 for a string it cannot read, so an empty
            // or unreadable version fails here, and the message shows it.
            QVERIFY2(QVersionNumber::fromString(version).majorVersion() >= 3, qPrintable(version));
        }
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        // The separate connection is set to the version-3 format before any read; sqlite_master
        // can only be counted once the key and the format match the file.
        QVERIFY2(other.exec(u"PRAGMA cipher_compatibility = 3"_s), qPrintable(other.error()));
        QVERIFY(other.scalar(u"SELECT count(*) FROM sqlite_master"_s).toInt() > 0);
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    }

    // A file of the newer format is told apart from one keyed with another password
    // (both fail to open alike) only with the password it was made with.
    void newerFormatIsToldByItsPassword_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("newer");
        const QString fixture = Format4Database::password();
        QTest::newRow("version 4, its password") << u"format4"_s << fixture << true;
        // A password other than the fixture's: the file fails to open just as it does with the
        // right one, so only the fixture password may answer true.
        QTest::newRow("version 4, another password")
            << u"format4"_s << u"format4 fixtur"_s << false;
        QTest::newRow("version 4, cut short") << u"format4 cut"_s << fixture << false;
        QTest::newRow("version 4, one byte changed") << u"format4 changed"_s << fixture << false;
        QTest::newRow("made here, its password") << u"here"_s << TestDatabase::password() << false;
        QTest::newRow("a link to version 4") << u"link"_s << fixture << false;
        QTest::newRow("no file") << u"none"_s << fixture << false;
    }
    void newerFormatIsToldByItsPassword()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(bool, newer);
        // Every row rewrites format4.mdb in the same folder under the test root, so a change made
        // for one row never reaches the next.
        const QString folder = QDir(TestMain::root()).filePath(u"format"_s);
        QDir().mkpath(folder);
        const QString format4 = QDir(folder).filePath(u"format4.mdb"_s);
        QFile::remove(format4);
        QFile out(format4);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QByteArray bytes = Format4Database::bytes();
        // Rows alter the fixture bytes before writing: one drops the last byte, the other flips
        // the lowest bit of the byte at offset 100.
        if (file == u"format4 cut"_s)
            bytes.chop(1);
        if (file == u"format4 changed"_s)
            bytes[100] = char(bytes[100] ^ 1);
        out.write(bytes);
        out.close();
        // The rows "here", "link" and "none" point the check elsewhere; all other rows read
        // format4.mdb.
        QString path = format4;
        if (file == u"here"_s) {
            path = TestDatabase::createEmpty();
        } else if (file == u"link"_s) {
            path = QDir(folder).filePath(u"link.mdb"_s);
            QFile::remove(path);
            // A symbolic link to the intact format-4 file, which must still not be reported as the
            // newer format.
            QVERIFY(QFile::link(format4, path));
        } else if (file == u"none"_s) {
            // none.mdb is never created, so the check meets a missing file.
            path = QDir(folder).filePath(u"none.mdb"_s);
        }
        QCOMPARE(CipherFormat::isNewerFormatFile(path, password), newer);
        // Such a file does not open here at all.
        if (newer)
            QVERIFY_THROWS_EXCEPTION(DbException, Database::open(path, password));
    }
};

DORVANEL_TEST_MAIN(TestCipherFormat)
#include "tst_cipherformat.moc"
