#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "shell/frmSplash.h"
#include "shell/frmTip.h"
#include "tests/support/NoFile.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWidgets.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSettings = QStringLiteral("Settings");

QString tipsPath()
{
    return programFile(QStringLiteral("tipoftheday.txt"));
}

void writeTips(const QByteArray& bytes)
{
    QFile f(tipsPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

using TestWidgets::child;

QString shown(frmTip& tip)
{
    return child<QLabel>(&tip, "lblTipText")->text();
}

bool stepsEnabled(frmTip& tip)
{
    const bool next = child<QPushButton>(&tip, "cmdNextTip")->isEnabled();
    const bool previous = child<QPushButton>(&tip, "cmdPreviousTip")->isEnabled();
    if (next != previous)
        qFatal("step buttons disagree");
    return next;
}

} // namespace

class TestTip : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ScriptedPrompter::current().reset();
        QFile::remove(tipsPath());
        ShowTipsAtRandom = false;
        ShowTipsAtStartup = true;
    }

    // What the window shows for each kind of tips file.
    void fileCases_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "<none>": no file at all
        QTest::addColumn<QString>("first");    // text shown first
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("steps");

        const QString missing = LoadResStringEx(10201, {{u"|1"_s, u"tipoftheday.txt"_s}});
        const QString empty = LoadResStringEx(10202, {{u"|1"_s, u"tipoftheday.txt"_s}});
        const QString serbian = u"Šifra delatnosti: čćžšđ ČĆŽŠĐ"_s;

        QTest::newRow("no file") << QByteArray("<none>") << missing << 0 << false;
        QTest::newRow("empty file") << QByteArray() << empty << 0 << false;
        QTest::newRow("one line") << QByteArray("Samo jedan savet\n") << u"Samo jedan savet"_s << 1
                                  << false;
        QTest::newRow("last line without a break")
            << QByteArray("Prvi\nDrugi") << u"Prvi"_s << 2 << true;
        QTest::newRow("Windows line breaks")
            << QByteArray("Prvi\r\nDrugi\r\nTreci\r\n") << u"Prvi"_s << 3 << true;
        QTest::newRow("UTF-8") << (serbian.toUtf8() + "\nDrugi\n") << serbian << 2 << true;
        QTest::newRow("UTF-8 with a byte-order mark")
            << (QByteArray("\xEF\xBB\xBF") + serbian.toUtf8() + "\n") << serbian << 1 << false;
        // The same text in Windows-1250: not valid UTF-8, so read in that code page.
        QTest::newRow("Windows-1250")
            << QByteArray("\x8A"
                          "ifra delatnosti: \xE8\xE6\x9E\x9A\xF0 \xC8\xC6\x8E\x8A\xD0\nDrugi\n")
            << serbian << 2 << true;
    }
    void fileCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, first);
        QFETCH(int, count);
        QFETCH(bool, steps);
        if (bytes != "<none>")
            writeTips(bytes);

        frmTip tip;
        QCOMPARE(shown(tip), first);
        QCOMPARE(tip.tips().size(), count);
        QCOMPARE(stepsEnabled(tip), steps);
        QVERIFY(!tip.unloadOnActivate());
        QVERIFY(ScriptedPrompter::current().messages().isEmpty());
    }

    // Every line is a tip, empty ones included; in file order the steps wrap around.
    void sequentialOrder()
    {
        writeTips("Jedan\nDva\n\nCetiri\nPet\n");
        frmTip tip;
        auto* next = child<QPushButton>(&tip, "cmdNextTip");
        auto* previous = child<QPushButton>(&tip, "cmdPreviousTip");
        QCOMPARE(tip.currentTip(), 1);
        QCOMPARE(shown(tip), u"Jedan"_s);

        const QStringList expected{u"Dva"_s, QString(), u"Cetiri"_s, u"Pet"_s, u"Jedan"_s};
        for (const QString& text : expected) {
            next->click();
            QCOMPARE(shown(tip), text);
        }
        QCOMPARE(tip.currentTip(), 1);
        previous->click();
        QCOMPARE(tip.currentTip(), 5);
        QCOMPARE(shown(tip), u"Pet"_s);
        previous->click();
        QCOMPARE(shown(tip), u"Cetiri"_s);
    }

    // In random order both buttons pick any tip, and every tip can come up.
    void randomOrder()
    {
        writeTips("A\nB\nC\nD\n");
        ShowTipsAtRandom = true;
        frmTip tip;
        QVERIFY(child<QCheckBox>(&tip, "chkShowTipsAtRandom")->isChecked());
        QSet<int> seen{tip.currentTip()};
        for (int i = 0; i < 200; ++i) {
            child<QPushButton>(&tip, i % 2 ? "cmdNextTip" : "cmdPreviousTip")->click();
            QVERIFY(tip.currentTip() >= 1 && tip.currentTip() <= 4);
            QCOMPARE(shown(tip), tip.tips().at(tip.currentTip() - 1));
            seen.insert(tip.currentTip());
        }
        QCOMPARE(seen.size(), 4);
    }

    // The two check boxes write their settings and the process-wide values at once.
    void checkBoxes()
    {
        writeTips("A\n");
        frmTip tip;
        auto* startup = child<QCheckBox>(&tip, "chkLoadTipsAtStartup");
        auto* random = child<QCheckBox>(&tip, "chkShowTipsAtRandom");
        QVERIFY(startup->isChecked());
        QVERIFY(!random->isChecked());
        QVERIFY(random->isEnabled());

        startup->click();
        QCOMPARE(SettingsStore::read(kSettings, u"ShowTipsAtStartup"_s), u"False"_s);
        QVERIFY(!ShowTipsAtStartup);
        QVERIFY(!random->isEnabled());

        startup->click();
        QCOMPARE(SettingsStore::read(kSettings, u"ShowTipsAtStartup"_s), u"True"_s);
        QVERIFY(ShowTipsAtStartup);
        QVERIFY(random->isEnabled());

        random->click();
        QCOMPARE(SettingsStore::read(kSettings, u"ShowTipsAtRandom"_s), u"True"_s);
        QVERIFY(ShowTipsAtRandom);
        random->click();
        QCOMPARE(SettingsStore::read(kSettings, u"ShowTipsAtRandom"_s), u"False"_s);
        QVERIFY(!ShowTipsAtRandom);
        QVERIFY(ScriptedPrompter::current().messages().isEmpty());
    }

    // A tips file that cannot be read: the error text with the step, no step buttons.
    void unreadableFile()
    {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        writeTips("A\nB\n");
        QFile::setPermissions(tipsPath(), QFileDevice::Permissions());
        frmTip tip;
        QFile::setPermissions(tipsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString text = shown(tip);
        QVERIFY2(text.startsWith(u"Da je doslo do neocekivane greske"_s), qPrintable(text));
        QVERIFY2(text.contains(u" in line: "_s), qPrintable(text));
        QVERIFY(!stepsEnabled(tip));
    }

    // LoadTips itself: an empty path or no file is false without an error text.
    void loadTipsWithoutFile()
    {
        frmTip tip;
        QString err = u"x"_s;
        QVERIFY(!tip.LoadTips(err, QString()));
        QVERIFY(err.isEmpty());
        QVERIFY(!tip.LoadTips(err, programFile(u"nothing-here.txt"_s)));
        QVERIFY(err.isEmpty());
    }

    // A tips file in the program folder that is no regular file, or a link that leads
    // nowhere, is named and said what it is; the tips installed beside the executable
    // are not shown in its stead.
    void aTipsFileThatIsNoFileIsSaid_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what"); // what the message says after "<file> is "
        QTest::newRow("FIFO") << u"fifo"_s << u"a named pipe (FIFO), not a regular file"_s;
        QTest::newRow("folder") << u"folder"_s << u"a folder, not a regular file"_s;
        QTest::newRow("link to nothing")
            << u"link"_s
            << u"a symbolic link to %1, which does not exist"_s.arg(
                   QDir::toNativeSeparators(programFile(u"gone.txt"_s)));
    }
    void aTipsFileThatIsNoFileIsSaid()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        const QString installed =
            QDir(QCoreApplication::applicationDirPath()).filePath(u"tipoftheday.txt"_s);
        QVERIFY(!QFileInfo::exists(installed));
        {
            QFile f(installed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Instalirani savet\n");
        }
        const bool made = kind == u"link"_s ? QFile::link(programFile(u"gone.txt"_s), tipsPath())
                                            : NoFile::make(kind, tipsPath());
        std::optional<frmTip> tip;
        if (made)
            tip.emplace();
        QFile::remove(installed);
        QDir(tipsPath()).removeRecursively();
        QFile::remove(tipsPath());
        QVERIFY(made);
        const QString text = shown(*tip);
        QVERIFY2(text.contains(QDir::toNativeSeparators(tipsPath()) + u" is "_s + what),
                 qPrintable(text));
        QCOMPARE(tip->tips().size(), 0);
        QVERIFY(!stepsEnabled(*tip));
    }

    // A file that opens but cannot be read: the error number, text and step.
    void loadTipsReadFailure()
    {
        const QString unreadable = u"/proc/self/mem"_s;
        if (!QFileInfo::exists(unreadable))
            QSKIP("no file here that fails on reading");
        frmTip tip;
        QString err;
        QVERIFY(!tip.LoadTips(err, unreadable));
        QVERIFY2(err.startsWith(u'[') && err.contains(u" in line: "_s), qPrintable(err));
    }

    // A tips file that is a link is followed only where no one else can have put it
    // there: in a folder the shop's group may write, another member's link would show
    // this user's own private file as the tips.
    void linkedTipsFile_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("followed");
        QTest::newRow("program folder of the user's own") << 0700 << true;
        QTest::newRow("program folder the group may write") << 02770 << false;
    }
    void linkedTipsFile()
    {
        QFETCH(int, folderMode);
        QFETCH(bool, followed);
        const QString secret = QDir(TestMain::root()).filePath(u"home/private.txt"_s);
        {
            QFile f(secret);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("Moja tajna\n");
        }
        QVERIFY(QFile::link(secret, tipsPath()));
        const QByteArray folder = QFile::encodeName(programFolder());
        struct stat st = {};
        QCOMPARE(::stat(folder.constData(), &st), 0);
        QCOMPARE(::chmod(folder.constData(), mode_t(folderMode)), 0);
        frmTip tip;
        ::chmod(folder.constData(), st.st_mode & 07777);
        const QString text = shown(tip);
        if (followed) {
            QCOMPARE(text, u"Moja tajna"_s);
        } else {
            QVERIFY2(!text.contains(u"Moja tajna"_s), qPrintable(text));
            QVERIFY2(text.contains(QDir::toNativeSeparators(tipsPath()) + u" is a symbolic link"_s),
                     qPrintable(text));
            QCOMPARE(tip.tips().size(), 0);
        }
    }

    // Opening the tip window closes the splash window.
    void closesTheSplash()
    {
        writeTips("A\n");
        frmSplash::ShowSplash();
        QVERIFY(frmSplash::instance());
        frmTip tip;
        QVERIFY(frmSplash::instance() == nullptr);
    }
};

DORVANEL_TEST_MAIN(TestTip)
#include "tst_tip.moc"
