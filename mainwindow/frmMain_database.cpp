// The main window's connection: the three record bindings on the database file, this
// instance's saved queries, reopening, repairing and closing.

#include "mainwindow/frmMain.h"

#include "data/DbError.h"
#include "records/core/RecordSources.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"
#include "widgets/DataControl.h"

#include <QHash>
#include <QSet>
#include <QTabBar>

namespace {

const QString S = QStringLiteral("Settings");

/// Suffixes held by the main windows of this process, by database file. Windows of
/// one process share one connection and so see each other's queries: a suffix taken
/// here is skipped by the next window.
QHash<QString, QSet<int>>& takenSuffixes()
{
    static QHash<QString, QSet<int>> taken;
    return taken;
}

QString engineText(const std::exception& e)
{
    const QString errors = GetDAOErrors();
    if (!errors.isEmpty())
        return errors;
    if (auto* db = dynamic_cast<const DbException*>(&e))
        return QStringLiteral("[%1] %2").arg(db->number()).arg(db->description());
    return QStringLiteral("[0] ") + QString::fromUtf8(e.what());
}

} // namespace

void frmMain::CreateQueryDefs()
{
    ::Database& db = Data1[0]->Database();
    const int c = db.queryDefCount();
    int n = MainRules::queryDefSuffix(c);
    QSet<int>& taken = takenSuffixes()[db.path()];
    while (taken.contains(n))
        ++n;
    QueryDefIndex = qint16(n);
    const QStringList existing = db.queryDefNames();
    m_instanceQueries.clear();
    for (const QString& base : MainRules::queryBaseNames()) {
        const QString name = MainRules::instanceQueryName(base, n);
        if (existing.contains(name))
            db.setQueryDefSql(name, MainRules::wholeTableSql(base));
        else
            db.createQueryDef(name, MainRules::wholeTableSql(base), true);
        m_instanceQueries << name;
    }
    taken.insert(n);
}

void frmMain::openBindings()
{
    const QString path = databasePath();
    const QString connect = QStringLiteral(";Pwd=") + SettingsStore::databasePassword();

    Data1[0]->setDatabaseName(path);
    Data1[0]->setConnect(connect);
    Data1[0]->setRecordSource(QString());
    Data1[0]->Refresh();
    CreateQueryDefs();
    Data1[0]->setRecordSource(Records::customersRecordSource(QueryDefIndex));
    DbEngine::idle();
    Data1[0]->Refresh();

    // The computers and services bindings start on the rows that tabs 2 and 3 show
    // for the first customer: those tabs are seen only after a move to the right,
    // which asks for exactly these rows, and a large shop's whole tables are not
    // read for nothing.
    Data1[1]->setDatabaseName(path);
    Data1[1]->setConnect(connect);
    Data1[1]->setRecordSource(computersQueryOf(bindingKey(0)));
    DbEngine::idle();
    Data1[1]->Refresh();

    Data1[2]->setDatabaseName(path);
    Data1[2]->setConnect(connect);
    DbEngine::idle();
    Data1[2]->setRecordSource(servicesQueryOf(bindingKey(1)));
    Data1[2]->Refresh();
}

void frmMain::closeBindings()
{
    if (Data1[0]->Database().isOpen()) {
        const QString path = Data1[0]->Database().path();
        for (const QString& name : m_instanceQueries) {
            try {
                Data1[0]->Database().deleteQueryDef(name);
            } catch (...) {
            }
        }
        takenSuffixes()[path].remove(QueryDefIndex);
    }
    m_instanceQueries.clear();
    for (DataControl* d : Data1)
        d->Close();
}

bool frmMain::OpenDatabase(QString& ErrText)
{
    return openDatabase(ErrText, false);
}

bool frmMain::openDatabase(QString& ErrText, bool checkFirst)
{
    ErrText.clear();
    bool repaired = false;
    for (;;) {
        FillingControls = true;
        bool ok = true;
        std::optional<DbException> failure;
        QString failureText;
        try {
            if (checkFirst) {
                checkFirst = false;
                CheckDatabaseFile();
            }
            openBindings();
        } catch (const DbException& e) {
            ok = false;
            failure = e;
            failureText = engineText(e);
        } catch (const std::exception& e) {
            ok = false;
            failureText = engineText(e);
        }
        FillingControls = false;
        DbEngine::clearErrors();

        if (ok) {
            LoadServiceTypes();
            SettingsStore::write(S, QStringLiteral("ProperlyClosed"), QStringLiteral("False"));
            m_openedOnce = true;
            m_lastOpenOk = true;
            return true;
        }

        m_lastOpenOk = false;
        closeBindings();
        // A busy or locked file belongs to another workstation's work: it is reported
        // as it is and never repaired or replaced by the backup. Only a damaged file
        // goes on to the repair.
        if (!failure || failure->kind() != DbErrorKind::Damaged) {
            ErrText = failureText;
            return false;
        }
        // A file that does not open with the password is not damaged: no repair.
        if (DatabasePasswordRefused(*failure, databasePath())) {
            ErrText = DatabasePasswordText(databasePath());
            return false;
        }
        if (repaired) {
            ErrText = LoadResStringEx(1048);
            return false;
        }
        switch (RepairThenRestore(LoadResStringEx(1049), QStringLiteral("\r\n"), ErrText)) {
        case DamageRemedy::Repaired:
            repaired = true;
            break;
        case DamageRemedy::Failed:
            return false;
        case DamageRemedy::Restored:
            break;
        }
    }
}

void frmMain::reloadAfterOpen(const QString& failureHeading, bool bracketed, QString& ErrText,
                              bool& ok)
{
    QString lastError;
    auto step = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            lastError = engineText(e);
            DbEngine::clearErrors();
        }
    };
    // The computers and services are read for the picked customer and computer; their
    // bindings are then left on a source no tab asks for, so that the next move to
    // their tab reads them again.
    step([&] { FillCustomersCombo(); });
    step([&] {
        Data1[1]->setRecordSource(computersQuery());
        DbEngine::idle();
        Data1[1]->Refresh();
        FillComputersCombo();
        Data1[1]->setRecordSource(
            Records::wholeQuerySource(Records::computersQueryName(QueryDefIndex)));
    });
    ComboLastIndex[1] = -1;
    step([&] {
        Data1[2]->setRecordSource(servicesQuery());
        DbEngine::idle();
        Data1[2]->Refresh();
        FillServicesListView(QString());
        Data1[2]->setRecordSource(
            Records::wholeQuerySource(Records::servicesQueryName(QueryDefIndex)));
    });
    step([&] {
        if (selectedTab() != 1)
            selectTab(1);
    });
    step([&] {
        if (QAction* a = toolbarButton(QStringLiteral("RemoveFilter")))
            a->setEnabled(false);
        const int f = currentFilter();
        setCurrentFilter(-1);
        SetFilterPanel(f, true);
        for (const QString& key : MainRules::filterKeys())
            if (QAction* a = applyFilterEntry(key))
                a->setEnabled(true);
    });
    Prompter::instance().setWaitCursor(false);
    SetStatusText(QString());
    if (!lastError.isEmpty()) {
        ErrText = bracketed ? failureHeading + QLatin1Char(' ') + lastError
                            : failureHeading + QStringLiteral("\r\n") + lastError;
        ok = false;
        return;
    }
    ok = true;
}

bool frmMain::ReopenDatabase(QString& ErrText)
{
    ErrText.clear();
    if (!settleShownRecord())
        return false;
    closeBindings();
    Prompter::instance().setWaitCursor(true);
    SetStatusText(LoadResStringEx(1046));
    QString openText;
    // The start's check first: a file damaged during the session is repaired now, not
    // found by the first read.
    if (!openDatabase(openText, true)) {
        Prompter::instance().setWaitCursor(false);
        SetStatusText(QString());
        ErrText = LoadResStringEx(1047) + QStringLiteral("\r\n") + openText;
        return false;
    }
    bool ok = false;
    reloadAfterOpen(LoadResStringEx(1047), false, ErrText, ok);
    return ok;
}

bool frmMain::RepairAndCompactDatabase(QString& ErrText)
{
    ErrText.clear();
    if (!settleShownRecord())
        return false;
    closeBindings();
    m_lastOpenOk = false;
    Prompter::instance().setWaitCursor(true);
    SetStatusText(QStringLiteral("Repairing & Compacting database... Please wait..."));
    const QString heading =
        QStringLiteral("Unexpected error(s) occured while repairing and compacting the database:");
    QString inner;
    // A repair that lost rows says so and offers the backup, as at start-up.
    bool ok = RepairOfferingBackup(inner) != DamageRemedy::Failed;
    if (ok) {
        SetStatusText(QStringLiteral("Reopening database... Please wait..."));
        ok = OpenDatabase(inner);
    }
    if (!ok) {
        Prompter::instance().setWaitCursor(false);
        SetStatusText(QString());
        ErrText = heading + QStringLiteral("\r\n") + inner;
        return false;
    }
    reloadAfterOpen(heading, true, ErrText, ok);
    return ok;
}

bool frmMain::CloseDatabase()
{
    ServiceTypeNames.clear();
    DbEngine::idle();
    bool result = true;
    try {
        closeBindings();
    } catch (...) {
        result = false;
    }
    DbEngine::clearErrors();
    if (!result)
        return false;
    if (AlwaysCreateBackupDB) {
        // Only a file that this session opened, and whose last open succeeded, may
        // become the backup: a failed start-up never overwrites the last good copy.
        if (m_openedOnce && m_lastOpenOk) {
            QString text;
            if (!BackupDatabase(text, true))
                msgBox(QStringLiteral("Application has failed to create backup database:\r\n\r\n") +
                           text,
                       MsgIcon::Exclamation, MsgButtons::Ok);
        }
    } else {
        SettingsStore::write(S, QStringLiteral("ProperlyClosed"), QStringLiteral("True"));
    }
    m_lastOpenOk = false;
    return true;
}
