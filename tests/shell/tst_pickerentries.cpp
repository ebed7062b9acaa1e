// A picker's entries: their texts come back exactly as given, and they sort as the
// program compares texts and as the database's ORDER BY ... COLLATE UNOCASE sorts the
// stored texts they were read from, byte-order marks, Serbian letters and letter case
// included.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/Database.h"
#include "shell/core/PickerEntries.h"

#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Bom(QChar(0xFEFF));

} // namespace

class TestPickerEntries : public QObject
{
    Q_OBJECT

private:
    // Texts as typed, the key of each its place.
    void texts()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Serbian letters and case")
            << QStringList{u"Šarić"_s,     u"sava"_s,  u"Sava"_s,  u"Čolić"_s, u"Ćirić"_s,
                           u"cvetković"_s, u"Đurić"_s, u"Dukić"_s, u"Žarko"_s, u"zorić"_s};
        QTest::newRow("byte-order marks") << QStringList{
            Bom + Bom + u"b"_s,       u"c"_s, Bom + u"b"_s,          u"a"_s, Bom + Bom + u"B"_s,
            Bom + Bom + Bom + u"a"_s, Bom,    u"a"_s + Bom + u"b"_s, u"ab"_s};
        QTest::newRow("beyond the first plane, Cyrillic")
            << QStringList{u"a😀"_s, u"a😁"_s, u"A"_s, u"Жа"_s, u"жА"_s, u"я"_s, u"Ǆ"_s, u"ǆ"_s};
    }

private slots:
    void sortsAsTheDatabase_data() { texts(); }
    // Stored in the file and read back as the pickers read them, the texts sort here in
    // the order the engine sorts the stored texts in, equal texts by key, and come back
    // as read.
    void sortsAsTheDatabase()
    {
        QFETCH(QStringList, texts);
        Database db = Database::open(TestDatabase::createEmpty(), TestDatabase::password());
        db.execute(u"CREATE TEMP TABLE names (k INTEGER, t TEXT)"_s);
        for (int k = 0; k < texts.size(); ++k)
            db.execute(u"INSERT INTO names VALUES (?, ?)"_s, {k, texts[k]});
        PickerEntries entries;
        QStringList read(texts.size());
        db.forEachRow(u"SELECT k, t FROM names"_s, {}, [&](const QVariantList& row) {
            entries.append(row.at(0).toInt(), row.at(1).toString());
            read[row.at(0).toInt()] = row.at(1).toString();
        });
        entries.sort();
        QList<int> engine;
        db.forEachRow(u"SELECT k FROM names ORDER BY t COLLATE UNOCASE, k"_s, {},
                      [&](const QVariantList& row) { engine << row.at(0).toInt(); });
        QCOMPARE(entries.keys(), engine);
        QVERIFY(entries.isSorted());
        for (qsizetype i = 0; i < entries.size(); ++i)
            QCOMPARE(entries.text(i), read.at(entries.key(i)));
    }

    void sortsAsTextsCompare_data() { texts(); }
    // An entry keeps every character of its text, and the entries sort as
    // comparePickerTexts orders their texts, equal texts by key.
    void sortsAsTextsCompare()
    {
        QFETCH(QStringList, texts);
        QList<std::pair<int, QString>> given;
        PickerEntries entries;
        for (int k = 0; k < texts.size(); ++k) {
            given.append({k, texts[k]});
            entries.append(k, texts[k]);
        }
        std::stable_sort(given.begin(), given.end(), [](const auto& a, const auto& b) {
            const int c = comparePickerTexts(a.second, b.second);
            return c != 0 ? c < 0 : a.first < b.first;
        });
        entries.sort();
        QList<int> keys;
        QStringList sorted;
        for (const auto& [k, t] : given) {
            keys << k;
            sorted << t;
        }
        QCOMPARE(entries.keys(), keys);
        QCOMPARE(entries.texts(), sorted);
    }
};

DORVANEL_TEST_MAIN(TestPickerEntries)
#include "tst_pickerentries.moc"
