/*
 * Tests the shell's core helpers: the string table and placeholder filling, error text from the
 * database layer, and number reading and writing that depends on the locale. It also covers case
 * changing, file-name extraction, the stored exchange rate, and where program and data files are
 * looked up. A separate probe executable runs some of the same helpers in a fresh process with its
 * own settings folder and locale. The tests expect a comma locale as the default, the one
 * LocaleScope restores. Tests that write user settings remove their keys afterwards, so later rows
 * start with those keys absent.
 */
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "data/DbError.h"
#include "resources/StringTable.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// kComma writes decimals with a comma and kPoint with a point. GetLocaleString 14 and 15 swap
// between ',' and '.' when the test switches from one to the other.
const QLocale kComma(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
const QLocale kPoint(QLocale::English, QLocale::UnitedStates);

// Runs a test step in the given locale and puts the test's fixed locale back.
class LocaleScope
{
public:
    // The destructor always resets to kComma, not to whatever locale was set on entry, so any test
    // using it ends in the comma locale.
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(kComma); }
};

// Settings section shared by the exchange-rate and database-path keys.
const QString S = QStringLiteral("Settings");

} // namespace

class TestModMain : public QObject
{
    Q_OBJECT

private slots:
    void stringTableIsSound();
    void stringFileParsing();
    void loadResStringEx();
    void fill_data();
    void fill();
    void valueTextFollowsTheLocale();
    void getDAOErrors();
    void getLocaleString();
    void strToSingle_data();
    void strToSingle();
    void changeCase_data();
    void changeCase();
    void getFileName_data();
    void getFileName();
    void getExchangeRate_data();
    void getExchangeRate();
    void programFolderAndDatabasePath();
    void shippedFilesFoundWhereInstalled();
    void probeAnswers();
};

void TestModMain::stringTableIsSound()
{
    // Every helper's file is loaded here: a number given twice, or a line that is not
    // "<number><TAB><text>", shows up as a problem.
    QVERIFY2(StringTable::problems().isEmpty(),
             qPrintable(StringTable::problems().join(QLatin1Char('\n'))));
    // Reading string 1 also checks that lookup works after loading; the expected text is the
    // program's name.
    QCOMPARE(StringTable::text(1), QStringLiteral("Dorvanel"));
}

void TestModMain::stringFileParsing()
{
    QHash<int, QString> table;
    QHash<int, QString> origins;
    QStringList problems;
    StringTable::parse(QStringLiteral("# comment\r\n"
                                      "5\tLine one\\r\\nline two\\ttab \\\\ back\r\n"
                                      "\n"
                                      "6\t\n"
                                      "7\tC:\\data\\x stays\n"
                                      "no tab here\n"
                                      "5\tagain\n"),
                       QStringLiteral("a.txt"), table, origins, problems);
    // origins keeps each number's file and line across calls, so a repeat in b.txt is reported
    // against a.txt:4. Table 6 keeps its first, empty text.
    StringTable::parse(QStringLiteral("6\tother file\n"), QStringLiteral("b.txt"), table, origins,
                       problems);
    QCOMPARE(table.value(5), QStringLiteral("Line one\r\nline two\ttab \\ back"));
    QCOMPARE(table.value(6), QString());
    QVERIFY(table.contains(6));
    QCOMPARE(table.value(7), QStringLiteral("C:\\data\\x stays"));
    // Problems are listed in the order they were found: the bad line, then the two repeats.
    QCOMPARE(problems.size(), 3);
    QVERIFY(problems.at(0).contains(QLatin1String("a.txt:6")));
    QVERIFY(problems.at(1).contains(QLatin1String("string 5 is given twice: a.txt:2 and a.txt:7")));
    QVERIFY(problems.at(2).contains(QLatin1String("string 6 is given twice: a.txt:4 and b.txt:1")));
}

void TestModMain::loadResStringEx()
{
    // A pair whose placeholder is not in the text changes nothing. String 10990 has its "|1"
    // replaced.
    QCOMPARE(LoadResStringEx(1), QStringLiteral("Dorvanel"));
    QCOMPARE(LoadResStringEx(1, {{QStringLiteral("%1"), 5}}), QStringLiteral("Dorvanel"));
    QCOMPARE(LoadResStringEx(10990, {{QStringLiteral("|1"), QStringLiteral("Ж")}}),
             QStringLiteral("Znak \"Ж\" ne moze da se sacuva u podacima o firmi. Uklonite ga i "
                            "pokusajte ponovo."));
    // A missing number throws MissingStringError carrying the number, even when pairs are given.
    // StringTable::text throws the same way.
    try {
        LoadResStringEx(-424242, {{QStringLiteral("%1"), 1}});
        QFAIL("a missing number must throw");
    } catch (const MissingStringError& e) {
        QCOMPARE(e.id(), -424242);
    }
    QVERIFY_THROWS_EXCEPTION(MissingStringError, StringTable::text(999999999));
}

void TestModMain::fill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("pairs");
    QTest::addColumn<QString>("expected");
    // Packs any values into a QVariantList; the pairs alternate between placeholder and value.
    const auto L = [](auto... v) { return QVariantList{QVariant::fromValue(v)...}; };
    QTest::newRow("no pairs") << u"Greška |1 u |2"_s << QVariantList() << u"Greška |1 u |2"_s;
    QTest::newRow("one") << u"Fajl |1 ne postoji."_s << L(u"|1"_s, u"tipoftheday.txt"_s)
                         << u"Fajl tipoftheday.txt ne postoji."_s;
    QTest::newRow("three") << u"[|1] |2 (korak |3)"_s
                           << L(u"|1"_s, 3049, u"|2"_s, u"Disk pun"_s, u"|3"_s, 7)
                           << u"[3049] Disk pun (korak 7)"_s;
    QTest::newRow("twice") << u"%1 and %1"_s << L(u"%1"_s, u"x"_s) << u"x and x"_s;
    QTest::newRow("other placeholder") << u"Value %1"_s << L(u"%2"_s, u"y"_s) << u"Value %1"_s;
    QTest::newRow("case-sensitive") << u"|a |A"_s << L(u"|A"_s, u"z"_s) << u"|a z"_s;
    // Replacements run in order over the text so far. "|1 / |2" first becomes "<|2> / |2", and
    // then |2 is replaced in both places, giving "<two> / two".
    QTest::newRow("value holds a later placeholder")
        << u"|1 / |2"_s << L(u"|1"_s, u"<|2>"_s, u"|2"_s, u"two"_s) << u"<two> / two"_s;
    // A value that contains its own placeholder is not expanded again, so "|1|1" gives "(|1)(|1)".
    QTest::newRow("value holds its own placeholder")
        << u"|1|1"_s << L(u"|1"_s, u"(|1)"_s) << u"(|1)(|1)"_s;
    QTest::newRow("empty placeholder") << u"abc"_s << L(QString(), u"x"_s) << u"abc"_s;
    // Values are formatted by PlaceholderText in the default comma locale: 81.5 gives "81,5", and
    // 1234567 gets no group separators.
    QTest::newRow("decimal in the user's form")
        << u"Kurs: |1"_s << L(u"|1"_s, 81.5) << u"Kurs: 81,5"_s;
    QTest::newRow("no group separators") << u"|1"_s << L(u"|1"_s, 1234567) << u"1234567"_s;
}

void TestModMain::fill()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, pairs);
    QFETCH(QString, expected);
    QString r = text;
    // The pairs one at a time is what a list of them does.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        r = StringTable::fill(r, {{pairs.at(i).toString(), pairs.at(i + 1)}}, PlaceholderText);
    QCOMPARE(r, expected);
    // Only the "three" row has six entries, so only it is also filled in one call with all three
    // pairs.
    if (pairs.size() == 6) {
        QCOMPARE(StringTable::fill(text,
                                   {{pairs.at(0).toString(), pairs.at(1)},
                                    {pairs.at(2).toString(), pairs.at(3)},
                                    {pairs.at(4).toString(), pairs.at(5)}},
                                   PlaceholderText),
                 expected);
    }
}

void TestModMain::valueTextFollowsTheLocale()
{
    // Decimals follow the default locale and booleans read "True". Under kPoint the same values
    // use a point, still without group separators.
    QCOMPARE(PlaceholderText(12.5), u"12,5"_s);
    QCOMPARE(PlaceholderText(81.5f), u"81,5"_s);
    QCOMPARE(PlaceholderText(true), u"True"_s);
    QCOMPARE(PlaceholderText(-3), u"-3"_s);
    LocaleScope point(kPoint);
    QCOMPARE(PlaceholderText(12.5), u"12.5"_s);
    QCOMPARE(PlaceholderText(12345.25), u"12345.25"_s);
}

void TestModMain::getDAOErrors()
{
    // With no argument, GetDAOErrors formats the engine's current error list as "[code] text"
    // lines joined by "\r\n"; a cleared list gives an empty string. setErrors replaces the list,
    // as the second call shows only [5].
    DbEngine::clearErrors();
    QCOMPARE(GetDAOErrors(), QString());
    DbEngine::setErrors({{3049, u"Disk full"_s}, {26, u"file is not a database"_s}});
    QCOMPARE(GetDAOErrors(), u"[3049] Disk full\r\n[26] file is not a database"_s);
    DbEngine::setErrors({{5, u"database is locked"_s}});
    QCOMPARE(GetDAOErrors(), u"[5] database is locked"_s);
    // An exception made and dropped on the way (a cleanup's) changes nothing; the one
    // that was caught is formatted from itself.
    const DbException caught(DbErrorKind::Other,
                             {{3022, u"Duplicate value"_s}, {19, u"UNIQUE constraint failed"_s}});
    const DbException dropped(DbErrorKind::NoCurrentRow, 3021, u"No current record."_s);
    QCOMPARE(GetDAOErrors(), u"[5] database is locked"_s);
    QCOMPARE(GetDAOErrors(caught), u"[3022] Duplicate value\r\n[19] UNIQUE constraint failed"_s);
    QCOMPARE(GetDAOErrors(dropped), u"[3021] No current record."_s);
    // what() returns the same text as GetDAOErrors for that exception, encoded as UTF-8.
    QCOMPARE(QString::fromUtf8(caught.what()), GetDAOErrors(caught));
    // Raised on purpose, it becomes what is reported.
    try {
        DbEngine::raise(caught);
    } catch (const DbException& e) {
        QCOMPARE(GetDAOErrors(), GetDAOErrors(e));
    }
    // Cleared again so later tests start with no recorded engine errors.
    DbEngine::clearErrors();
}

void TestModMain::getLocaleString()
{
    QCOMPARE(GetLocaleString(14), u","_s);
    QCOMPARE(GetLocaleString(15), u"."_s);
    // An argument outside those the test uses, here 0, gives an empty string.
    QCOMPARE(GetLocaleString(0), QString());
    LocaleScope point(kPoint);
    QCOMPARE(GetLocaleString(14), u"."_s);
    QCOMPARE(GetLocaleString(15), u","_s);
}

void TestModMain::strToSingle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("expected");
    // Both ',' and '.' work as the decimal mark in either locale. Blanks around the number are
    // trimmed, and a trailing mark is allowed. Empty text, letters, mixed or repeated marks, and
    // values beyond float range all give 0 instead of failing.
    QTest::newRow("blanks around") << u"  1440 "_s << 1440.0f;
    QTest::newRow("comma") << u"12,5"_s << 12.5f;
    QTest::newRow("point") << u"12.5"_s << 12.5f;
    QTest::newRow("empty") << QString() << 0.0f;
    QTest::newRow("blanks only") << u"   "_s << 0.0f;
    QTest::newRow("grouped") << u"1,440.5"_s << 0.0f;
    QTest::newRow("two separators of a kind") << u"1.2.3"_s << 0.0f;
    QTest::newRow("letters") << u"abc"_s << 0.0f;
    QTest::newRow("negative place") << u"-120"_s << -120.0f;
    QTest::newRow("negative decimal") << u"-0,5"_s << -0.5f;
    QTest::newRow("trailing separator") << u"15,"_s << 15.0f;
    QTest::newRow("too large") << u"99999999999999999999999999999999999999999"_s << 0.0f;
}

void TestModMain::strToSingle()
{
    QFETCH(QString, text);
    QFETCH(float, expected);
    // Each row runs in kComma and again in kPoint, so the result must not depend on the locale.
    QCOMPARE(StrToSingle(text), expected);
    LocaleScope point(kPoint);
    QCOMPARE(StrToSingle(text), expected);
}

void TestModMain::changeCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Empty text stays empty in every mode, including modes 7 and -1, which the rows below show
    // leave text unchanged.
    for (int mode : {0, 1, 2, 3, 4, 7, -1})
        QTest::addRow("empty, mode %d", mode) << QString() << mode << QString();
    // Mode 0 upper-cases and mode 1 lower-cases, including the Serbian letters.
    QTest::newRow("upper") << u"čačak, šabac đž"_s << 0 << u"ČAČAK, ŠABAC ĐŽ"_s;
    QTest::newRow("lower") << u"ČAČAK Niš"_s << 1 << u"čačak niš"_s;
    // Mode 2 capitalises only the first character and keeps the rest, blanks included.
    QTest::newRow("first") << u"abc"_s << 2 << u"Abc"_s;
    QTest::newRow("first, rest kept") << u"šABAC  x "_s << 2 << u"ŠABAC  x "_s;
    // Mode 3 trims, collapses runs of blanks and capitalises each word's first letter, leaving its
    // other letters alone ("wORLD" stays). Blanks only give an empty string.
    QTest::newRow("words") << u"  hello   wORLD  "_s << 3 << u"Hello WORLD"_s;
    QTest::newRow("words, Serbian") << u"đorđe čolić"_s << 3 << u"Đorđe Čolić"_s;
    QTest::newRow("words, blanks only") << u"    "_s << 3 << QString();
    // Mode 4 starts a new sentence only after '.', '!' or '?' followed by a blank. It drops empty
    // sentences and joins the rest with one blank: " a. . b.  " gives "A. B", and in "a.b c" only
    // the first letter changes.
    QTest::newRow("sentences") << u"one. two!  three? four"_s << 4 << u"One. Two! Three? Four"_s;
    QTest::newRow("sentences, empty dropped") << u" a. . b.  "_s << 4 << u"A. B"_s;
    QTest::newRow("sentences need the blank") << u"a.b c"_s << 4 << u"A.b c"_s;
    QTest::newRow("other mode") << u"abc"_s << 7 << u"abc"_s;
    QTest::newRow("negative mode") << u" abc "_s << -1 << u" abc "_s;
}

void TestModMain::changeCase()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(ChangeCase(text, mode), expected);
}

void TestModMain::getFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The result is the text after the last '/' or '\', whichever comes later. A path ending in a
    // separator, or an empty path, gives an empty string.
    QTest::newRow("backslashes") << u"C:\\data\\Vamoris.hlp"_s << u"Vamoris.hlp"_s;
    QTest::newRow("name only") << u"Vamoris.hlp"_s << u"Vamoris.hlp"_s;
    QTest::newRow("ends with backslash") << u"C:\\data\\"_s << QString();
    QTest::newRow("slashes") << u"/home/shop/Vamoris.mdb"_s << u"Vamoris.mdb"_s;
    QTest::newRow("mixed") << u"C:/a\\b/c.txt"_s << u"c.txt"_s;
    QTest::newRow("ends with slash") << u"/home/"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestModMain::getFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(GetFileName(path), expected);
}

void TestModMain::getExchangeRate_data()
{
    QTest::addColumn<bool>("pointLocale");
    QTest::addColumn<QString>("stored"); // null: the key is absent
    QTest::addColumn<float>("rate");
    QTest::addColumn<QString>("storedAfter");
    // The rate comes from KursKupovni and must be a plain positive number. A missing key, letters,
    // zero, a negative number, an exponent, two marks or a lone mark fall back to 80 and store
    // "80". A valid value is rewritten in the current locale's form, so "81.5" under kComma reads
    // as 81.5 and is stored as "81,5".
    QTest::newRow("absent") << false << QString() << 80.0f << u"80"_s;
    QTest::newRow("whole stays") << false << u"80"_s << 80.0f << u"80"_s;
    QTest::newRow("point in a comma locale") << false << u"81.5"_s << 81.5f << u"81,5"_s;
    QTest::newRow("comma in a comma locale") << false << u"117,25"_s << 117.25f << u"117,25"_s;
    QTest::newRow("comma in a point locale") << true << u"81,5"_s << 81.5f << u"81.5"_s;
    QTest::newRow("no number") << false << u"abc"_s << 80.0f << u"80"_s;
    QTest::newRow("zero") << false << u"0"_s << 80.0f << u"80"_s;
    QTest::newRow("empty") << false << u""_s << 80.0f << u"80"_s;
    QTest::newRow("negative") << false << u"-5"_s << 80.0f << u"80"_s;
    QTest::newRow("exponent") << false << u"1e3"_s << 80.0f << u"80"_s;
    QTest::newRow("two separators") << false << u"1.000,5"_s << 80.0f << u"80"_s;
    QTest::newRow("separator only") << false << u","_s << 80.0f << u"80"_s;
}

void TestModMain::getExchangeRate()
{
    QFETCH(bool, pointLocale);
    QFETCH(QString, stored);
    QFETCH(float, rate);
    QFETCH(QString, storedAfter);
    // Pending SettingsStore writes are flushed before a separate QSettings on the user INI file
    // removes the key. The inner scope destroys that QSettings, so it writes to disk before the
    // row's value is stored.
    SettingsStore::sync();
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, u"Dorvanel"_s, u"Dorvanel"_s);
        s.remove(u"Settings/KursKupovni"_s);
    }
    if (!stored.isNull())
        SettingsStore::write(S, u"KursKupovni"_s, stored);
    LocaleScope scope(pointLocale ? kPoint : kComma);
    QCOMPARE(GetExchangeRate(), rate);
    // The "missing" default would reveal an absent key; every row expects a value, so the rate is
    // always written back.
    QCOMPARE(SettingsStore::read(S, u"KursKupovni"_s, u"missing"_s), storedAfter);
}

void TestModMain::programFolderAndDatabasePath()
{
    // programFolder is the test root's "program" folder, and programFile joins names onto it.
    // databasePath uses the program folder until DatabasePath is set, then returns the stored
    // value as it is. The key is removed afterwards so later tests see the default.
    const QString folder = QDir(TestMain::root()).filePath(u"program"_s);
    QCOMPARE(programFolder(), QDir::cleanPath(folder));
    QCOMPARE(programFile(u"Vamoris.bkp"_s), QDir(folder).filePath(u"Vamoris.bkp"_s));
    QCOMPARE(databasePath(), QDir(folder).filePath(u"Vamoris.mdb"_s));
    SettingsStore::write(S, u"DatabasePath"_s, u"/srv/shop/Vamoris.mdb"_s);
    QCOMPARE(databasePath(), u"/srv/shop/Vamoris.mdb"_s);
    SettingsStore::sync();
    QSettings(QSettings::IniFormat, QSettings::UserScope, u"Dorvanel"_s, u"Dorvanel"_s)
        .remove(u"Settings/DatabasePath"_s);
}

void TestModMain::probeAnswers()
{
    const QDir here(QCoreApplication::applicationDirPath());
    QString probe;
    // The first executable found, beside the test, one level up or in ../tests, is used.
    for (const QString& candidate :
         {here.filePath(u"dorvanel-probe"_s), here.filePath(u"../dorvanel-probe"_s),
          here.filePath(u"../tests/dorvanel-probe"_s)}) {
        if (QFileInfo(candidate).isExecutable()) {
            probe = candidate;
            break;
        }
    }
    if (probe.isEmpty())
        QFAIL("dorvanel-probe is not built beside the tests");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_CONFIG_HOME moves user-scope settings into the temporary folder. LC_ALL and LANG start
    // the probe in the Serbian Latin locale, whose decimal mark GetLocaleString 14 reports as ','.
    env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    env.insert(u"DORVANEL_PROGRAM_FOLDER"_s, dir.filePath(u"program"_s));
    env.insert(u"LC_ALL"_s, u"sr_RS.UTF-8@latin"_s);
    env.insert(u"LANG"_s, u"sr_RS.UTF-8@latin"_s);
    // Waits up to TestWait::Deadline. A timeout gives "<no answer>", and an unexpected exit code
    // gives "<exit N: stderr>", so a failed comparison shows why. Otherwise it returns trimmed
    // stdout for code 0, or trimmed stderr for any other code.
    const auto run = [&](const QStringList& args, int expectedCode) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(probe, args);
        if (!p.waitForFinished(TestWait::Deadline))
            return u"<no answer>"_s;
        if (p.exitCode() != expectedCode)
            return u"<exit %1: %2>"_s.arg(p.exitCode())
                .arg(QString::fromUtf8(p.readAllStandardError()));
        return QString::fromUtf8(expectedCode == 0 ? p.readAllStandardOutput()
                                                   : p.readAllStandardError())
            .trimmed();
    };

    // The INI is written by hand before any run, at config/<organisation>/<application>.ini under
    // XDG_CONFIG_HOME, with a point-decimal rate and "fAlSe" in mixed case.
    const QString ini = dir.filePath(u"config/Dorvanel/Dorvanel.ini"_s);
    QDir().mkpath(QFileInfo(ini).path());
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Settings]\nKursKupovni=81.5\nShowTipsAtStartup=fAlSe\n");
    f.close();

    // The probe answers 81.5 with a point and rewrites the setting as "81,5" in its comma locale.
    // ReadBool takes "fAlSe" as False despite the True default.
    QCOMPARE(run({u"GetExchangeRate"_s}, 0), u"81.5"_s);
    QSettings written(ini, QSettings::IniFormat);
    QCOMPARE(written.value(u"Settings/KursKupovni"_s).toString(), u"81,5"_s);
    QCOMPARE(run({u"StrToSingle"_s, u" 12.5 "_s}, 0), u"12.5"_s);
    QCOMPARE(run({u"GetLocaleString"_s, u"14"_s}, 0), u","_s);
    QCOMPARE(run({u"ChangeCase"_s, u"one. two!  three? four"_s, u"4"_s}, 0),
             u"One. Two! Three? Four"_s);
    QCOMPARE(run({u"ReadBool"_s, u"Settings"_s, u"ShowTipsAtStartup"_s, u"True"_s}, 0), u"False"_s);
    QCOMPARE(run({u"LoadResStringEx"_s, u"1"_s}, 0), u"Dorvanel"_s);
    // An unknown string number exits with code 1 and names the number on stderr.
    QVERIFY(run({u"LoadResStringEx"_s, u"987654321"_s}, 1).contains(u"987654321"_s));
    // WriteFirmData trims the value. Cyrillic text is refused with code 1 and an error naming the
    // character, and the earlier value stays.
    QCOMPARE(run({u"WriteFirmData"_s, u"frmSettGrad"_s, u"  Čačak i Šabac "_s}, 0), u"True"_s);
    QCOMPARE(run({u"ReadFirmData"_s, u"frmSettGrad"_s}, 0), u"Čačak i Šabac"_s);
    QVERIFY(run({u"WriteFirmData"_s, u"frmSettGrad"_s, u"Београд"_s}, 1).contains(u"Б"_s));
    QCOMPARE(run({u"ReadFirmData"_s, u"frmSettGrad"_s}, 0), u"Čačak i Šabac"_s);

    // A settings file that cannot be written fails the command instead of saying True.
    QVERIFY(QFile::remove(ini));
    // A folder now stands at the INI's path, so the file cannot be written. GetExchangeRate fails
    // too, because it writes the rate back.
    QVERIFY(QDir().mkpath(ini));
    for (const QStringList& args : {QStringList{u"WriteFirmData"_s, u"frmSettGrad"_s, u"Niš"_s},
                                    QStringList{u"GetExchangeRate"_s}})
        QVERIFY(run(args, 1).contains(u"settings file"_s));
}

void TestModMain::shippedFilesFoundWhereInstalled()
{
    // The help file and the tips are installed beside the executable; the program
    // folder may be another one (the per-user data folder).
    const QString name = QStringLiteral("shipped-%1.txt").arg(QCoreApplication::applicationPid());
    const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QVERIFY(programFolder() != QCoreApplication::applicationDirPath());
    // programDataFile prefers the program folder's copy, then the one beside the executable. When
    // neither exists, it returns the program folder's path.
    QCOMPARE(programDataFile(name), programFile(name)); // nowhere: the program folder's
    {
        QFile f(installed);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(programDataFile(name), installed);
    {
        QFile f(programFile(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(programDataFile(name), programFile(name)); // the program folder's first
    // Both files are removed so a later run starts with neither present.
    QFile::remove(installed);
    QFile::remove(programFile(name));
}

// TestModMain is declared in this source file with Q_OBJECT, so its moc output is included right
// after it.
DORVANEL_TEST_MAIN(TestModMain)
#include "tst_modmain.moc"
