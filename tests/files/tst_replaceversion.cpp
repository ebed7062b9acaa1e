// The checked writer replacing only the version of a file it read: another program's
// save made at any moment of the replacement (an editor: write anew, rename over) is
// never lost, whether it stays in place, is swapped back, is kept under a name of its
// own, or takes this file's place; a deletion is said as one; nothing is left under a
// temporary name.

#include "files/FileFaults.h"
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
        QTest::addColumn<int>("again");       // when it saves once more; -1: never
        QTest::addColumn<bool>("deletes");    // it deletes the file rather than save it
        QTest::addColumn<int>("swapBack");    // the swap back's fault
        QTest::addColumn<int>("keepAside");   // the keeping aside's fault
        QTest::addColumn<int>("putBack");     // the rename back's fault
        QTest::addColumn<bool>("namesTaken"); // the kept name of these seconds is taken
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("inPlace");
        QTest::addColumn<QByteArray>("beside"); // another program's save beside; "": none

        const int look = int(Step::BeforeLook);
        const int swap = int(Step::AfterLook);
        const int swapped = int(Step::Swapped);
        const auto done = int(Outcome::Done);
        const auto meanwhile = int(Outcome::SavedMeanwhile);
        const auto deleted = int(Outcome::DeletedMeanwhile);
        const auto kept = int(Outcome::KeptAside);
        const auto failed = int(Outcome::Failed);
        const QByteArray none = "<missing>";
        const QByteArray nothing;
        QTest::newRow("the version read")
            << true << -1 << -1 << false << 0 << 0 << 0 << false << done << "new"_ba << nothing;
        QTest::newRow("no file, none since")
            << false << -1 << -1 << false << 0 << 0 << 0 << false << done << "new"_ba << nothing;
        QTest::newRow("saved before the look") << true << look << -1 << false << 0 << 0 << 0
                                               << false << meanwhile << "other"_ba << nothing;
        QTest::newRow("saved between the look and the swap")
            << true << swap << -1 << false << 0 << 0 << 0 << false << meanwhile << "other"_ba
            << nothing;
        QTest::newRow("made between the look and the rename, where none was")
            << false << swap << -1 << false << 0 << 0 << 0 << false << meanwhile << "other"_ba
            << nothing;
        QTest::newRow("deleted before the look")
            << true << look << -1 << true << 0 << 0 << 0 << false << deleted << none << nothing;
        QTest::newRow("deleted between the look and the swap")
            << true << swap << -1 << true << 0 << 0 << 0 << false << deleted << none << nothing;
        QTest::newRow("swapped out, not swapped back")
            << true << swap << -1 << false << EIO << 0 << 0 << false << kept << "new"_ba
            << "other"_ba;
        QTest::newRow("swapped out, not swapped back, the kept name taken")
            << true << swap << -1 << false << EIO << 0 << 0 << true << kept << "new"_ba
            << "other"_ba;
        QTest::newRow("swapped out, neither swapped back nor kept aside")
            << true << swap << -1 << false << EIO << EIO << 0 << false << meanwhile << "other"_ba
            << nothing;
        // No rename at all: its text takes this file's place.
        QTest::newRow("swapped out, neither swapped back, kept aside nor renamed back")
            << true << swap << -1 << false << EIO << EIO << EIO << false << meanwhile << "other"_ba
            << nothing;
        // Saved once more in the instant before the swap back, which brings that newest
        // save out: it goes back in place, and the save before it is kept.
        QTest::newRow("saved again before the swap back")
            << true << swap << swapped << false << 0 << 0 << 0 << false << failed << "newest"_ba
            << "other"_ba;
        QTest::newRow("saved again before the swap back, not put back in place")
            << true << swap << swapped << false << 0 << 0 << EIO << false << failed << "other"_ba
            << "newest"_ba;
        QTest::newRow("saved again before the swap back, the save before it not kept aside")
            << true << swap << swapped << false << 0 << EIO << 0 << false << failed << "newest"_ba
            << "other"_ba;
        QTest::newRow("saved again before the swap back, neither put back nor kept aside")
            << true << swap << swapped << false << 0 << EIO << EIO << false << failed << "other"_ba
            << "newest"_ba;
    }

    void replacesOnlyTheVersionRead()
    {
        QFETCH(bool, existed);
        QFETCH(int, step);
        QFETCH(int, again);
        QFETCH(bool, deletes);
        QFETCH(int, swapBack);
        QFETCH(int, keepAside);
        QFETCH(int, putBack);
        QFETCH(bool, namesTaken);
        QFETCH(int, outcome);
        QFETCH(QByteArray, inPlace);
        QFETCH(QByteArray, beside);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir folder(dir.path());
        const QString path = folder.filePath(u"shop.ini"_s);
        if (existed)
            QVERIFY(saveAsEditor(path, "old"));
        const std::optional<Files::FileIdentity> read = Files::identityOf(path);
        QCOMPARE(bool(read), existed);

        bool saved = false;
        bool savedAgain = false;
        Files::Faults::atReplaceStep([&](Step at) {
            if (!saved && int(at) == step) {
                saved = deletes ? QFile::remove(path) : saveAsEditor(path, "other");
                if (namesTaken)
                    takeKeptNames(folder, u"shop.ini"_s);
            } else if (saved && !savedAgain && int(at) == again) {
                savedAgain = saveAsEditor(path, "newest");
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
        QCOMPARE(savedAgain, again >= 0);
        QCOMPARE(int(got), outcome);
        QCOMPARE(error.isEmpty(), got == Outcome::Done);
        QCOMPARE(error.contains(u"deleted"_s), got == Outcome::DeletedMeanwhile);
        QCOMPARE(fileText(path), inPlace);

        // Nothing under a temporary name unless said; another program's save kept beside
        // under a name of its own, the names taken before left as they were.
        QStringList expected;
        if (inPlace != "<missing>")
            expected << u"shop.ini"_s;
        if (!file.keptAside().isEmpty()) {
            QVERIFY(file.keptAside().startsWith(u"shop.ini.saved-by-another-program-"_s));
            QCOMPARE(file.keptAside().endsWith(u"-2"_s), namesTaken);
        }
        const QStringList all = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : all) {
            if (expected.contains(name))
                continue;
            const QByteArray text = fileText(folder.filePath(name));
            if (text == "taken") {
                QVERIFY(namesTaken);
                continue;
            }
            // The one save beside: the name kept, else one the message says.
            QVERIFY2(!beside.isEmpty() && text == beside, qPrintable(all.join(u' ')));
            if (got == Outcome::KeptAside)
                QCOMPARE(name, file.keptAside());
            else
                QVERIFY2(error.contains(QDir::toNativeSeparators(folder.filePath(name))),
                         qPrintable(error));
            expected << name;
        }
        QCOMPARE(all.size() - (namesTaken ? 3 : 0), expected.size());
        QCOMPARE(expected.size() - (inPlace != "<missing>" ? 1 : 0), beside.isEmpty() ? 0 : 1);
    }
};

DORVANEL_TEST_MAIN(TestReplaceVersion)
#include "tst_replaceversion.moc"
