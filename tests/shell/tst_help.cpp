/*
 * Tests the help side of the shell: finding the help file through scripted yes/no and open-file
 * prompts, the messages shown when a document cannot be opened, whether the shipped help document
 * covers every help context and window, short popup text, and the viewer's index and search.
 * ScriptedPrompter::current() is one shared prompter that the code under test asks instead of a
 * person. init resets it and clears HelpFilePath before every row, so queued answers and an
 * accepted path never carry over. Several tests parse the shipped help file with HelpWindow::parse
 * into topics, index entries and anchor names.
 */
#include "shell/HelpWindow.h"
#include "shell/QtPrompter.h"
#include "shell/core/HelpTopics.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace {

// Section name used for every SettingsStore read and write of HelpFilePath in this file.
const QString kSettings = QStringLiteral("Settings");

// Writes a tiny HTML file at path, creating missing parent folders first, so FindHelpFile sees a
// real file. QVERIFY in a void helper returns only from the helper; the caller keeps running,
// although the test is marked failed.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
}

QString storedHelpPath()
{
    return SettingsStore::read(kSettings, QStringLiteral("HelpFilePath"), QStringLiteral("<none>"));
}

/// The help file that ships with the program.
QString shippedHelpFile()
{
    // QFINDTESTDATA searches relative to the test's source and build folders and yields an empty
    // string when nothing is found, which callers check.
    return QFINDTESTDATA("../../resources/folder/Vamoris.hlp");
}

/// The titles of the shipped help file's topics; none when it cannot be read.
QStringList shippedTopicTitles()
{
    // An empty path or an unreadable file gives an empty list, so callers assert the list is not
    // empty before trusting it.
    QFile f(shippedHelpFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<HelpWindow::Topic> topics;
    QList<HelpWindow::IndexEntry> index;
    QStringList anchors;
    // parse fills all three lists; only the topic titles are kept here.
    HelpWindow::parse(QString::fromUtf8(f.readAll()), topics, index, anchors);
    QStringList titles;
    for (const auto& t : topics)
        titles << t.title;
    return titles;
}

/// A help document with topics of every form.
QString popupHtml()
{
    // ctx7 is a chapter heading with inline markup, followed by a comment and two paragraphs.
    // ctx31 opens a paragraph. ctx32 uses upper-case tags with attributes and a line break. ctx8
    // is a chapter whose next element is another heading. ctx9 sits outside any block. No anchor
    // is numbered 3 or 4, so context 3 checks that ctx31 and ctx32 are not matched by their
    // prefix.
    return u"<h2><a name=\"ctx7\">Chapter <i>seven</i></a></h2>\n<!-- index: x -->\n"
           u"<p>Opening words.</p><p>More.</p>\n"
           u"<h3><a name=\"fields\">Fields</a></h3>\n"
           u"<p><a name=\"ctx31\"></a><b>Price</b> &ndash; the price.</p>\n"
           u"<P class=\"x\"><A NAME=\"ctx32\"></A>Paid\nin two lines</P>\n"
           u"<h2><a name=\"ctx8\">Bare chapter</a></h2>\n<h3>Next</h3><p>Not this.</p>\n"
           u"<p>Before.</p><a name=\"ctx9\"></a>\n"_s;
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row; a stale HelpFilePath would break the
    // checks that expect it to stay empty.
    void init()
    {
        ScriptedPrompter::current().reset();
        HelpFilePath.clear();
    }

    // FindHelpFile: the question that fits each situation, until a file called
    // Vamoris.hlp is found or the person gives up.
    void findHelpFile_data()
    {
        QTest::addColumn<QString>("stored"); // file named by HelpFilePath, inside the temp dir
        QTest::addColumn<QStringList>("existing"); // files that exist there
        QTest::addColumn<QStringList>("script");   // Yes / No / a picked file / Cancel
        QTest::addColumn<QList<int>>("questions"); // string numbers asked, in order
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("accepted"); // file that ends up in HelpFilePath, "" unchanged

        // Each row drives FindHelpFile through the dialogs. The expected string numbers are
        // compared in the order the messages appeared.
        QTest::newRow("missing, No") << u"Vamoris.hlp"_s << QStringList{} << QStringList{u"No"_s}
                                     << QList<int>{163} << false << QString();
        QTest::newRow("missing, Yes then Cancel")
            << u"Vamoris.hlp"_s << QStringList{} << QStringList{u"Yes"_s, u"Cancel"_s}
            << QList<int>{163} << false << QString();
        QTest::newRow("wrong name, No")
            << u"other.hlp"_s << QStringList{u"other.hlp"_s} << QStringList{u"No"_s}
            << QList<int>{165} << false << QString();
        // The name is compared without regard to letter case, so no question is asked and the
        // stored path is accepted as it is.
        QTest::newRow("capitals accepted without asking")
            << u"VAMORIS.HLP"_s << QStringList{u"VAMORIS.HLP"_s} << QStringList{} << QList<int>{}
            << true << u"VAMORIS.HLP"_s;
        // Trace: the stored file is missing, so 163 is asked and answered Yes. gone/Vamoris.hlp
        // does not exist, so 164 follows, answered Yes. other.hlp exists but has the wrong name,
        // so 165 follows, answered Yes. help/Vamoris.hlp is then accepted.
        QTest::newRow("no file, then another name, then the right one")
            << u"Vamoris.hlp"_s << QStringList{u"other.hlp"_s, u"help/Vamoris.hlp"_s}
            << QStringList{u"Yes"_s, u"gone/Vamoris.hlp"_s, u"Yes"_s, u"other.hlp"_s,
                           u"Yes"_s, u"help/Vamoris.hlp"_s}
            << QList<int>{163, 164, 165} << true << u"help/Vamoris.hlp"_s;
        // The picked path arrives padded with blanks and in lower case; it is accepted once
        // trimmed, and the stored path under x/ is not.
        QTest::newRow("picked name with blanks around it")
            << u"x/Vamoris.hlp"_s << QStringList{u"vamoris.hlp"_s}
            << QStringList{u"Yes"_s, u"  vamoris.hlp  "_s} << QList<int>{163} << true
            << u"vamoris.hlp"_s;
        // findHelpFile always creates this folder, so this row checks that a folder with the
        // file's name is treated like a missing file.
        QTest::newRow("a folder called Vamoris.hlp is no file")
            << u"dir/Vamoris.hlp"_s << QStringList{} << QStringList{u"No"_s} << QList<int>{163}
            << false << QString();
    }
    // Builds a temporary folder, stores the row's path and queues the scripted answers. It then
    // runs FindHelpFile and checks that every answer was used without prompter failures. It also
    // checks each message's text, icon, buttons and title, and each open-file dialog's title,
    // start folder and filters. Last, it checks the stored setting and HelpFilePath.
    void findHelpFile()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, script);
        QFETCH(QList<int>, questions);
        QFETCH(bool, result);
        QFETCH(QString, accepted);

        QTemporaryDir dir;
        // Created in every row; only the row that stores dir/Vamoris.hlp actually points at it.
        QDir().mkpath(dir.filePath(u"dir/Vamoris.hlp"_s));
        for (const QString& f : existing)
            touch(dir.filePath(f));
        const QString before = dir.filePath(stored);
        SettingsStore::write(kSettings, u"HelpFilePath"_s, before);

        auto& p = ScriptedPrompter::current();
        // "Yes" and "No" answer the next message box, "Cancel" answers an open-file dialog with no
        // file, and any other step is a picked path relative to the temporary folder. A step with
        // a leading blank is rebuilt as an absolute path with two blanks on each side, so trimming
        // is tested on a full path. For example, "  vamoris.hlp  " becomes "  <dir>/vamoris.hlp
        // ".
        for (const QString& step : script) {
            if (step == u"Yes")
                p.expectMessage(MsgResult::Yes);
            else if (step == u"No")
                p.expectMessage(MsgResult::No);
            else if (step == u"Cancel")
                p.expectOpenFile(std::nullopt);
            else
                p.expectOpenFile(step.startsWith(u' ')
                                     ? u"  "_s + dir.filePath(step.trimmed()) + u"  "_s
                                     : dir.filePath(step));
        }

        QCOMPARE(FindHelpFile(), result);
        // done() is true only when every queued answer was used; pending() describes the ones left
        // over.
        QVERIFY2(p.done(), qPrintable(p.pending()));
        QVERIFY2(p.failures().isEmpty(), qPrintable(p.failures().join(u'\n')));

        QStringList expectedTexts;
        // Expected texts are loaded from the string table, so the test follows the table rather
        // than fixed wording.
        for (int id : questions)
            expectedTexts << LoadResStringEx(id);
        QCOMPARE(p.messages(), expectedTexts);
        for (const auto& m : p.exchanges(ScriptedPrompter::Kind::Message)) {
            QCOMPARE(m.icon, MsgIcon::Exclamation);
            QCOMPARE(m.buttons, MsgButtons::YesNo);
            QCOMPARE(m.title, LoadResStringEx(1));
        }
        for (const auto& f : p.exchanges(ScriptedPrompter::Kind::OpenFile)) {
            QCOMPARE(f.title, LoadResStringEx(158));
            QCOMPARE(f.initialFolder, programFolder());
            QCOMPARE(f.filters.size(), 2);
            QCOMPARE(f.filters[0].pattern, u"*.hlp"_s);
            QCOMPARE(f.filters[1].description, u"Svi Fajlovi (*.*)"_s);
        }

        // An empty accepted column means the setting still holds the original path and
        // HelpFilePath stays cleared. Otherwise both hold the absolute path, for example
        // <dir>/help/Vamoris.hlp in the three-question row.
        if (accepted.isEmpty()) {
            QCOMPARE(storedHelpPath(), before);
            QVERIFY(HelpFilePath.isEmpty());
        } else {
            QCOMPARE(storedHelpPath(), dir.filePath(accepted));
            QCOMPARE(HelpFilePath, dir.filePath(accepted));
        }
    }

    // The wait pointer becomes the arrow while the person is asked and comes back after.
    void findHelpFileRestoresThePointer()
    {
        auto& p = ScriptedPrompter::current();
        // A path that cannot exist forces exactly one question; answering No makes FindHelpFile
        // give up. The wait cursor is on before the call and must be on again after it.
        SettingsStore::write(kSettings, u"HelpFilePath"_s, u"/nonexistent/Vamoris.hlp"_s);
        p.setWaitCursor(true);
        p.expectMessage(MsgResult::No);
        QVERIFY(!FindHelpFile());
        QVERIFY(p.waitCursor());
        QVERIFY(p.done());
    }

    // ShellOpen shows the message that fits the failure, and nothing on success.
    void shellOpen_data()
    {
        QTest::addColumn<OpenTargetResult>("outcome");
        QTest::addColumn<int>("message"); // 0: none
        // Each open outcome maps to the string number of its error message; 0 means no message and
        // a true result.
        QTest::newRow("opened") << OpenTargetResult::Opened << 0;
        QTest::newRow("no program for the extension") << OpenTargetResult::NoAssociation << 143;
        QTest::newRow("file missing") << OpenTargetResult::FileNotFound << 134;
        QTest::newRow("other failure") << OpenTargetResult::Failed << 147;
    }
    void shellOpen()
    {
        QFETCH(OpenTargetResult, outcome);
        QFETCH(int, message);
        auto& p = ScriptedPrompter::current();
        // The open request is queued first, then an Ok answer for the message box when one is
        // expected. done() fails if a message is shown that was not expected, or if an expected
        // one is missing.
        p.expectOpenTarget(outcome);
        if (message)
            p.expectMessage(MsgResult::Ok);
        QCOMPARE(ShellOpen(nullptr, u"/tmp/Report.xyz"_s), message == 0);
        QVERIFY2(p.done(), qPrintable(p.pending()));
        // The target path reaches the open request exactly as given.
        QCOMPARE(p.exchanges(ScriptedPrompter::Kind::OpenTarget).first().text,
                 u"/tmp/Report.xyz"_s);
        if (message) {
            const auto shown = p.exchanges(ScriptedPrompter::Kind::Message);
            QCOMPARE(shown.size(), 1);
            // With no program for it, the file's place lets the person open it by hand.
            const QString where = message == 143 ? u"\r\n\r\n/tmp/Report.xyz"_s : QString();
            QCOMPARE(shown.first().text, LoadResStringEx(message) + where);
            QCOMPARE(shown.first().icon, MsgIcon::Critical);
            QCOMPARE(shown.first().buttons, MsgButtons::Ok);
        } else {
            QVERIFY(p.messages().isEmpty());
        }
    }

    // The shipped help file has a topic for the help context of every control of the
    // windows that carry one.
    void helpFileHasEveryContext()
    {
        // Parses the whole shipped help file; the anchor list holds every anchor name found in it.
        const QString file = shippedHelpFile();
        QVERIFY(!file.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<HelpWindow::Topic> topics;
        QList<HelpWindow::IndexEntry> index;
        QStringList anchors;
        HelpWindow::parse(QString::fromUtf8(f.readAll()), topics, index, anchors);

        // 2 + 7 + 19 + 28 + 21 + 4 + 18 = 99 context numbers. Each must exist as an anchor named
        // "ctx<n>", for example ctx7011, and a failure reports the missing number.
        QList<int> contexts{7011, 7010};
        for (int n = 451; n <= 457; ++n)
            contexts << n;
        for (int n = 401; n <= 419; ++n)
            contexts << n;
        for (int n = 501; n <= 528; ++n)
            contexts << n;
        for (int n = 601; n <= 621; ++n)
            contexts << n;
        contexts << 701 << 702 << 703 << 7002;
        for (int n = 301; n <= 318; ++n)
            contexts << n;
        for (int n : contexts)
            QVERIFY2(anchors.contains(QStringLiteral("ctx%1").arg(n)),
                     qPrintable(QString::number(n)));
        // removeDuplicates returns how many entries it dropped, so zero means every anchor name is
        // unique. Then every index entry must point at an existing anchor, and a failure names the
        // entry's keyword.
        QVERIFY(anchors.removeDuplicates() == 0);
        QVERIFY(topics.size() >= 5);
        for (const auto& entry : index)
            QVERIFY2(anchors.contains(entry.anchor), qPrintable(entry.keyword));
    }

    // The help names the record tabs as the program shows them.
    void helpFileNamesTheTabsAsShown()
    {
        // Each title must be "Kartica " followed by the text of string 101, 102 or 103. The three
        // fixed names listed below must not appear in that form.
        const QStringList titles = shippedTopicTitles();
        QVERIFY(!titles.isEmpty());
        for (int id : {101, 102, 103})
            QVERIFY2(titles.contains(QStringLiteral("Kartica ") + LoadResStringEx(id)),
                     qPrintable(titles.join(u", ")));
        for (const char* old : {"Kupci", "Racunari", "Servisi"})
            QVERIFY(!titles.contains(QStringLiteral("Kartica ") + QLatin1String(old)));
    }

    // Each window and command a person opens has a chapter under the name it shows.
    void helpFileHasAChapterForEachWindow()
    {
        const QStringList titles = shippedTopicTitles();
        QVERIFY(!titles.isEmpty());
        // Report Options, the catalogue, its price-list print dialog, the parts list, the
        // quick filters and the report.
        for (int id : {400, 10501, 10800, 53031, 509, 605}) {
            // '&' marks a keyboard shortcut in the label and is removed. The remaining name must
            // appear, ignoring letter case, inside at least one topic title.
            const QString name = LoadResStringEx(id).remove(u'&');
            bool found = false;
            for (const QString& title : titles)
                found = found || title.contains(name, Qt::CaseInsensitive);
            QVERIFY2(found, qPrintable(name + u": "_s + titles.join(u", ")));
        }
    }

    // The short topic of a What's This popup: a control's paragraph, or a chapter's
    // heading with its first paragraph.
    void popupTopics_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraph") << 31 << u"<b>Price</b> &ndash; the price."_s;
        QTest::newRow("other letter case") << 32 << u"Paid\nin two lines"_s;
        // The chapter form wraps the heading's inner markup in <b> and appends only the first
        // paragraph. ctx8 is followed by a heading, so only its bold title is returned.
        QTest::newRow("chapter") << 7 << u"<b>Chapter <i>seven</i></b><p>Opening words.</p>"_s;
        QTest::newRow("chapter without a paragraph") << 8 << u"<b>Bare chapter</b>"_s;
        // Rows with no usable topic expect a null string.
        QTest::newRow("anchor outside any block") << 9 << QString();
        QTest::newRow("no such number") << 4 << QString();
        QTest::newRow("a number is not a prefix of another") << 3 << QString();
    }
    void popupTopics()
    {
        QFETCH(int, context);
        QFETCH(QString, text);
        // popupText takes the whole HTML text and a context number, and looks for the anchor
        // "ctx<number>" in it.
        QCOMPARE(HelpTopics::popupText(popupHtml(), context), text);
    }

    // The viewer opens at a context, shows contents, index and search, and closes.
    void viewer()
    {
        QtPrompter prompter;
        // A file that cannot be opened makes showHelp return false and leaves no viewer behind;
        // instance() stays null until a call succeeds.
        QVERIFY(!prompter.showHelp(u"/nonexistent/Vamoris.hlp"_s, HelpCommand::Context, 451));
        QVERIFY(HelpWindow::instance() == nullptr);

        const QString file = shippedHelpFile();
        QVERIFY(prompter.showHelp(file, HelpCommand::Context, 455));
        HelpWindow* viewer = HelpWindow::instance();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        // Opening at context 455 lands on the anchor named ctx455.
        QCOMPARE(viewer->currentAnchor(), u"ctx455"_s);

        // An unknown context falls back to the contents.
        QVERIFY(!viewer->showContext(99999));

        // The same viewer serves the next call.
        QVERIFY(prompter.showHelp(file, HelpCommand::PartialKey));
        QCOMPARE(HelpWindow::instance(), viewer);
        // The controls are found by object name. Typing into indexKey hides the list items that do
        // not match, so every visible item must contain "kurs" in any letter case, and at least
        // one must remain.
        auto* key = viewer->findChild<QLineEdit*>(u"indexKey"_s);
        auto* list = viewer->findChild<QListWidget*>(u"indexList"_s);
        QVERIFY(key && list);
        QTest::keyClicks(key, u"kurs"_s);
        int shown = 0;
        for (int i = 0; i < list->count(); ++i) {
            if (!list->item(i)->isHidden()) {
                ++shown;
                QVERIFY(list->item(i)->text().contains(u"kurs"_s, Qt::CaseInsensitive));
            }
        }
        QVERIFY(shown >= 1);
        // Return moves the viewer to an index entry's anchor; here opcije-kurs is expected.
        QTest::keyClick(key, Qt::Key_Return);
        QCOMPARE(viewer->currentAnchor(), u"opcije-kurs"_s);

        auto* search = viewer->findChild<QLineEdit*>(u"searchText"_s);
        auto* results = viewer->findChild<QListWidget*>(u"searchList"_s);
        // Search results refresh as keys are typed. Appending a word that is in no topic leaves
        // the query matching nothing, so the list empties.
        QTest::keyClicks(search, u"Vamoris.bkp"_s);
        QVERIFY(results->count() >= 1);
        QTest::keyClicks(search, u" nepostojecarec"_s);
        QCOMPARE(results->count(), 0);

        // closeHelp destroys the shared viewer, so instance() is null again, and a second call
        // finds nothing to close.
        prompter.closeHelp();
        QVERIFY(HelpWindow::instance() == nullptr);
        prompter.closeHelp(); // closing twice does nothing
    }
};

// TestHelp is declared in this source file with Q_OBJECT, so its moc output is included right
// after it.
DORVANEL_TEST_MAIN(TestHelp)
#include "tst_help.moc"
