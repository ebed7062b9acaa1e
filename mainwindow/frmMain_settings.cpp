// The main window's settings: its place, its bars, the services list's sort state and
// columns, the report options and its own four options, read at start-up and written
// at unload.

#include "mainwindow/frmMain.h"

#include "records/core/RecordSources.h"
#include "reports/QuickFilters.h"
#include "reports/core/ReportOptions.h"
#include "services/ServicesList.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/modMain.h"

#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

namespace {

const QString S = QStringLiteral("Settings");

struct Failure
{
    int number;
    QString description;
};

} // namespace

void frmMain::setSortState(bool sorted, const QString& field, const QString& order)
{
    LVWSorted = sorted;
    LVWSortField = field;
    LVWSortOrder = order;
}

void frmMain::LoadSettings()
{
    std::optional<Failure> last;
    auto fail = [&](int n, const QString& d) { last = Failure{n, d}; };
    auto readBool = [&](const QString& key, bool def, bool& var) {
        const QString text = SettingsStore::read(S, key, SettingsStore::boolText(def));
        if (const auto b = SettingsStore::boolFromText(text))
            var = *b;
        else
            fail(13, QStringLiteral("Type mismatch"));
    };
    auto readInt16 = [&](const QString& key, const QString& def, qint16& var) {
        const QString text = SettingsStore::read(S, key, def).trimmed();
        bool ok = false;
        const double d = QLocale().toDouble(text, &ok);
        if (!ok) {
            fail(13, QStringLiteral("Type mismatch"));
            return;
        }
        const double r = std::nearbyint(d);
        if (r < -32768 || r > 32767) {
            fail(6, QStringLiteral("Overflow"));
            return;
        }
        var = qint16(r);
    };

    double left = 0, top = 0;
    if (MainRules::parseMainPosition(
            SettingsStore::read(S, QStringLiteral("MainPosition"), QStringLiteral("500;500")), left,
            top)) {
        m_place.restore(this, {left, top});
    } else {
        fail(13, QStringLiteral("Type mismatch"));
    }

    bool toolbarVisible = true, statusVisible = true;
    readBool(QStringLiteral("ToolbarVisible"), true, toolbarVisible);
    Toolbar1->setVisible(toolbarVisible);
    readBool(QStringLiteral("StatusbarVisible"), true, statusVisible);
    StatusBar1->setVisible(statusVisible);

    // The sort column and order reach SQL: only the list's own keys pass.
    QStringList rejected;
    const Records::ServicesSort sort = Records::SortStateFromSettings(
        SettingsStore::read(S, QStringLiteral("LVWSorted"), SettingsStore::boolText(false)),
        SettingsStore::read(S, QStringLiteral("LVWSortField"), QStringLiteral("ServiceStarted")),
        SettingsStore::read(S, QStringLiteral("LVWSortOrder"), QStringLiteral("ASC")), &rejected);
    LVWSorted = sort.sorted;
    LVWSortField = sort.field;
    LVWSortOrder = sort.order;
    if (!rejected.isEmpty())
        fail(5, QStringLiteral("Invalid procedure call or argument: ") +
                    rejected.join(QStringLiteral("; ")));

    // The report options read themselves and keep their defaults when a value does not
    // read; such a value is reported like any other.
    for (const QString& name : ReportOptions::names())
        if (!SettingsStore::boolFromText(
                SettingsStore::read(S, name, SettingsStore::boolText(true))))
            fail(13, QStringLiteral("Type mismatch"));
    m_filters->LoadSettings();

    readBool(QStringLiteral("AlwaysCreateBackupDB"), true, AlwaysCreateBackupDB);
    readBool(QStringLiteral("ShowFilterStatistics"), true, ShowMsgBoxFilterResults);
    readInt16(QStringLiteral("DefaultGST"), QStringLiteral("0"), DefaultGST);
    readInt16(QStringLiteral("DueDateDiff"), QStringLiteral("5"), DueDateDiff);

    if (last)
        msgBox(LoadResStringEx(1041) +
                   QStringLiteral("\r\n[%1] %2").arg(last->number).arg(last->description),
               MsgIcon::Exclamation, MsgButtons::Ok);
}

void frmMain::SaveSettings()
{
    std::optional<std::pair<Failure, int>> last;
    int step = 0;
    auto write = [&](const QString& key, const QString& value) {
        SettingsStore::write(S, key, value);
    };
    auto writeBool = [&](const QString& key, bool value) {
        write(key, SettingsStore::boolText(value));
    };
    auto run = [&](int n, const std::function<void()>& f) {
        step = n;
        try {
            f();
        } catch (const std::exception& e) {
            last = {Failure{0, QString::fromUtf8(e.what())}, step};
        }
    };

    run(1, [&] {
        if (isMinimized())
            return;
        write(QStringLiteral("MainPosition"), m_place.saveSingles(this));
    });
    run(2, [&] {
        // A bar never shown yet (the window was not shown) keeps its own setting. A bar
        // hidden because it could not be built is no choice of the person's: the stored
        // value stays, so the bar is back once it builds again.
        if (!m_toolbarBroken)
            writeBool(QStringLiteral("ToolbarVisible"), !Toolbar1->isHidden());
        if (!m_statusBarBroken)
            writeBool(QStringLiteral("StatusbarVisible"), !StatusBar1->isHidden());
    });
    run(3, [&] {
        writeBool(QStringLiteral("LVWSorted"), LVWSorted);
        write(QStringLiteral("LVWSortField"), LVWSortField);
        write(QStringLiteral("LVWSortOrder"), LVWSortOrder);
    });
    run(4, [&] {
        if (ListView1->columnCount() == 0)
            return;
        // Widths the person did not change go back as they were read.
        write(QStringLiteral("LVWColumnWidths"), m_services->ColumnWidthsText());
        write(QStringLiteral("LVWColumnPositions"), m_services->ColumnPositionsText());
    });
    run(5, [&] { m_filters->SaveSettings(); });
    run(6, [&] {
        writeBool(QStringLiteral("AlwaysCreateBackupDB"), AlwaysCreateBackupDB);
        writeBool(QStringLiteral("ShowFilterStatistics"), ShowMsgBoxFilterResults);
        write(QStringLiteral("DefaultGST"), QString::number(DefaultGST));
        write(QStringLiteral("DueDateDiff"), QString::number(DueDateDiff));
    });
    run(7, [&] {
        if (!SettingsStore::sync())
            throw std::runtime_error((QStringLiteral("The settings file could not be written: ") +
                                      SettingsStore::lastError())
                                         .toStdString());
    });
    if (last)
        msgBox(LoadResStringEx(1040) + QStringLiteral("\r\n[%1] %2 in line %3")
                                           .arg(last->first.number)
                                           .arg(last->first.description)
                                           .arg(last->second),
               MsgIcon::Exclamation, MsgButtons::Ok);
}
