// The file format a keyed connection uses: the version-3 one on every engine version.

#include "data/CipherFormat.h"
#include "data/Database.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QVersionNumber>

using namespace Qt::StringLiterals;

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
        QTest::newRow("4 with an edition") << u"4.5.2 community"_s << version3;
        QTest::newRow("4") << u"4.6.1"_s << version3;
        QTest::newRow("a later major") << u"10.0.0"_s << version3;
        QTest::newRow("none") << QString() << QStringList();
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
            const QString version = CipherFormat::version(db.handle());
            QVERIFY2(QVersionNumber::fromString(version).majorVersion() >= 3, qPrintable(version));
        }
        TestDatabase::OtherConnection other(path, TestDatabase::password());
        QVERIFY2(other.exec(u"PRAGMA cipher_compatibility = 3"_s), qPrintable(other.error()));
        QVERIFY(other.scalar(u"SELECT count(*) FROM sqlite_master"_s).toInt() > 0);
        QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    }
};

DORVANEL_TEST_MAIN(TestCipherFormat)
#include "tst_cipherformat.moc"
