// Rows copied into memory: every kind of value comes back as a read straight from the
// engine gives it, in any order of visits, two rows order as the engine's ORDER BY
// orders them, and a block given away leaves an empty one behind.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"

#include "data/Database.h"
#include "data/DbError.h"
#include "data/RowBlock.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestRowBlock : public QObject
{
    Q_OBJECT

private:
    Database db;

private slots:
    void init() { db = Database::open(TestDatabase::createEmpty(), TestDatabase::password()); }
    void cleanup() { db.close(); }

    void valuesAsTheEngineGivesThem()
    {
        db.execute(u"CREATE TEMP TABLE v (a, b, c)"_s);
        // Each value in each column, beside values of other kinds.
        const QStringList values{u"NULL"_s,
                                 u"0"_s,
                                 u"-1"_s,
                                 u"63"_s,
                                 u"64"_s,
                                 u"-9223372036854775807 - 1"_s,
                                 u"9223372036854775807"_s,
                                 u"1.5"_s,
                                 u"-0.0"_s,
                                 u"1e300"_s,
                                 u"-2.5e15"_s,
                                 u"''"_s,
                                 u"'abc'"_s,
                                 u"'Šđčćž ЉЊ 😀'"_s,
                                 u"CAST(X'610062' AS TEXT)"_s,  // a text holding a NUL
                                 u"printf('%.*c', 300, 'x')"_s, // a length of two bytes
                                 u"X''"_s,
                                 u"X'00FF10'"_s};
        for (int i = 0; i < values.size(); ++i)
            db.execute(u"INSERT INTO v VALUES (%1, %2, %3)"_s.arg(
                values[i], values[(i + 5) % values.size()], values[(i + 11) % values.size()]));
        const QString sql = u"SELECT a, b, c, rowid AS r FROM v"_s;
        RowBlock block;
        block.read(db, sql);
        QCOMPARE(block.size(), values.size());
        QCOMPARE(block.fieldNames(), QStringList({u"a"_s, u"b"_s, u"c"_s, u"r"_s}));
        QCOMPARE(block.column(QLatin1StringView("R")), 3);
        QCOMPARE(block.column(QLatin1StringView("none")), -1);

        // The engine's rows, then the block's visited from the last row to the first and
        // column by column backwards.
        QList<QVariantList> expected;
        db.forEachRow(sql, {}, [&](const QVariantList& row) { expected << row; });
        QCOMPARE(expected.size(), values.size());
        for (qsizetype r = block.size() - 1; r >= 0; --r) {
            for (int c = 3; c >= 0; --c) {
                const QVariant want = expected[r][c];
                const QVariant got = block.value(r, c);
                QCOMPARE(got.typeId(), want.typeId());
                QCOMPARE(got, want);
                QCOMPARE(block.isNull(r, c), !want.isValid());
                const bool text = want.typeId() == QMetaType::QString;
                const QByteArrayView u = block.utf8(r, c);
                QCOMPARE(u.isNull(), !text);
                if (text)
                    QCOMPARE(u.toByteArray(), want.toString().toUtf8());
                if (want.typeId() == QMetaType::LongLong)
                    QCOMPARE(block.integer(r, c), want.toLongLong());
            }
        }
        QCOMPARE(block.integer(0, 3), 1);
        QVERIFY(block.isNull(block.size(), 0)); // out of range
        QVERIFY(!block.value(0, 4).isValid());

        // Another read takes the place of the rows held; clear() lets them go.
        block.read(db, u"SELECT 'x' AS t, 4 AS n"_s);
        QCOMPARE(block.size(), 1);
        QCOMPARE(block.fieldNames(), QStringList({u"t"_s, u"n"_s}));
        QCOMPARE(block.integer(0, 1), 4);
        QCOMPARE(block.utf8(0, 0), QByteArrayView("x"));
        block.clear();
        QCOMPARE(block.size(), 0);
        QVERIFY(block.fieldNames().isEmpty());
    }

    // Numbers of both kinds, texts in both letter cases with Serbian letters, blobs and
    // NULLs in one column: the engine's order, by bytes and by UNOCASE.
    void compareIsTheEnginesOrder()
    {
        db.execute(u"CREATE TEMP TABLE t (x)"_s);
        QRandomGenerator random(27);
        const QStringList words{u"a"_s, u"A"_s, u"ab"_s, u"Ab"_s, u"č"_s, u"Č"_s,  u"c"_s,
                                u"đ"_s, u"Đ"_s, u"ž"_s,  u"z"_s,  u""_s,  u"10"_s, u"9"_s};
        const QList<QVariant> numbers{QVariant(qlonglong(2)),
                                      QVariant(2.0),
                                      QVariant(2.5),
                                      QVariant(qlonglong(-3)),
                                      QVariant(-3.0000001),
                                      QVariant(qlonglong(9007199254740993)),
                                      QVariant(9007199254740992.0),
                                      QVariant(std::numeric_limits<qint64>::max()),
                                      QVariant(9223372036854775808.0),
                                      QVariant(std::numeric_limits<qint64>::min()),
                                      QVariant(-9223372036854775808.0),
                                      QVariant(-1e300)};
        for (int i = 0; i < 600; ++i) {
            QVariant v;
            switch (random.bounded(4)) {
            case 0:
                break; // NULL
            case 1:
                v = numbers[random.bounded(int(numbers.size()))];
                break;
            case 2:
                v = words[random.bounded(int(words.size()))] +
                    words[random.bounded(int(words.size()))];
                break;
            default:
                v = QByteArray(1 + random.bounded(2), char(random.bounded(3) * 100));
                break;
            }
            db.execute(u"INSERT INTO t (x) VALUES (?)"_s, {v});
        }
        RowBlock block;
        block.read(db, u"SELECT x, rowid AS r FROM t"_s);
        for (const bool noCase : {false, true}) {
            QList<qint64> engine;
            db.forEachRow(u"SELECT rowid FROM t ORDER BY x COLLATE %1, rowid"_s.arg(
                              noCase ? u"UNOCASE"_s : u"BINARY"_s),
                          {}, [&](const QVariantList& row) { engine << row.at(0).toLongLong(); });
            std::vector<qsizetype> rows(size_t(block.size()));
            std::iota(rows.begin(), rows.end(), 0);
            std::sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
                if (const int o = block.compare(a, b, 0, noCase))
                    return o < 0;
                return block.integer(a, 1) < block.integer(b, 1);
            });
            QList<qint64> ours;
            for (const qsizetype r : rows)
                ours << block.integer(r, 1);
            QCOMPARE(ours, engine);
        }
    }

    // A block given away (constructed from or assigned over another) leaves an empty
    // block behind, whatever the two held, and each goes on as a block of its own.
    void givenAwayBlockIsEmpty()
    {
        RowBlock a;
        a.read(db, u"SELECT 1 AS one, 'x' AS t UNION ALL SELECT 2, 'y'"_s);
        RowBlock b;
        b.read(db, u"SELECT 7 AS seven"_s);
        QCOMPARE(a.integer(1, 0), 2); // a row last visited
        QCOMPARE(b.integer(0, 0), 7);
        b = std::move(a);
        RowBlock c(std::move(b));
        for (const RowBlock* empty : {&a, &b}) {
            QCOMPARE(empty->size(), 0);
            QVERIFY(empty->fieldNames().isEmpty());
            QCOMPARE(empty->column(QLatin1StringView("seven")), -1);
            QVERIFY(!empty->value(0, 0).isValid());
            QVERIFY(empty->isNull(1, 0));
        }
        QCOMPARE(c.fieldNames(), QStringList({u"one"_s, u"t"_s}));
        QCOMPARE(c.utf8(1, 1), QByteArrayView("y"));
        QCOMPARE(c.integer(0, 0), 1);
        // Reading into the empty ones takes nothing from the rows given away.
        a.read(db, u"SELECT printf('%.*c', 5000, 'z') AS long"_s);
        b.read(db, u"SELECT 'w' AS w"_s);
        QCOMPARE(a.utf8(0, 0).size(), 5000);
        QCOMPARE(b.utf8(0, 0), QByteArrayView("w"));
        QCOMPARE(c.size(), 2);
        QCOMPARE(c.utf8(0, 1), QByteArrayView("x"));
        QVERIFY(c.compare(0, 1, 1) < 0);
    }

    // A read that fails part way throws; the rows before the failure stay.
    void failedReadThrows()
    {
        RowBlock block;
        QVERIFY_THROWS_EXCEPTION(
            DbException,
            block.read(db, u"SELECT CASE WHEN x = 3 THEN abs(-9223372036854775807 - 1) "
                           "ELSE x END FROM (SELECT 1 AS x UNION ALL SELECT 2 UNION ALL "
                           "SELECT 3)"_s));
        QCOMPARE(block.size(), 2);
        QCOMPARE(block.integer(1, 0), 2);
    }
};

DORVANEL_TEST_MAIN(TestRowBlock)
#include "tst_rowblock.moc"
