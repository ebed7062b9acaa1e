// The checked writer replacing only the version of a file it read: another program's
// save made at any moment of the replacement (an editor: write anew, rename over) is
// never lost, whether it stays in place, is swapped back, is kept under a name of its
// own, or takes this file's place; a deletion is said as one; nothing is left under a
// temporary name.

#include "tests/support/TestMain.h"

#include "files/CheckedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using Outcome = Files::CheckedFile::Outcome;
using Step = Files::CheckedFile::Step;

QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/// Writes text to path as an editor saves: a new file renamed over the old.
bool saveAsEditor(const QString& path, const QByteArray& text)
{
    const QString temp = path + u".editing"_s;
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) ==
           0;
}

/// The names a keeping aside of name gives within the next seconds, taken beforehand.
void takeKeptNames(const QDir& folder, const QString& name)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s <= 2; ++s) {
        QFile f(folder.filePath(name + u".saved-by-another-program-"_s +
                                now.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("taken");
    }
}

} // namespace

class TestReplaceVersion : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Files::Faults::atReplaceStep({});
        Files::Faults::failSwapBack(0);
        Files::Faults::failKeepAside(0);
        Files::Faults::failPutBack(0);
    }

    void replacesOnlyTheVersionRead_data()
    {
        QTest::addColumn<bool>("existed");    // a file stood in place when it was read
        QTest::addColumn<int>("step");        // when another program acts; -1: never
        QTest::addColumn<bool>("deletes");    // it deletes the file rather than save it
        QTest::addColumn<int>("swapBack");    // the swap back's fault
        QTest::addColumn<int>("keepAside");   // the keeping aside's fault
        QTest::addColumn<int>("putBack");     // the rename back's fault
        QTest::addColumn<bool>("namesTaken"); // the kept name of these seconds is taken
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("inPlace");

        const int look = int(Step::BeforeLook);
        const int swap = int(Step::AfterLook);
        const auto done = int(Outcome::Done);
        const auto meanwhile = int(Outcome::SavedMeanwhile);
        const auto deleted = int(Outcome::DeletedMeanwhile);
        const auto kept = int(Outcome::KeptAside);
        const QByteArray none = "<missing>";
        QTest::newRow("the version read")
            << true << -1 << false << 0 << 0 << 0 << false << done << "new"_ba;
        QTest::newRow("no file, none since")
            << false << -1 << false << 0 << 0 << 0 << false << done << "new"_ba;
        QTest::newRow("saved before the look")
            << true << look << false << 0 << 0 << 0 << false << meanwhile << "other"_ba;
        QTest::newRow("saved between the look and the swap")
            << true << swap << false << 0 << 0 << 0 << false << meanwhile << "other"_ba;
        QTest::newRow("made between the look and the rename, where none was")
            << false << swap << false << 0 << 0 << 0 << false << meanwhile << "other"_ba;
        QTest::newRow("deleted before the look")
            << true << look << true << 0 << 0 << 0 << false << deleted << none;
        QTest::newRow("deleted between the look and the swap")
            << true << swap << true << 0 << 0 << 0 << false << deleted << none;
        QTest::newRow("swapped out, not swapped back")
            << true << swap << false << EIO << 0 << 0 << false << kept << "new"_ba;
        QTest::newRow("swapped out, not swapped back, the kept name taken")
            << true << swap << false << EIO << 0 << 0 << true << kept << "new"_ba;
        QTest::newRow("swapped out, neither swapped back nor kept aside")
            << true << swap << false << EIO << EIO << 0 << false << meanwhile << "other"_ba;
        // No rename at all: its text takes this file's place.
        QTest::newRow("swapped out, neither swapped back, kept aside nor renamed back")
            << true << swap << false << EIO << EIO << EIO << false << meanwhile << "other"_ba;
    }

    void replacesOnlyTheVersionRead()
    {
        QFETCH(bool, existed);
        QFETCH(int, step);
        QFETCH(bool, deletes);
        QFETCH(int, swapBack);
        QFETCH(int, keepAside);
        QFETCH(int, putBack);
        QFETCH(bool, namesTaken);
        QFETCH(int, outcome);
        QFETCH(QByteArray, inPlace);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir folder(dir.path());
        const QString path = folder.filePath(u"shop.ini"_s);
        if (existed)
            QVERIFY(saveAsEditor(path, "old"));
        const std::optional<Files::FileIdentity> read = Files::identityOf(path);
        QCOMPARE(bool(read), existed);

        bool saved = false;
        Files::Faults::atReplaceStep([&](Step at) {
            if (!saved && int(at) == step) {
                saved = deletes ? QFile::remove(path) : saveAsEditor(path, "other");
                if (namesTaken)
                    takeKeptNames(folder, u"shop.ini"_s);
            }
        });
        Files::Faults::failSwapBack(swapBack);
        Files::Faults::failKeepAside(keepAside);
        Files::Faults::failPutBack(putBack);
        Files::CheckedFile file(path, 0600);
        QVERIFY(file.write("new"));
        QString error;
        const Outcome got = file.commitOver(read, error);
        QCOMPARE(saved, step >= 0);
        QCOMPARE(int(got), outcome);
        QCOMPARE(error.isEmpty(), got == Outcome::Done);
        QCOMPARE(error.contains(u"deleted"_s), got == Outcome::DeletedMeanwhile);
        QCOMPARE(fileText(path), inPlace);

        // Nothing under a temporary name; another program's save kept beside under a
        // name of its own, the names taken before left as they were.
        QStringList expected;
        if (inPlace != "<missing>")
            expected << u"shop.ini"_s;
        if (got == Outcome::KeptAside) {
            QVERIFY(file.keptAside().startsWith(u"shop.ini.saved-by-another-program-"_s));
            QCOMPARE(file.keptAside().endsWith(u"-2"_s), namesTaken);
            QCOMPARE(fileText(folder.filePath(file.keptAside())), "other"_ba);
            expected << file.keptAside();
        }
        const QStringList all = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : all) {
            if (fileText(folder.filePath(name)) == "taken")
                QVERIFY(namesTaken);
            else
                QVERIFY2(expected.contains(name), qPrintable(all.join(u' ')));
        }
        QCOMPARE(all.size() - (namesTaken ? 3 : 0), expected.size());
    }
};

DORVANEL_TEST_MAIN(TestReplaceVersion)
#include "tst_replaceversion.moc"
