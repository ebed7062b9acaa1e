// Two workstations requisitioning and returning the same product on the same service
// at once: two processes of this program, each with its own connection to the file.
// Whatever the interleaving, no quantity is lost or made up.

#include "tests/support/TestDatabase.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestWait.h"

#include "data/Database.h"
#include "requisition/core/Requisition.h"
#include "shell/core/modMain.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Service = 2;
constexpr qint64 Product = 2;
constexpr double StartStock = 1000;
constexpr int Rounds = 300;

// Answers as a person in a hurry would: Yes to merging and to taking what is left,
// OK to every notice.
class AgreeingPrompter : public Prompter
{
public:
    MsgResult message(const QString&, const QString&, MsgIcon, MsgButtons buttons,
                      MsgResult) override
    {
        return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Yes;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QList<FileFilter>&, const QString&,
                                    bool) override
    {
        return std::nullopt;
    }
    OpenTargetResult openTarget(const QString&) override { return OpenTargetResult::Failed; }
    bool showHelp(const QString&, HelpCommand, int) override { return false; }
    void closeHelp() override {}
    void setWaitCursor(bool) override {}
    bool waitCursor() const override { return false; }
    int execDialog(QDialog*) override { return 0; }
    QAction* popupMenu(QMenu*, const QPoint&) override { return nullptr; }
};

struct WorkerHost : Requisition::Host
{
    float quantity = 1;
    Requisition::Answer askQuantity() override { return {false, quantity, u"S"_s, true}; }
    bool listed(const QString&) override { return true; }
    void reloadCatalogue(const QString&) override {}
    void refreshParts() override {}
};

// One workstation: requisitions 1 or 2.5 pieces and returns the service's row, Rounds
// times. Prints how many requisitions and returns went through.
int runWorker(const QString& path, int seed)
{
    AgreeingPrompter prompter;
    Prompter::install(&prompter);
    CeneDinarske = false;
    // The open reads the file too: on a loaded machine the other worker's commits can
    // keep it waiting longer than the program's own few seconds.
    Database::setDefaultBusyTimeout(TestWait::Deadline);
    Database db = Database::open(path, TestDatabase::password());
    Requisition::Product p;
    if (!Requisition::productAsShown(db, Product, p))
        return 3;
    int taken = 0, returned = 0;
    WorkerHost host;
    for (int i = 0; i < Rounds; ++i) {
        host.quantity = (i + seed) % 3 == 0 ? 2.5f : 1.0f;
        const auto r = Requisition::execute(db, Service, p, host);
        if (r.outcome == Requisition::Outcome::Inserted ||
            r.outcome == Requisition::Outcome::Merged)
            ++taken;
        if (i % 2 == seed % 2) {
            const auto back = Requisition::returnToStock(db, Service, Product);
            if (back.outcome == Requisition::ReturnOutcome::Returned)
                ++returned;
        }
    }
    std::printf("%d %d\n", taken, returned);
    return 0;
}

} // namespace

class tst_RequisitionReliability : public QObject
{
    Q_OBJECT

private slots:
    void twoWorkstations()
    {
        const QString path = TestDatabase::createFixture();
        double bookedBefore = 0; // another service holds some of the product already
        {
            Database db = Database::open(path, TestDatabase::password());
            db.execute(u"UPDATE Oprema SET Stanje=? WHERE ID=?"_s, {StartStock, Product});
            bookedBefore =
                db.scalar(u"SELECT SUM(Stanje) FROM InvoiceData WHERE OpremaID=?"_s, {Product})
                    .toDouble();
        }
        QList<QProcess*> workers;
        for (int seed = 0; seed < 2; ++seed) {
            auto* w = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"DORVANEL_REQUISITION_WORKER"_s, path + u'|' + QString::number(seed));
            w->setProcessEnvironment(env);
            w->start(QCoreApplication::applicationFilePath(), {});
            workers << w;
        }
        for (QProcess* w : workers) {
            QVERIFY(w->waitForFinished(240000));
            QCOMPARE(w->exitCode(), 0);
            const QStringList counts =
                QString::fromLatin1(w->readAllStandardOutput()).trimmed().split(u' ');
            QCOMPARE(counts.size(), 2);
            QVERIFY2(counts.at(0).toInt() > Rounds / 2, qPrintable(counts.join(u' ')));
            QVERIFY2(counts.at(1).toInt() > 0, qPrintable(counts.join(u' ')));
        }
        Database db = Database::open(path, TestDatabase::password());
        const double stock =
            db.scalar(u"SELECT Stanje FROM Oprema WHERE ID=?"_s, {Product}).toDouble();
        const double booked =
            db.scalar(u"SELECT COALESCE(SUM(Stanje), 0) FROM InvoiceData WHERE OpremaID=?"_s,
                      {Product})
                .toDouble();
        QCOMPARE(stock + booked, StartStock + bookedBefore);
        QCOMPARE(db.integrityCheck(), u"ok"_s);
    }
};

int main(int argc, char** argv)
{
    const QString worker = qEnvironmentVariable("DORVANEL_REQUISITION_WORKER");
    if (!worker.isEmpty()) {
        QTemporaryDir dir;
        TestMain::prepareEnvironment(dir);
        QApplication app(argc, argv);
        TestMain::prepareApplication();
        return runWorker(worker.section(u'|', 0, 0), worker.section(u'|', 1).toInt());
    }
    QTemporaryDir testDir;
    TestMain::prepareEnvironment(testDir);
    QApplication app(argc, argv);
    TestMain::prepareApplication();
    ScriptedPrompter prompter;
    Prompter::install(&prompter);
    tst_RequisitionReliability tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_requisitionreliability.moc"
