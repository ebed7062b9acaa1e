/*
 * Tests the firm data store and the two text transforms, SwapPairs and SubstituteChars; each
 * transform undoes itself when applied back. From three characters on, WriteFirmData stores a text
 * whose form differs from the text but keeps its length, and ReadFirmData recovers the text;
 * blanks at both ends are dropped. everyStoredChar builds the 255 characters a stored byte can
 * stand for. The tests check that each one survives the settings file, read back through a fresh
 * copy by storedOnDisk. A text holding any character outside that set is refused, and the earlier
 * value stays.
 */
#include "tests/support/TestMain.h"

#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString S = QStringLiteral("Settings");

// Every character Windows-1250 defines from the blank up: the Serbian Latin letters
// and everything else a firm's data could hold.
QString windows1250Printable()
{
    QString all;
    // Printable ASCII, 0x20 through 0x7E: 95 characters.
    for (ushort c = 0x20; c < 0x7F; ++c)
        all += QChar(c);
    // The defined bytes 0x80 to 0xFF in byte order, which characterSetIsWindows1250 checks against
    // Qt's own decoder where it has one.
    all += u"€‚„…†‡‰Š‹ŚŤŽŹ‘’“”•–—™š›śťžź\u00A0ˇ˘Ł¤Ą¦§¨©Ş«¬\u00AD®Ż°±˛ł´µ¶·¸ąş»Ľ˝ľż"
           u"ŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ×ŘŮÚŰÜÝŢßŕáâăäĺćçčéęëěíîďđńňóôőö÷řůúűüýţ˙"_s;
    return all;
}

// All 255 characters that a stored byte can stand for, the five undefined bytes
// included (as their own C1 code points).
QString everyStoredChar()
{
    QString s;
    // NUL is left out, so 31 control characters; with 95 printable, DEL, 123 defined upper bytes
    // and 5 undefined ones, that makes 255.
    for (ushort c = 1; c < 0x20; ++c)
        s += QChar(c);
    // left(0x5F) is exactly the ASCII part; the rest of the string, taken by mid, is the upper
    // half.
    s += windows1250Printable().left(0x7F - 0x20);
    s += QChar(0x7F);
    s += windows1250Printable().mid(0x7F - 0x20);
    for (ushort c : {0x81, 0x83, 0x88, 0x90, 0x98})
        s += QChar(c);
    return s;
}

QString iniPath()
{
    return QDir(TestMain::root()).filePath(QStringLiteral("config/Dorvanel/Dorvanel.ini"));
}

// The stored text as another process reads it back from the file.
QString storedOnDisk(const QString& key)
{
    SettingsStore::sync();
    // Each call copies to a new file name, so QSettings never reads a copy it has already cached.
    static int n = 0;
    const QString copy = QDir(TestMain::root()).filePath(QStringLiteral("firm%1.ini").arg(++n));
    QFile::remove(copy);
    // The copy is read as a separate file, so the check sees what sync put on disk rather than
    // what SettingsStore holds in memory.
    if (!QFile::copy(iniPath(), copy))
        return QStringLiteral("<no file>");
    return QSettings(copy, QSettings::IniFormat).value(S + QLatin1Char('/') + key).toString();
}

} // namespace

class TestFirmData : public QObject
{
    Q_OBJECT

private slots:
    void characterSetIsWindows1250();
    void swapPairs_data();
    void swapPairs();
    void swapPairsUndoesItselfForEveryLength();
    void substituteUndoesItselfAndStaysInRange();
    void everyStoredCharSurvivesTheFile();
    void serbianTextsRoundTrip();
    void blanksAtTheEndsAreDropped();
    void missingKeyReadsEmpty();
    void charactersOutsideWindows1250AreRefused_data();
    void charactersOutsideWindows1250AreRefused();
};

void TestFirmData::characterSetIsWindows1250()
{
    const QString chars = everyStoredChar();
    QCOMPARE(chars.size(), 255);
    // Building a set proves that no two of the 255 characters are the same.
    QCOMPARE(QSet<QChar>(chars.begin(), chars.end()).size(), 255);
    // Where this Qt has the code page, its own table must agree with ours.
    QStringDecoder decoder("windows-1250");
    // A Qt built without this code page gives an invalid decoder, and then only the count checks
    // run.
    if (decoder.isValid()) {
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (b != 0x81 && b != 0x83 && b != 0x88 && b != 0x90 && b != 0x98)
                bytes += char(b);
        }
        QCOMPARE(QString(decoder(bytes)), windows1250Printable().mid(0x7F - 0x20));
    }
}

void TestFirmData::swapPairs_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("scrambled");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one") << u"a"_s << u"a"_s;
    QTest::newRow("two") << u"ab"_s << u"ab"_s;
    // Texts of up to two characters come back unchanged; from three on, every row shows the order
    // changed.
    QTest::newRow("three") << u"abc"_s << u"bca"_s;
    QTest::newRow("four") << u"abcd"_s << u"bdac"_s;
    QTest::newRow("five") << u"abcde"_s << u"bdaec"_s;
    QTest::newRow("six") << u"abcdef"_s << u"bdafce"_s;
    QTest::newRow("serbian") << u"ŠđČ"_s << u"đČŠ"_s;
}

void TestFirmData::swapPairs()
{
    QFETCH(QString, plain);
    QFETCH(QString, scrambled);
    QCOMPARE(SwapPairs(plain, false), scrambled);
    // The second argument true runs the inverse, which must restore the plain text.
    QCOMPARE(SwapPairs(scrambled, true), plain);
}

void TestFirmData::swapPairsUndoesItselfForEveryLength()
{
    QString text;
    for (int n = 0; n <= 64; ++n) {
        const QString s = SwapPairs(text, false);
        QCOMPARE(s.size(), text.size());
        QCOMPARE(SwapPairs(s, true), text);
        // Lengths 0 to 64; only from length 3 must the scrambled text differ.
        if (n >= 3)
            QVERIFY(s != text);
        text += QChar(u'A' + n % 26);
    }
}

void TestFirmData::substituteUndoesItselfAndStaysInRange()
{
    // Every character at every position up to well past 255, where a plain
    // "base - code - position" would leave the valid codes.
    const QString chars = everyStoredChar();
    QString text;
    for (int i = 0; i < 700; ++i)
        text += chars.at((i * 7) % chars.size());
    QString once;
    QVERIFY(SubstituteChars(text, once));
    QCOMPARE(once.size(), text.size());
    for (const QChar c : once)
        QVERIFY2(chars.contains(c), qPrintable(QString::number(c.unicode(), 16)));
    QVERIFY(once != text);
    QString twice;
    QVERIFY(SubstituteChars(once, twice));
    QCOMPARE(twice, text);

    // On empty input the output is cleared and the call succeeds.
    QString empty = u"stale"_s;
    QVERIFY(SubstituteChars(QString(), empty));
    QCOMPARE(empty, QString());
    QString refused = u"stale"_s;
    // A refused text also clears the output instead of leaving the stale value.
    QVERIFY(!SubstituteChars(u"ok Ж"_s, refused));
    QCOMPARE(refused, QString());
}

void TestFirmData::everyStoredCharSurvivesTheFile()
{
    // Control characters, ";", "=", quotes, "\\", blanks and the C1 characters at
    // both ends and inside: whatever SubstituteChars gives must come back from the file.
    const QString chars = everyStoredChar();
    const QStringList values = {chars,
                                QStringLiteral(" ") + chars + QStringLiteral(" "),
                                QString(chars).replace(u' ', u'x'),
                                QStringLiteral("\x01"),
                                QStringLiteral("  "),
                                QString(QChar(0x81)) + QStringLiteral(";")};
    for (const QString& v : values) {
        SettingsStore::write(S, u"Raw"_s, v);
        QCOMPARE(SettingsStore::read(S, u"Raw"_s), v);
        QCOMPARE(storedOnDisk(u"Raw"_s), v);
    }
    for (const QChar c : chars) {
        // Each character at both ends around "a", where a file format might strip or quote it.
        const QString v = QString(c) + u"a"_s + QString(c);
        SettingsStore::write(S, u"Raw"_s, v);
        QCOMPARE(storedOnDisk(u"Raw"_s), v);
    }
}

void TestFirmData::serbianTextsRoundTrip()
{
    const QString letters = windows1250Printable();
    const QString serbian = u"Đorđa Stanojevića 12, Čačak; Šid – Žabalj ćevapi ŠĐČĆŽšđčćž"_s;
    for (int length = 1; length <= 300; ++length) {
        QString text;
        for (int i = 0; i < length; ++i) {
            // Odd lengths draw on the whole Windows-1250 set, even lengths on the Serbian sample.
            const QString& from = (length % 2) ? letters : serbian;
            text += from.at((i * 13 + length) % from.size());
        }
        // Trimmed because the store drops blanks at both ends, which would break the length
        // comparison.
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        const QString key = u"frmSettAdresa"_s;
        QVERIFY(WriteFirmData(key, text));
        const QString stored = SettingsStore::read(S, key);
        QCOMPARE(stored.size(), text.size());
        if (text.size() >= 3)
            QVERIFY(stored != text);
        QCOMPARE(ReadFirmData(key), text);
        // The file holds the scrambled form that SettingsStore reads, not the plain text.
        QCOMPARE(storedOnDisk(key), stored);
    }
    // The invoice dialog's own copies live in its section.
    QVERIFY(WriteFirmData(u"frmSettPIB"_s, u"101234567"_s, u"frmPrint"_s));
    QCOMPARE(ReadFirmData(u"frmSettPIB"_s, u"frmPrint"_s), u"101234567"_s);
    QCOMPARE(ReadFirmData(u"frmSettPIB"_s), QString());
}

void TestFirmData::blanksAtTheEndsAreDropped()
{
    QVERIFY(WriteFirmData(u"frmSettGrad"_s, u"   Novi  Sad  "_s));
    QCOMPARE(ReadFirmData(u"frmSettGrad"_s), u"Novi  Sad"_s);
    // Blanks alone store an empty value; reading with the default "absent" still gives empty, so
    // the key exists.
    QVERIFY(WriteFirmData(u"frmSettGrad"_s, u"  "_s));
    QCOMPARE(SettingsStore::read(S, u"frmSettGrad"_s, u"absent"_s), QString());
    QCOMPARE(ReadFirmData(u"frmSettGrad"_s), QString());
    for (const QString& shortText : {u"N"_s, u"Ni"_s}) {
        QVERIFY(WriteFirmData(u"frmSettGrad"_s, shortText));
        QCOMPARE(ReadFirmData(u"frmSettGrad"_s), shortText);
    }
}

void TestFirmData::missingKeyReadsEmpty()
{
    QCOMPARE(ReadFirmData(u"frmSettNeverWritten"_s), QString());
}

void TestFirmData::charactersOutsideWindows1250AreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("cyrillic") << u"Улица 5"_s << u"У"_s;
    QTest::newRow("late in the text") << u"Šabac ŋ"_s << u"ŋ"_s;
    QTest::newRow("undefined byte") << u"a\u0081b"_s << u"U+0081"_s;
    QTest::newRow("NUL") << QString(QChar(u'a')) + QChar(0) << u"U+0000"_s;
    QTest::newRow("control") << u"a\u009Fb"_s << u"U+009F"_s;
    QTest::newRow("emoji") << u"tel 😀"_s << u"😀"_s;
}

void TestFirmData::charactersOutsideWindows1250AreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    // A valid value stored first shows that a refused write leaves it in place.
    QVERIFY(WriteFirmData(u"frmSettTel"_s, u"011/123-456"_s));
    QVERIFY(!CanStoreFirmData(text));
    QVERIFY(!WriteFirmData(u"frmSettTel"_s, text));
    // Nothing was stored: the earlier value stands.
    QCOMPARE(ReadFirmData(u"frmSettTel"_s), u"011/123-456"_s);
    const QString message = FirmDataRefusal(text);
    // The refusal names the offending character in quotes, or as U+ and its code where it is a
    // control or undefined one.
    QVERIFY2(message.contains(QLatin1Char('"') + named + QLatin1Char('"')), qPrintable(message));
    QCOMPARE(FirmDataRefusal(u"Čačak"_s), QString());
    QVERIFY(CanStoreFirmData(windows1250Printable()));
}

DORVANEL_TEST_MAIN(TestFirmData)
#include "tst_firmdata.moc"
