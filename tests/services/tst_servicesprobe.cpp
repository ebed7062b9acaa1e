// The tables of cases read better with plain string literals.
#undef QT_NO_CAST_FROM_ASCII

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

// Runs the dorvanel-probe executable as a child process once per table row and checks that its
// trimmed standard output matches the row's expected text exactly. initTestCase must run first. It
// finds the executable near the test binary and builds a fixture database in a temporary folder.
// commands then points each child at that folder through environment variables. Each row must also
// leave standard error empty and exit with code zero.
class TestServicesProbe : public QObject
{
    Q_OBJECT

private slots:
    // The candidate paths are tried in order and the first executable one is used, so a probe
    // beside the test binary wins over one in a parent folder. If none is found, QFAIL stops the
    // whole case before any row runs.
    void initTestCase()
    {
        const QDir here(QCoreApplication::applicationDirPath());
        for (const QString& c :
             {here.filePath("dorvanel-probe"), here.filePath("../dorvanel-probe"),
              here.filePath("../tests/dorvanel-probe")})
            if (QFileInfo(c).isExecutable()) {
                m_probe = c;
                break;
            }
        if (m_probe.isEmpty())
            QFAIL("dorvanel-probe is not built beside the tests");
        // QTemporaryDir makes its folder when the object is constructed, and isValid is false if
        // that failed. Every path built from m_dir below would then be meaningless.
        QVERIFY(m_dir.isValid());
        // The fixture database is written into this program folder, and commands later hands the
        // same folder to the probe through DORVANEL_PROGRAM_FOLDER.
        QDir().mkpath(m_dir.filePath("program"));
        TestDatabase::createFixtureAt(m_dir.filePath("program/Vamoris.mdb"));
    }

    void commands_data()
    {
        // Each row pairs the probe's arguments with the exact text expected on standard output.
        // Fields are separated by |, and amounts and dates are compared as plain text. Any change
        // in a separator, a rounding step or a digit count therefore fails the row.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("row in dinars")
            << QStringList{"ServiceRow", "1"}
            << "K1|1.3.2024. 09:30|5.3.2024.|4.3.2024. 16:00|8.000,00|10|20|8.640,00|"
               "FinishedPayed|1|3##Zamena procesora";
        QTest::newRow("row of an open service")
            << QStringList{"ServiceRow", "3"}
            << "K3|1.6.2024. 08:15|||0,00|0|20|0,00|NotFinishedNotPayed|1##";
        QTest::newRow("list in euros")
            << QStringList{"ServiceMoney", "List", "100", "0", "0", "99.998", ""}
            << "0|NotFinishedPayed";
        QTest::newRow("list in dinars")
            << QStringList{"ServiceMoney", "List", "100", "0", "0", "99.998", "2024-01-01", "80"}
            << "0.16|FinishedNotPayed";
        // The discount of 2.731,945 prints 2.731,95, as on the invoice: 0,0846 is left.
        QTest::newRow("list: the total as the invoice prints it")
            << QStringList{"ServiceMoney",    "List",      "5463.89013671875", "50", "8.5",
                           "2964.0654296875", "1990-01-01"}
            << "0|FinishedPayed";
        // The invoice's =3,68: a discount of 0,35, then the tax of 3,12.
        QTest::newRow("dialog as the invoice")
            << QStringList{"ServiceMoney", "Dialog", "3.47", "10", "18", "0"} << "3.68|3,68";
        QTest::newRow("dialog as the invoice, paid")
            << QStringList{"ServiceMoney", "Dialog", "86,85", "53,91", "47,28", "1,58"}
            << "57.38|57,38";
        // Amounts past 9 x 10^14 (a price in euros shown in dinars) are exact; beyond the
        // money type's ends (10^30) a figure is kept there, and still owed.
        QTest::newRow("list: a debt paid")
            << QStringList{"ServiceMoney", "List", "100", "0", "0", "-1e15", "False", "80"}
            << "8e+16|NotFinishedNotPayed";
        QTest::newRow("list: price and paid past 9 x 10^14 in dinars")
            << QStringList{"ServiceMoney",  "List", "8000000000000", "0", "0",
                           "7700000000000", "",     "117.25"}
            << "3.5175e+13|NotFinishedNotPayed";
        QTest::newRow("list: price beyond the type")
            << QStringList{"ServiceMoney", "List", "1e31", "0", "0", "0", "False"}
            << "1e+30|NotFinishedNotPayed";
        QTest::newRow("list as the dialog")
            << QStringList{"ServiceMoney", "List", "1234567.89", "0", "20", "0", ""}
            << "1481481|NotFinishedNotPayed";
        QTest::newRow("dialog as the list")
            << QStringList{"ServiceMoney", "Dialog", "1234567,89", "0", "20", "0"}
            << "1481481|1.481.481,47";
        QTest::newRow("details") << QStringList{"ServiceMoney", "Details",  "100", "0", "0",
                                                "99,95",        "1.1.1990."}
                                 << "0|FinishedPayed";
        QTest::newRow("price") << QStringList{"ServiceMoney", "Price",        "200", "0", "0",
                                              "150",          "FinishedPayed"}
                               << "50|FinishedNotPayed";
        QTest::newRow("dialog") << QStringList{"ServiceMoney", "Dialog", "100", "", "", ""}
                                << "100|100,00";
        QTest::newRow("types") << QStringList{"ServiceTypesText", "0", "2", "4"} << "3|5";
        QTest::newRow("no types") << QStringList{"ServiceTypesText"} << "1";
        QTest::newRow("valid") << QStringList{"ValidateDetails", "ServiceStarted=1.3.2024.",
                                              "GST=99,9"}
                               << "OK|Price=0|Paid=0";
        // The C++ escape \\r\\n puts a backslash followed by r, then a backslash followed by n,
        // into the expected text. It is not a carriage return and line feed, so the probe's output
        // must contain those escapes literally.
        QTest::newRow("invalid")
            << QStringList{"ValidateDetails", "ServiceStarted=1.3.2024.", "Price=x", "GST=100"}
            << "304,309|A service price must be a valid nuber.\\r\\nGST must not be a number "
               "greater then or equal to 100%.|Paid=0";
        // What OK writes of the amounts: the decimals typed, never cut to a Single's digits.
        QTest::newRow("amounts as typed")
            << QStringList{"ValidateDetails", "ServiceStarted=1.3.2024.", "Price=1.234.567,89",
                           "Paid=99.999.999.999.999,9"}
            << "OK|Price=1234567,89|Paid=99999999999999,9";
        QTest::newRow("an amount a double does not keep")
            << QStringList{"ValidateDetails", "ServiceStarted=1.3.2024.", "Price=123456,78",
                           "Paid=99999999999999,99"}
            << "1062|A paid amount of money of 99999999999999,99 cannot be kept exactly as "
               "typed. Type it with fewer digits.|Price=123456,78";
        QTest::newRow("an amount beyond the largest")
            << QStringList{"ValidateDetails", "ServiceStarted=1.3.2024.", "Price=1e20",
                           "Paid=-100.000.000.000.000,01"}
            << "311,312|A service price must not be larger than 100.000.000.000.000,00, nor "
               "smaller than -100.000.000.000.000,00.\\r\\nA paid amount of money must not be "
               "larger than 100.000.000.000.000,00, nor smaller than -100.000.000.000.000,00.";
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        // The child starts from the system environment, so PATH and the other variables still
        // reach it. Only the config home and the program folder are redirected into the temporary
        // directory, so the user's own settings and data are not read.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("DORVANEL_PROGRAM_FOLDER", m_dir.filePath("program"));
        // Both LC_ALL and LANG are set to Serbian Latin because the expected rows use that
        // locale's formats. Examples are 8.000,00 with a dot for thousands and a comma for
        // decimals, and dates such as 1.3.2024.
        env.insert("LC_ALL", "sr_RS.UTF-8@latin");
        env.insert("LANG", "sr_RS.UTF-8@latin");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(m_probe, args);
        // waitForFinished returns false if the process failed to start or ran past
        // TestWait::Deadline. A missing or hung probe therefore fails here rather than at the
        // comparisons below.
        QVERIFY(p.waitForFinished(TestWait::Deadline));
        // Standard error is compared before the exit code, so a failing probe's message appears in
        // the failure report.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), QString());
        QCOMPARE(p.exitCode(), 0);
        // trimmed drops the trailing line break (and any carriage return) that the probe writes
        // after its output.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), out);
    }

private:
    QString m_probe;
    // The temporary folder and everything written into it are removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

DORVANEL_TEST_MAIN(TestServicesProbe)
#include "tst_servicesprobe.moc"
