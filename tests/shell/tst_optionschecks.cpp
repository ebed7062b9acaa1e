/*
 * Checks OptionsChecks::complaint and OptionsChecks::acceptable against rows that each give a
 * field number, a typed text and a piece of the expected complaint. An empty piece means the text
 * must pass. fields() requires the complaint to contain that piece, and requires acceptable to
 * agree with whether any complaint was expected.
 */
#include "shell/core/OptionsChecks.h"
#include "tests/support/TestMain.h"

class TestOptionsChecks : public QObject
{
    Q_OBJECT

private slots:
    void fields_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("complaint"); // a piece of it; "" when the value is good

        const QString notNumber = QStringLiteral("ne predstavlja korektnu numericku vrednost");
        QTest::newRow("days") << 0 << "5"
                              << "";
        QTest::newRow("days, spaces") << 0 << " 12 "
                                      << "";
        QTest::newRow("days, largest") << 0 << "32767"
                                       << "";
        // 32767 passes and 32768 fails, so field 0 takes nothing past that bound.
        QTest::newRow("days, too many") << 0 << "32768" << notNumber;
        QTest::newRow("days, sign") << 0 << "+5" << notNumber;
        QTest::newRow("days, fraction") << 0 << "1,5" << notNumber;
        QTest::newRow("days, empty") << 0 << "" << notNumber;
        QTest::newRow("tax") << 1 << "20"
                             << "";
        QTest::newRow("tax, letters") << 1 << "2o" << QStringLiteral("vrednost poreza");
        QTest::newRow("rate, decimal comma") << 2 << "117,5"
                                             << "";
        // The dot groups digits and the comma marks decimals, so this text passes.
        QTest::newRow("rate, groups") << 2 << "1.117,5"
                                      << "";
        QTest::newRow("rate, two commas") << 2 << "81,5,2" << QStringLiteral("kupovni kurs");
        // The text parses as a number, yet 0 and -1 are still refused for not being above zero.
        QTest::newRow("rate, zero") << 2 << "0" << QStringLiteral("mora biti veci od nule");
        QTest::newRow("rate, below zero") << 2 << "-1" << QStringLiteral("mora biti veci od nule");
    }
    void fields()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, complaint);
        const QString said = OptionsChecks::complaint(field, text);
        // A good value must give no complaint text at all.
        if (complaint.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(complaint), qPrintable(said));
        QCOMPARE(OptionsChecks::acceptable(field, text), complaint.isEmpty());
    }
};

DORVANEL_TEST_MAIN(TestOptionsChecks)
#include "tst_optionschecks.moc"
