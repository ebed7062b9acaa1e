/*
 * Checks SettingsStore against the user's INI file under the test root. Values go in through the
 * store's write calls and are read back two ways: from the store, and from a fresh QSettings copy
 * of the file on disk. Helpers write files behind the store's back, with a sync before and after,
 * and name three write faults that can be injected. The store and the file persist from one test
 * to the next, so some tests remove the file when they end.
 */
#include "files/FileFaults.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestMain.h"

#include "files/WritingMark.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The section most tests use; QSettings writes it as the "[Settings]" header line checked in
// storeLivesInTheUserConfigFolder.
const QString S = QStringLiteral("Settings");

// The user-scope file that every store write is expected to land in.
QString iniPath()
{
    return QDir(TestMain::root()).filePath(QStringLiteral("config/Dorvanel/Dorvanel.ini"));
}

// The machine-wide file; the store reads a key from it when the user's file lacks that key (see
// MachineOnly below).
QString systemIniPath()
{
    return QDir(TestMain::root()).filePath(QStringLiteral("system-config/Dorvanel/Dorvanel.ini"));
}

// Gives an empty array when the file cannot be opened, so a missing file compares as empty text
// instead of failing the test here.
QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a key as another process would: from a copy of the file on disk, past the
// cache Qt keeps of a file this process has open.
QString readFromDisk(const QString& section, const QString& key)
{
    // Pending store writes must reach the file before it is copied, or the copy would show the old
    // value.
    SettingsStore::sync();
    static int n = 0;
    // Each call copies to a new name (copy1.ini, copy2.ini, …), so no QSettings object in this
    // process can answer from a cache of an earlier copy.
    const QString copy = QDir(TestMain::root()).filePath(QStringLiteral("copy%1.ini").arg(++n));
    QFile::remove(copy);
    // The copy fails when no file stands at the path, and the marker text returned then equals no
    // tested value.
    if (!QFile::copy(iniPath(), copy))
        return QStringLiteral("<no file>");
    QSettings s(copy, QSettings::IniFormat);
    const QVariant v = s.value(section + QLatin1Char('/') + key);
    // QSettings reads an unquoted comma as a list separator; a value that came back split turns
    // into "<list>", so the comparison fails instead of joining the parts.
    return v.typeId() == QMetaType::QStringList ? QStringLiteral("<list>") : v.toString();
}

void writeFile(const QString& path, const QByteArray& text)
{
    // Creates the system-config folder the first time it is written.
    QDir().mkpath(QFileInfo(path).path());
    // Syncs first, so no value still pending in the store gets written over the new text later.
    SettingsStore::sync();
    {
        QFile f(path);
        // A failing QVERIFY returns only from this helper, not from the calling test.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The store reads a file changed by someone else at its next sync.
    SettingsStore::sync();
}

// The three ways failedWriteKeepsTheFile makes a sync fail; each data row pairs one of them with
// the errno whose text the store must report.
enum class Fault
{
    FileSizeLimit,
    FullDisk,
    FailedSync
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void storeLivesInTheUserConfigFolder();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void handWrittenCommaIsOneText();
    void absentKeyGivesDefault();
    void keysAreCaseSensitive();
    void booleansAreWrittenAsTrueFalse();
    void booleanReadRule_data();
    void booleanReadRule();
    void wholeNumbers_data();
    void wholeNumbers();
    void singleText_data();
    void singleText();
    void databasePasswordFallsBackToSystemFile();
    void syncTellsWhetherTheFileWasWritten();
    void failedWriteKeepsTheFile_data();
    void failedWriteKeepsTheFile();
    void otherLinesStayAsTheyStand();
};

void TestSettings::storeLivesInTheUserConfigFolder()
{
    SettingsStore::write(S, QStringLiteral("Probe"), QStringLiteral("here"));
    SettingsStore::sync();
    QVERIFY2(fileText(iniPath()).contains("Probe=here"), fileText(iniPath()).constData());
    QVERIFY(fileText(iniPath()).contains("[Settings]"));
}

// Each value holds something INI syntax treats specially: commas (QSettings' list separator), ";"
// and "#" (comment starts), "=", quotes, backslashes (escapes), a leading "@" (QSettings' mark for
// serialized variants), line breaks, blanks at the ends, and non-ASCII letters.
void TestSettings::textsRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("decimal comma") << u"81,5"_s;
    QTest::newRow("window place") << u"500;500"_s;
    QTest::newRow("column list") << u"1440;2880,5;720;"_s;
    QTest::newRow("equals") << u"a=b"_s;
    QTest::newRow("hash") << u"#1 and ;2"_s;
    QTest::newRow("commas") << u"a, b,c"_s;
    QTest::newRow("serbian") << u"Šabac, Čačak – Đurđevdan ž ć"_s;
    QTest::newRow("blanks at ends") << u"  padded  "_s;
    QTest::newRow("quotes") << u"\"quoted\" and 'single'"_s;
    QTest::newRow("backslashes") << u"C:\\data\\Vamoris.mdb"_s;
    QTest::newRow("at sign") << u"@Variant(bad)"_s;
    QTest::newRow("line breaks") << u"one\r\ntwo\tthree"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("cyrillic") << u"Београд"_s;
}

void TestSettings::textsRoundTrip()
{
    QFETCH(QString, value);
    SettingsStore::write(S, u"Text"_s, value);
    // The non-empty default shows that an empty stored value (the "empty" row) is read as empty,
    // not as absent.
    QCOMPARE(SettingsStore::read(S, u"Text"_s, u"default"_s), value);
    // Proves the file itself holds the value as any QSettings reader would see it, not only the
    // store's cache.
    QCOMPARE(readFromDisk(S, u"Text"_s), value);
    // The same value in a second section, named as a form section.
    SettingsStore::write(u"frmOprema"_s, u"Text"_s, value);
    QCOMPARE(SettingsStore::read(u"frmOprema"_s, u"Text"_s), value);
}

void TestSettings::handWrittenCommaIsOneText()
{
    // A person editing the file writes values unquoted. (A ";" there starts a comment,
    // as in every INI file: such a value must be quoted.)
    writeFile(iniPath(), "[Settings]\nKursKupovni=81,5\nMainPosition=\"500;500\"\n");
    // An unquoted "81,5" would be a two-item list to QSettings; the store gives back the single
    // text.
    QCOMPARE(SettingsStore::read(S, u"KursKupovni"_s), u"81,5"_s);
    QCOMPARE(SettingsStore::read(S, u"MainPosition"_s), u"500;500"_s);
    // Later tests start without these hand-written keys.
    QFile::remove(iniPath());
}

void TestSettings::absentKeyGivesDefault()
{
    QCOMPARE(SettingsStore::read(S, u"Nothing"_s, u"80"_s), u"80"_s);
    QCOMPARE(SettingsStore::read(S, u"Nothing"_s), QString());
    // An absent section behaves like an absent key.
    QCOMPARE(SettingsStore::read(u"NoSection"_s, u"Nothing"_s, u"x"_s), u"x"_s);
}

void TestSettings::keysAreCaseSensitive()
{
    SettingsStore::write(S, u"CaseKey"_s, u"upper"_s);
    SettingsStore::write(S, u"casekey"_s, u"lower"_s);
    QCOMPARE(SettingsStore::read(S, u"CaseKey"_s), u"upper"_s);
    QCOMPARE(SettingsStore::read(S, u"casekey"_s), u"lower"_s);
}

// Booleans are written as capitalised "True"/"False", each alone on its line.
void TestSettings::booleansAreWrittenAsTrueFalse()
{
    SettingsStore::writeBool(S, u"OnKey"_s, true);
    SettingsStore::writeBool(S, u"OffKey"_s, false);
    SettingsStore::sync();
    const QByteArray text = fileText(iniPath());
    QVERIFY2(text.contains("OnKey=True\n"), text.constData());
    QVERIFY2(text.contains("OffKey=False\n"), text.constData());
    QCOMPARE(SettingsStore::readBool(S, u"OnKey"_s, false), true);
    QCOMPARE(SettingsStore::readBool(S, u"OffKey"_s, true), false);
    // An absent key reads its default, and its text is the Boolean's text.
    QCOMPARE(SettingsStore::readBool(S, u"NoBool"_s, true), true);
    QCOMPARE(SettingsStore::readBool(S, u"NoBool"_s, false), false);
}

// The rule these rows pin down: true/false in any case; a number is true when nonzero, with blanks
// around it allowed ("0.0" false, "-1", "2", "0,5" true); other text ("yes", "Truely") gives the
// default.
void TestSettings::booleanReadRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << u"True"_s << false << true;
    QTest::newRow("true") << u"true"_s << false << true;
    QTest::newRow("TRUE") << u"TRUE"_s << false << true;
    QTest::newRow("False") << u"False"_s << true << false;
    QTest::newRow("fAlSe") << u"fAlSe"_s << true << false;
    QTest::newRow("0") << u"0"_s << true << false;
    QTest::newRow("1") << u"1"_s << false << true;
    QTest::newRow("-1") << u"-1"_s << false << true;
    QTest::newRow("2") << u"2"_s << false << true;
    QTest::newRow("0.0") << u"0.0"_s << true << false;
    QTest::newRow("0,5") << u"0,5"_s << false << true;
    QTest::newRow("blanks") << u" 1 "_s << false << true;
    QTest::newRow("yes, default true") << u"yes"_s << true << true;
    QTest::newRow("yes, default false") << u"yes"_s << false << false;
    QTest::newRow("empty") << QString() << true << true;
    QTest::newRow("Truely") << u"Truely"_s << false << false;
}

void TestSettings::booleanReadRule()
{
    QFETCH(QString, text);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    // The rule is checked on the bare text and again through a stored value, so readBool and
    // textToBool must agree.
    QCOMPARE(SettingsStore::textToBool(text, defaultValue), expected);
    SettingsStore::write(S, u"BoolText"_s, text);
    QCOMPARE(SettingsStore::readBool(S, u"BoolText"_s, defaultValue), expected);
}

// readInt trims blanks and rounds decimals ("7.6" gives 8); text that is no number, and empty
// text, give the default 99.
void TestSettings::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits") << u"5"_s << 5;
    QTest::newRow("negative") << u"-120"_s << -120;
    QTest::newRow("blanks") << u" 42 "_s << 42;
    QTest::newRow("decimal rounds") << u"7.6"_s << 8;
    QTest::newRow("text") << u"abc"_s << 99;
    QTest::newRow("empty") << QString() << 99;
}

void TestSettings::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    SettingsStore::write(S, u"IntText"_s, text);
    QCOMPARE(SettingsStore::readInt(S, u"IntText"_s, 99), expected);
    // writeInt stores plain digits: 1440 reads back as "1440".
    SettingsStore::writeInt(S, u"IntText"_s, 1440);
    QCOMPARE(SettingsStore::read(S, u"IntText"_s), u"1440"_s);
    QCOMPARE(SettingsStore::readInt(S, u"NoInt"_s, 99), 99);
}

// singleText keeps up to seven significant digits (1/3 gives 0,3333333), never groups thousands,
// prints negative zero as "0", and turns to exponent form at ten million ("1e+07"). "comma" is
// expected in the Serbian locale restored below, "point" in US English.
void TestSettings::singleText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("comma");
    QTest::addColumn<QString>("point");
    QTest::newRow("81.5") << 81.5f << u"81,5"_s << u"81.5"_s;
    QTest::newRow("80") << 80.0f << u"80"_s << u"80"_s;
    QTest::newRow("third") << 1.0f / 3.0f << u"0,3333333"_s << u"0.3333333"_s;
    QTest::newRow("no grouping") << 12345.67f << u"12345,67"_s << u"12345.67"_s;
    QTest::newRow("twips") << 1440.0f << u"1440"_s << u"1440"_s;
    QTest::newRow("negative") << -120.5f << u"-120,5"_s << u"-120.5"_s;
    QTest::newRow("tenth") << 0.1f << u"0,1"_s << u"0.1"_s;
    QTest::newRow("zero") << 0.0f << u"0"_s << u"0"_s;
    QTest::newRow("negative zero") << -0.0f << u"0"_s << u"0"_s;
    QTest::newRow("seven digits") << 117.1234f << u"117,1234"_s << u"117.1234"_s;
    QTest::newRow("large whole") << 9999999.0f << u"9999999"_s << u"9999999"_s;
    QTest::newRow("ten million") << 1e7f << u"1e+07"_s << u"1e+07"_s;
    QTest::newRow("negative whole") << -5.0f << u"-5"_s << u"-5"_s;
}

void TestSettings::singleText()
{
    QFETCH(float, value);
    QFETCH(QString, comma);
    QFETCH(QString, point);
    QCOMPARE(SettingsStore::singleText(value), comma);
    // Only the decimal separator should follow the locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString inPointLocale = SettingsStore::singleText(value);
    // Restores Serbian before comparing: QCOMPARE returns at once on failure and would otherwise
    // leave the US locale set for the rows after it.
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    QCOMPARE(inPointLocale, point);
}

// The order checked: the user's file, then the system file, then a built-in password that is never
// empty.
void TestSettings::databasePasswordFallsBackToSystemFile()
{
    const QString builtIn = SettingsStore::databasePassword();
    QVERIFY(!builtIn.isEmpty());

    // Quoted so the ";" is not read as a comment start; the password keeps its quote, semicolon,
    // "=" and comma.
    writeFile(systemIniPath(), "[Settings]\nDatabasePassword=\"shop's own; p=w,d\"\n");
    QCOMPARE(SettingsStore::databasePassword(), u"shop's own; p=w,d"_s);
    // The user's own file wins over the machine's.
    SettingsStore::write(S, u"DatabasePassword"_s, u"per user"_s);
    QCOMPARE(SettingsStore::databasePassword(), u"per user"_s);
    // From here on only the user's file and the built-in password are left.
    QFile::remove(systemIniPath());
    // An empty setting never means "no password".
    SettingsStore::write(S, u"DatabasePassword"_s, QString());
    QCOMPARE(SettingsStore::databasePassword(), builtIn);
    // A separate QSettings object of the same organisation and application then removes the key
    // behind the store's back; the store must again give the built-in password.
    SettingsStore::sync();
    QSettings(QSettings::IniFormat, QSettings::UserScope, u"Dorvanel"_s, u"Dorvanel"_s)
        .remove(u"Settings/DatabasePassword"_s);
    QCOMPARE(SettingsStore::databasePassword(), builtIn);
}

void TestSettings::syncTellsWhetherTheFileWasWritten()
{
    // A key only in the machine's file, used below to show that sync never copies fallback values
    // into the user's file.
    writeFile(systemIniPath(), "[Settings]\nMachineOnly=machine\n");
    SettingsStore::write(S, u"Before"_s, u"1"_s);
    SettingsStore::write(S, u"Theirs"_s, u"old"_s);
    // The baseline: Before and Theirs=old stand on disk.
    QVERIFY(SettingsStore::sync());

    // A folder where the file goes: nothing can be written.
    QVERIFY(QFile::remove(iniPath()));
    // A folder now stands at the file's path.
    QVERIFY(QDir().mkpath(iniPath()));
    SettingsStore::write(S, u"During"_s, u"2"_s);
    QVERIFY(!SettingsStore::sync());
    // A second try still fails, and the value stays readable from memory.
    QVERIFY(!SettingsStore::sync());
    QCOMPARE(SettingsStore::read(S, u"During"_s), u"2"_s);

    // Once the way is free again, the next sync writes what was not written and says
    // so; a key another instance changed meanwhile keeps its value.
    QVERIFY(QDir(iniPath()).removeRecursively());
    {
        // Another instance rewrites the file with Theirs=new while During is still pending.
        QFile other(iniPath());
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("[Settings]\nBefore=1\nTheirs=new\n");
    }
    // The sync merges During into that text and keeps Theirs as the other instance left it.
    QVERIFY(SettingsStore::sync());
    QCOMPARE(readFromDisk(S, u"Before"_s), u"1"_s);
    QCOMPARE(readFromDisk(S, u"During"_s), u"2"_s);
    QCOMPARE(readFromDisk(S, u"Theirs"_s), u"new"_s);
    // The machine's defaults stay the machine's: none moved into the user's file.
    QCOMPARE(readFromDisk(S, u"MachineOnly"_s), QString());
    QCOMPARE(SettingsStore::read(S, u"MachineOnly"_s), u"machine"_s);
    // After the recovery, ordinary writes go through again.
    SettingsStore::write(S, u"After"_s, u"3"_s);
    QVERIFY(SettingsStore::sync());
    QCOMPARE(readFromDisk(S, u"After"_s), u"3"_s);
    QFile::remove(systemIniPath());
}

// A write that fails (a nearly full disk) leaves the settings file exactly as it was,
// says so with the system's reason, and keeps the value for the next sync.
void TestSettings::failedWriteKeepsTheFile_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("error");
    // The errno each fault is expected to be reported with.
    QTest::newRow("size limit") << Fault::FileSizeLimit << EFBIG;
    QTest::newRow("full disk") << Fault::FullDisk << ENOSPC;
    QTest::newRow("sync to disk fails") << Fault::FailedSync << EIO;
}

void TestSettings::failedWriteKeepsTheFile()
{
    QFETCH(Fault, fault);
    QFETCH(int, error);
    // A value already in the file before the failing write, checked afterwards to be still there.
    SettingsStore::write(S, u"DatabasePath"_s, u"/srv/shop/Vamoris.mdb"_s);
    // Longer than the size limit, which leaves room for the lock QSettings' writers share.
    const QString address = u"Knez Mihailova 1; "_s.repeated(40);
    SettingsStore::write(S, u"frmSettAdresa"_s, address);
    // The baseline: `before` is the exact text the failed sync must leave.
    QVERIFY(SettingsStore::sync());
    const QByteArray before = fileText(iniPath());
    QVERIFY(before.contains("DatabasePath"));

    // The value whose write fails and must wait for the next sync.
    SettingsStore::write(S, u"KursKupovni"_s, u"117,5"_s);
    bool written = true;
    {
        // Exists only in the size-limit row; its destructor lifts the 256-byte limit when the
        // block ends. The address alone is 18 × 40 = 720 characters, well over the limit.
        std::optional<FileSizeLimit> limit;
        if (fault == Fault::FileSizeLimit)
            limit.emplace(256);
        else if (fault == Fault::FullDisk)
            Files::Faults::failWriteAfter(0, ENOSPC);
        else
            Files::Faults::failSync(EIO);
        // The only sync made with a fault set.
        written = SettingsStore::sync();
        // The faults are lifted at once, so a failing check below cannot leave them set for the
        // rows and tests after it.
        Files::Faults::failWriteAfter(-1, 0);
        Files::Faults::failSync(0);
    }
    QVERIFY(!written);
    // The message is the system's text for the errno, decoded from the local 8-bit encoding.
    QCOMPARE(SettingsStore::lastError(), QString::fromLocal8Bit(std::strerror(error)));
    // Byte for byte the text from before the failed write.
    QCOMPARE(fileText(iniPath()), before);
    // No temporary file is left in the folder, hidden ones included.
    QCOMPARE(QDir(QFileInfo(iniPath()).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"Dorvanel.ini"_s});
    QCOMPARE(SettingsStore::read(S, u"KursKupovni"_s), u"117,5"_s);

    // Without the fault, the next sync writes the waiting value and keeps the earlier ones.
    QVERIFY(SettingsStore::sync());
    QCOMPARE(readFromDisk(S, u"KursKupovni"_s), u"117,5"_s);
    QCOMPARE(readFromDisk(S, u"DatabasePath"_s), u"/srv/shop/Vamoris.mdb"_s);
    QCOMPARE(readFromDisk(S, u"frmSettAdresa"_s), address);
}

// A write changes its own key's line only: what a person wrote by hand, comments and
// keys of other sections stay as they stand.
void TestSettings::otherLinesStayAsTheyStand()
{
    // Saved by a text editor, with a byte-order mark.
    writeFile(iniPath(), "\xEF\xBB\xBF[Settings]\n"
                         "; the shop's settings\n"
                         "KursKupovni=81,5\n"
                         "DatabasePassword=\"abc;def\"\n"
                         "\n"
                         "[frmOprema]\n"
                         "WindowData=\"300;400\"\n");
    // A new key goes after the last line of its section, before the blank line, quoted because of
    // its ";".
    SettingsStore::write(S, u"MainPosition"_s, u"500;500"_s);
    // An existing key is replaced on its own line.
    SettingsStore::write(u"frmOprema"_s, u"WindowData"_s, u"301;401"_s);
    // A new section is appended after a blank line; the value is quoted so its blanks at both ends
    // survive.
    SettingsStore::write(u"frmJM"_s, u"Pos"_s, u" x "_s);
    QVERIFY(SettingsStore::sync());
    QCOMPARE(fileText(iniPath()), QByteArray("\xEF\xBB\xBF[Settings]\n"
                                             "; the shop's settings\n"
                                             "KursKupovni=81,5\n"
                                             "DatabasePassword=\"abc;def\"\n"
                                             "MainPosition=\"500;500\"\n"
                                             "\n"
                                             "[frmOprema]\n"
                                             "WindowData=\"301;401\"\n"
                                             "\n"
                                             "[frmJM]\n"
                                             "Pos=\" x \"\n"));
    // The hand-quoted value is read without its quotes and with its ";" kept.
    QCOMPARE(SettingsStore::databasePassword(), u"abc;def"_s);
    QCOMPARE(SettingsStore::read(S, u"KursKupovni"_s), u"81,5"_s);
    // A value of the same length written again is read back from the new file.
    SettingsStore::write(u"frmOprema"_s, u"WindowData"_s, u"302;402"_s);
    QVERIFY(SettingsStore::sync());
    QCOMPARE(SettingsStore::read(u"frmOprema"_s, u"WindowData"_s), u"302;402"_s);
    QFile::remove(iniPath());
}

DORVANEL_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
